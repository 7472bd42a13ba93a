#pragma once
// Keeps the desktop copy of the application current. It asks the operator's
// update site for the newest published build (the script
// "/kovra/kovra_app_update.php", with the static "/kovra/app/version.json" as
// fallback), compares it with the running build and proposes it in the
// floating update banner: automatically (40 s after start, then every hour,
// asking the site at most once in six hours), when a notification or a
// "kovra:...maj..." argument asks, or from the settings section. Once the
// user accepts, it downloads the installer into the "maj" folder of the
// application's data, checks its size and SHA-256, closes the local store and
// starts the installer detached, then ends the process; at the next start it
// reports the installation and shows a confirmation.
//
// Fed by: the application entry (demarrer with the command line), the root
// view (identifier at each sign-in), notifications (surNotificationMaj).
// Read by: the banner view and the settings section (bandeau(), the last
// version and check), which reach the user through the MajDialogues that the
// UI layer installs. Everything runs on the UI event loop; the flags make it
// non-reentrant: one query at a time, one download at a time, and no
// automatic proposal while a banner shows or an installation runs. Log lines
// begin with "[AppUpdate]". Split by responsibility: checks here
// (app_update_service.cpp), installation (app_update_installation.cpp),
// store-installed copies (app_update_magasin.cpp).
#include "services/update/maj_bandeau.h"
#include "services/update/maj_timings.h"
#include "services/update/version_distante.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace kovra {

class Processus;
class Telechargement;

// What the running package says of itself.
struct InfosPaquetMaj
{
    QString version;
    QString buildNumber;
    // The application store it was installed from; empty when none.
    QString source;
};

// Where the update site is and how a downloaded installer is started.
struct ConfigMaj
{
    // "https://host" of the operator's site (SiteOperateur); empty: no site,
    // every check ends "unreachable" without a request.
    QString site;
    // Outside Windows: the command given the package and the switches.
    QString commandeInstallateur;
};

// Three facts of the platform on copies installed from an application
// store; on the desktop they are constant (not from a store, not a store
// build, direct installation possible).
struct FaitsMagasin
{
    bool installeeParPlay = false;
    bool estBuildPlay = false;
    bool installationDirectePossible = true;
};

// The dialogs of the update flow, drawn by the UI layer. A context is the
// object of the screen that asked (the banner, the settings section); a null
// context means that screen is gone.
class MajDialogues
{
public:
    virtual ~MajDialogues() = default;
    // "Installer la mise à jour maintenant ?": true only when accepted.
    virtual QCoro::Task<bool> confirmerFermeture(QPointer<QObject> contexte, VersionDistante version) = 0;
    // "Mise à jour installée" on the main window; false when there is none.
    virtual bool montrerApresMaj(const QString &version, const QString &build) = 0;
    // Store copies: "Installer la version hors Play Store ?" (true: the
    // direct build), and the warning before uninstalling (true: download).
    virtual QCoro::Task<bool> confirmerVersionDirecte(QPointer<QObject> contexte, VersionDistante version) = 0;
    virtual QCoro::Task<bool> confirmerPassageHorsPlay(QPointer<QObject> contexte, VersionDistante version,
                                                       int enAttente) = 0;
};

class AppUpdateService : public QObject
{
    Q_OBJECT
public:
    static inline const QString kTag = QStringLiteral("AppUpdate");
    static inline const QString kCheminApi = QStringLiteral("/kovra/kovra_app_update.php");
    static inline const QString kCheminSecours = QStringLiteral("/kovra/app/version.json");
    static inline const QString kNomProduit = QStringLiteral("Kovra");
    static inline const QString kIdentifiantMagasin = QStringLiteral("org.quorvanex.kovra");
    static inline const QStringList kOptionsInstallateur{QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                                                         QStringLiteral("/NORESTART"), QStringLiteral("/MAJAUTO")};

    // Preferences.
    static inline const QString kCleDerniereVerif = QStringLiteral("maj_derniere_verif");
    static inline const QString kCleReporteeBuild = QStringLiteral("maj_reportee_build");
    static inline const QString kCleReporteeA = QStringLiteral("maj_reportee_a");
    static inline const QString kCleBuildAttendu = QStringLiteral("maj_build_attendu");
    static inline const QString kCleVersionAttendue = QStringLiteral("maj_version_attendue");
    static inline const QString kCleBuildPrecedent = QStringLiteral("maj_build_precedent");
    static inline const QString kCleCanal = QStringLiteral("maj_canal");

