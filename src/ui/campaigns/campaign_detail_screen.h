#pragma once
// What one broadcast campaign produced and whom it failed to reach: the
// header (channel, title, template, audience, branch, date, author), the
// progress while contacts remain, the figures ("Les chiffres"), the rates
// ("Les taux", with the emoji breakdown), the template statistics published
// for the campaign's window with their chart ("Métriques Meta (modèle)") and
// the named failed contacts, a tap copying the number or address.
//
// Everything comes from "campaignDetail" (CampaignRepository::detail); a
// record already known (a card of the history) is shown at once while it
// loads. The only write is the administrator's switch that turns template
// statistics on. Each finished load replaces what is shown (the last one to
// finish wins); a failed load keeps it and shows its error.
#include "data/campaign_repository.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class KovraAppBar;

class CampaignDetailScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CampaignDetailScreen(QString campaignId, std::optional<Campaign> initial = std::nullopt,
                                  QWidget *parent = nullptr);
    ~CampaignDetailScreen() override;

    // Pushes the screen on the navigator of `contexte` and ends when it is
    // closed. `initial`, the record already at hand (a history card), is
    // shown at once; with the id alone (an article's broadcast) the page
    // waits for the detail.
    static QCoro::Task<void> open(QWidget *contexte, QString campaignId, std::optional<Campaign> initial = std::nullopt);

    const std::optional<Campaign> &campagne() const { return campagne_; }
    const std::optional<CampaignDetail> &detail() const { return detail_; }
    bool chargement() const { return chargement_; }
    bool activation() const { return activation_; }
    bool administrateur() const { return administrateur_; }
    const QString &erreur() const { return erreur_; }
    KovraAppBar *appBar() const { return barre_; }
    QMenu *menu() const { return menu_; }
    // The page's column, rebuilt at each change of state.
    QWidget *contenu() const { return contenu_; }

    void charger();
    void activerStatistiques();
    void copier(const QString &destinataire);

    // Cards per row for a width (3 from 560).
    static int colonnesPour(int largeur);

private:
    friend struct ChargementDetail;
    void actualiser();
    QWidget *entete(const Campaign &c);
    QWidget *progression(const Campaign &c);
    QWidget *chiffres(const Campaign &c);
    QWidget *taux(const Campaign &c);
    QWidget *metriques(const Campaign &c);
    QWidget *echecs(const Campaign &c);

    QString campaignId_;
    std::unique_ptr<CampaignRepository> depot_;
    std::optional<Campaign> campagne_;
    std::optional<CampaignDetail> detail_;
    bool chargement_ = true;
    bool activation_ = false;
    bool administrateur_ = false;
    QString erreur_;
    int chargementsEnCours_ = 0;

    KovraAppBar *barre_ = nullptr;
    QToolButton *options_ = nullptr;
    QMenu *menu_ = nullptr;
    QScrollArea *defilement_ = nullptr;
    QWidget *contenu_ = nullptr;
};

} // namespace kovra
