#pragma once
// "Données et incidents": the register of customers' requests about their
// personal data and the register of security incidents. Every agent records
// requests and reports incidents; the data referent handles the requests;
// the management reads every incident and completes its record. The server
// holds the registers and decides who sees what; the screen shows its answer
// ("donneesLister") and sends the user's entries, reloading after each one
// that succeeds.
//
// Opened from the settings hub (no person), or from a customer conversation
// with the person's name, number and conversation: then the form of a new
// request opens by itself, pre-filled.
#include "data/donnees_repository.h"

#include <QWidget>
#include <optional>

class QLabel;
class QStackedLayout;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace kovra {

class FicheRegistre;

class DonneesScreen : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString tenantId; // the signed-in user's workspace (the referent's choice reads its users)
        QString personne;
        QString telephone;
        QString conversationId;
        bool retour = true;
    };

    explicit DonneesScreen(Options options, QWidget *parent = nullptr);

    void charger();
    const std::optional<RegistresDonnees> &registres() const { return registres_; }
    const std::optional<QString> &erreurChargement() const { return erreur_; }
    // "Demandes" and "Incidents", under the app bar.
    QTabBar *onglets() const { return onglets_; }

    // The entries (the buttons call them).
    FicheRegistre *nouvelleDemande();
    FicheRegistre *statut(const DemandeDonnees &demande, const ActionDemande &action);
    FicheRegistre *signaler();
    FicheRegistre *consigner(const IncidentDonnees &incident);
    void designerReferent();

    // Tests: the repository (the application's server functions by default).
    void setDepot(DonneesRepository depot) { depot_ = std::move(depot); }

Q_SIGNALS:
    void retourDemande();
    // After each answer of the server, good or bad.
    void charge();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *construireBarre();
    void appel(EntreeRegistre entree);
    void afficher();
    QWidget *ongletDemandes(const RegistresDonnees &r);
    QWidget *ongletIncidents(const RegistresDonnees &r);
    QWidget *carteDemande(const DemandeDonnees &d);
    QWidget *carteIncident(const IncidentDonnees &i, bool direction);
    void montrerErreur(const QString &titre, const QString &texte);

    Options options_;
    DonneesRepository depot_;
    std::optional<RegistresDonnees> registres_;
    std::optional<QString> erreur_;
    bool premiereImage_ = false;
    quint64 generation_ = 0;

    QStackedLayout *pile_ = nullptr;
    QLabel *texteErreur_ = nullptr;
    QTabBar *onglets_ = nullptr;
    QStackedWidget *pages_ = nullptr;
};

} // namespace kovra
