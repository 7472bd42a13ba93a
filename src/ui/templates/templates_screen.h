#pragma once
// The screen on which a workspace manages its WhatsApp message templates:
// the templates that "listTemplates" reports for the workspace's WhatsApp
// account, each row with its state, category, language, variables, buttons
// and creation date; a search over names and bodies; per template the send
// sheet, the analytics, the composer (edit, duplicate), the operator's offer
// to every workspace and the deletion; the libraries of ready-made and vital
// templates; and the account's set-up and diagnosis (compte_whatsapp.cpp).
//
// Reached as the home shell's tab "modeles" (no back arrow), from the
// navigation menu entry "templates" and from the settings (back arrow). The
// tab's visibility is decided where the tab is defined; inside, every action
// checks the role and rights of the signed-in user. After any change (an id
// saved, a template deleted, the composer or the library returning true) the
// whole list is read again from the server; nothing is patched locally.
//
// The loading itself (account id, templates, creation dates, the shared
// library for the operator) is ChargementModeles'; the screen draws from it
// on each change. Outside openers (sheets, composer, analytics) are
// injectable through ServicesTemplatesScreen so that tests see what opens.
#include "data/template_repository.h"
#include "models/modele_partage.h"
#include "models/whatsapp_template.h"
#include "ui/templates/chargement_modeles.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kovra {

class ErrorState;
class KovraAppBar;
class KovraSearchField;
class ListeTemplates;

struct ServicesTemplatesScreen
{
    // The loading (default: the session's user and the repositories).
    ServicesChargementModeles chargement;
    // Default: TemplateRepository on the application's backend.
    std::optional<TemplateRepository> repo;
    // Default: ModelesPredefinisSheet::show.
    std::function<QCoro::Task<bool>(QWidget *contexte)> bibliotheque;
    // Default: ModelesVitauxSheet::show.
    std::function<QCoro::Task<void>(QWidget *contexte, QList<WhatsAppTemplate> modeles)> modelesVitaux;
    // Default: ProposerModeleSheet::show.
    std::function<QCoro::Task<bool>(QWidget *contexte, std::optional<ModelePartage> partage, WhatsAppTemplate modele)>
        proposer;
    // Default: the template analytics page.
    std::function<void(QWidget *contexte, QString category, QString metaId, QString name)> analytique;
    // Default: SendTemplateSheet::show.
    std::function<void(QWidget *contexte, WhatsAppTemplate modele, QString tenantId)> envoyer;
};

class TemplatesScreen : public QWidget
{
    Q_OBJECT
public:
    // The pages of the body, as etat() names them.
    static inline const QString kChargement = QStringLiteral("chargement");
    static inline const QString kAucuneEntreprise = QStringLiteral("aucune");
    static inline const QString kConfiguration = QStringLiteral("configuration");
    static inline const QString kErreur = QStringLiteral("erreur");
    static inline const QString kVide = QStringLiteral("vide");
    static inline const QString kListe = QStringLiteral("liste");

    // `avecRetour`: true when pushed as a page, false as a home-shell tab.
    explicit TemplatesScreen(bool avecRetour = false, ServicesTemplatesScreen services = {},
                             QWidget *parent = nullptr);
    ~TemplatesScreen() override;

    bool avecRetour() const { return avecRetour_; }

    // The state, read from the loading.
    const std::optional<QString> &tenantId() const;
    bool isAdmin() const;
    bool peutModifier() const;
    bool isSuperAdmin() const;
    bool loading() const;
    const std::optional<QString> &error() const;
    const std::optional<QString> &wabaId() const;
    const QString &query() const { return query_; }
    const QList<WhatsAppTemplate> &templates() const;
    const QHash<QString, ModelePartage> &partages() const;
    const QHash<QString, QDateTime> &creations() const;
    ChargementModeles *chargement() const { return chargement_; }

    // The page shown (kChargement...).
    QString etat() const;
    KovraAppBar *appBar() const { return barre_; }
    QToolButton *boutonOptions() const { return options_; }
    QPushButton *boutonNouveau() const { return nouveau_; }
    KovraSearchField *recherche() const { return recherche_; }
    ListeTemplates *liste() const { return liste_; }
    QWidget *pageCourante() const;

