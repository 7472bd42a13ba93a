#include "ui/conversation/bulle/actions_bulle.h"

#include "data/callable_client.h"
#include "platform/plugins/external_links.h"
#include "platform/plugins/file_cache.h"
#include "services/notification_service.h"
#include "state/chat_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/conversation/bulle/ressources_bulles.h"
#include "ui/conversation/cartes_partagees.h"
#include "ui/conversation/image_viewer_screen.h"
#include "ui/conversation/medias/video_player_screen.h"
#include "ui/email/attachment_viewer_screen.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QWidget>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("BULLES");

// The busy flag of a document tile, released on every way out.
class Occupation
{
public:
    Occupation(QPointer<RessourcesBulles> r, QString cle)
        : r_(std::move(r))
        , cle_(std::move(cle))
    {
        if (r_)
            r_->setOccupe(cle_, true);
    }
    ~Occupation()
    {
        if (r_)
            r_->setOccupe(cle_, false);
    }
    Occupation(const Occupation &) = delete;
    Occupation &operator=(const Occupation &) = delete;

private:
    QPointer<RessourcesBulles> r_;
    QString cle_;
};

} // namespace

ServicesBulle ServicesBulle::completes() const
{
    ServicesBulle s = *this;
    if (!s.ouvrirLien)
        s.ouvrirLien = [](const QUrl &u) { return ExternalLinks::open(u); };
    if (!s.ouvrirImage)
        s.ouvrirImage = [](QWidget *vue, QString url) { ImageViewerScreen::open(vue, url); };
    if (!s.ouvrirVideo)
        s.ouvrirVideo = [](QWidget *vue, QString url) { VideoPlayerScreen::open(vue, url); };
    if (!s.ouvrirPdf)
        s.ouvrirPdf = [](QWidget *vue, QString chemin, QString nom, QString mime) {
            return AttachmentViewerScreen::open(vue, chemin, nom, mime);
        };
    if (!s.enregistrerClient)
        s.enregistrerClient = [](QString telephone, FicheClient fiche) -> QCoro::Task<void> {
            const ContactRepository depot;
            QCoro::Task<ResultatEnregistrement> t = depot.enregistrerUnClient(telephone, fiche, false);
            co_await std::move(t);
        };
    if (!s.ouvrirConversation)
        s.ouvrirConversation = [](QString id) { NotificationService::instance().setConversationAOuvrir(id); };
    if (!s.poserPosition)
        s.poserPosition = [](QVariantMap donnees) -> QCoro::Task<void> {
            const CallableClient client;
            QCoro::Task<QVariantMap> t = client.call(QStringLiteral("emplacementPoser"), donnees);
            co_await std::move(t);
        };
    if (!s.ouvrirDansKovra)
        s.ouvrirDansKovra = [](QWidget *vue, PositionPartagee) {
            pageAVenir(vue, QStringLiteral("Carte"), QStringLiteral("la carte du terrain"));
        };
    if (!s.rappeler)
        s.rappeler = [](QWidget *vue, QString) {
            // The call service comes with the calls module; until then calls are not ready.
            async::fireAndForget(afficherErreur(vue,
                                                QStringLiteral("Les appels ne sont pas encore prêts : reconnectez-vous "
                                                               "ou relancez l'application."),
                                                QStringLiteral("Appel impossible")),
                                 kTag);
        };
    if (!s.annoncer)
        s.annoncer = [](QWidget *vue, const BarreMessage &b) {
            if (vue)
                MessagerAuPremierPlan::afficher(vue, b);
        };
    if (!s.erreur)
        s.erreur = [](QPointer<QWidget> vue, QString texte, QString titre) {
            return afficherErreur(vue, texte, titre);
        };
    if (!s.erreurRacine)
        s.erreurRacine = [](QString texte) { return afficherErreurRacine(texte); };
    return s;
}

bool estPdf(const QString &nom, const std::optional<QString> &typeMime)
{
    return typeMime.value_or(QString()) == QLatin1String("application/pdf") ||
           nom.toLower().endsWith(QStringLiteral(".pdf"));
}

QString nomPdf(const QString &nom)
{
    return nom.toLower().endsWith(QStringLiteral(".pdf")) ? nom : nom + QStringLiteral(".pdf");
}

