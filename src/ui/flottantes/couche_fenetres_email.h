#pragma once
// Draws FenetresEmail over the main window, above the conversation windows:
// every window of the signed-in account is built at once and kept alive
// (its composer keeps what was typed), only the unfolded one shows. Bubbles
// (a mail icon, the correspondent's initial, an amber dot for attachments;
// a click unfolds or minimises, a long press closes) stand in a column above
// the conversation bubbles.
//
// Wide window: the 460-px window area 84 px from the right edge, or to the
// left of an unfolded conversation window when the screen has room for
// both. Narrow: an unfolded window takes the width over a dimmed screen,
// with a strip of the other bubbles under its title when there are two or
// more; the bubble column shows only while no window of either kind is
// unfolded.
#include "ui/email/ecriture_email.h"
#include "ui/email/email_compose_screen.h"
#include "ui/flottantes/flottantes_communs.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

namespace kovra {

class FenetresDiscussion;
class FenetresEmail;
class EmailComposeScreen;
class Navigateur;

class BulleEmail : public BulleFlottante
{
    Q_OBJECT
public:
    static constexpr int kColonne = 52;
    static constexpr int kBande = 38;

    BulleEmail(const EcritureEmail &ecriture, bool depliee, bool dansBande, QWidget *parent = nullptr);
    const QString &cle() const { return cle_; }
    const QString &initiale() const { return initiale_; }
    bool pieces() const { return pieces_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString cle_;
    QString initiale_;
    bool pieces_;
    bool depliee_;
    bool dansBande_;
};

class FenetreEmail : public CarteFlottante
{
    Q_OBJECT
public:
    static constexpr int kHauteurTitre = 56;

    explicit FenetreEmail(const EcritureEmail &ecriture, QWidget *parent = nullptr);
    ~FenetreEmail() override;

    const QString &cle() const { return cle_; }
    EmailComposeScreen *composer() const { return composer_; }
    Navigateur *navigateur() const { return navigateur_; }
    QLabel *titre() const { return titre_; }
    QLabel *destinataires() const { return destinataires_; }
    QToolButton *boutonReduire() const { return reduire_; }
    QToolButton *boutonFermer() const { return fermer_; }
    QWidget *bande() const;

    // The title and recipients as the record now says.
    void actualiser(const EcritureEmail &ecriture);
    void setLarge(bool large);
    // The strip of bubbles (narrow, two windows or more); none: hidden.
    void setBande(const QList<EcritureEmail> &fenetres, const QString &active, bool visible);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString cle_;
    QLabel *titre_ = nullptr;
    QLabel *destinataires_ = nullptr;
    QToolButton *reduire_ = nullptr;
    QToolButton *fermer_ = nullptr;
    QScrollArea *bande_ = nullptr;
    QWidget *contenuBande_ = nullptr;
    Navigateur *navigateur_ = nullptr;
    EmailComposeScreen *composer_ = nullptr;
    QString cleBande_;
};

class CoucheFenetresEmail : public CoucheFlottante
{
    Q_OBJECT
public:
    static constexpr int kRang = 20;
    static constexpr int kLargeurZone = 460;
    static constexpr int kPasDiscussion = 62;

    CoucheFenetresEmail(QWidget *hote, FenetresEmail &fenetres, FenetresDiscussion &discussions);
    ~CoucheFenetresEmail() override;

    // The services of the composers the windows build (tests).
    static void setServices(ServicesCompose services);
    static const ServicesCompose &services();

    FenetreEmail *fenetre(const QString &cle) const;
    QList<BulleEmail *> bullesColonne() const;
    QWidget *colonne() const { return colonne_; }
    VoileFlottant *voile() const { return voile_; }

    // The distance of the window area from the right edge of a wide screen.
    static int distanceDroite(int largeurEcran, bool discussionDepliee);

protected:
    QRegion placer() override;

private:
    void suivre();
    void actualiserBulles();

    FenetresEmail &fenetres_;
    FenetresDiscussion &discussions_;
    QHash<QString, QPointer<FenetreEmail>> vues_;
    QWidget *colonne_ = nullptr;
    VoileFlottant *voile_ = nullptr;
    QString cleBulles_;
};

// Lays the floating e-mail windows over `fenetre` (the main window), above
// the conversation windows.
CoucheFenetresEmail *installerFenetresEmail(QWidget *fenetre);

} // namespace kovra
