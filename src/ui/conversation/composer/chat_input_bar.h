#pragma once
// The composer at the foot of a customer conversation: whether the agent
// may write at all (blocked contact, closed 24-hour window), plain text with
// Enter to send, typed shortcuts expanded into quick replies, the "/" panel
// of templates and quick replies, the emoji panel, the AI proposal, the
// attachments sheet, voice notes and the template flow.
//
// It never names a conversation: every send goes to the conversation
// selected in the given `ChatController`, through its local-first path, and
// the composer does not wait for a send except to report a failure to
// prepare one. The conversation screen builds one composer per opened
// conversation and tells it the window, block and key changes.
//
// What it reaches outside (the signed-in user's template right and
// workspace, server functions, file pickers, the microphone, the clock, the
// staff and the media library) comes through `ServicesComposer`, whose
// defaults are the application's; tests give their own.
#include "models/message.h"
#include "models/quick_reply.h"
#include "ui/conversation/composer/raccourcis_composer.h"
#include "ui/conversation/feuilles/feuille_position.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QListView;
class QPlainTextEdit;
class QStandardItemModel;
class QToolButton;
class QPushButton;

namespace kovra {

class ChatController;
class Horloge;
class EnregistreurVocal;
class IndicateurProgression;
class LibelleCoupe;

// A worker of the staff register, as the contact-card sheet offers him.
struct Travailleur
{
    QString id;
    QString nom;
    QString telephone;
    QString telephone2;
    QString posteNom; // the name of his job position
    bool actif = true;
};

// An item of the company media library.
struct MediaBibliotheque
{
    QString type; // image, video, audio or document
    QString url;
    QString nom;
};

enum class ChoixFichier { Image, Video, Document };

struct ServicesComposer
{
    // The signed-in user may send templates (false when nobody is signed in).
    std::function<bool()> peutModele;
    // The signed-in user's workspace (empty when signed out).
    std::function<QString()> tenantId;
    // A server function's answer; throws CallableException.
    std::function<QCoro::Task<QVariantMap>(QString, QVariantMap)> appeler;
    // A picked file's path; none when nothing was picked. Throws when the
    // picker is unavailable.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, ChoixFichier)> choisirFichier;
    std::function<std::unique_ptr<EnregistreurVocal>()> enregistreur;
    // The staff list (throws when it cannot be read).
    std::function<QCoro::Task<QList<Travailleur>>()> equipe;
    // An item of the media library, or none.
    std::function<QCoro::Task<std::optional<MediaBibliotheque>>(QWidget *)> bibliotheque;
    // The clock and the recording ticker (the system's when null).
    Horloge *horloge = nullptr;
    // The device's position for the position sheet (the application's when
    // left empty).
    ServicesPosition position;

    // The application's services for every entry left empty.
    ServicesComposer completes() const;
};

// The application's services: the signed-in user of the session, the
// server functions, the system's file dialog and microphone, the clock.
ServicesComposer servicesComposerParDefaut();

class ChatInputBar : public QWidget
{
    Q_OBJECT
public:
    // `cle`: the conversation identifier, or "r:" and the identifier of the
    // message replied to.
    ChatInputBar(ChatController &chat, bool fenetreOuverte, bool bloque, QString cle,
                 ServicesComposer services = {}, QWidget *parent = nullptr);
    ~ChatInputBar() override;

    void setFenetreOuverte(bool ouverte);
    void setBloque(bool bloque);
    void setCle(const QString &cle);
    // The plain-text send; ChatController::sendText by default.
    void setEnvoi(std::function<void(QString)> envoi) { envoi_ = std::move(envoi); }

    bool peutEnvoyer() const;
    bool peutModele() const;
    bool panneauSlashOuvert() const { return slashOuvert_; }
    bool panneauEmojisOuvert() const { return emojisOuvert_; }
    bool enregistrement() const { return enregistrement_; }
    bool propositionEnCours() const { return iaEnCours_; }
    const std::optional<AutoMessageContent> &contenuEnAttente() const { return enAttente_; }
    const QList<EntreeSlash> &entreesAffichees() const { return entrees_; }
    qint64 secondesEnregistrees() const { return ecoule_; }

    // The parts, for the screen's layout and for tests.
    QPlainTextEdit *champ() const { return champ_; }
    QToolButton *boutonEnvoi() const { return envoi2_; }
    QToolButton *boutonEmojis() const { return boutonEmojis_; }
    QToolButton *boutonIa() const { return boutonIa_; }
    QToolButton *boutonJoindre() const { return boutonJoindre_; }
    QListView *listeSlash() const { return listeSlash_; }
    QWidget *panneauEmojis() const { return panneauEmojis_; }
    QWidget *barreBloquee() const { return barreBloquee_; }
    QWidget *barreFermee() const { return barreFermee_; }
    QPushButton *boutonModele() const { return boutonModele_; }
    QLabel *texteFermee() const { return texteFermee_; }
    QWidget *barreAttente() const { return barreAttente_; }
    LibelleCoupe *texteAttente() const { return texteAttente_; }
    QWidget *barreEnregistrement() const { return barreEnregistrement_; }
    QLabel *texteEnregistrement() const { return texteEnregistrement_; }
    QToolButton *boutonAnnulerEnregistrement() const { return annulerEnregistrement_; }
    QToolButton *boutonEnvoyerEnregistrement() const { return envoyerEnregistrement_; }

