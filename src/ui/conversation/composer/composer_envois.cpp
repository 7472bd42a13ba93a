// The composer's sends other than typed text: attachments, the media
// library, contact cards, positions, interactive messages, voice notes and
// templates.
#include "data/quick_reply_cache.h"
#include "models/envoi_modele.h"
#include "models/media_limits.h"
#include "platform/plugins/audio/enregistreur_vocal.h"
#include "state/chat_controller.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/conversation/composer/chat_input_bar.h"
#include "ui/conversation/composer/feuilles_composer.h"
#include "ui/conversation/feuilles/composeur_interactif.h"
#include "ui/conversation/feuilles/feuille_contact.h"
#include "ui/conversation/feuilles/feuille_position.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QUrl>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("COMPOSEUR");

QCoro::Task<void> suivreEnvoi(QCoro::Task<void> envoi, QString quoi)
{
    try {
        co_await std::move(envoi);
    } catch (const std::exception &e) {
        // The message shows its own state in the thread.
        log::failure(kTag, quoi, QString::fromUtf8(e.what()));
    }
}

// The file name at the end of an address, else the fallback.
QString nomDepuisUrl(const QString &url, const QString &defaut)
{
    const QString nom = QFileInfo(QUrl(url).path()).fileName();
    return nom.contains(QLatin1Char('.')) ? nom : defaut;
}

} // namespace

// ---------------------------------------------------------------------------
// Attachments

QCoro::Task<void> ChatInputBar::ouvrirPiecesJointes()
{
    chargerEquipe();
    QPointer<ChatInputBar> self(this);
    const std::optional<int> ligne = co_await feuillePiecesJointes(this);
    if (!self || !ligne)
        co_return;
    switch (*ligne) {
    case 0:
        co_await choisirImage();
        break;
    case 1:
        co_await choisirVideo();
        break;
    case 2:
        co_await choisirDocument();
        break;
    case 3:
        co_await depuisLaBibliotheque();
        break;
    case 4:
        co_await envoyerUnMenu();
        break;
    case 5:
        co_await envoyerUnePosition();
        break;
    default:
        co_await envoyerUneCarte();
        break;
    }
}

void ChatInputBar::chargerEquipe()
{
    if (equipeDemandee_)
        return;
    equipeDemandee_ = true;
    if (!services_.tenantId || services_.tenantId().isEmpty())
        return;
    QPointer<ChatInputBar> self(this);
    auto lecture = [](QPointer<ChatInputBar> moi, QCoro::Task<QList<Travailleur>> tache) -> QCoro::Task<void> {
        try {
            QList<Travailleur> equipe = co_await std::move(tache);
            if (moi)
                moi->equipe_ = std::move(equipe);
        } catch (...) {
            // The contact-card sheet then shows no staff member.
        }
    };
    async::fireAndForget(lecture(self, services_.equipe()), kTag);
}

bool ChatInputBar::tailleAcceptable(qint64 taille, const std::optional<QString> &type)
{
    const VerdictTaille verdict = verifierTaille(taille, type.value_or(QString()));
    if (verdict.ok)
        return true;
    MessagerAuPremierPlan::afficher(this, BarreMessage::erreur(verdict.message, verdict.enDocument ? 8000 : 5000));
    return false;
}

bool ChatInputBar::fichierAcceptable(const QString &chemin, const std::optional<QString> &type)
{
    const QFileInfo info(chemin);
    if (!info.isFile())
        throw std::runtime_error("fichier illisible : " + chemin.toStdString());
    return tailleAcceptable(info.size(), type ? type : mimeDepuisChemin(chemin));
}

