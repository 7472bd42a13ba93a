#pragma once
// Draws FenetresDiscussion over the main window: a bubble per open
// conversation (initials, unread badge; a click unfolds or minimises it, a
// long press closes it) and the window of the unfolded one, whose pages stack
// in a navigator of its own with the conversation as first page.
//
// Wide window (760 px and more): the bubble column at the bottom right, the
// 400-px window to its left. Narrow: the bubble column higher up while all are
// minimised; an unfolded window takes the width over a dimmed screen, with
// the bubbles as a strip in its title bar. Escape inside the window goes back
// one page, else minimises it. The window is built each time it unfolds:
// minimising discards its pages.
//
// Installed once on the main window (`installerFenetresDiscussion`); the
// e-mail windows' layer lies above it.
#include "models/conversation.h"
#include "ui/flottantes/flottantes_communs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace kovra {

class ChatController;
class FenetresDiscussion;
class Navigateur;

// The first page of a window (the conversation screen in its embedded form).
using FabriqueContenuDiscussion = std::function<QWidget *(ChatController &, const Conversation &)>;

class BulleDiscussion : public BulleFlottante
{
    Q_OBJECT
public:
    static constexpr int kColonne = 52;
    static constexpr int kBande = 38;

    BulleDiscussion(const Conversation &conversation, bool depliee, int nonLus, bool dansBande,
                    QWidget *parent = nullptr);

    const QString &conversationId() const { return id_; }
    QString initiales() const { return initiales_; }
    // "99+" above 99, empty at 0.
    QString badge() const;
    static QString texteBadge(int nonLus);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString id_;
    QString initiales_;
    bool depliee_;
    int nonLus_;
    bool dansBande_;
};

class FenetreDiscussion : public CarteFlottante
{
    Q_OBJECT
public:
    static constexpr int kHauteurTitre = 52;

    FenetreDiscussion(ChatController &controleur, const Conversation &conversation,
                      const FabriqueContenuDiscussion &fabrique, QWidget *parent = nullptr);
    ~FenetreDiscussion() override;

    const QString &conversationId() const { return id_; }
    Navigateur *navigateur() const { return navigateur_; }
    QWidget *premierePage() const { return premiere_; }
    QLabel *titre() const { return titre_; }
    QToolButton *boutonReduire() const { return reduire_; }
    QToolButton *boutonFermer() const { return fermer_; }
    // Wide: the title; narrow: the bubble strip.
    void setLarge(bool large);
    void actualiserBande();
    QList<BulleDiscussion *> bulles() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString id_;
    QLabel *titre_ = nullptr;
    QScrollArea *bande_ = nullptr;
    QWidget *contenuBande_ = nullptr;
    QToolButton *reduire_ = nullptr;
    QToolButton *fermer_ = nullptr;
    Navigateur *navigateur_ = nullptr;
    QWidget *premiere_ = nullptr;
    bool large_ = true;
    bool largeConnu_ = false;
};

class CoucheFenetresDiscussion : public CoucheFlottante
{
    Q_OBJECT
public:
    static constexpr int kRang = 10;
    static constexpr int kLargeurFenetre = 400;

    CoucheFenetresDiscussion(QWidget *hote, FenetresDiscussion &fenetres);
    ~CoucheFenetresDiscussion() override;

    // Replaces the first page of the windows (none: the application's).
    static void setFabriqueContenu(FabriqueContenuDiscussion fabrique);

    FenetreDiscussion *fenetre() const { return fenetre_; }
    QList<BulleDiscussion *> bullesColonne() const;
    QWidget *colonne() const { return colonne_; }
    VoileFlottant *voile() const { return voile_; }

    // Where the unfolded window goes on a wide window of this size.
    static QRect placementLarge(QSize ecran);

protected:
    QRegion placer() override;

private:
    void suivre();
    void actualiserBulles();
    void brancher(BulleDiscussion *bulle);

    FenetresDiscussion &fenetres_;
    QPointer<FenetreDiscussion> fenetre_;
    QWidget *colonne_ = nullptr;
    VoileFlottant *voile_ = nullptr;
    QString cleBulles_;
};

// Lays the floating conversation windows over `fenetre` (the main window).
CoucheFenetresDiscussion *installerFenetresDiscussion(QWidget *fenetre);

} // namespace kovra
