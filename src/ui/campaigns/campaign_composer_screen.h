#pragma once
// "Nouvelle campagne": a broadcast campaign prepared and sent batch by
// batch. The user picks a channel among those the workspace opens (e-mail,
// WhatsApp), an audience among its contacts (all of them, or by sales stage,
// branch and age in the address book), a message (subject and text, or an
// approved template) and a batch size; each press of the main button asks
// the server for the next batch of the same campaign ("sendEmailCampaign",
// or "broadcastTemplate" through TemplateRepository) until nobody is left,
// then the page closes with the total sent. The server functions create
// and update the campaign document; this page neither reads nor writes it.
//
// Changing the channel, the audience or the template starts a new campaign:
// the batches already sent are not continued. A batch that fails leaves the
// campaign as it was, so the next press retries the same batch of the same
// campaign; the button is disabled while a batch is under way, and an
// answer for an audience changed meanwhile is not taken as the progress of
// the new one. The audience is counted again at every change (the age fields
// after a pause); only the newest count is shown.
#include "models/sale_stage.h"
#include "models/whatsapp_template.h"
#include "utils/subscription.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace kovra {

class FluxPuces;
class Horloge;
class IndicateurProgression;

struct EntreesComposer
{
    std::optional<QString> sujet;
    std::optional<QString> message;
    std::optional<QString> canal;        // "email" or "whatsapp"
    std::optional<QString> imageEnTete;  // address of the header image
};

// The pure rules of the page.
namespace composer_campagne {
// The trimmed text as a whole number, 300 when it is none, within 1..500.
int tailleLot(const QString &texte);
// The trimmed text as a whole number of days; none when it is not one or below 0.
std::optional<int> jours(const QString &texte);
// "Total : 820 · dont perdus : 12 · travailleurs exclus : 8 → envoi à 800".
QString ligneAudience(int total, int perdus, int travailleurs, int sansDate, bool ageActif, int net);
// The main button's words.
QString libelleBouton(bool envoi, bool audience, int restants, int tailleLot);
} // namespace composer_campagne

class CampaignComposerScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDelaiAgeMs = 450;

    explicit CampaignComposerScreen(EntreesComposer entrees = {}, Horloge *horloge = nullptr,
                                    QWidget *parent = nullptr);
    ~CampaignComposerScreen() override;

    // What the page holds (tests and the demo).
    const QString &canal() const { return canal_; }
    QStringList canauxOuverts() const;
    bool chargement() const { return chargement_; }
    bool envoiEnCours() const { return envoi_; }
    bool comptageEnCours() const { return comptage_; }
    const std::optional<QString> &campagneEnCours() const { return campagneId_; }
    int restants() const { return restants_; }
    int envoyesAvant() const { return envoyesAvant_; }
    const QString &erreur() const { return erreur_; }
    std::optional<int> total() const { return total_; }
    const QList<SaleStage> &etapes() const { return etapes_; }
    const QList<WhatsAppTemplate> &modeles() const { return modeles_; }
    const QStringList &succursales() const { return succursales_; }
    const QStringList &adresses() const { return adresses_; }
    // The audience: the whole book, at least one stage, or a branch.
    bool hasAudience() const;
    // The batch field read as a whole number, 300 when it is none, within 1..500.
    int batchSize() const;
    // The age fields read as whole numbers of days; none when empty, not a number or negative.
    std::optional<int> minDays() const;
    std::optional<int> maxDays() const;
    bool ageActive() const;

    QPushButton *boutonPrincipal() const { return principal_; }
    QPushButton *boutonApercu() const { return apercu_; }
    QPushButton *puceTous() const { return tous_; }
    QPushButton *puceEtape(const QString &nom) const;
    QPushButton *boutonCanal(const QString &canal) const;
    QComboBox *choixSuccursale() const { return succursale_; }
    QComboBox *choixModele() const { return modele_; }
    QComboBox *choixExpediteur() const { return expediteur_; }
    QLineEdit *champAgeMin() const { return ageMin_; }
    QLineEdit *champAgeMax() const { return ageMax_; }
    QLineEdit *champSujet() const { return sujet_; }
    QPlainTextEdit *champMessage() const { return message_; }
    QLineEdit *champLot() const { return lot_; }
    QLabel *ligneAudience() const { return ligneAudience_; }
    QLabel *ligneProgression() const { return progression_; }
    QLabel *texteErreur() const { return erreurTexte_; }
    QLabel *aucunCanal() const { return aucunCanal_; }
    QLabel *avertissementImage() const { return avertissementImage_; }

    void choisirCanal(const QString &canal);
    void basculerTous(bool tous);
    void basculerEtape(const QString &nom, bool choisie);
    void choisirSuccursale(const std::optional<QString> &nom);
    void choisirModele(int index);
    void envoyer();
    void ouvrirApercu();

