#include "sync/relais_reseau.h"

#include "data/callable_client.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "models/number_fields.h"
#include "platform/backend/auth.h"
#include "platform/backend/backend_services.h"
#include "services/firestore_health.h"
#include "services/network_service.h"
#include "services/network_timings.h"
#include "services/texte_erreur.h"
#include "sync/conversation_mapper.h"
#include "sync/message_mapper.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <cmath>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("RELAIS");
const QString kNouveautes = QStringLiteral("relaisNouveautes");
const QString kEnvoyerTexte = QStringLiteral("relaisEnvoyerTexte");

bool utilisateurConnecte()
{
    backend::Auth *auth = backend::BackendServices::current().auth;
    return auth && auth->currentUser().has_value();
}

QVariantList listeDe(const QString &conversationId)
{
    QVariantList liste;
    if (!conversationId.isEmpty())
        liste.append(conversationId);
    return liste;
}

QVariantMap requeteNouveautes(qint64 curseur, const QString &suivie, bool forcer)
{
    QVariantMap data;
    data.insert(QStringLiteral("depuisMs"), curseur);
    data.insert(QStringLiteral("suivies"), listeDe(suivie));
    data.insert(QStringLiteral("forcer"), forcer ? listeDe(suivie) : QVariantList());
    return data;
}

QVariantMap requeteEnvoi(const QString &agentName, const QDateTime &clientAt, const QString &conversationId,
                         const QString &messageId, const std::optional<bool> &replyToFromMe,
                         const std::optional<QString> &replyToText, const std::optional<QString> &replyToWamid,
                         const QString &text)
{
    QVariantMap data;
    data.insert(QStringLiteral("conversationId"), conversationId);
    data.insert(QStringLiteral("messageId"), messageId);
    data.insert(QStringLiteral("text"), text);
    data.insert(QStringLiteral("clientAtMs"), clientAt.toMSecsSinceEpoch());
    data.insert(QStringLiteral("agentName"), agentName);
    if (replyToWamid)
        data.insert(QStringLiteral("replyToWamid"), *replyToWamid);
    if (replyToText)
        data.insert(QStringLiteral("replyToText"), *replyToText);
    if (replyToFromMe)
        data.insert(QStringLiteral("replyToFromMe"), *replyToFromMe);
    return data;
}

// The answer's "a", when it moves the cursor: a number whose whole part is
// above 0 (0, a text or a fraction below 1 would restart from 1970).
std::optional<qint64> nouveauCurseur(const QVariantMap &reponse)
{
    const QVariant a = reponse.value(QStringLiteral("a"));
    if (!fields::isNumber(a))
        return std::nullopt;
    const double valeur = a.toDouble();
    if (!std::isfinite(valeur))
        return std::nullopt;
    const qint64 entier = a.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float
                              ? qint64(std::trunc(valeur))
                              : a.toLongLong();
    if (entier <= 0)
        return std::nullopt;
    return entier;
}

backend::Value nombre(const QJsonValue &value)
{
    // Integers stay integers: the mappers refuse a fraction where a whole
    // number is expected.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return backend::Value(v.toLongLong());
    return backend::Value(value.toDouble());
}

std::optional<backend::Timestamp> horodatage(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return backend::Timestamp::fromMillis(v.toLongLong());
    const double ms = value.toDouble();
    if (!std::isfinite(ms))
        return std::nullopt;
    return backend::Timestamp::fromMicros(qint64(std::floor(ms * 1000.0)));
}

// The identifier of an item: text as is, any other scalar in its text form.
QString identifiant(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
    }
    return v.toString();
}

// The item's "data" in relay JSON as a map, or none when it is not an object.
std::optional<backend::Map> donneesDe(const QVariantMap &item)
{
    const backend::Value data = RelaisReseau::depuisJson(QJsonValue::fromVariant(item.value(QStringLiteral("data"))));
    if (data.type() != backend::ValueType::Map)
        return std::nullopt;
    return data.toMap();
}

