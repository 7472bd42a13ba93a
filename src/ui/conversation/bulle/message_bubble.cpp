#include "ui/conversation/bulle/message_bubble.h"

#include "models/message_extras.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/conversation/bulle/repere_appel.h"
#include "ui/conversation/bulle/ressources_bulles.h"
#include "ui/conversation/fil/envoi_en_cours.h"
#include "ui/conversation/medias/anneau_telechargement.h"
#include "ui/utils/size_duration_format.h"
#include "ui/utils/time_format.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace kovra {

namespace {

constexpr int kPadH = 10;
constexpr int kPadHaut = 6;
constexpr int kPadBas = 5;
constexpr int kMargeLigne = 2;
constexpr int kHauteurPied = 16;
constexpr int kHauteurCitation = 40;
constexpr int kLargeurCarte = 240;
constexpr int kHauteurApercu = 150;
constexpr int kHauteurBouton = 28;
constexpr int kHauteurDocument = 44;
constexpr int kLargeurAudio = 240;
constexpr int kHauteurAudio = 40;
constexpr int kImageHauteurMax = 280;
constexpr int kImageLargeur = 260;

QFont police(qreal px, bool gras = false, bool italique = false, int poids = -1)
{
    QFont f = QApplication::font();
    f.setPixelSize(int(std::lround(px)));
    if (poids > 0)
        f.setWeight(QFont::Weight(poids));
    else if (gras)
        f.setBold(true);
    f.setItalic(italique);
    return f;
}

// Words laid out on lines `interligne` times the font's size apart.
struct Paragraphe
{
    QString texte;
    QFont font;
    qreal interligne = 1.25;
    int largeur = 0;
    int hauteur = 0;
    int largeurNaturelle = 0;

