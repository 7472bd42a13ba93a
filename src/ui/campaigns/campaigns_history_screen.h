#pragma once
// The campaigns tab: the workspace's 50 most recent broadcast campaigns,
// newest first, as cards kept live while the server functions serve their
// batches and update their counters (CampaignRepository::watchRecent). A
// card opens the campaign's detail. The stream is made once, for the
// workspace of the user signed in when the screen was built.
//
// CampaignScreen is the tab itself: this history titled "Campagnes" with
// the floating button "Nouvelle" that opens the campaign composer.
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
    // `bouton`: the floating button (the screen takes it), shown only with a workspace.
    explicit CampaignsHistoryScreen(std::optional<bool> retour = std::nullopt, QPushButton *bouton = nullptr,
                                    QWidget *parent = nullptr);
    ~CampaignsHistoryScreen() override;

    // "aucune", "chargement", "erreur", "vide" or "liste".
    QString etat() const;
    KovraAppBar *appBar() const { return barre_; }
    ListeCampagnes *liste() const { return liste_; }
    QLabel *texteErreur() const { return erreur_; }
    QLabel *texteVide() const { return vide_; }
    QPushButton *bouton() const { return bouton_; }

    // Pushes the detail of a campaign.
    void ouvrir(const Campaign &campagne);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placerBouton();

    std::unique_ptr<CampaignRepository> depot_;
    Subscription flux_;
    QString etat_ = QStringLiteral("aucune");
    KovraAppBar *barre_ = nullptr;
    QWidget *corps_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *erreur_ = nullptr;
    QLabel *vide_ = nullptr;
    ListeCampagnes *liste_ = nullptr;
    QPushButton *bouton_ = nullptr;
};

class CampaignScreen : public CampaignsHistoryScreen
{
    Q_OBJECT
public:
    explicit CampaignScreen(std::optional<bool> retour = std::nullopt, QWidget *parent = nullptr);
};

} // namespace kovra
