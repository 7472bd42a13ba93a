#pragma once
// The sheet that broadcasts one approved WhatsApp template to an audience of
// the workspace: its existing contacts narrowed by pipeline stage, branch
// and age, or numbers imported from a CSV or XLSX file. It shows a live
// count with the reasons for exclusions ("countConversations"), the first
// contacts of the local store ten at a time, the audience preview of the
// server, one field per variable, the stage in which to place every
// recipient, and then sends one batch per press ("broadcastTemplate", 1 to
// 500, 300 by default, each next press continuing the same campaign) or
// records a scheduled send.
//
// Opened by the inbox's template picker (with the inbox's stage filter) and
// by the templates screen's "Utiliser ce modèle"; both pass the template's
// texts, the sheet never reads a template record. Outcomes go through the
// messenger; a failed send shows the root's error dialog and keeps the
// batch progress, so that a press retries the same batch. A press while a
// send runs does nothing.
#include "data/template_repository.h"
#include "ui/inbox/add_contacts_sheet.h"
#include "utils/horloge.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace kovra {

class DeuxSegments;
class IndicateurProgression;
class KovraSheet;
class StageDropdown;

// What the sheet reaches outside; tests give their own.
struct ServicesEnvoiModele
{
    std::function<QCoro::Task<std::optional<FichierChoisi>>(QWidget *contexte)> choisirFichier;
    // The moment picked from `proposition` (local time), none when cancelled.
    std::function<QCoro::Task<std::optional<QDateTime>>(QWidget *contexte, QDateTime proposition)> choisirMoment;
    Horloge *horloge = nullptr;
    int delaiAgeMs = 450; // typing in an age field, before a new count

    // The process's services (system file dialog, date and time dialog,
    // system clock); tests replace fields and put them back.
    static ServicesEnvoiModele &application();
};

// The template's texts and where to send it.
struct ModeleAEnvoyerFeuille
{
    QString tenantId;
    QString name;
    QString language;
    int variableCount = 0;
    std::optional<QString> initialStage;
    QString bodyText;
    std::optional<QString> headerText;
    std::optional<QString> footerText;
    QStringList buttonLabels;
};

class SendTemplateSheet : public QWidget
{
    Q_OBJECT
public:
    // Opens the sheet (no close cross, 85 % of the window's height, dragged
    // between 50 and 95 %) and completes when it closes.
    static QCoro::Task<void> show(QPointer<QWidget> contexte, QString bodyText, QStringList buttonLabels,
                                  std::optional<QString> footerText, std::optional<QString> headerText,
                                  QString language, QString name, QString tenantId, int variableCount,
                                  std::optional<QString> initialStage = std::nullopt);
    static KovraSheet *ouvrir(QWidget *contexte, ModeleAEnvoyerFeuille modele);

    explicit SendTemplateSheet(ModeleAEnvoyerFeuille modele, QWidget *parent = nullptr);
    ~SendTemplateSheet() override;

    // The sheet's state (the tests read it).
    const QStringList &stages() const { return stages_; }
    const QStringList &cities() const { return cities_; }
    bool fromFile() const { return fromFile_; }
    const std::optional<QString> &stage() const { return stage_; }
    const std::optional<QString> &city() const { return city_; }
    const std::optional<QString> &tagStage() const { return tagStage_; }
    int total() const { return total_; }
    int filtered() const { return filtered_; }
    int lost() const { return lost_; }
    int workers() const { return workers_; }
    int noDate() const { return noDate_; }
    int net() const { return net_; }
    bool counting() const { return counting_; }
    bool sending() const { return sending_; }
    QLineEdit *minDaysCtrl() const { return minDaysCtrl_; }
    QLineEdit *maxDaysCtrl() const { return maxDaysCtrl_; }
    const QStringList &importedPhones() const { return importedPhones_; }
    int page() const { return page_; }
    bool schedule() const { return schedule_; }
    const std::optional<QDateTime> &sendAt() const { return sendAt_; }
    const QString &repeat() const { return repeat_; }
    QLineEdit *batchCtrl() const { return batchCtrl_; }
    const std::optional<QString> &campaignId() const { return campaignId_; }
    int remaining() const { return remaining_; }
    int sent() const { return sent_; }
    const QList<QLineEdit *> &vars() const { return vars_; }