    // The operations behind the buttons, each what its button does.
    void basculerEmojis();
    void insererEmoji(const QString &emoji);
    void appliquerReponse(const QuickReply &reponse);
    void retirerContenu();
    void envoyerTexte();
    void choisirEntree(int ligne);
    QCoro::Task<void> proposer();
    QCoro::Task<void> ouvrirPiecesJointes();
    QCoro::Task<void> ouvrirChoixModele();
    QCoro::Task<void> envoyerModele(SlashTemplate modele);
    QCoro::Task<void> demarrerEnregistrement();
    QCoro::Task<void> arreterEtEnvoyer();
    QCoro::Task<void> annulerEnregistrement();

    // The attachments sheet's actions (each also reached from the sheet).
    QCoro::Task<void> choisirImage();
    QCoro::Task<void> choisirVideo();
    QCoro::Task<void> choisirDocument();
    QCoro::Task<void> depuisLaBibliotheque();
    QCoro::Task<void> envoyerUneCarte();
    QCoro::Task<void> envoyerUnePosition();
    QCoro::Task<void> envoyerUnMenu();
    // Whether WhatsApp takes a file of this size and type; says why not.
    bool tailleAcceptable(qint64 taille, const std::optional<QString> &type);

Q_SIGNALS:
    // The composer changed what it shows (tests wait on it).
    void etatChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void construire();
    QWidget *construireBarreBloquee();
    QWidget *construireBarreFermee();
    QWidget *construireBarreEnregistrement();
    QWidget *construireNormal();
    void actualiser();
    void actualiserBoutonEnvoi();
    void surChangement();
    void surCache();
    void remplirPanneauSlash();
    void ajusterHauteurChamp();
    void redonnerFocus();
    void chargerEquipe();
    QCoro::Task<void> proteger(std::function<QCoro::Task<void>()> action, QString libelle);
    bool fichierAcceptable(const QString &chemin, const std::optional<QString> &type);
    QCoro::Task<std::optional<QString>> choisirAccepte(ChoixFichier choix, QString libelle,
                                                       std::optional<QString> typeFixe);
    QCoro::Task<void> envoyerFichier(QString chemin, MessageType type, QString mime,
                                     std::optional<qint64> dureeMs = std::nullopt,
                                     std::optional<QString> nomFichier = std::nullopt);
    QCoro::Task<bool> confirmer(QString titre, QString message, QString confirmation);
    QCoro::Task<std::optional<QStringList>> demanderVariables(int n);
    void finEnregistrement();
    void armerTicker();

    ChatController &chat_;
    ServicesComposer services_;
    std::function<void(QString)> envoi_;
    bool fenetreOuverte_;
    bool bloque_;
    QString cle_;

    bool aDuTexte_ = false;
    bool slashOuvert_ = false;
    QString requete_;
    std::optional<AutoMessageContent> enAttente_;
    bool emojisOuvert_ = false;
    bool iaEnCours_ = false;
    bool applicationRaccourci_ = false;
    QList<EntreeSlash> entrees_;

    QList<Travailleur> equipe_;
    bool equipeDemandee_ = false;
    bool enregistrement_ = false;
    bool arretEnCours_ = false;
    std::unique_ptr<EnregistreurVocal> enregistreur_;
    std::optional<QString> cheminEnregistrement_;
    qint64 ecoule_ = 0;
    Subscription ticker_;

    QWidget *barreBloquee_ = nullptr;
    QWidget *barreFermee_ = nullptr;
    QLabel *texteFermee_ = nullptr;
    QPushButton *boutonModele_ = nullptr;
    QWidget *barreEnregistrement_ = nullptr;
    QLabel *texteEnregistrement_ = nullptr;
    QToolButton *annulerEnregistrement_ = nullptr;
    QToolButton *envoyerEnregistrement_ = nullptr;
    QWidget *normal_ = nullptr;
    QFrame *panneauSlash_ = nullptr;
    QLabel *slashVide_ = nullptr;
    QListView *listeSlash_ = nullptr;
    QStandardItemModel *modeleSlash_ = nullptr;
    QWidget *barreAttente_ = nullptr;
    QLabel *iconeAttente_ = nullptr;
    LibelleCoupe *texteAttente_ = nullptr;
    QPlainTextEdit *champ_ = nullptr;
    QToolButton *boutonEmojis_ = nullptr;
    QToolButton *boutonIa_ = nullptr;
    IndicateurProgression *attenteIa_ = nullptr;
    QToolButton *boutonJoindre_ = nullptr;
    QToolButton *envoi2_ = nullptr;
    QWidget *panneauEmojis_ = nullptr;
    bool premiereImage_ = false;
};

} // namespace kovra
