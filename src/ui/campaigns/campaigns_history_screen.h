#pragma once
// The history of broadcast campaigns: the workspace's 50 most recent
// campaigns, newest first, as cards kept live while the server functions
// serve their batches and update their counters
// (CampaignRepository::watchRecent). A card opens the campaign's detail
// with the record it holds.
//
// The stream is made at the first moment a signed-in workspace is known
// (at construction, else when the session changes) and kept for the life
// of the screen; until then the screen says "Aucune entreprise.". The
// floating button given by the opener shows only once the list does.
//
// CampaignScreen is the campaigns tab and menu entry: this history titled
// "Campagnes" with the floating button "Nouvelle" that opens the composer.
#include "models/campaign.h"
#include "utils/subscription.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace kovra {

class CampaignRepository;
class KovraAppBar;
class ListeCampagnes;

class CampaignsHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    // `bouton`: the floating button (the screen takes it).
    CampaignsHistoryScreen(QString titre, std::optional<bool> retour, QPushButton *bouton = nullptr,
                           QWidget *parent = nullptr);
    ~CampaignsHistoryScreen() override;

    // "aucune", "chargement", "erreur", "vide" or "liste".
    QString etat() const;
    const QString &titre() const { return titre_; }
    std::optional<bool> retour() const { return retour_; }
    // Whether the stream of recent campaigns was made.
    bool suit() const { return depot_ != nullptr; }
    KovraAppBar *appBar() const { return barre_; }
    ListeCampagnes *liste() const { return liste_; }
    QLabel *texteAucune() const { return aucune_; }
    QLabel *texteErreur() const { return erreur_; }
    QLabel *texteVide() const { return vide_; }
    QPushButton *bouton() const { return bouton_; }

    // Pushes the detail of a campaign, which shows `campagne` at once.
    void ouvrir(const Campaign &campagne);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Makes the stream when a workspace is known and none was made yet.
    void suivre();
    void placerBouton();

    QString titre_;
    std::optional<bool> retour_;
    std::unique_ptr<CampaignRepository> depot_;
    Subscription flux_;
    QString etat_ = QStringLiteral("aucune");
    KovraAppBar *barre_ = nullptr;
    QWidget *corps_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *aucune_ = nullptr;
    QLabel *erreur_ = nullptr;
    QLabel *vide_ = nullptr;
    ListeCampagnes *liste_ = nullptr;
    QPushButton *bouton_ = nullptr;
};

class CampaignScreen : public QWidget
{
    Q_OBJECT
public:
    // `retour`: false in the home shell's tab, true when pushed (settings, menu).
    explicit CampaignScreen(bool retour, QWidget *parent = nullptr);

    bool retour() const { return retour_; }
    CampaignsHistoryScreen *historique() const { return historique_; }

private:
    const bool retour_;
    CampaignsHistoryScreen *historique_ = nullptr;
};

} // namespace kovra