QString nomEnregistrementDocument(const Message &m)
{
    const QString nom = (m.text.isEmpty() ? QStringLiteral("Document") : m.text).trimmed();
    return nom.isEmpty() ? nomDeFichierDepuisUrl(m.mediaUrl.value_or(QString()), QStringLiteral("document")) : nom;
}

QCoro::Task<void> ouvrirDocument(QPointer<QWidget> vue, QPointer<RessourcesBulles> ressources, Message message,
                                 ServicesBulle services)
{
    if (ressources && ressources->occupe(message.id))
        co_return;
    const Occupation occupation(ressources, message.id);
    const ServicesBulle s = services.completes();
    FileCache &cache = s.cache ? *s.cache : FileCache::instance();
    const QString url = message.mediaUrl.value_or(QString());
    const QString nom = message.text.isEmpty() ? QStringLiteral("Document") : message.text;
    bool ouvert = false;
    try {
        QCoro::Task<QString> t = cache.fichier(QUrl(url));
        const QString chemin = co_await std::move(t);
        if (estPdf(nom, message.mimeType) && vue)
            ouvert = s.ouvrirPdf(vue, chemin, nomPdf(nom), QStringLiteral("application/pdf"));
        else
            ouvert = s.ouvrirLien(QUrl::fromLocalFile(chemin));
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("document indisponible"), QString::fromUtf8(e.what()));
    }
    if (!ouvert && !s.ouvrirLien(QUrl(url))) {
        log::line(kTag, QStringLiteral("aucune application n'ouvre le document ") + url);
        QCoro::Task<void> t = s.erreurRacine(QStringLiteral("Aucune application de cet ordinateur n'a pu ouvrir ce "
                                                            "document."));
        co_await std::move(t);
    }
}

QCoro::Task<void> enregistrerDocument(QPointer<QWidget> vue, QPointer<RessourcesBulles> ressources, Message message,
                                      ServicesBulle services)
{
    if (ressources && ressources->occupe(message.id))
        co_return;
    const Occupation occupation(ressources, message.id);
    const ServicesBulle s = services.completes();
    FileCache &cache = s.cache ? *s.cache : FileCache::instance();
    s.annoncer(vue, BarreMessage::info(QStringLiteral("Préparation du fichier…"), 2000));
    bool echec = false;
    try {
        QCoro::Task<QByteArray> t = cache.octets(QUrl(message.mediaUrl.value_or(QString())));
        const QByteArray octets = co_await std::move(t);
        QCoro::Task<ResultatRangement> r = rangerFichier(vue, octets, nomEnregistrementDocument(message));
        const ResultatRangement rangement = co_await std::move(r);
        if (vue)
            annoncerRangement(vue, rangement, QStringLiteral("Document"));
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("enregistrement du document impossible"), QString::fromUtf8(e.what()));
        echec = true;
    }
    if (echec) {
        QCoro::Task<void> t = s.erreurRacine(QStringLiteral("Enregistrement impossible : fichier introuvable."));
        co_await std::move(t);
    }
}

QCoro::Task<std::optional<QString>> enregistrerContactPartage(QPointer<QWidget> vue, ContactPartage contact,
                                                              bool silencieux, ServicesBulle services)
{
    const ServicesBulle s = services.completes();
    const QString chiffres = contact.premiersChiffres();
    if (chiffres.size() < 8) {
        QCoro::Task<void> t = s.erreur(vue, QStringLiteral("Ce contact n'a pas de numéro utilisable."),
                                       kTitreErreurParDefaut);
        co_await std::move(t);
        co_return std::nullopt;
    }
    FicheClient fiche;
    fiche.name = contact.nom;
    fiche.entreprise = contact.entreprise;
    fiche.email = contact.emails.value(0);
    std::optional<QString> echec;
    try {
        QCoro::Task<void> t = s.enregistrerClient(chiffres, fiche);
        co_await std::move(t);
    } catch (...) {
        echec = messageErreur(std::current_exception());
    }
    if (echec) {
        QCoro::Task<void> t = s.erreur(vue, *echec, QStringLiteral("Contact non enregistré"));
        co_await std::move(t);
        co_return std::nullopt;
    }
    if (!silencieux)
        s.annoncer(vue, BarreMessage::succes(QStringLiteral("« ") + contact.nom +
                                             QStringLiteral(" » enregistré dans les contacts.")));
    co_return chiffres;
}