    Paragraphe(QString t, QFont f, qreal i, int largeurMax)
        : texte(std::move(t))
        , font(std::move(f))
        , interligne(i)
        , largeur(largeurMax)
    {
        QTextLayout l(texte, font);
        QTextOption o;
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        l.setTextOption(o);
        l.beginLayout();
        int n = 0;
        qreal large = 0;
        while (true) {
            QTextLine ligne = l.createLine();
            if (!ligne.isValid())
                break;
            ligne.setLineWidth(largeurMax);
            large = std::max(large, ligne.naturalTextWidth());
            ++n;
        }
        l.endLayout();
        hauteur = int(std::ceil(std::max(1, n) * pas()));
        largeurNaturelle = int(std::ceil(large)) + 1;
    }
    qreal pas() const { return font.pixelSize() * interligne; }
    void dessiner(QPainter &p, const QPoint &o, const QColor &c) const
    {
        QTextLayout l(texte, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        l.setTextOption(opt);
        l.beginLayout();
        qreal y = 0;
        const QFontMetricsF fm(font);
        while (true) {
            QTextLine ligne = l.createLine();
            if (!ligne.isValid())
                break;
            ligne.setLineWidth(largeur);
            // Each line centred in its step.
            ligne.setPosition(QPointF(0, y + (pas() - fm.height()) / 2));
            y += pas();
        }
        l.endLayout();
        p.setPen(c);
        l.draw(&p, o);
    }
};

int largeurTexte(const QFont &f, const QString &t)
{
    return QFontMetrics(f).horizontalAdvance(t);
}

QString coupe(const QFont &f, const QString &t, int largeur)
{
    return QFontMetrics(f).elidedText(t, Qt::ElideRight, std::max(0, largeur));
}

QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

// One element placed in the bubble's content column: where it goes and how
// it paints, so that measure and paint never drift apart.
struct Bloc
{
    enum class Genre {
        citation,
        transfere,
        texte,
        image,
        imagePlaceholder,
        envoi,
        audio,
        transcription,
        video,
        document,
        puce,
        modele,
        contact,
        position,
        pied,
    };
    Bloc(Genre g, int l, int h, int espace = 0, int i = 0, std::optional<Paragraphe> p = std::nullopt)
        : genre(g)
        , largeur(l)
        , hauteur(h)
        , espaceAvant(espace)
        , index(i)
        , paragraphe(std::move(p))
    {
    }
    Genre genre;
    int largeur = 0; // natural width
    int hauteur = 0;
    int espaceAvant = 0;
    int index = 0;
    std::optional<Paragraphe> paragraphe;
};

struct Mise
{
    QList<Bloc> blocs;
    int largeurContenu = 0;
};

bool aMedia(const Message &m)
{
    return m.mediaUrl && !m.mediaUrl->isEmpty();
}

QString texteChip(const Message &m)
{
    switch (m.type) {
    case MessageType::image:
        return QStringLiteral("Photo");
    case MessageType::video:
        return QStringLiteral("Vidéo");
    case MessageType::audio:
        return QStringLiteral("Message vocal");
    case MessageType::document:
        return m.text.isEmpty() ? QStringLiteral("Document") : m.text;
    default:
        return m.text.isEmpty() ? QStringLiteral("[message]") : m.text;
    }
}

QString iconeChip(MessageType t)
{
    switch (t) {
    case MessageType::image:
        return QStringLiteral("image");
    case MessageType::video:
        return QStringLiteral("videocam");
    case MessageType::audio:
        return QStringLiteral("mic");
    default:
        return QStringLiteral("insert_drive_file");
    }
}

// The local picture of a photo being sent, once read.
QImage photoEnvoi(const EtatEnvoi &etat, RessourcesBulles *r)
{
    if (etat.photo.isEmpty() || !r)
        return {};
    return r->image(QUrl::fromLocalFile(etat.photo).toString()).image;
}

QString nomDocument(const Message &m)
{
    return m.text.isEmpty() ? QStringLiteral("Document") : m.text;
}

struct BoutonTexte
{
    QString icone;
    QString libelle;
    ZoneBulle zone;
};

QFont policeBouton()
{
    return police(13, false, false, QFont::DemiBold);
}

int largeurBouton(const BoutonTexte &b)
{
    return 6 + 16 + 4 + largeurTexte(policeBouton(), b.libelle) + 8;
}

// Text buttons flowed on lines of `largeur`; their rectangles from (0, 0).
QList<QRect> placerBoutons(const QList<BoutonTexte> &boutons, int largeur, int *hauteur)
{
    QList<QRect> out;
    int x = 0, y = 0;
    for (const BoutonTexte &b : boutons) {
        const int l = std::min(largeurBouton(b), largeur);
        if (x > 0 && x + l > largeur) {
            x = 0;
            y += kHauteurBouton;
        }
        out.append(QRect(x, y, l, kHauteurBouton));
        x += l + 2;
    }
    *hauteur = boutons.isEmpty() ? 0 : y + kHauteurBouton;
    return out;
}

void dessinerBoutons(QPainter &p, const QList<BoutonTexte> &boutons, const QList<QRect> &rects, const QPoint &o)
{
    p.setFont(policeBouton());
    for (int i = 0; i < boutons.size(); ++i) {
        const QRect r = rects.at(i).translated(o);
        Icones::dessiner(p, QRectF(r.left() + 6, r.center().y() - 8, 16, 16), boutons.at(i).icone,
                         CouleursBulle::kAccent);
        p.setPen(CouleursBulle::kAccent);
        p.drawText(r.adjusted(26, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   coupe(p.font(), boutons.at(i).libelle, r.width() - 32));
    }
}

QList<BoutonTexte> boutonsContact()
{
    return {{QStringLiteral("chat"), QStringLiteral("Discuter"), ZoneBulle::contactDiscuter},
            {QStringLiteral("call"), QStringLiteral("Appeler"), ZoneBulle::contactAppeler},
            {QStringLiteral("person_add"), QStringLiteral("Enregistrer"), ZoneBulle::contactEnregistrer}};
}

QList<BoutonTexte> boutonsPosition(bool epingle)
{
    QList<BoutonTexte> b{
        {QStringLiteral("explore"), QStringLiteral("Ouvrir dans Kovra"), ZoneBulle::positionKovra},
        {QStringLiteral("map"), QStringLiteral("Ouvrir dans Google Maps"), ZoneBulle::positionCarte},
        {QStringLiteral("directions"), QStringLiteral("Itinéraire dans Google Maps"), ZoneBulle::positionItineraire}};
    if (epingle)
        b.append({QStringLiteral("storefront"), QStringLiteral("Position du client"), ZoneBulle::positionClient});
    return b;
}

// The secondary lines of a contact card.
QStringList lignesContact(const ContactPartage &c)
{
    QStringList l;
    if (!c.entreprise.isEmpty())
        l << c.entreprise;
    for (const NumeroPartage &n : c.telephones) {
        QString t = n.numero.isEmpty() ? QStringLiteral("+") + n.waId : n.numero;
        if (!n.waId.isEmpty())
            t += QStringLiteral(" · WhatsApp");
        l << t;
    }
    for (const QString &e : c.emails)
        l << e;
    return l;
}

constexpr int kLigneSecondaire = 17;

int hauteurContact(const ContactPartage &c, int largeur)
{
    const int texte = 20 + int(lignesContact(c).size()) * kLigneSecondaire;
    int h = std::max(40, texte);
    if (!c.premiersChiffres().isEmpty()) {
        int hb = 0;
        placerBoutons(boutonsContact(), largeur, &hb);
        h += 4 + hb;
    }
    return h;
}

int hauteurPosition(const PositionPartagee &pos, bool epingle, int largeur)
{
    int h = kHauteurApercu + 6 + 18;
    if (!pos.address.isEmpty())
        h += kLigneSecondaire;
    int hb = 0;
    placerBoutons(boutonsPosition(epingle), largeur, &hb);
    return h + 4 + hb;
}

QSize tailleImage(const Message &m, RessourcesBulles *r, int largeurMax)
{
    const std::optional<double> prop = r ? r->proportion(*m.mediaUrl) : std::nullopt;
    if (!prop || *prop <= 0)
        return {std::min(220, largeurMax), 160};
    const int l = std::min(kImageLargeur, largeurMax);
    const int h = std::clamp(int(std::lround(l / *prop)), 60, kImageHauteurMax);
    return {l, h};
}

Mise mettreEnPlace(const EntreeBulle &e, int largeurMax, const ContexteBulle &ctx)
{
    const Message &m = e.message;
    Mise mise;
    auto ajouter = [&mise](Bloc b) { mise.blocs.append(std::move(b)); };
    if (e.citation) {
        const QString auteur = e.citation->deMoi ? QStringLiteral("Vous") : e.citation->auteur;
        const int l = std::max(largeurTexte(police(12, false, false, QFont::DemiBold), auteur),
                               largeurTexte(police(12.5), e.citation->texte.simplified())) +
                      18;
        ajouter(Bloc(Bloc::Genre::citation, std::min(l, largeurMax), kHauteurCitation, 0));
    }
    const QString transfere = m.transfere();
    if (!transfere.isEmpty()) {
        const int l = 18 + largeurTexte(police(11.5, false, true), MessageBubble::libelleTransfere(transfere));
        ajouter(Bloc(Bloc::Genre::transfere, std::min(l, largeurMax), 16, 0));
    }
    const int espaceCorps = transfere.isEmpty() ? 0 : 2;
    const int premier = int(mise.blocs.size());

    if (const std::optional<PositionPartagee> pos = m.position()) {
        const int l = std::min(largeurMax, std::max(kLargeurCarte, 280));
        ajouter(Bloc(Bloc::Genre::position, l, hauteurPosition(*pos, e.epinglePossible(), l), 0));
    } else if (const QList<ContactPartage> contacts = m.contactsPartages(); !contacts.isEmpty()) {
        const int l = std::min(largeurMax, 320);
        for (int i = 0; i < contacts.size(); ++i)
            ajouter(Bloc(Bloc::Genre::contact, l, hauteurContact(contacts.at(i), l), i > 0 ? 4 : 0, i));
    } else if (m.type == MessageType::text) {
        Paragraphe p(m.text, police(15), 1.25, largeurMax);
        ajouter(Bloc(Bloc::Genre::texte, p.largeurNaturelle, p.hauteur, 0, 0, p));
    } else if (m.type == MessageType::template_ || m.type == MessageType::interactive) {
        // Header, text, footer and buttons are measured together.
        int h = 0, l = 60;
        auto mesure = [&](const QString &t, const QFont &f, qreal i) {
            if (t.isEmpty())
                return;
            Paragraphe p(t, f, i, largeurMax);
            h += p.hauteur;
            l = std::max(l, p.largeurNaturelle);
        };
        mesure(m.templateHeader.value_or(QString()), police(15, true), 1.25);
        mesure(m.text, police(15), 1.25);
        mesure(m.templateFooter.value_or(QString()), police(12.5), 1.25);
        const QStringList boutons = m.templateButtons.value_or(QStringList());
        if (!boutons.isEmpty()) {
            h += 7;
            for (const QString &b : boutons) {
                h += 6 + 20;
                l = std::max(l, 22 + largeurTexte(police(14, false, false, QFont::DemiBold), b));
            }
        }
        ajouter(Bloc(Bloc::Genre::modele, std::min(l, largeurMax), std::max(h, 18), 0));
    } else {
        if (montreEnvoiEnCours(m)) {
            // The upload's own display (the sending progress) in place of the content.
            const EtatEnvoi etat = etatEnvoi(m);
            const QImage photo = photoEnvoi(etat, ctx.ressources);
            const QSize t = tailleEnvoi(etat, largeurMax, photo.size());
            ajouter(Bloc(Bloc::Genre::envoi, t.width(), t.height(), 0));
        } else if (aMedia(m)) {
            switch (m.type) {
            case MessageType::image: {
                const ImageBulle etat = ctx.ressources ? ctx.ressources->image(*m.mediaUrl) : ImageBulle{};
                if (etat.etat == ImageBulle::Etat::echec) {
                    ajouter(Bloc(Bloc::Genre::puce,
                                 std::min(largeurMax, 26 + largeurTexte(police(14.5, false, true), texteChip(m))), 22,
                                 0));
                } else {
                    const QSize t = tailleImage(m, ctx.ressources, largeurMax);
                    ajouter(Bloc(etat.etat == ImageBulle::Etat::prete ? Bloc::Genre::image
                                                                       : Bloc::Genre::imagePlaceholder,
                                 t.width(), t.height(), 0));
                }
                break;
            }
            case MessageType::audio: {
                ajouter(Bloc(Bloc::Genre::audio, std::min(kLargeurAudio, largeurMax), kHauteurAudio, 0));
                const QString tr = m.transcript.value_or(QString()).trimmed();
                if (!tr.isEmpty()) {
                    Paragraphe p(tr, police(13.5, false, true), 1.3, largeurMax - 19);
                    ajouter(Bloc(Bloc::Genre::transcription, p.largeurNaturelle + 19, p.hauteur, 6, 0, p));
                }
                break;
            }
            case MessageType::video:
                ajouter(Bloc(Bloc::Genre::video, std::min(220, largeurMax), 130, 0));
                break;
            case MessageType::document: {
                const int l = 22 + 10 + largeurTexte(police(14.5), nomDocument(m)) + 10 + 36;
                ajouter(Bloc(Bloc::Genre::document, std::clamp(l, std::min(200, largeurMax), std::min(300, largeurMax)),
                             kHauteurDocument, 0));
                break;
            }
            default: {
                Paragraphe p(m.text.isEmpty() ? QStringLiteral("[message]") : m.text, police(15), 1.25, largeurMax);
                ajouter(Bloc(Bloc::Genre::texte, p.largeurNaturelle, p.hauteur, 0, 0, p));
            }
            }
        } else if (m.type == MessageType::image || m.type == MessageType::video || m.type == MessageType::audio ||
                   m.type == MessageType::document) {
            ajouter(Bloc(Bloc::Genre::puce,
                         std::min(largeurMax, 26 + largeurTexte(police(14.5, false, true), texteChip(m))), 22, 0));
        } else {
            Paragraphe p(m.text.isEmpty() ? QStringLiteral("[message]") : m.text, police(15), 1.25, largeurMax);
            ajouter(Bloc(Bloc::Genre::texte, p.largeurNaturelle, p.hauteur, 0, 0, p));
        }
        const QString legende = m.caption.value_or(QString());
        if (!legende.isEmpty()) {
            Paragraphe p(legende, police(15), 1.25, largeurMax);
            ajouter(Bloc(Bloc::Genre::texte, p.largeurNaturelle, p.hauteur, 4, 0, p));
        }
    }
    if (premier < mise.blocs.size())
        mise.blocs[premier].espaceAvant += espaceCorps;

    int pied = largeurTexte(police(11), TimeFormat::hm(m.timestamp));
    if (m.isOutgoing()) {
        const QString nom = MessageBubble::nomAgent(m);
        if (!nom.isEmpty())
            pied += 5 + std::min(largeurTexte(police(11, false, true), nom), 160);
        pied += 4 + 16;
    }
    ajouter(Bloc(Bloc::Genre::pied, pied, kHauteurPied, 2));
    for (const Bloc &b : std::as_const(mise.blocs))
        mise.largeurContenu = std::max(mise.largeurContenu, b.largeur);
    mise.largeurContenu = std::min(mise.largeurContenu, largeurMax);
    return mise;
}

// A path with the radius `r` on every corner but the bottom one on the
// sender's side (`pointe`).
QPainterPath formeBulle(const QRectF &b, bool sortant)
{
    const qreal r = MessageBubble::kRayon;
    const qreal rp = MessageBubble::kRayonPointe;
    const qreal bg = sortant ? r : rp; // bottom-left
    const qreal bd = sortant ? rp : r; // bottom-right
    QPainterPath p;
    p.moveTo(b.left() + r, b.top());
    p.lineTo(b.right() - r, b.top());
    p.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    p.lineTo(b.right(), b.bottom() - bd);
    p.arcTo(QRectF(b.right() - 2 * bd, b.bottom() - 2 * bd, 2 * bd, 2 * bd), 0, -90);
    p.lineTo(b.left() + bg, b.bottom());
    p.arcTo(QRectF(b.left(), b.bottom() - 2 * bg, 2 * bg, 2 * bg), 270, -90);
    p.lineTo(b.left(), b.top() + r);
    p.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
    p.closeSubpath();
    return p;
}

struct Ticks
{
    QString icone;
    int taille;
    QColor couleur;
};

Ticks ticks(MessageStatus s, const CouleursBulle &c)
{
    switch (s) {
    case MessageStatus::queued:
    case MessageStatus::pending:
        return {QStringLiteral("schedule"), 14, c.secondaire};
    case MessageStatus::sent:
        return {QStringLiteral("done"), 15, c.secondaire};
    case MessageStatus::delivered:
        return {QStringLiteral("done_all"), 15, c.secondaire};
    case MessageStatus::read:
        return {QStringLiteral("done_all"), 15, CouleursBulle::kLu};
    case MessageStatus::failed:
        return {QStringLiteral("error_outline"), 14, CouleursBulle::kAccent};
    }
    return {};
}

// The system line: its parts and where they go.
struct LigneSysteme
{
    bool manque = false;
    std::optional<RepereAppel> repere;
    QString texte;
    bool rappeler = false;
};

LigneSysteme ligneSysteme(const Message &m, const ContexteBulle &ctx)
{
    LigneSysteme l;
    l.manque = m.text.contains(QStringLiteral("manqué"));
    l.repere = styleRepereAppel(m.text);
    l.texte = l.repere ? l.repere->texte : m.text;
    l.rappeler = l.manque && l.repere && ctx.peutAppeler;
    return l;
}

constexpr int kHauteurSysteme = 30;

DispositionBulle disposerSysteme(const EntreeBulle &e, int largeurLigne, const ContexteBulle &ctx)
{
    const Message &m = e.message;
    const LigneSysteme l = ligneSysteme(m, ctx);
    const QFont f = police(12, l.manque);
    const int heure = largeurTexte(police(11), TimeFormat::hm(m.timestamp));
    const int icone = l.repere ? 16 + 6 : 0;
    const int bouton = l.rappeler ? 4 + largeurBouton({QStringLiteral("call"), QStringLiteral("Rappeler"), {}}) : 0;
    const int fixe = 24 + icone + 6 + heure + bouton;
    const int dispo = std::max(40, largeurLigne - 48 - fixe);
    Paragraphe p(l.texte, f, 1.25, dispo);
    const int largeur = std::min(largeurLigne - 48, fixe + p.largeurNaturelle);
    const int hauteur = std::max(kHauteurSysteme - 8, p.hauteur + 10);
    DispositionBulle d;
    d.largeur = largeurLigne;
    d.bulle = QRect((largeurLigne - largeur) / 2, 6, largeur, hauteur);
    d.hauteur = hauteur + 12;
    if (l.rappeler) {
        const int lb = bouton - 4;
        d.cibles.append({ZoneBulle::rappeler, QRect(d.bulle.right() - 8 - lb, d.bulle.center().y() - kHauteurBouton / 2,
                                                    lb, kHauteurBouton)});
    }
    return d;
}

void dessinerSysteme(QPainter &p, const QPoint &o, const EntreeBulle &e, const DispositionBulle &d,
                     const ContexteBulle &ctx)
{
    const Message &m = e.message;
    const CouleursBulle c = CouleursBulle::de(ctx.sombre);
    const LigneSysteme l = ligneSysteme(m, ctx);
    const QRect b = d.bulle.translated(o);
    p.setPen(Qt::NoPen);
    p.setBrush(l.manque ? alpha(CouleursBulle::kAccent, ctx.sombre ? 0.18 : 0.10) : c.fondEntrant);
    p.drawRoundedRect(b, b.height() / 2.0, b.height() / 2.0);
    int x = b.left() + 12;
    if (l.repere) {
        Icones::dessiner(p, QRectF(x, b.center().y() - 8, 16, 16), l.repere->icone, l.repere->couleur);
        x += 22;
    }
    const QFont f = police(12, l.manque);
    const QString heure = TimeFormat::hm(m.timestamp);
    const int lh = largeurTexte(police(11), heure);
    const int bouton = d.cibles.isEmpty() ? 0 : d.cibles.first().rect.width() + 4;
    const int dispo = b.right() - 12 - bouton - lh - 6 - x;
    Paragraphe para(l.texte, f, 1.25, std::max(20, dispo));
    const int lt = std::min(dispo, para.largeurNaturelle);
    para.largeur = lt + 1;
    para.dessiner(p, QPoint(x, b.center().y() - para.hauteur / 2),
                  l.manque ? CouleursBulle::kAccent : c.secondaire);
    x += lt + 6;
    p.setFont(police(11));
    p.setPen(alpha(c.texte, 0.75));
    p.drawText(QRect(x, b.top(), lh + 2, b.height()), Qt::AlignVCenter | Qt::AlignLeft, heure);
    if (!d.cibles.isEmpty()) {
        const QRect r = d.cibles.first().rect;
        dessinerBoutons(p, {{QStringLiteral("call"), QStringLiteral("Rappeler"), ZoneBulle::rappeler}},
                        {QRect(QPoint(0, 0), r.size())}, r.topLeft() + o);
    }
}

void dessinerRing(QPainter &p, const QRectF &zone, std::optional<double> fraction, RessourcesBulles *r,
                  const QColor &couleur)
{
    const int angle = fraction ? 0 : (r ? r->angleAttente() : 0);
    QPen piste(alpha(couleur, 0.22), 2.6);
    p.setPen(piste);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(zone.adjusted(2, 2, -2, -2));
    dessinerAnneau(p, zone, fraction, angle, couleur);
}

} // namespace

CouleursBulle CouleursBulle::de(bool sombre)
{
    if (sombre)
        return {QColor(0x5A, 0x17, 0x12), QColor(0x20, 0x2C, 0x33), QColor(0xE9, 0xED, 0xEF), QColor(0x86, 0x96, 0xA0),
                QColor(0x0B, 0x14, 0x1A)};
    return {QColor(0xFC, 0xDA, 0xD7), QColor(Qt::white), QColor(0x11, 0x1B, 0x21), QColor(0x66, 0x77, 0x81),
            QColor(0xEC, 0xE5, 0xDD)};
}

double MessageBubble::largeurMax(int largeurFenetre)
{
    return largeurFenetre < 700 ? largeurFenetre * 0.8 : 540.0;
}

QString MessageBubble::libelleTransfere(const QString &marque)
{
    return marque == QLatin1String(kTransfereSouvent) ? QStringLiteral("Transféré plusieurs fois")
                                                      : QStringLiteral("Transféré");
}

QString MessageBubble::nomAgent(const Message &m)
{
    return m.agentName.value_or(QString()).toLower();
}

QString MessageBubble::badgeVideo(const Message &m)
{
    QStringList parts;
    for (const QString &t : {formatDurationMs(m.mediaDurationMs), formatBytes(m.mediaSize)}) {
        if (!t.isEmpty())
            parts << t;
    }
    return parts.join(QStringLiteral("  ·  "));
}

DispositionBulle MessageBubble::disposer(const EntreeBulle &e, int largeurLigne, const ContexteBulle &ctx)
{
    if (e.message.type == MessageType::system)
        return disposerSysteme(e, largeurLigne, ctx);
    const Message &m = e.message;
    const int largeurBulleMax =
        std::max(80, std::min(int(std::floor(largeurMax(ctx.largeurFenetre))), largeurLigne - kMargeCote - kMargeAutreCote));
    const int largeurMaxContenu = largeurBulleMax - 2 * kPadH;
    const Mise mise = mettreEnPlace(e, largeurMaxContenu, ctx);
    const int lc = mise.largeurContenu;
    const int lb = lc + 2 * kPadH;
    const int x = m.isOutgoing() ? largeurLigne - kMargeCote - lb : kMargeCote;
    DispositionBulle d;
    d.largeur = largeurLigne;
    d.largeurMaxContenu = largeurMaxContenu;
    int y = kMargeLigne + kPadHaut;
    for (const Bloc &b : mise.blocs) {
        y += b.espaceAvant;
        const QRect r(x + kPadH, y, b.genre == Bloc::Genre::citation ? lc : b.largeur, b.hauteur);
        switch (b.genre) {
        case Bloc::Genre::citation:
            d.citation = r;
            d.cibles.append({ZoneBulle::citation, r});
            break;
        case Bloc::Genre::image:
        case Bloc::Genre::imagePlaceholder:
            d.media = r;
            d.cibles.append({ZoneBulle::image, r});
            break;
        case Bloc::Genre::video:
            d.media = r;
            d.cibles.append({ZoneBulle::video, r});
            break;
        case Bloc::Genre::audio:
            d.cibles.append({ZoneBulle::audioLecture, QRect(r.left(), r.top() + 2, 36, 36)});
            d.cibles.append({ZoneBulle::audioBarre, QRect(r.left() + 42, r.top(), r.width() - 42, 24)});
            break;
        case Bloc::Genre::document:
            d.cibles.append({ZoneBulle::documentEnregistrer, QRect(r.right() - 35, r.center().y() - 17, 36, 36), 0,
                             QStringLiteral("Enregistrer sur l'appareil")});
            d.cibles.append({ZoneBulle::document, r});
            break;
        case Bloc::Genre::envoi:
            // Its buttons are the thread's (the sending progress hit-tests them).
            d.media = r;
            break;
        case Bloc::Genre::contact: {
            const ContactPartage c = m.contactsPartages().value(b.index);
            if (!c.premiersChiffres().isEmpty()) {
                int hb = 0;
                const QList<BoutonTexte> bt = boutonsContact();
                const QList<QRect> rs = placerBoutons(bt, r.width(), &hb);
                const int y0 = r.bottom() + 1 - hb;
                for (int i = 0; i < bt.size(); ++i)
                    d.cibles.append({bt.at(i).zone, rs.at(i).translated(r.left(), y0), b.index});
            }
            break;
        }
        case Bloc::Genre::position: {
            d.cibles.append({ZoneBulle::positionApercu, QRect(r.left(), r.top(), kLargeurCarte, kHauteurApercu)});
            int hb = 0;
            const QList<BoutonTexte> bt = boutonsPosition(e.epinglePossible());
            const QList<QRect> rs = placerBoutons(bt, r.width(), &hb);
            const int y0 = r.bottom() + 1 - hb;
            for (int i = 0; i < bt.size(); ++i)
                d.cibles.append({bt.at(i).zone, rs.at(i).translated(r.left(), y0)});
            break;
        }
        default:
            break;
        }
        y += b.hauteur;
    }
    y += kPadBas;
    d.bulle = QRect(x, kMargeLigne, lb, y - kMargeLigne);
    d.hauteur = y + kMargeLigne;
    const QString reaction = m.reaction.value_or(QString());
    if (!reaction.isEmpty()) {
        const int lr = std::max(30, largeurTexte(police(13), reaction) + 14);
        const int xr = m.isOutgoing() ? largeurLigne - 16 - lr : 16;
        d.reaction = QRect(xr, d.bulle.bottom() - 8, lr, 22);
        d.hauteur += kEspaceReaction;
    }
    return d;
}

std::optional<CibleBulle> MessageBubble::cibleEn(const DispositionBulle &d, const QPoint &point)
{
    for (const CibleBulle &c : d.cibles) {
        if (c.rect.contains(point))
            return c;
    }
    return std::nullopt;
}

void MessageBubble::dessiner(QPainter &p, const QPoint &o, const EntreeBulle &e, const DispositionBulle &d,
                             const ContexteBulle &ctx)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (e.message.type == MessageType::system) {
        dessinerSysteme(p, o, e, d, ctx);
        p.restore();
        return;
    }
    const Message &m = e.message;
    const CouleursBulle c = CouleursBulle::de(ctx.sombre);
    if (e.surlignage > 0)
        p.fillRect(QRect(o, QSize(d.largeur, d.hauteur)),
                   alpha(CouleursBulle::kAccent, 0.16 * e.surlignage));
    const bool sortant = m.isOutgoing();
    const QRectF bulle = QRectF(d.bulle.translated(o));
    const QPainterPath forme = formeBulle(bulle, sortant);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, ctx.sombre ? 60 : 22));
    p.drawPath(forme.translated(0, 1));
    p.setBrush(sortant ? c.fondSortant : c.fondEntrant);
    p.drawPath(forme);

    const int largeurMaxContenu = d.largeurMaxContenu;
    const Mise mise = mettreEnPlace(e, largeurMaxContenu, ctx);
    const int lc = d.bulle.width() - 2 * kPadH;
    int y = o.y() + kMargeLigne + kPadHaut;
    const int x = o.x() + d.bulle.left() + kPadH;
    RessourcesBulles *res = ctx.ressources;
    for (const Bloc &b : mise.blocs) {
        y += b.espaceAvant;
        const QRect r(x, y, b.genre == Bloc::Genre::citation || b.genre == Bloc::Genre::pied ? lc : b.largeur,
                      b.hauteur);
        switch (b.genre) {
        case Bloc::Genre::citation: {
            p.setPen(Qt::NoPen);
            p.setBrush(ctx.sombre ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 13));
            p.drawRoundedRect(r, 6, 6);
            p.fillRect(QRect(r.left(), r.top(), 3, r.height()), CouleursBulle::kAccent);
            const QRect zone = r.adjusted(10, 3, -6, -3);
            p.setFont(police(12, false, false, QFont::DemiBold));
            p.setPen(CouleursBulle::kAccent);
            p.drawText(zone, Qt::AlignLeft | Qt::AlignTop,
                       coupe(p.font(), e.citation->deMoi ? QStringLiteral("Vous") : e.citation->auteur, zone.width()));
            p.setFont(police(12.5));
            p.setPen(c.secondaire);
            p.drawText(zone, Qt::AlignLeft | Qt::AlignBottom, coupe(p.font(), e.citation->texte.simplified(), zone.width()));
            break;
        }
        case Bloc::Genre::transfere:
            Icones::dessiner(p, QRectF(r.left(), r.top() + 1, 14, 14), QStringLiteral("forward"), c.secondaire);
            p.setFont(police(11.5, false, true));
            p.setPen(c.secondaire);
            p.drawText(r.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       libelleTransfere(m.transfere()));
            break;
        case Bloc::Genre::texte:
        case Bloc::Genre::transcription: {
            Paragraphe para = *b.paragraphe;
            para.largeur = largeurMaxContenu - (b.genre == Bloc::Genre::transcription ? 19 : 0);
            if (b.genre == Bloc::Genre::transcription) {
                Icones::dessiner(p, QRectF(r.left(), r.top() + 3, 13, 13), QStringLiteral("subtitles"),
                                 alpha(c.texte, 0.55));
                para.dessiner(p, r.topLeft() + QPoint(19, 0), alpha(c.texte, 0.85));
            } else {
                para.dessiner(p, r.topLeft(), c.texte);
            }
            break;
        }
        case Bloc::Genre::modele: {
            int yy = r.top();
            auto ecrire = [&](const QString &t, const QFont &f, const QColor &coul) {
                if (t.isEmpty())
                    return;
                Paragraphe para(t, f, 1.25, largeurMaxContenu);
                para.dessiner(p, QPoint(r.left(), yy), coul);
                yy += para.hauteur;
            };
            ecrire(m.templateHeader.value_or(QString()), police(15, true), c.texte);
            ecrire(m.text, police(15), c.texte);
            ecrire(m.templateFooter.value_or(QString()), police(12.5), c.secondaire);
            const QStringList boutons = m.templateButtons.value_or(QStringList());
            if (!boutons.isEmpty()) {
                yy += 6;
                p.fillRect(QRect(r.left(), yy, lc, 1), alpha(c.secondaire, 0.3));
                yy += 1;
                p.setFont(police(14, false, false, QFont::DemiBold));
                for (const QString &bouton : boutons) {
                    yy += 6;
                    Icones::dessiner(p, QRectF(r.left(), yy + 2, 16, 16), QStringLiteral("reply"),
                                     CouleursBulle::kAccent);
                    p.setPen(CouleursBulle::kAccent);
                    p.drawText(QRect(r.left() + 22, yy, lc - 22, 20), Qt::AlignVCenter | Qt::AlignLeft,
                               coupe(p.font(), bouton, lc - 22));
                    yy += 20;
                }
            }
            break;
        }
        case Bloc::Genre::image:
        case Bloc::Genre::imagePlaceholder: {
            const ImageBulle img = res ? res->image(*m.mediaUrl) : ImageBulle{};
            QPainterPath coins;
            coins.addRoundedRect(r, 8, 8);
            const bool voile = m.isOutgoing() && m.status == MessageStatus::pending;
            p.save();
            if (voile)
                p.setOpacity(0.55);
            if (img.etat == ImageBulle::Etat::prete && !img.image.isNull()) {
                p.setClipPath(coins);
                // Cropped to fill its box.
                const QSizeF s = QSizeF(img.image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
                const QRectF cible(r.center().x() - s.width() / 2.0, r.center().y() - s.height() / 2.0, s.width(),
                                   s.height());
                p.drawImage(cible, img.image);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(alpha(CouleursBulle::kAccent, 0.06));
                p.drawPath(coins);
                dessinerRing(p, QRectF(r.center().x() - 15, r.center().y() - 15, 30, 30), img.fraction, res,
                             CouleursBulle::kAccent);
            }
            p.restore();
            if (voile) {
                dessinerRing(p, QRectF(r.center().x() - 17, r.center().y() - 17, 34, 34), std::nullopt, res,
                             Qt::white);
            }
            const QString taille = formatBytes(m.mediaSize);
            if (!taille.isEmpty()) {
                p.setFont(police(11, false, false, QFont::DemiBold));
                const int lt = largeurTexte(p.font(), taille) + 12;
                const QRect badge(r.left() + 6, r.bottom() - 6 - 18, lt, 18);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 140));
                p.drawRoundedRect(badge, 9, 9);
                p.setPen(Qt::white);
                p.drawText(badge, Qt::AlignCenter, taille);
            }
            break;
        }
        case Bloc::Genre::video: {
            p.save();
            if (m.isOutgoing() && m.status == MessageStatus::pending)
                p.setOpacity(0.55);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 222));
            p.drawRoundedRect(r, 8, 8);
            p.setBrush(QColor(255, 255, 255, 70));
            p.drawEllipse(QPointF(r.center()) + QPointF(0.5, 0.5), 26, 26);
            Icones::dessiner(p, QRectF(r.center().x() - 16, r.center().y() - 16, 32, 32), QStringLiteral("play_arrow"),
                             Qt::white);
            p.restore();
            if (m.isOutgoing() && m.status == MessageStatus::pending)
                dessinerRing(p, QRectF(r.center().x() - 17, r.center().y() - 17, 34, 34), std::nullopt, res, Qt::white);
            const QString badge = badgeVideo(m);
            if (!badge.isEmpty()) {
                p.setFont(police(11, false, false, QFont::DemiBold));
                const QRect zone(r.left() + 6, r.bottom() - 6 - 18, largeurTexte(p.font(), badge) + 12, 18);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 140));
                p.drawRoundedRect(zone, 9, 9);
                p.setPen(Qt::white);
                p.drawText(zone, Qt::AlignCenter, badge);
            }
            break;
        }
        case Bloc::Genre::audio: {
            const AudioBulle a = res ? res->audio(*m.mediaUrl) : AudioBulle{};
            const QRectF bouton(r.left(), r.top() + 2, 36, 36);
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(CouleursBulle::kAccent, 0.12));
            p.drawEllipse(bouton);
            if (a.chargement)
                dessinerRing(p, bouton.adjusted(4, 4, -4, -4), a.fraction, res, CouleursBulle::kAccent);
            else
                Icones::dessiner(p, bouton.adjusted(6, 6, -6, -6),
                                 a.lecture ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                                 CouleursBulle::kAccent);
            const qint64 duree = a.dureeMs > 0 ? a.dureeMs : m.mediaDurationMs.value_or(0);
            const double part = duree > 0 ? std::clamp(double(a.positionMs) / double(duree), 0.0, 1.0) : 0.0;
            const QRect barre(r.left() + 46, r.top() + 10, r.width() - 52, 4);
            p.setBrush(alpha(c.secondaire, 0.35));
            p.drawRoundedRect(barre, 2, 2);
            p.setBrush(CouleursBulle::kAccent);
            p.drawRoundedRect(QRectF(barre.left(), barre.top(), barre.width() * part, barre.height()), 2, 2);
            p.drawEllipse(QPointF(barre.left() + barre.width() * part, barre.center().y() + 0.5), 6, 6);
            QStringList meta;
            const qint64 montre = a.lecture || a.positionMs > 0 ? a.positionMs : duree;
            if (montre > 0 || duree > 0)
                meta << formatDuration(std::chrono::milliseconds(montre));
            if (const QString t = formatBytes(m.mediaSize); !t.isEmpty())
                meta << t;
            p.setFont(police(11));
            p.setPen(c.secondaire);
            p.drawText(QRect(barre.left(), r.top() + 20, barre.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                       meta.join(QStringLiteral(" · ")));
            break;
        }
        case Bloc::Genre::document: {
            const bool occupe = res && res->occupe(m.id);
            const QRectF icone(r.left(), r.center().y() - 11, 22, 22);
            if (occupe)
                dessinerRing(p, icone, std::nullopt, res, CouleursBulle::kAccent);
            else
                Icones::dessiner(p, icone, QStringLiteral("insert_drive_file"), CouleursBulle::kAccent);
            const QString taille = formatBytes(m.mediaSize);
            const QRect texte(r.left() + 32, r.top(), r.width() - 32 - 40, r.height());
            QFont f = police(14.5);
            f.setUnderline(true);
            p.setFont(f);
            p.setPen(c.texte);
            const QRect ligneNom = taille.isEmpty() ? texte : QRect(texte.left(), r.top() + 3, texte.width(), 21);
            p.drawText(ligneNom, Qt::AlignLeft | Qt::AlignVCenter, coupe(f, nomDocument(m), texte.width()));
            if (!taille.isEmpty()) {
                p.setFont(police(11));
                p.setPen(alpha(c.texte, 0.7));
                p.drawText(QRect(texte.left(), r.top() + 25, texte.width(), 15), Qt::AlignLeft | Qt::AlignVCenter,
                           taille);
            }
            const QRectF bouton(r.right() - 35, r.center().y() - 17, 34, 34);
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(CouleursBulle::kAccent, 0.10));
            p.drawEllipse(bouton);
            Icones::dessiner(p, bouton.adjusted(8, 8, -8, -8), QStringLiteral("download"), CouleursBulle::kAccent);
            break;
        }
        case Bloc::Genre::puce:
            Icones::dessiner(p, QRectF(r.left(), r.center().y() - 10, 20, 20), iconeChip(m.type),
                             CouleursBulle::kAccent);
            p.setFont(police(14.5, false, true));
            p.setPen(c.texte);
            p.drawText(r.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       coupe(p.font(), texteChip(m), r.width() - 26));
            break;
        case Bloc::Genre::envoi: {
            const EtatEnvoi etat = etatEnvoi(m);
            dessinerEnvoi(p, r, etat, angleEnvoi(), photoEnvoi(etat, res));
            break;
        }
        case Bloc::Genre::contact: {
            const ContactPartage ct = m.contactsPartages().value(b.index);
            const QString nom = ct.nom.trimmed();
            const QRectF avatar(r.left(), r.top(), 40, 40);
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(CouleursBulle::kAccent, 0.15));
            p.drawEllipse(avatar);
            p.setFont(police(16, true));
            p.setPen(CouleursBulle::kAccent);
            p.drawText(avatar, Qt::AlignCenter, nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper());
            const QRect texte(r.left() + 50, r.top(), r.width() - 50, 20);
            p.setFont(police(14.5, true));
            p.setPen(c.texte);
            p.drawText(texte, Qt::AlignLeft | Qt::AlignVCenter, coupe(p.font(), ct.nom, texte.width()));
            p.setFont(police(12.5));
            p.setPen(c.secondaire);
            int yy = texte.bottom() + 1;
            for (const QString &l : lignesContact(ct)) {
                p.drawText(QRect(texte.left(), yy, texte.width(), kLigneSecondaire), Qt::AlignLeft | Qt::AlignVCenter,
                           coupe(p.font(), l, texte.width()));
                yy += kLigneSecondaire;
            }
            if (!ct.premiersChiffres().isEmpty()) {
                int hb = 0;
                const QList<BoutonTexte> bt = boutonsContact();
                const QList<QRect> rs = placerBoutons(bt, r.width(), &hb);
                p.fillRect(QRect(r.left(), r.bottom() + 1 - hb - 2, r.width(), 1), alpha(c.secondaire, 0.25));
                dessinerBoutons(p, bt, rs, QPoint(r.left(), r.bottom() + 1 - hb));
            }
            break;
        }
        case Bloc::Genre::position: {
            const PositionPartagee pos = *m.position();
            const QRect apercu(r.left(), r.top(), kLargeurCarte, kHauteurApercu);
            QPainterPath coins;
            coins.addRoundedRect(apercu, 8, 8);
            p.save();
            p.setClipPath(coins);
            p.fillRect(apercu, QColor(0xE5, 0xE3, 0xDF));
            const TuileOsm t = tuileOsm(pos.latitude, pos.longitude);
            const ImageBulle tuile = res ? res->tuile(adresseTuile(t).toString()) : ImageBulle{};
            if (tuile.etat == ImageBulle::Etat::prete) {
                const QPointF coin(apercu.left() + apercu.width() / 2.0 - t.fractionX * 256,
                                   apercu.top() + apercu.height() / 2.0 - t.fractionY * 256);
                p.drawImage(QRectF(coin, QSizeF(256, 256)), tuile.image);
            } else if (tuile.etat == ImageBulle::Etat::echec) {
                Icones::dessiner(p, QRectF(apercu.center().x() - 20, apercu.center().y() - 20, 40, 40),
                                 QStringLiteral("map"), QColor(0x9E, 0x9E, 0x9E));
            }
            p.restore();
            // The pin's tip on the point.
            Icones::dessiner(p, QRectF(apercu.center().x() - 17, apercu.center().y() - 34 + 3, 34, 34),
                             QStringLiteral("location_on"), QColor(0xE5, 0x39, 0x35));
            int yy = apercu.bottom() + 1 + 6;
            p.setFont(police(14.5, true));
            p.setPen(c.texte);
            p.drawText(QRect(r.left(), yy, r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                       coupe(p.font(), pos.name.isEmpty() ? QStringLiteral("Position partagée") : pos.name, r.width()));
            yy += 18;
            if (!pos.address.isEmpty()) {
                p.setFont(police(12.5));
                p.setPen(c.secondaire);
                p.drawText(QRect(r.left(), yy, r.width(), kLigneSecondaire), Qt::AlignLeft | Qt::AlignVCenter,
                           coupe(p.font(), pos.address, r.width()));
            }
            int hb = 0;
            const QList<BoutonTexte> bt = boutonsPosition(e.epinglePossible());
            const QList<QRect> rs = placerBoutons(bt, r.width(), &hb);
            dessinerBoutons(p, bt, rs, QPoint(r.left(), r.bottom() + 1 - hb));
            break;
        }
        case Bloc::Genre::pied: {
            int xx = r.left();
            p.setFont(police(11));
            p.setPen(c.secondaire);
            const QString heure = TimeFormat::hm(m.timestamp);
            p.drawText(QRect(xx, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, heure);
            xx += largeurTexte(p.font(), heure);
            if (sortant) {
                const QString nom = nomAgent(m);
                if (!nom.isEmpty()) {
                    xx += 5;
                    p.setFont(police(11, false, true));
                    p.setPen(CouleursBulle::kAccent);
                    const int dispo = std::max(0, r.right() - 20 - xx);
                    const QString coupeNom = coupe(p.font(), nom, std::min(dispo, 160));
                    p.drawText(QRect(xx, r.top(), dispo + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, coupeNom);
                    xx += largeurTexte(p.font(), coupeNom);
                }
                const Ticks t = ticks(m.status, c);
                xx += 4;
                Icones::dessiner(p, QRectF(xx, r.center().y() - t.taille / 2.0 + 0.5, t.taille, t.taille), t.icone,
                                 t.couleur);
            }
            break;
        }
        }
        y += b.hauteur;
    }
    if (!d.reaction.isEmpty()) {
        const QRect rr = d.reaction.translated(o);
        p.setPen(QPen(ctx.sombre ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25), 1));
        p.setBrush(ctx.sombre ? QColor(0x23, 0x31, 0x38) : QColor(Qt::white));
        p.drawRoundedRect(QRectF(rr).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
        p.setFont(police(13));
        p.setPen(c.texte);
        p.drawText(rr, Qt::AlignCenter, m.reaction.value_or(QString()));
    }
    p.restore();
}

} // namespace kovra
