#pragma once
// "Clients à rappeler": the work queue of the customers waiting for a person
// (orders taken by the AI agent, customers it handed over, conversations a
// colleague put "En attente"), and the resolved handoffs. The screen follows
// one live list of AiHandoffRepository, replaced only when the list, the
// period or the cap changes; the city and the search filter the records
// already read. Cards (ListeCartes) are grouped into orders and the others,
// with the wait's urgency, the contact buttons and "Résolu" / "Rouvrir",
// which ask the server (setHandoffStatus) and leave the moving of the card
// to the live list. A card touched elsewhere opens its conversation in the
// main window.
//
// Shown in the bar tab "rappels" (no back arrow, the navigation menu) or as
// a page of its own (showBack). Administrators and users with the handoffs
// right also get the daily digest settings (HandoffDigestSheet).
#include "data/ai_handoff_repository.h"
#include "models/ai_handoff.h"
#include "ui/common/choix_plage_dates.h"
#include "ui/handoffs/cartes_clients.h"
#include "utils/subscription.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace kovra {

class BandeauPlafond;
class KovraAppBar;
class KovraSearchField;
struct AideEcran;

extern const AideEcran kAideHandoffs;

// The live list's error as the work-queue screens show it: the index notice
// when the text speaks of an index, else the text itself.
QString texteErreurListe(const QString &erreur);

// The avatar letters of a card's title ("+" removed): two words give their
// first letters, one word its first two characters, none "?".
QString initialesHandoff(const QString &titre);

class HandoffsScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPas = 1000;
    static inline const QString kTexteIndex = QStringLiteral(
        "La liste n'est pas encore indexée sur ce compte.\nPrévenez Quorvanex : un index Firestore doit être publié.");

    using ChoisirDates = std::function<QCoro::Task<std::optional<PlageDates>>(
        QPointer<QWidget> contexte, BornesCalendrier bornes, std::optional<PlageDates> initiale)>;

    struct Options
    {
        // The clock of ages, urgency and periods; the system's when empty.
        std::function<QDateTime()> maintenant;
        // The date-range picker; choisirPlageDates when empty.
        ChoisirDates choisirDates;
        // The repository's server-function client (tests); the application's by default.
        std::optional<CallableClient> client;
    };

    explicit HandoffsScreen(bool showBack, QWidget *parent = nullptr);
    HandoffsScreen(bool showBack, Options options, QWidget *parent = nullptr);
    ~HandoffsScreen() override;

    // What the screen holds now.
    bool resolus() const { return resolus_; }
    PeriodeHandoff periode() const { return periode_; }
    std::optional<PlageDates> plage() const { return plage_; }
    int plafond() const { return plafond_; }
    const QString &cleFlux() const { return cleFlux_; }
    const QList<AiHandoff> &enregistrements() const { return enregistrements_; }
    QList<AiHandoff> affiches() const;
    QStringList villes() const;
    const QSet<QString> &occupes() const { return occupes_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etat() const;

    KovraAppBar *appBar() const { return barre_; }
    QToolButton *boutonResume() const { return resume_; }
    QPushButton *boutonEnAttente() const { return enAttente_; }
    QPushButton *boutonResolus() const { return resolusBouton_; }
    QComboBox *choixPeriode() const { return choixPeriode_; }
    QComboBox *choixVille() const { return choixVille_; }
    QWidget *zoneVille() const { return zoneVille_; }
    KovraSearchField *recherche() const { return recherche_; }
    BandeauPlafond *bandeau() const { return bandeau_; }
    QLabel *alerte() const { return alerteTexte_; }
    QWidget *cadreAlerte() const { return alerte_; }
    QLabel *texteVide() const { return videTexte_; }
    QLabel *texteErreur() const { return erreur_; }
    ListeCartes *liste() const { return liste_; }
    const AiHandoffRepository *depot() const { return depot_.get(); }

    // The user's choices, as the controls make them.
    void choisirListe(bool resolus);
    void choisirPeriode(PeriodeHandoff periode);
    void choisirVille(const QString &ville);
    void chercher(const QString &texte);
    void chargerPlus();
    // What a card's zone does.
    void toucher(const QString &conversationId, ZoneCarte zone);
    // "resolved" or "pending" through the server.
    void changer(const AiHandoff &record, const QString &status);
    void ouvrirResume();

private:
    friend struct ChangementStatut;
    QDateTime maintenant() const;
    std::pair<std::optional<QDateTime>, std::optional<QDateTime>> bornes() const;
    void relancer();
    void surListe(QList<AiHandoff> liste);
    void surErreur(const QString &texte);
    void actualiser();
    void actualiserVilles();
    void terminer(const QString &conversationId);
    QWidget *construireFiltres();
    QCoro::Task<void> choisirDeuxDates(int indexAvant);
    std::optional<AiHandoff> parConversation(const QString &conversationId) const;

    Options options_;
    std::unique_ptr<AiHandoffRepository> depot_;
    QString nomUtilisateur_;
    bool resolus_ = false;
    PeriodeHandoff periode_ = PeriodeHandoff::Tout;
    std::optional<PlageDates> plage_;
    QString ville_;
    QString recherche_txt_;
    int plafond_ = kPas;
    QSet<QString> occupes_;

    Subscription flux_;
    QString cleFlux_;
    bool recu_ = false;
    QString erreurTexte_;
    QList<AiHandoff> enregistrements_;

    KovraAppBar *barre_ = nullptr;
    QToolButton *resume_ = nullptr;
    QPushButton *enAttente_ = nullptr;
    QPushButton *resolusBouton_ = nullptr;
    QComboBox *choixPeriode_ = nullptr;
    QComboBox *choixVille_ = nullptr;
    QWidget *zoneVille_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    BandeauPlafond *bandeau_ = nullptr;
    QWidget *alerte_ = nullptr;
    QLabel *alerteTexte_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *videIcone_ = nullptr;
    QLabel *videTexte_ = nullptr;
    QLabel *erreur_ = nullptr;
    ListeCartes *liste_ = nullptr;
    int indexPeriode_ = 0;
    bool majVilles_ = false;
};

} // namespace kovra