    // Texts of the banner.
    static inline const QString kTexteInjoignable = QStringLiteral("Serveur injoignable : réessayez avec une connexion.");
    static inline const QString kTexteConnexion = QStringLiteral("Connexion…");
    static inline const QString kTexteVerification = QStringLiteral("Vérification du fichier…");
    static inline const QString kTexteAnnule = QStringLiteral("Téléchargement annulé.");
    static inline const QString kTexteEchecReseau =
        QStringLiteral("Téléchargement impossible : vérifiez la connexion, puis réessayez.");

    static AppUpdateService &instance();

    // Starts the timers and reads the arguments; only the first call counts.
    void demarrer(const QStringList &arguments);
    bool demarre() const { return demarre_; }
    // The signed-in identity sent with every query.
    void identifier(const QString &tenantId, const QString &email, const QString &cityId);

    // Background check: proposes a newer build unless a query or an
    // installation runs, a banner shows, the last answer is under six hours
    // old, or the build was postponed less than 24 hours ago.
    QCoro::Task<void> verifierAuto();
    // The check of the settings section.
    QCoro::Task<EtatMaj> verifierManuel();
    // Asked by a notification (after a random wait) or, forced, by the
    // command line: ignores the spacing and the postponement; a forced check
    // also says when nothing newer exists or the site is unreachable.
    QCoro::Task<void> surNotificationMaj(bool force = false);
    // The newest build from the site, else from the fallback file; none when
    // neither answers. While a query runs, the last known version at once.
    QCoro::Task<std::optional<VersionDistante>> interroger();
    // The published versions, newest first as the site sends them; empty
    // when the site does not answer.
    QCoro::Task<QList<VersionDistante>> historique();

    bool estPlusRecente(const VersionDistante &distante);
    static int buildDe(const InfosPaquetMaj &infos);
    // Read once for the process.
    const InfosPaquetMaj &infoLocale();
    int buildLocal() { return buildDe(infoLocale()); }
    QString sourceInstallation() { return infoLocale().source; }

    // The proposal banner, and its "Plus tard".
    void proposer(const VersionDistante &distante, bool requise);
    void reporter();

    // Confirmation, download, checks, installer start (see the class note).
    QCoro::Task<void> telechargerEtInstaller(VersionDistante distante, QPointer<QObject> contexte);
    void annulerTelechargement();
    bool installationEnCours() const { return installation_; }

    // Store-installed copies.
    bool installeeParPlay() const { return faits_.installeeParPlay; }
    bool estBuildPlay() const { return faits_.estBuildPlay; }
    bool installationDirectePossible() const { return faits_.installationDirectePossible; }
    void ouvrirStore();
    QCoro::Task<void> installerHorsPlayEnConnaissance(VersionDistante distante, QPointer<QObject> contexte);
    // The workspace's writes still queued in the local outbox; -1 when
    // unknown (no workspace, no answer within 5 s, a failure).
    QCoro::Task<int> elementsEnAttente();

    // The banner: none, or what it shows.
    const std::optional<MajBandeau> &bandeau() const { return bandeau_; }
    // A message banner for `dureeMs` (the default message time when 0).
    void infoBandeau(const QString &texte, int dureeMs = 0);
    void cacherBandeau();
    bool minuterieInfoActive() const { return minuterieInfo_.isActive(); }

    // The last successful query: its version and local date and time.
    const std::optional<VersionDistante> &derniereVersion() const { return derniereVersion_; }
    const std::optional<QDateTime> &derniereVerification() const { return derniereVerification_; }

    // The "maj" folder of the application's data and the package's name in it.
    static QString dossierPaquets();
    static QString nomPaquet(int build);

