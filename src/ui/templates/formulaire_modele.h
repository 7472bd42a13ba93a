#pragma once
// The form of the template composer: category, name, language and "/"
// shortcut, the operator's offer to the shared library, the header, body,
// footer and buttons of a standard template or the code fields of an
// authentication one, and the rules panel that shows, on every change, what
// Meta's review would find (validerModele). The composer's page places it
// beside its preview and reads contenu() and problemes() to submit.
//
//   auto *form = new FormulaireModele(existant, std::nullopt);
//   connect(form, &FormulaireModele::change, apercu, [=] { apercu->montrer(form->contenu()); });
#include "ui/templates/contenu_formulaire_modele.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kovra {

class ChampDecore;

struct ServicesFormulaireModele
{
    // The operator may offer a new template to every workspace (default:
    // the signed-in user's role is "super_admin").
    std::optional<bool> superAdmin;
    // Template name -> "/" shortcut of the workspace (default: the
    // templateMeta documents of the signed-in user's workspace; nothing
    // without one). Read once, for an edited template.
    std::function<QCoro::Task<QHash<QString, QString>>()> raccourcis;
    // A file's path for a media sample of the given header kind ("image",
    // "video", "document"); none when the user cancels (default: the
    // system's file dialog).
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, QString)> choisirFichier;
};

class FormulaireModele : public QWidget
{
    Q_OBJECT
public:
    FormulaireModele(std::optional<WhatsAppTemplate> existant, std::optional<WhatsAppTemplate> copie,
                     ServicesFormulaireModele services = {}, QWidget *parent = nullptr);

    const ContenuFormulaireModele &contenu() const { return contenu_; }
    const QList<ProblemeModele> &problemes() const { return problemes_; }

    // Opens the file chooser for the header's sample (the sample button).
    QCoro::Task<void> choisirEchantillon();

Q_SIGNALS:
    // Any field or choice changed: the preview and the submit button follow.
    void change();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *construireEnTete();
    QWidget *construireBlocPartage();
    QWidget *construireChampsStandard();
    QWidget *construireChampsAuthentification();
    QWidget *construireLigneBouton(int position);
    void reconstruireBoutons();
    void actualiser();
    void actualiserPanneau();
    QCoro::Task<void> chargerRaccourci();

    ContenuFormulaireModele contenu_;
    ServicesFormulaireModele services_;
    QString nomEdite_;
    bool premierAffichage_ = true;
    QList<ProblemeModele> problemes_;
    bool panneauDessine_ = false;

    QLineEdit *nom_ = nullptr;
    QLineEdit *langue_ = nullptr;
    QLineEdit *raccourci_ = nullptr;
    QButtonGroup *categories_ = nullptr;
    QWidget *blocPartage_ = nullptr;
    QWidget *champsPartage_ = nullptr;
    QWidget *standard_ = nullptr;
    QWidget *authentification_ = nullptr;
    QButtonGroup *entetes_ = nullptr;
    QWidget *blocEnteteTexte_ = nullptr;
    QLineEdit *texteEntete_ = nullptr;
    ChampDecore *champExempleEntete_ = nullptr;
    QLineEdit *exempleEntete_ = nullptr;
    QLabel *notePosition_ = nullptr;
    QWidget *blocEchantillon_ = nullptr;
    QPushButton *boutonEchantillon_ = nullptr;
    QPlainTextEdit *corps_ = nullptr;
    ChampDecore *champExemplesCorps_ = nullptr;
    QLineEdit *exemplesCorps_ = nullptr;
    QLineEdit *pied_ = nullptr;
    QVBoxLayout *lignesBoutons_ = nullptr;
    QPushButton *ajouterBouton_ = nullptr;
    QButtonGroup *otp_ = nullptr;
    QWidget *champsAndroid_ = nullptr;
    QLineEdit *paquet_ = nullptr;
    QLineEdit *empreinte_ = nullptr;
    QLineEdit *expiration_ = nullptr;
    QFrame *panneau_ = nullptr;
};

} // namespace kovra
