#pragma once
// One message drawn as the agent reads it: a centred line for a system note,
// else a bubble on the sender's side (the agent's on the right, the client's
// on the left) holding, top to bottom, the quoted reply, the forwarded mark,
// the body (a shared position card, shared contact cards, or the content by
// kind: text, template buttons, photo, voice note, video tile, document
// tile, the sending progress of a media still uploading (drawn by
// `dessinerEnvoi`, whose buttons the thread hit-tests in `media`), or the
// chip of a media without address) and the footer (time, agent's name, delivery
// ticks), with the reaction badge over its lower edge and the row's
// highlight tint after a jump.
//
// It is painted, never a widget per message: `disposer` lays a message out
// for a row width and tells where every button and link sits (`cibles`),
// `dessiner` paints that layout, and `cibleEn` answers what a click hits.
// The conversation thread's delegate uses it for every message row, and any
// other list of messages (the staff chat) can draw its rows the same way
// with its own delegate. The pictures, map tiles, the voice note being
// played and the sending progress come from `RessourcesBulles`, which says
// when they change.
#include "models/message.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

namespace kovra {

class RessourcesBulles;

struct CitationBulle
{
    QString texte;
    bool deMoi = false;
    // Shown when the quote is not the agent's (the contact's name).
    QString auteur;
};

struct EntreeBulle
{
    Message message;
    std::optional<CitationBulle> citation;
    // 0 to 1: how far the row's highlight tint has come in.
    qreal surlignage = 0;
    // A position card offers to pin the client's position (incoming only,
    // with a conversation).
    bool epinglePossible() const
    {
        return message.direction == MessageDirection::incoming && !message.conversationId.isEmpty();
    }
};

struct ContexteBulle
{
    bool sombre = false;
    // The window's width decides the bubbles' widest size.
    int largeurFenetre = 1000;
    // The signed-in user may call customers ("Rappeler" on a missed call).
    bool peutAppeler = false;
    // Pictures, tiles, audio and busy flags; none: placeholders only.
    RessourcesBulles *ressources = nullptr;
};

// What a click on a bubble may reach.
enum class ZoneBulle {
    citation,
    image,
    video,
    audioLecture,
    audioBarre,
    document,
    documentEnregistrer,
    contactDiscuter,
    contactAppeler,
    contactEnregistrer,
    positionApercu,
    positionKovra,
    positionCarte,
    positionItineraire,
    positionClient,
    rappeler,
};

struct CibleBulle
{
    CibleBulle(ZoneBulle z, QRect r, int i = 0, QString info = {})
        : zone(z)
        , rect(r)
        , index(i)
        , infobulle(std::move(info))
    {
    }
    ZoneBulle zone;
    QRect rect;    // in the row's coordinates
    int index = 0; // the contact card of a contact button
    QString infobulle;
};

struct DispositionBulle
{
    int hauteur = 0;  // of the whole row
    int largeur = 0;  // of the whole row
    int largeurMaxContenu = 0;
    QRect bulle;      // the bubble, or the system pill
    QRect citation;   // empty without quote
    QRect media;      // the photo, the video or the sending progress; empty otherwise
    QRect reaction;   // empty without reaction
    QList<CibleBulle> cibles;
};

class MessageBubble
{
public:
    static constexpr int kMargeCote = 8;
    static constexpr int kMargeAutreCote = 48;
    static constexpr int kRayon = 12;
    static constexpr int kRayonPointe = 3;
    static constexpr int kEspaceReaction = 10;

    // The widest a bubble may be: 80 % of a window narrower than 700 px,
    // else 540 px.
    static double largeurMax(int largeurFenetre);

    static DispositionBulle disposer(const EntreeBulle &entree, int largeurLigne, const ContexteBulle &contexte);
    // Paints the row whose top-left corner is `origine`.
    static void dessiner(QPainter &p, const QPoint &origine, const EntreeBulle &entree,
                         const DispositionBulle &disposition, const ContexteBulle &contexte);
    // The button or link under `point` (row coordinates).
    static std::optional<CibleBulle> cibleEn(const DispositionBulle &disposition, const QPoint &point);

    // The words of the system line and of the footer, as drawn.
    static QString libelleTransfere(const QString &marque);
    static QString nomAgent(const Message &m);
    // "1:05  ·  2,4 Mo", or empty.
    static QString badgeVideo(const Message &m);
};

// The colours of a bubble that carry a meaning.
struct CouleursBulle
{
    static inline const QColor kAccent = QColor(0xE4, 0x32, 0x2B);
    static inline const QColor kLu = QColor(0x53, 0xBD, 0xEB);
    QColor fondSortant, fondEntrant, texte, secondaire, fil;
    static CouleursBulle de(bool sombre);
};

} // namespace kovra