namespace {

QCoro::Task<void> poser(QPointer<QWidget> vue, PositionPartagee position, QString conversationId, ServicesBulle s)
{
    QVariantMap donnees{{QStringLiteral("conversationId"), conversationId},
                        {QStringLiteral("lat"), position.latitude},
                        {QStringLiteral("lng"), position.longitude},
                        {QStringLiteral("source"), QStringLiteral("epingle")}};
    std::optional<QString> echec;
    try {
        QCoro::Task<void> t = s.poserPosition(donnees);
        co_await std::move(t);
    } catch (...) {
        echec = messageErreur(std::current_exception());
    }
    if (!vue)
        co_return;
    if (echec) {
        QCoro::Task<void> t = s.erreur(vue, *echec, QStringLiteral("Position non enregistrée"));
        co_await std::move(t);
        co_return;
    }
    s.annoncer(vue, BarreMessage::succes(
                        QStringLiteral("Position du client enregistrée : elle apparaît sur la carte et dans sa fiche."),
                        4000));
}

QCoro::Task<void> discuter(QPointer<QWidget> vue, ContactPartage contact, ServicesBulle s)
{
    QCoro::Task<std::optional<QString>> t = enregistrerContactPartage(vue, contact, true, s);
    const std::optional<QString> chiffres = co_await std::move(t);
    if (chiffres)
        s.ouvrirConversation(*chiffres);
}

} // namespace

QCoro::Task<void> agirSurBulle(QPointer<QWidget> vue, QPointer<RessourcesBulles> ressources, Message message,
                               CibleBulle cible, QPoint point, ServicesBulle services)
{
    const ServicesBulle s = services.completes();
    const QString url = message.mediaUrl.value_or(QString());
    switch (cible.zone) {
    case ZoneBulle::citation:
        break;
    case ZoneBulle::image:
        if (!url.isEmpty() && vue)
            s.ouvrirImage(vue, url);
        break;
    case ZoneBulle::video:
        if (!url.isEmpty() && vue)
            s.ouvrirVideo(vue, url);
        break;
    case ZoneBulle::audioLecture:
        if (ressources && !url.isEmpty())
            ressources->basculerAudio(url);
        break;
    case ZoneBulle::audioBarre:
        if (ressources && !url.isEmpty() && cible.rect.width() > 0)
            ressources->chercherAudio(url, double(point.x() - cible.rect.left()) / double(cible.rect.width()));
        break;
    case ZoneBulle::document: {
        QCoro::Task<void> t = ouvrirDocument(vue, ressources, message, s);
        co_await std::move(t);
        break;
    }
    case ZoneBulle::documentEnregistrer: {
        QCoro::Task<void> t = enregistrerDocument(vue, ressources, message, s);
        co_await std::move(t);
        break;
    }
    case ZoneBulle::contactDiscuter: {
        QCoro::Task<void> t = discuter(vue, message.contactsPartages().value(cible.index), s);
        co_await std::move(t);
        break;
    }
    case ZoneBulle::contactAppeler: {
        const QString chiffres = message.contactsPartages().value(cible.index).premiersChiffres();
        if (!chiffres.isEmpty())
            s.ouvrirLien(QUrl(QStringLiteral("tel:+") + chiffres));
        break;
    }
    case ZoneBulle::contactEnregistrer: {
        QCoro::Task<std::optional<QString>> t =
            enregistrerContactPartage(vue, message.contactsPartages().value(cible.index), false, s);
        co_await std::move(t);
        break;
    }
    case ZoneBulle::positionApercu:
    case ZoneBulle::positionKovra:
        if (const auto pos = message.position(); pos && vue)
            s.ouvrirDansKovra(vue, *pos);
        break;
    case ZoneBulle::positionCarte:
    case ZoneBulle::positionItineraire:
        if (const auto pos = message.position())
            lancerLienCarte(*pos, lienCartesAppareil(*pos, cible.zone == ZoneBulle::positionItineraire),
                            s.ouvrirLien);
        break;
    case ZoneBulle::positionClient:
        if (const auto pos = message.position(); pos && !message.conversationId.isEmpty()) {
            QCoro::Task<void> t = poser(vue, *pos, message.conversationId, s);
            co_await std::move(t);
        }
        break;
    case ZoneBulle::rappeler:
        if (vue)
            s.rappeler(vue, message.conversationId);
        break;
    }
}

} // namespace kovra
