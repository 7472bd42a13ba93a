#pragma once
// The page on which a user writes a WhatsApp template of the workspace: a
// new one, a new one started from a copy of another, or changes to an
// existing one. The form (FormulaireModele, with its rules panel) fills the
// left of a wide window and the live chat-bubble preview (TemplatePreview)
// the right; a narrow window shows them in two tabs, "Création" and
// "Aperçu". Both follow every keystroke.
//
// Submitting stops on a missing name or body or on a blocking problem of
// Meta's rules, turns the form's content into the components Meta expects,
// uploads the media sample of a new image, video or document header (under
// tenants/<t>/template-samples/, with its progress shown), asks
// "createTemplate" or "editTemplate", saves the "/" shortcut in
// tenants/<t>/templateMeta and, for the operator creating a template, offers
// it to every workspace. The page then closes with true, which tells the
// caller (the templates screen, the shared library) to reload its list.
// Every failure leaves the page open with what was typed.
//
// Screens open it through OuvertureComposeur::ouvrir, which calls open()
// unless a test installed another opener. The pure steps (components,
// preview, wording of failures, sample path) live in
// template_composer_components.cpp, the submission in
// template_composer_submit.cpp.
#include "models/whatsapp_template.h"
#include "ui/templates/formulaire_modele.h"
#include "ui/templates/template_composer_preview.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace kovra {

class FormulaireCentre;
class KovraAppBar;

namespace backend {
class FileStorage;
}

struct ServicesTemplateComposer
{
    // The signed-in user's workspace, read when a submission starts and
    // when the sample is uploaded (default: AuthController's current user;
    // none without one).
    std::function<std::optional<QString>()> tenantId;
    // Offers a new template to every workspace (default:
    // ModelePartageRepository::proposer).
    std::function<QCoro::Task<void>(WhatsAppTemplate modele, QString famille, QString titre, QString usage)> proposer;
    // Where samples are stored (default: the application's file storage).
    backend::FileStorage *stockage = nullptr;
    // The form's own services (operator flag, shortcuts, file chooser).
    ServicesFormulaireModele formulaire;
};

class TemplateComposerScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLargeurApercu = 360;

    TemplateComposerScreen(std::optional<WhatsAppTemplate> existing, std::optional<WhatsAppTemplate> copie,
                           ServicesTemplateComposer services = {}, QWidget *parent = nullptr);
    ~TemplateComposerScreen() override;

    // Pushes the page over `contexte` to edit `existing` or to start a new
    // template from `copie`; true once a template was saved, false when the
    // page was left otherwise.
    static QCoro::Task<bool> open(QWidget *contexte, std::optional<WhatsAppTemplate> existing,
                                  std::optional<WhatsAppTemplate> copie, ServicesTemplateComposer services = {});

    bool editing() const { return existing_.has_value(); }
    bool busy() const { return busy_; }
    FormulaireModele *form() const { return form_; }
    TemplatePreview *apercu() const { return apercu_; }
    KovraAppBar *barre() const { return barre_; }
    // Whether the wide arrangement (form and preview side by side) is in use.
    bool cote() const { return cote_; }
    // The page's answer: true once a template was saved.
    bool saved() const { return *resultat_; }

    // The whole submission; runs only when no other one is running.
    QCoro::Task<void> submit();

    // Pure steps, from the form's content.
    // The components Meta expects (header, body, footer, buttons; or the
    // three components of an authentication template).
    static QVariantList buildComponents(const ContenuFormulaireModele &contenu);
    // The button objects of a standard template, in order, the incomplete
    // ones left out.
    static QVariantList buttonComponents(const QList<BoutonModele> &boutons);
    // What the preview shows for this content.
    static TemplatePreview::Values preview(const ContenuFormulaireModele &contenu);
    // The user's wording of an unexpected failure, from its text.
    static QString enClair(const QString &erreur);
    // "tenants/<t>/template-samples/<uuid><.ext>", the extension being the
    // text after the last point of the file name, with its point.
    static QString cheminEchantillon(const QString &tenantId, const QUuid &uuid, const QString &nomFichier);

    static inline const QString kLibelleOtpAuto = QStringLiteral("Copier le code");

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void actualiserApercu();
    void disposer();
    void setBusy(bool busy);
    void montrerEnvoi(qint64 envoye, qint64 total);
    std::optional<QString> espace() const;
    // The download address of the uploaded sample.
    QCoro::Task<QString> uploadSample(EchantillonModele echantillon);

    std::optional<WhatsAppTemplate> existing_;
    ServicesTemplateComposer services_;
    std::shared_ptr<bool> resultat_ = std::make_shared<bool>(false);
    bool busy_ = false;
    bool cote_ = false;

    KovraAppBar *barre_ = nullptr;
    QTabBar *onglets_ = nullptr;
    QToolButton *soumettre_ = nullptr;
    QWidget *attente_ = nullptr;
    QFrame *bandeauEnvoi_ = nullptr;
    QLabel *texteEnvoi_ = nullptr;
    QProgressBar *barreEnvoi_ = nullptr;
    FormulaireCentre *zoneFormulaire_ = nullptr;
    FormulaireModele *form_ = nullptr;
    QFrame *separateur_ = nullptr;
    QScrollArea *panneauApercu_ = nullptr;
    TemplatePreview *apercu_ = nullptr;
};

} // namespace kovra