    // What the tests drive.
    void choisirMode(bool fichier);
    StageDropdown *listeEtapes() const { return etapes_; }
    StageDropdown *listeSuccursales() const { return succursales_; }
    StageDropdown *listeEtiquette() const { return etiquette_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }
    QPushButton *boutonFichier() const { return fichier_; }
    QPushButton *boutonApercu() const { return boutonApercu_; }
    QCheckBox *interrupteurProgramme() const { return programme_; }
    QComboBox *listeRepetition() const { return repetition_; }
    QLabel *texteCompte() const { return compte_; }
    QLabel *texteDetail() const { return detail_; }
    QLabel *texteProgression() const { return progression_; }
    QLabel *avertissementProgramme() const { return avertissement_; }
    QLabel *noteApercu() const { return noteApercu_; }
    QListWidget *lignesApercu() const { return lignes_; }
    QLabel *textePageApercu() const { return textePage_; }
    QPushButton *apercuPrecedent() const { return precedent_; }
    QPushButton *apercuSuivant() const { return suivant_; }
    void setMoment(std::optional<QDateTime> moment);

    QCoro::Task<void> envoyer();
    QCoro::Task<void> choisirFichier();
    QCoro::Task<void> importer(FichierChoisi fichier);
    QCoro::Task<void> actualiserCibles();

private:
    void construire();
    QWidget *sectionProgramme();
    QCoro::Task<void> chargerEtapes();
    QCoro::Task<void> chargerSuccursales();
    QCoro::Task<void> choisirMoment();
    void lireApercuLocal(quint64 generation);
    void surAge();
    void oublierLot();
    void actualiser();
    void montrerPageApercu();
    std::optional<int> minJours() const;
    std::optional<int> maxJours() const;
    bool ageActif() const { return minJours() || maxJours(); }

    struct Contact
    {
        QString nom;
        QString telephone;
    };

    ModeleAEnvoyerFeuille modele_;
    ServicesEnvoiModele services_;

    // The state, in the order of its documentation; the fields' controls
    // (_minDaysCtrl, _maxDaysCtrl, _batchCtrl, _vars) are the line edits
    // below, released with the sheet's widgets.
    TemplateRepository repo_;
    QStringList stages_;
    QStringList cities_;
    bool fromFile_ = false;
    std::optional<QString> stage_;
    std::optional<QString> city_;
    std::optional<QString> tagStage_;
    int total_ = 0;
    int filtered_ = 0;
    int lost_ = 0;
    int workers_ = 0;
    int noDate_ = 0;
    int net_ = 0;
    bool counting_ = false;
    bool sending_ = false;
    QList<Contact> preview_;
    QStringList importedPhones_;
    int page_ = 0;
    bool schedule_ = false;
    std::optional<QDateTime> sendAt_;
    QString repeat_ = QStringLiteral("none");
    std::optional<QString> campaignId_;
    int remaining_ = 0;
    int sent_ = 0;
    quint64 generation_ = 0;
    Subscription debounce_; // cancelled with the sheet
    Subscription lectureLocale_;

    DeuxSegments *segments_ = nullptr;
    QWidget *blocFichier_ = nullptr;
    QWidget *blocContacts_ = nullptr;
    QPushButton *fichier_ = nullptr;
    StageDropdown *etapes_ = nullptr;
    StageDropdown *succursales_ = nullptr;
    QLabel *aucuneSuccursale_ = nullptr;
    QLineEdit *minDaysCtrl_ = nullptr;
    QLineEdit *maxDaysCtrl_ = nullptr;
    QPushButton *boutonApercu_ = nullptr;
    StageDropdown *etiquette_ = nullptr;
    QList<QLineEdit *> vars_;
    IndicateurProgression *anneau_ = nullptr;
    QLabel *compte_ = nullptr;
    QLabel *detail_ = nullptr;
    QWidget *blocApercu_ = nullptr;
    QLabel *noteApercu_ = nullptr;
    QListWidget *lignes_ = nullptr;
    QPushButton *precedent_ = nullptr;
    QPushButton *suivant_ = nullptr;
    QLabel *textePage_ = nullptr;
    QCheckBox *programme_ = nullptr;
    QWidget *detailsProgramme_ = nullptr;
    QPushButton *boutonMoment_ = nullptr;
    QComboBox *repetition_ = nullptr;
    QLabel *avertissement_ = nullptr;
    QWidget *blocLot_ = nullptr;
    QLineEdit *batchCtrl_ = nullptr;
    QLabel *progression_ = nullptr;
    QPushButton *envoyer_ = nullptr;
};

} // namespace kovra