// What an answer writes, built before anything is written.
struct Versement
{
    QList<db::ConversationsCompanion> conversations;
    db::VisibilityMap visibilite;
    QList<QList<db::MessagesCompanion>> messages; // one batch per conversation, never empty
    bool messagesPresents = false;                // "messages" was a non-empty object
};

// One item of an answer: an object with a non-empty "id" and an object as
// "data"; anything else is skipped.
struct ElementRelais
{
    QString id;
    backend::Map data;
};

std::optional<ElementRelais> elementRelais(const QVariant &element)
{
    if (element.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap item = element.toMap();
    QString id = identifiant(item.value(QStringLiteral("id")));
    if (id.isEmpty())
        return std::nullopt;
    std::optional<backend::Map> data = donneesDe(item);
    if (!data)
        return std::nullopt;
    return ElementRelais{std::move(id), std::move(*data)};
}

Versement preparer(const QString &tenantId, const QVariantMap &reponse)
{
    Versement v;
    const QVariant conversations = reponse.value(QStringLiteral("conversations"));
    if (conversations.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : conversations.toList()) {
            const std::optional<ElementRelais> e = elementRelais(element);
            if (!e)
                continue;
            const QString &id = e->id;
            const backend::Map &data = e->data;
            // A document the mappers refuse is skipped alone: failing the
            // whole pass would keep the cursor in front of it for good.
            try {
                v.conversations.append(conversationCompanionFromData(tenantId, id, data));
            } catch (const std::exception &e) {
                log::failure(kTag, QStringLiteral("conversation %1 ignorée").arg(id), QString::fromUtf8(e.what()));
                continue;
            }
            v.visibilite.append(qMakePair(id, visibilityTokensFromData(data)));
        }
    }

    const QVariant messages = reponse.value(QStringLiteral("messages"));
    if (messages.typeId() == QMetaType::QVariantMap) {
        const QVariantMap parConversation = messages.toMap();
        v.messagesPresents = !parConversation.isEmpty();
        for (auto it = parConversation.cbegin(); it != parConversation.cend(); ++it) {
            const QString conversationId = it.key();
            if (conversationId.isEmpty() || it.value().typeId() != QMetaType::QVariantList)
                continue;
            QList<db::MessagesCompanion> lot;
            for (const QVariant &element : it.value().toList()) {
                const std::optional<ElementRelais> e = elementRelais(element);
                if (!e)
                    continue;
                const QString &id = e->id;
                const backend::Map &data = e->data;
                try {
                    lot.append(messageCompanionFromData(tenantId, conversationId, id, data));
                } catch (const std::exception &e) {
                    log::failure(kTag, QStringLiteral("message %1/%2 ignoré").arg(conversationId, id),
                                 QString::fromUtf8(e.what()));
                }
            }
            if (!lot.isEmpty())
                v.messages.append(lot);
        }
    }
    return v;
}

} // namespace

RelaisReseau::RelaisReseau(QObject *parent) : QObject(parent)
{
    connect(&minuteur_, &QTimer::timeout, this, [this] { async::fireAndForget(passer(false), kTag); });
}

RelaisReseau &RelaisReseau::instance()
{
    // Parented to the application so that it goes before the event loop does.
    static QPointer<RelaisReseau> relais;
    if (!relais)
        relais = new RelaisReseau(QCoreApplication::instance());
    return *relais;
}

void RelaisReseau::brancher(BaseGetter base, SuiviesGetter suivies, TenantGetter tenant)
{
    base_ = std::move(base);
    suivies_ = std::move(suivies);
    tenant_ = std::move(tenant);
    if (branche_)
        return;
    branche_ = true;
    ecouteJoignable_ = connect(&FirestoreHealth::instance(), &FirestoreHealth::joignableChanged, this,
                               [this] { reevaluer(); });
    ecouteEnLigne_ = connect(&NetworkService::instance(), &NetworkService::enLigneChanged, this,
                             [this](bool) { reevaluer(); });
    reevaluer();
}