    // Set-up (the UI layer, tests).
    void setDialogues(MajDialogues *dialogues) { dialogues_ = dialogues; }
    MajDialogues *dialogues() const { return dialogues_; }
    void setTimings(MajTimings timings) { timings_ = std::move(timings); }
    const MajTimings &timings() const { return timings_; }
    // The site as given (even empty); an empty installer command is read from
    // the application's configuration. Without it, the operator's site.
    void setConfig(ConfigMaj config);
    const ConfigMaj &config();
    using LecteurPaquet = std::function<InfosPaquetMaj()>;
    void setLecteurPaquet(LecteurPaquet lecteur) { lecteurPaquet_ = std::move(lecteur); }
    void setProcessus(Processus *processus) { processus_ = processus; }
    void setFaitsMagasin(FaitsMagasin faits) { faits_ = faits; }
    // Opens an address in the system's applications; empty: the desktop's.
    void setOuvrirUrl(std::function<bool(const QUrl &)> ouvrir) { ouvrirUrl_ = std::move(ouvrir); }
    // Closes the local store before the installer starts; empty: the
    // synchronisation's store, checkpointed and closed.
    void setFermerBase(std::function<QCoro::Task<void>()> fermer) { fermerBase_ = std::move(fermer); }
    // Back to the state at creation (tests): stopped, nothing remembered,
    // injected parts dropped. Work still running ends without effect.
    void reinitialiser();

    // The query parameters sent with every question to the site.
    QList<std::pair<QString, QString>> parametresAppareil();

Q_SIGNALS:
    void bandeauChange();
    // A query succeeded (last version and time moved).
    void verificationChange();

private:
    explicit AppUpdateService(QObject *parent = nullptr);

    qint64 maintenant() const;
    QUrl adresse(const QString &chemin, const QList<std::pair<QString, QString>> &parametres);
    QNetworkAccessManager &reseau();
    // GET with "Cache-Control: no-cache" within the query limit: the body of
    // a 2xx answer; throws for another status, the network and the limit.
    QCoro::Task<QByteArray> get(QUrl url);
    QCoro::Task<std::optional<VersionDistante>> interrogerApi();
    QCoro::Task<std::optional<VersionDistante>> interrogerSecours();
    void ecouterLiens(const QStringList &arguments);
    void preparerIdentiteAppareil();
    void montrerBandeau(MajBandeau bandeau);
    void verifierAutoEnFond();

    // Installation (app_update_installation.cpp).
    QCoro::Task<void> telecharger(VersionDistante distante, QString chemin);
    void publierProgres(const VersionDistante &distante, qint64 recus, qint64 total);
    QCoro::Task<void> lancerInstalleur(QString chemin);
    QCoro::Task<void> fermerBaseLocale();
    void nettoyerAnciensPaquets();
    void confirmerApresMaj();
    QCoro::Task<void> confirmerAuServeur(int buildPrecedent);
    // Store copies (app_update_magasin.cpp).
    void telechargerViaNavigateur(const VersionDistante &distante);
    bool ouvrir(const QUrl &url);

    MajTimings timings_;
    std::optional<ConfigMaj> config_;
    ConfigMaj configDonnee_;
    bool configFixee_ = false;
    LecteurPaquet lecteurPaquet_;
    std::optional<InfosPaquetMaj> infos_;
    MajDialogues *dialogues_ = nullptr;
    Processus *processus_ = nullptr;
    FaitsMagasin faits_;
    std::function<bool(const QUrl &)> ouvrirUrl_;
    std::function<QCoro::Task<void>()> fermerBase_;
    QNetworkAccessManager *reseau_ = nullptr;

    bool demarre_ = false;
    QTimer periodique_;
    QList<QPointer<QTimer>> minuteriesDepart_;
    bool requeteEnCours_ = false;
    bool installation_ = false;
    bool annulationDemandee_ = false;
    QPointer<Telechargement> telechargement_;

    QString deviceId_;
    QString nomHote_;
    QString systeme_;
    QString tenantId_;
    QString cityId_;
    QString email_;
    QString secteur_;

    std::optional<MajBandeau> bandeau_;
    QTimer minuterieInfo_;
    std::optional<VersionDistante> derniereVersion_;
    std::optional<QDateTime> derniereVerification_;
    // Raised by reinitialiser(): work started before it leaves the state alone.
    quint64 generation_ = 0;
};

} // namespace kovra
