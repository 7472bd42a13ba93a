#pragma once
// "Résumé WhatsApp du jour": the settings of the daily WhatsApp digest of
// the AI agent's handoffs (tenants/<t>, aiConfig.handoffDigest): on or off,
// the hour (Lubumbashi time), one manager's number per branch, a fallback
// number and the approved template used outside the 24-hour window. It also
// asks the server for a preview of today's digest or to send it now
// (previewHandoffDigest) and shows the server's account branch by branch.
// Opened from the handoffs screen's app bar.
#include "data/ai_handoff_repository.h"
#include "models/city.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace kovra {

class ChampTelephone;

// The stored settings as the sheet reads them, with their defaults.
struct ReglagesResume
{
    bool enabled = false;
    int hour = 18;
    int minute = 0;
    QString modele;
    QString lang = QStringLiteral("fr");
    QString defaultNumber;
    QVariantMap numbers;
    QString lastResult;

    static ReglagesResume lire(const QVariantMap &handoffDigest);
};

// The merge written to the workspace document: the settings under
// aiConfig.handoffDigest, numbers as digits, branch fields without a digit
// left out.
QVariantMap champsResume(const ReglagesResume &reglages, const QList<std::pair<QString, QString>> &numerosParVille);

// One line of the server's account.
struct LigneCompteRendu
{
    enum class Style { Ville, Repli, Echec, Apercu, Raison };
    QString texte;
    Style style = Style::Raison;
    bool operator==(const LigneCompteRendu &) const = default;
};
QList<LigneCompteRendu> compteRendu(const QVariantMap &reponse);

class HandoffDigestSheet : public QWidget
{
    Q_OBJECT
public:
    explicit HandoffDigestSheet(AiHandoffRepository depot, QWidget *parent = nullptr);

    // Opens the sheet over `contexte` and completes when it closes.
    static QCoro::Task<void> ouvrir(QWidget *contexte, AiHandoffRepository depot);

    bool chargement() const { return chargement_; }
    bool occupe() const { return occupe_; }
    QString erreur() const;
    const ReglagesResume &reglages() const { return reglages_; }
    const QList<City> &villes() const { return villes_; }
    QCheckBox *interrupteur() const { return actif_; }
    QLabel *sousTitreHeure() const { return heure_; }
    QList<ChampTelephone *> numeros() const { return numeros_; }
    ChampTelephone *repli() const { return repli_; }
    QLineEdit *champModele() const { return modele_; }
    QLineEdit *champLangue() const { return langue_; }
    QLabel *dernierEnvoi() const { return dernier_; }
    QPushButton *boutonApercu() const { return apercu_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }
    QPushButton *boutonEnregistrer() const { return enregistrer_; }

    // As tall as the form once it is loaded (the sheet keeps it within the window).
    QSize sizeHint() const override;

    void setHeure(int heure, int minute);
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> essai(bool send);
    // The system-less time picker (a dialog with the hours and minutes).
    void choisirHeure();

Q_SIGNALS:
    void charge();

private:
    QCoro::Task<void> charger();
    void construireFormulaire();
    void appliquer();
    void setOccupe(bool occupe);
    void setErreur(const QString &texte);

    AiHandoffRepository depot_;
    QString tenantId_;
    ReglagesResume reglages_;
    QList<City> villes_;
    bool chargement_ = true;
    bool occupe_ = false;

    QStackedLayout *pile_ = nullptr;
    QWidget *formulaire_ = nullptr;
    QLabel *erreur_ = nullptr;
    QCheckBox *actif_ = nullptr;
    QLabel *heure_ = nullptr;
    QWidget *colonneNumeros_ = nullptr;
    QList<ChampTelephone *> numeros_;
    ChampTelephone *repli_ = nullptr;
    QLineEdit *modele_ = nullptr;
    QLineEdit *langue_ = nullptr;
    QLabel *dernier_ = nullptr;
    QPushButton *apercu_ = nullptr;
    QPushButton *envoyer_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
    QWidget *anneauEnregistrer_ = nullptr;
};

} // namespace kovra