void RelaisReseau::reevaluer()
{
    const bool connecte = connecte_ ? connecte_() : utilisateurConnecte();
    const bool enService = connecte && NetworkService::instance().enLigne()
                           && FirestoreHealth::instance().joignable() == false;
    if (enService == actif_)
        return;
    actif_ = enService;
    minuteur_.stop();
    // A pass of the previous state no longer counts as running, and its
    // answer is dropped when it comes.
    ++generation_;
    occupe_ = false;

    if (!enService) {
        log::line(kTag, QStringLiteral("relais arrêté"));
        Q_EMIT actifChanged(false);
        return;
    }
    // Back a little from the last server answer: what changed just before
    // the link froze may not have reached the device.
    const std::optional<qint64> derniere = FirestoreHealth::instance().derniereReponseServeur();
    curseur_ = derniere ? *derniere - timings_.reculCurseurMs : 0;
    log::line(kTag, QStringLiteral("liaison permanente coupée : relais en service"));
    dernierPassage_ = 0;
    derniereSuivie_.clear();
    minuteur_.start(timings_.tickMs);
    Q_EMIT actifChanged(true);
    async::fireAndForget(passer(true), kTag);
}

bool RelaisReseau::doitPasser(bool attentionRecente, qint64 depuisDernierPassageMs, bool force,
                              const Timings &timings)
{
    return force || attentionRecente || depuisDernierPassageMs >= timings.passageMaxMs;
}

bool RelaisReseau::memeCible(db::AppDatabase *base, const QString &tenantId) const
{
    return base_ && tenant_ && base_() == base && tenant_() == tenantId;
}

QCoro::Task<void> RelaisReseau::passer(bool force)
{
    NetworkService &reseau = NetworkService::instance();
    if (occupe_ || !actif_ || !reseau.auPremierPlan())
        co_return;
    db::AppDatabase *base = base_ ? base_() : nullptr;
    const QString tenantId = tenant_ ? tenant_() : QString();
    if (!base || tenantId.isEmpty())
        co_return;
    const qint64 maintenant = maintenantReseauMs();
    if (!doitPasser(reseau.attentionRecente(), maintenant - dernierPassage_, force, timings_))
        co_return;

    const quint64 generation = generation_;
    occupe_ = true;
    dernierPassage_ = maintenant;
    QPointer<RelaisReseau> self(this);
    try {
        const QStringList suivies = suivies_ ? suivies_() : QStringList();
        const QString suivie = suivies.isEmpty() ? QString() : suivies.first();
        // The followed conversation is widened on its first pass after it
        // was opened, then only while one of its sent texts awaits its fate.
        bool forcer = false;
        if (!suivie.isEmpty()) {
            if (suivie != derniereSuivie_) {
                forcer = true;
            } else {
                auto attente = enAttenteDeStatut(*base, tenantId, suivie);
                forcer = co_await std::move(attente);
            }
        }
        const QVariantMap requete = requeteNouveautes(curseur_, suivie, forcer);
        const CallableClient client;
        auto appel = client.call(kNouveautes, requete, timings_.passDelaiMs);
        const QVariantMap reponse = co_await std::move(appel);

        if (self && generation == generation_) {
            if (!suivie.isEmpty())
                derniereSuivie_ = suivie;
            if (actif_ && memeCible(base, tenantId)) {
                auto versement = verser(*base, tenantId, reponse);
                co_await std::move(versement);
                const std::optional<qint64> curseur = nouveauCurseur(reponse);
                if (self && generation == generation_ && curseur)
                    curseur_ = *curseur;
            }
        }
    } catch (...) {
        log::failure(kTag, QStringLiteral("passage manqué"), texteErreur(std::current_exception()));
    }
    if (self && generation == generation_)
        occupe_ = false;
}