private:
    // Leaves the page (its navigator's page, else the window).
    void fermer();
    friend struct TachesComposer;
    void construire();
    void charger();
    void reinitialiserLot();
    void compter();
    void actualiser();
    void construirePuces();
    QStringList etapesChoisies() const;
    std::optional<QString> succursaleChoisie() const { return succursaleChoisie_; }

    EntreesComposer entrees_;
    Horloge *horloge_;
    QString canal_ = QStringLiteral("email");
    bool tousContacts_ = false;
    QSet<QString> etapesChoisies_;
    std::optional<QString> succursaleChoisie_;
    std::optional<int> modeleChoisi_;
    QList<SaleStage> etapes_;
    bool etapesLues_ = false;
    QList<WhatsAppTemplate> modeles_;
    QStringList succursales_;
    QStringList adresses_;

    std::optional<int> total_;
    int perdus_ = 0;
    int travailleurs_ = 0;
    int sansDate_ = 0;
    int net_ = 0;
    bool comptage_ = false;
    quint64 sequence_ = 0;

    std::optional<QString> campagneId_;
    int restants_ = 0;
    int envoyesAvant_ = 0;
    // Bumped at each reset: an answer for an older audience is not progress.
    quint64 generationLot_ = 0;
    bool chargement_ = true;
    bool chargeLance_ = false;
    bool envoi_ = false;
    // A batch answered remaining contacts without its campaign's identifier.
    bool bloque_ = false;
    QString erreur_;
    Subscription minuterieAge_;

    QStackedLayout *pile_ = nullptr;
    QLabel *aucunCanal_ = nullptr;
    QWidget *formulaire_ = nullptr;
    QButtonGroup *groupeCanal_ = nullptr;
    QPushButton *canalEmail_ = nullptr;
    QPushButton *canalWhatsapp_ = nullptr;
    QLabel *noteWhatsapp_ = nullptr;
    QPushButton *tous_ = nullptr;
    QWidget *zoneEtapes_ = nullptr;
    FluxPuces *puces_ = nullptr;
    QList<QPushButton *> pucesEtapes_;
    QWidget *zoneSuccursale_ = nullptr;
    QComboBox *succursale_ = nullptr;
    QLabel *noteSuccursale_ = nullptr;
    QLineEdit *ageMin_ = nullptr;
    QLineEdit *ageMax_ = nullptr;
    QPushButton *apercu_ = nullptr;
    QWidget *zoneEmail_ = nullptr;
    QWidget *zoneExpediteur_ = nullptr;
    QComboBox *expediteur_ = nullptr;
    QLineEdit *sujet_ = nullptr;
    QPlainTextEdit *message_ = nullptr;
    QWidget *zoneWhatsapp_ = nullptr;
    QWidget *zoneChoixModele_ = nullptr;
    QComboBox *modele_ = nullptr;
    QLabel *corpsModele_ = nullptr;
    QWidget *zoneImage_ = nullptr;
    QLabel *vignette_ = nullptr;
    QLabel *avertissementImage_ = nullptr;
    QLabel *aucunModele_ = nullptr;
    QWidget *zoneComptage_ = nullptr;
    QWidget *comptageAttente_ = nullptr;
    QLabel *ligneAudience_ = nullptr;
    QWidget *zoneLot_ = nullptr;
    QLineEdit *lot_ = nullptr;
    QLabel *progression_ = nullptr;
    QLabel *erreurTexte_ = nullptr;
    QPushButton *principal_ = nullptr;
    IndicateurProgression *anneauEnvoi_ = nullptr;
};

} // namespace kovra