QCoro::Task<std::optional<QString>> ChatInputBar::choisirAccepte(ChoixFichier choix, QString libelle,
                                                                 std::optional<QString> typeFixe)
{
    QPointer<ChatInputBar> self(this);
    std::optional<QString> chemin;
    std::exception_ptr echec;
    try {
        chemin = co_await services_.choisirFichier(this, choix);
        if (chemin && self && !fichierAcceptable(*chemin, typeFixe))
            chemin.reset();
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        log::line(kTag, QStringLiteral("Sélecteur ") + libelle + QStringLiteral(" : ") + messageErreur(echec));
        if (self)
            co_await afficherErreur(QPointer<QWidget>(self.data()), QString(libelle + QStringLiteral(" indisponible sur cet appareil.")));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    co_return chemin;
}

QCoro::Task<void> ChatInputBar::choisirImage()
{
    QPointer<ChatInputBar> self(this);
    const std::optional<QString> chemin = co_await choisirAccepte(ChoixFichier::Image, QStringLiteral("La galerie"),
                                                                  std::nullopt);
    if (!self || !chemin)
        co_return;
    co_await envoyerFichier(*chemin, MessageType::image, mimeForName(QFileInfo(*chemin).fileName()));
}

QCoro::Task<void> ChatInputBar::choisirVideo()
{
    QPointer<ChatInputBar> self(this);
    const std::optional<QString> chemin = co_await choisirAccepte(
        ChoixFichier::Video, QStringLiteral("Le choix d'une vidéo"), QStringLiteral("video/mp4"));
    if (!self || !chemin)
        co_return;
    co_await envoyerFichier(*chemin, MessageType::video, QStringLiteral("video/mp4"));
}

QCoro::Task<void> ChatInputBar::choisirDocument()
{
    QPointer<ChatInputBar> self(this);
    const std::optional<QString> chemin =
        co_await choisirAccepte(ChoixFichier::Document, QStringLiteral("Le choix d'un document"),
                                QStringLiteral("application/octet-stream"));
    if (!self || !chemin)
        co_return;
    const QString nom = QFileInfo(*chemin).fileName();
    co_await envoyerFichier(*chemin, MessageType::document, mimeForName(nom), std::nullopt, nom);
}

QCoro::Task<void> ChatInputBar::envoyerFichier(QString chemin, MessageType type, QString mime,
                                               std::optional<qint64> dureeMs, std::optional<QString> nomFichier)
{
    std::exception_ptr echec;
    try {
        co_await chat_.sendMediaFile(chemin, mime, type, dureeMs, nomFichier);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_await afficherErreurRacine(echec, QStringLiteral("Impossible de préparer l'envoi"));
}

QCoro::Task<void> ChatInputBar::depuisLaBibliotheque()
{
    QPointer<ChatInputBar> self(this);
    const std::optional<MediaBibliotheque> item = co_await services_.bibliotheque(this);
    if (!self || !item)
        co_return;
    MessageType type = MessageType::image;
    if (item->type == QLatin1String("video"))
        type = MessageType::video;
    else if (item->type == QLatin1String("audio"))
        type = MessageType::audio;
    else if (item->type == QLatin1String("document"))
        type = MessageType::document;
    const QString nom =
        item->nom.contains(QLatin1Char('.')) ? item->nom : nomDepuisUrl(item->url, QStringLiteral("fichier"));
    QString texte;
    if (type == MessageType::document)
        texte = item->nom.isEmpty() ? QStringLiteral("Document") : item->nom;
    async::fireAndForget(suivreEnvoi(chat_.sendQuickReplyMedia(texte, item->url, mimeForName(nom), type),
                                     QStringLiteral("envoi d'un média de la bibliothèque")),
                         kTag);
}

QCoro::Task<void> ChatInputBar::envoyerUneCarte()
{
    QPointer<ChatInputBar> self(this);
    auto feuille = EnvoyerContactSheet::show(this, equipe_);
    const QList<FicheContact> fiches = co_await std::move(feuille);
    if (!self || fiches.isEmpty())
        co_return;
    async::fireAndForget(suivreEnvoi(chat_.sendContacts(fiches), QStringLiteral("envoi d'une carte de visite")), kTag);
}

QCoro::Task<void> ChatInputBar::envoyerUnePosition()
{
    QPointer<ChatInputBar> self(this);
    auto feuille = EnvoyerPositionSheet::show(this, services_.position);
    const std::optional<PositionPartagee> position = co_await std::move(feuille);
    if (!self || !position)
        co_return;
    async::fireAndForget(suivreEnvoi(chat_.sendLocation(position->address, position->name, position->latitude,
                                                        position->longitude),
                                     QStringLiteral("envoi d'une position")),
                         kTag);
}

QCoro::Task<void> ChatInputBar::envoyerUnMenu()
{
    // The sheet sends through the controller itself and tells its failures.
    auto feuille = InteractiveComposer::show(this, chat_);
    co_await std::move(feuille);
}

// ---------------------------------------------------------------------------
// Voice notes

QCoro::Task<void> ChatInputBar::demarrerEnregistrement()
{
    if (enregistrement_)
        co_return;
    if (!enregistreur_) {
        enregistreur_ = services_.enregistreur();
        if (enregistreur_)
            connect(enregistreur_.get(), &EnregistreurVocal::interrompu, this, [this](const QString &) {
                if (!enregistrement_ || arretEnCours_)
                    return;
                finEnregistrement();
                ouvrirDialogueErreur(this, QStringLiteral("L'enregistrement s'est interrompu : rien n'a été envoyé."));
            });
    }
    QPointer<ChatInputBar> self(this);
    if (!enregistreur_ || !enregistreur_->microPresent()) {
        co_await afficherErreur(QPointer<QWidget>(self.data()), QStringLiteral("Aucun micro n'est branché sur cet ordinateur : impossible "
                                                     "d'enregistrer un message vocal."));
        co_return;
    }
    if (!enregistreur_->autorise()) {
        co_await afficherErreur(QPointer<QWidget>(self.data()), QStringLiteral("Accès au micro refusé."));
        co_return;
    }
    const QString chemin = cheminNouveauVocal(services_.horloge->maintenantMs());
    if (!enregistreur_->demarrer(chemin))
        co_return;
    cheminEnregistrement_ = chemin;
    ecoule_ = 0;
    enregistrement_ = true;
    armerTicker();
    actualiser();
}

void ChatInputBar::finEnregistrement()
{
    ticker_.cancel();
    enregistrement_ = false;
    arretEnCours_ = false;
    actualiser();
}

QCoro::Task<void> ChatInputBar::arreterEtEnvoyer()
{
    if (!enregistrement_ || arretEnCours_ || !enregistreur_)
        co_return;
    arretEnCours_ = true;
    ticker_.cancel();
    QPointer<ChatInputBar> self(this);
    const qint64 dureeMs = ecoule_ * 1000;
    const std::optional<QString> remis = co_await enregistreur_->arreter();
    if (!self)
        co_return;
    const std::optional<QString> chemin = remis ? remis : cheminEnregistrement_;
    cheminEnregistrement_.reset();
    finEnregistrement();
    if (chemin)
        co_await envoyerFichier(*chemin, MessageType::audio, QStringLiteral("audio/mp4"), dureeMs);
}

QCoro::Task<void> ChatInputBar::annulerEnregistrement()
{
    if (!enregistrement_ || arretEnCours_ || !enregistreur_)
        co_return;
    arretEnCours_ = true;
    ticker_.cancel();
    QPointer<ChatInputBar> self(this);
    co_await enregistreur_->arreter();
    if (!self)
        co_return;
    cheminEnregistrement_.reset();
    finEnregistrement();
}

// ---------------------------------------------------------------------------
// Templates

QCoro::Task<void> ChatInputBar::ouvrirChoixModele()
{
    QPointer<ChatInputBar> self(this);
    const QList<SlashTemplate> modeles = QuickReplyCache::instance().templates();
    const std::optional<int> choix = co_await feuilleChoixModele(this, modeles);
    if (!self || !choix || *choix < 0 || *choix >= modeles.size())
        co_return;
    co_await envoyerModele(modeles.at(*choix));
}

QCoro::Task<bool> ChatInputBar::confirmer(QString titre, QString message, QString confirmation)
{
    return dialogueConfirmer(this, std::move(titre), std::move(message), std::move(confirmation));
}

QCoro::Task<std::optional<QStringList>> ChatInputBar::demanderVariables(int n)
{
    return dialogueVariables(this, n);
}

QCoro::Task<void> ChatInputBar::envoyerModele(SlashTemplate t)
{
    QPointer<ChatInputBar> self(this);
    if (!peutModele()) {
        slashOuvert_ = false;
        actualiser();
        MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral(
                                                  "L'envoi d'un modèle est réservé à l'administration et aux comptes "
                                                  "qui ont accès aux modèles ou aux campagnes.")));
        co_return;
    }
    const QString conversationId = chat_.selectedId().value_or(QString());
    const qint64 maintenant = services_.horloge->maintenantMs();
    const std::optional<qint64> dernier = DerniersModeles::dernier(conversationId, t.name);
    if (doubleEnvoi(dernier, maintenant)) {
        const qint64 secondes = qRound64(double(maintenant - *dernier) / 1000.0);
        const bool ok = co_await confirmer(QStringLiteral("Déjà envoyé"),
                                           QStringLiteral("Le modèle « ") + t.name +
                                               QStringLiteral(" » est parti vers ce client il y a ") +
                                               QString::number(secondes) + QStringLiteral(" s. Le renvoyer ?"),
                                           QStringLiteral("Renvoyer"));
        if (!ok || !self)
            co_return;
    }
    if (const std::optional<Conversation> conversation = chat_.selected()) {
        const QString aujourdhui =
            QDateTime::fromMSecsSinceEpoch(services_.horloge->maintenantMs()).date().toString(QStringLiteral("yyyy-MM-dd"));
        const std::optional<QString> alerte = alerteClientEquipe(conversation->voravoda, aujourdhui, t.body, t.name);
        if (alerte) {
            const bool ok = co_await confirmer(QStringLiteral("Client déjà équipé"), *alerte,
                                               QStringLiteral("Envoyer quand même"));
            if (!ok || !self)
                co_return;
        }
    }
    QStringList valeurs;
    if (t.variableCount >= 1) {
        const std::optional<QStringList> saisies = co_await demanderVariables(t.variableCount);
        if (!saisies || !self)
            co_return;
        valeurs = *saisies;
    }
    champ_->clear();
    slashOuvert_ = false;
    actualiser();
    const QString corps = remplirVariables(t.body, valeurs);
    const QString entete = t.header ? remplirVariables(*t.header, valeurs) : QString();
    DerniersModeles::noter(conversationId, t.name, services_.horloge->maintenantMs());
    co_await suivreEnvoi(chat_.sendTemplate(t.buttons, t.footer.value_or(QString()), entete, valeurs, corps,
                                            t.language, t.name),
                         QStringLiteral("envoi du modèle ") + t.name);
}

} // namespace kovra