    // The load routine; every reload goes through it.
    QCoro::Task<void> init();
    // The templates matching the query (name or body, lower case, plain
    // substring), in order.
    QList<WhatsAppTemplate> filtered() const;
    static QList<WhatsAppTemplate> filtrer(const QList<WhatsAppTemplate> &modeles, const QString &query);

    // Texts and colours of a row (pure).
    static QString dateCourte(const QDateTime &date);
    static int boutonsDe(const WhatsAppTemplate &modele);
    static QString libelleCategorie(const QString &category);
    static QColor teinteDeLEtat(const QString &status);
    // The label of the status badge.
    static QString libelleEtat(const QString &status);
    // The small labels of a row, in order.
    static QStringList puces(const WhatsAppTemplate &modele, const QHash<QString, QDateTime> &creations);
    // The body on one line (runs of line breaks as one space).
    static QString corpsSurUneLigne(const QString &corps);

    // The per-template menu's entries (value, label), in order.
    QList<QPair<QString, QString>> entreesMenu(const WhatsAppTemplate &modele) const;
    // The app bar options' entries (value), in order, and whether each is enabled.
    QList<QPair<QString, bool>> entreesOptions() const;
    // Opens the per-template menu at a global position (the row's "⋮").
    QMenu *menu(const WhatsAppTemplate &modele, const QPoint &global);
    // What a menu selection runs.
    void surAction(const QString &valeur, const WhatsAppTemplate &modele);
    void surOption(const QString &valeur);

    void ouvrirLeDetail(const WhatsAppTemplate &modele);
    void openAnalytics(const WhatsAppTemplate &modele);
    void useTemplate(const WhatsAppTemplate &modele);
    QCoro::Task<void> openForm(std::optional<WhatsAppTemplate> modele = std::nullopt);
    QCoro::Task<void> copier(WhatsAppTemplate modele);
    QCoro::Task<void> partager(WhatsAppTemplate modele);
    QCoro::Task<void> confirmDelete(WhatsAppTemplate modele);
    QCoro::Task<void> ouvrirBibliotheque();
    QCoro::Task<void> ouvrirModelesVitaux();

    // The WhatsApp account (compte_whatsapp.cpp).
    QWidget *wabaSetup();
    QCoro::Task<void> configureWaba();
    QCoro::Task<void> configureAppId();
    QCoro::Task<void> diagnose();
    // The diagnosis sheet's parts (compte_whatsapp_diagnostic.cpp).
    static QWidget *nameWithBadges(const QVariantMap &report);
    static QList<QWidget *> qualityRows(const QVariantMap &phone);
    static QList<QWidget *> callingRows(const QVariantMap &report);
    static QWidget *diagSection(const QString &title, const QString &icon, const QList<QWidget *> &rows);
    static QWidget *diagRow(const QString &label, const QString &value);
    // The report as copied: JSON indented by two spaces.
    static QString rapportBrut(const QVariantMap &report);
    // The sheet's content for a report (the diagnosis opens it in a sheet).
    static QWidget *contenuDiagnostic(const QVariantMap &report, const TemplateRepository &repo,
                                      std::function<void()> copier, std::function<void()> fermer);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void construire();
    void actualiser();
    void placerBouton();
    QMenu *construireOptions();
    // The user of the moment (the role of "App ID Meta" is read when the menu opens).
    std::optional<AppUser> utilisateur() const;

    bool avecRetour_;
    ServicesTemplatesScreen services_;
    TemplateRepository repo_;
    ChargementModeles *chargement_ = nullptr;
    QString query_;

    KovraAppBar *barre_ = nullptr;
    QToolButton *options_ = nullptr;
    QMenu *menuOptions_ = nullptr;
    QWidget *corps_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QWidget *attente_ = nullptr;
    QLabel *aucune_ = nullptr;
    QWidget *configuration_ = nullptr;
    ErrorState *erreur_ = nullptr;
    QWidget *vide_ = nullptr;
    QWidget *pageListe_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    QStackedWidget *resultats_ = nullptr;
    QWidget *aucunResultat_ = nullptr;
    ListeTemplates *liste_ = nullptr;
    QPushButton *nouveau_ = nullptr;
};

} // namespace kovra