QCoro::Task<bool> RelaisReseau::enAttenteDeStatut(db::AppDatabase &base, QString tenantId, QString conversationId)
{
    return base.messageDao().hasOutgoingAwaitingStatus(std::move(tenantId), std::move(conversationId));
}

QCoro::Task<void> RelaisReseau::verser(db::AppDatabase &base, QString tenantId, QVariantMap answer)
{
    const Versement versement = preparer(tenantId, answer);
    if (!versement.conversations.isEmpty()) {
        auto ecriture = base.conversationDao().upsertBatch(tenantId, versement.conversations, versement.visibilite);
        co_await std::move(ecriture);
    }
    for (const QList<db::MessagesCompanion> &lot : versement.messages) {
        auto ecriture = base.messageDao().upsertBatch(lot);
        co_await std::move(ecriture);
    }
    if (!versement.conversations.isEmpty() || versement.messagesPresents)
        log::line(kTag, QStringLiteral("%1 conversation(s) versée(s)").arg(versement.conversations.size()));
}

backend::Value RelaisReseau::depuisJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return backend::Value(value.toBool());
    case QJsonValue::Double:
        return nombre(value);
    case QJsonValue::String:
        return backend::Value(value.toString());
    case QJsonValue::Array: {
        backend::Array elements;
        for (const QJsonValue &element : value.toArray())
            elements.push_back(depuisJson(element));
        return backend::Value(std::move(elements));
    }
    case QJsonValue::Object: {
        const QJsonObject objet = value.toObject();
        // The tagged forms have exactly one member; anything else is data.
        if (objet.size() == 1) {
            const QString cle = objet.begin().key();
            const QJsonValue contenu = objet.begin().value();
            if (cle == QLatin1String("__ts")) {
                if (const auto ts = horodatage(contenu))
                    return backend::Value(*ts);
            } else if (cle == QLatin1String("__geo")) {
                const QJsonArray point = contenu.toArray();
                if (contenu.isArray() && point.size() == 2 && point.at(0).isDouble() && point.at(1).isDouble())
                    return backend::Value(backend::GeoPoint{point.at(0).toDouble(), point.at(1).toDouble()});
            } else if (cle == QLatin1String("__ref")) {
                if (contenu.isString())
                    return backend::Value(contenu.toString());
            }
        }
        backend::Map membres;
        for (auto it = objet.begin(); it != objet.end(); ++it)
            membres.emplace(it.key(), depuisJson(it.value()));
        return backend::Value(std::move(membres));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QCoro::Task<void> RelaisReseau::envoyerTexte(QString agentName, QDateTime clientAt, QString conversationId,
                                             QString messageId, std::optional<bool> replyToFromMe,
                                             std::optional<QString> replyToText, std::optional<QString> replyToWamid,
                                             QString text)
{
    const QVariantMap requete =
        requeteEnvoi(agentName, clientAt, conversationId, messageId, replyToFromMe, replyToText, replyToWamid, text);
    const CallableClient client;
    auto appel = client.call(kEnvoyerTexte, requete, timings_.envoiDelaiMs);
    co_await std::move(appel);
    passerApresEnvoi();
}

void RelaisReseau::passerApresEnvoi()
{
    // Brings the sent message and its status back into the local store.
    const quint64 generation = generation_;
    QTimer::singleShot(timings_.apresEnvoiMs, this, [this, generation] {
        if (generation == generation_)
            async::fireAndForget(passer(true), kTag);
    });
}

void RelaisReseau::reinitialiser()
{
    QObject::disconnect(ecouteJoignable_);
    QObject::disconnect(ecouteEnLigne_);
    branche_ = false;
    minuteur_.stop();
    ++generation_;
    base_ = {};
    suivies_ = {};
    tenant_ = {};
    connecte_ = {};
    timings_ = Timings{};
    occupe_ = false;
    dernierPassage_ = 0;
    derniereSuivie_.clear();
    curseur_ = 0;
    if (actif_) {
        actif_ = false;
        Q_EMIT actifChanged(false);
    }
}

} // namespace kovra
