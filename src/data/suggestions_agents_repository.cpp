#include "data/suggestions_agents_repository.h"

#include "data/callable_client.h"
#include "db/outbox_kinds.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "sync/sync_coordinator.h"
#include "utils/log.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("SUGGESTIONS");
const QString kEnregistrer = QStringLiteral("suggestionAgentEnregistrer");
const QString kTraiter = QStringLiteral("suggestionAgentTraiter");

SortiesSuggestions completer(SortiesSuggestions s)
{
    if (!s.mettreEnFile)
        s.mettreEnFile = [](QString kind, QVariantMap payload) {
            return SyncCoordinator::instance().enqueueArgent(std::move(kind), std::move(payload));
        };
    if (!s.appeler)
        s.appeler = [](QString nom, QVariantMap data) { return CallableClient().call(std::move(nom), std::move(data)); };
    return s;
}

QList<SuggestionAgent> rapportsDe(const backend::QuerySnapshot &snapshot)
{
    QList<SuggestionAgent> out;
    for (const backend::DocumentSnapshot &d : snapshot.docs())
        out.append(SuggestionAgent(d.id(), backend::mapToVariant(d.data())));
    return out;
}

QCoro::Task<bool> enFile(SortiesSuggestions sorties, QVariantMap payload)
{
    try {
        auto tache = sorties.mettreEnFile(QString(db::outbox::kSuggestionAgent), payload);
        co_return co_await std::move(tache);
    } catch (...) {
        log::failure(kTag, QStringLiteral("rapport non mis en file"), QStringLiteral("insertion refusée"));
        co_return false;
    }
}

QCoro::Task<void> appelerOuTraduire(SortiesSuggestions sorties, QString nom, QVariantMap data)
{
    QString echec;
    try {
        auto appel = sorties.appeler(nom, data);
        co_await std::move(appel);
        co_return;
    } catch (const CallableException &e) {
        echec = e.message();
    }
    throw SuggestionException(echec);
}

} // namespace

SuggestionException::SuggestionException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

SuggestionsAgentsRepository::SuggestionsAgentsRepository(QString tenantId, backend::Firestore *firestore,
                                                         SortiesSuggestions sorties)
    : tenantId_(std::move(tenantId)), firestore_(firestore), sorties_(completer(std::move(sorties)))
{
}

QString SuggestionsAgentsRepository::collection() const
{
    return QStringLiteral("tenants/%1/suggestionsAgents").arg(tenantId_);
}

backend::Firestore *SuggestionsAgentsRepository::db() const
{
    return firestore_ ? firestore_ : backend::BackendServices::current().firestore;
}

QString SuggestionsAgentsRepository::jour(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString SuggestionsAgentsRepository::nouvelleCle(qint64 maintenantMs)
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    constexpr int n = int(sizeof(alphabet)) - 1;
    if (maintenantMs < 0)
        maintenantMs = QDateTime::currentMSecsSinceEpoch();
    QString fin;
    for (int i = 0; i < 8; ++i)
        fin.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(n)]));
    return QStringLiteral("su-") + QString::number(maintenantMs, 36) + QLatin1Char('-') + fin;
}

QVariantMap SuggestionsAgentsRepository::charge(const QDate &du, const QDate &au, const QString &cle,
                                                const QString &difficultes, const QString &suggestions,
                                                const QString &ville, qint64 genereLeMs)
{
    QVariantMap m{{QStringLiteral("su"), cle},
                  {QStringLiteral("du"), jour(du)},
                  {QStringLiteral("au"), jour(au)},
                  {QStringLiteral("difficultes"), difficultes.trimmed()},
                  {QStringLiteral("suggestions"), suggestions.trimmed()},
                  {QStringLiteral("genereLe"), genereLeMs}};
    if (!ville.isEmpty())
        m.insert(QStringLiteral("ville"), ville);
    return m;
}

QCoro::Task<QString> SuggestionsAgentsRepository::enregistrer(QDate du, QDate au, QString difficultes,
                                                              QString suggestions, QString ville) const
{
    if (difficultes.trimmed().isEmpty() && suggestions.trimmed().isEmpty())
        co_return QString();
    const SortiesSuggestions sorties = sorties_;
    const QVariantMap payload =
        charge(du, au, nouvelleCle(), difficultes, suggestions, ville, QDateTime::currentMSecsSinceEpoch());
    auto file = enFile(sorties, payload);
    if (co_await std::move(file))
        co_return kFichee;
    QString echec;
    try {
        auto appel = appelerOuTraduire(sorties, kEnregistrer, payload);
        co_await std::move(appel);
        co_return kEnvoyee;
    } catch (const SuggestionException &) {
        throw;
    } catch (const std::exception &e) {
        echec = QString::fromUtf8(e.what());
    }
    throw SuggestionException(echec);
}

QCoro::Task<void> SuggestionsAgentsRepository::traiter(QString id, QString reponse) const
{
    auto appel = appelerOuTraduire(sorties_, kTraiter, {{QStringLiteral("id"), id}, {QStringLiteral("reponse"), reponse.trimmed()}});
    co_await std::move(appel);
}

void SuggestionsAgentsRepository::trierRecentsDabord(QList<SuggestionAgent> &rapports)
{
    std::stable_sort(rapports.begin(), rapports.end(), [](const SuggestionAgent &a, const SuggestionAgent &b) {
        const auto ta = a.creeLe();
        const auto tb = b.creeLe();
        if (!ta || !tb)
            return ta.has_value() && !tb.has_value();
        return *ta > *tb;
    });
}

Subscription SuggestionsAgentsRepository::watchToutes(std::function<void(QList<SuggestionAgent>)> onValue,
                                                      std::function<void(const backend::BackendError &)> onError) const
{
    backend::Firestore *base = db();
    if (!base || tenantId_.isEmpty())
        return {};
    const backend::Query requete =
        base->collection(collection()).orderBy(QStringLiteral("creeLe"), true).limit(kLimiteToutes);
    return requete.onSnapshot([onValue = std::move(onValue)](const backend::QuerySnapshot &s) { onValue(rapportsDe(s)); },
                              std::move(onError));
}

Subscription SuggestionsAgentsRepository::watchMiennes(QString uid, std::function<void(QList<SuggestionAgent>)> onValue,
                                                       std::function<void(const backend::BackendError &)> onError) const
{
    backend::Firestore *base = db();
    if (!base || tenantId_.isEmpty())
        return {};
    const backend::Query requete = base->collection(collection()).whereEqualTo(QStringLiteral("uid"), backend::Value(uid));
    return requete.onSnapshot(
        [onValue = std::move(onValue)](const backend::QuerySnapshot &s) {
            QList<SuggestionAgent> rapports = rapportsDe(s);
            trierRecentsDabord(rapports);
            onValue(std::move(rapports));
        },
        std::move(onError));
}

} // namespace kovra
