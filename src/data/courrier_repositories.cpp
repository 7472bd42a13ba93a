#include "data/courrier_repositories.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"

#include <QDateTime>

namespace kovra {

using namespace backend;

namespace {

std::optional<Query> collection(const QString &path)
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        return std::nullopt;
    return db->collection(path);
}

Subscription compter(const std::optional<Query> &q, std::function<void(int)> onCount, StreamErrorCallback onError)
{
    if (!q)
        return {};
    return safeSnapshots(*q).listen([onCount = std::move(onCount)](const QuerySnapshot &s) { onCount(int(s.size())); },
                                    std::move(onError));
}

QString texte(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

qint64 millis(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toMSecsSinceEpoch();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

EmailMessage EmailMessage::fromMap(const QString &id, const QVariantMap &m)
{
    EmailMessage e;
    e.id = id;
    e.folder = texte(m, QStringLiteral("folder"));
    e.previousFolder = texte(m, QStringLiteral("previousFolder"));
    e.read = m.value(QStringLiteral("read")).toBool();
    e.dateMs = millis(m.value(QStringLiteral("date")));
    e.subject = texte(m, QStringLiteral("subject"));
    e.contactName = texte(m, QStringLiteral("contactName"));
    e.fromName = texte(m, QStringLiteral("fromName"));
    e.from = texte(m, QStringLiteral("from"));
    e.to = texte(m, QStringLiteral("to"));
    return e;
}

bool EmailMessage::incoming() const
{
    if (folder == QLatin1String("in") || folder == QLatin1String("spam"))
        return true;
    if (folder == QLatin1String("archive") || folder == QLatin1String("trash"))
        return previousFolder != QLatin1String("out") && previousFolder != QLatin1String("draft");
    return false;
}

QString EmailMessage::nomAffiche() const
{
    if (!contactName.isEmpty())
        return contactName;
    if (incoming())
        return fromName.isEmpty() ? from : fromName;
    return to;
}

Subscription EmailInboxRepository::watchInbox(int limit, std::function<void(QList<EmailMessage>)> onList,
                                              StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/emails").arg(tenantId_));
    if (!q)
        return {};
    const Query requete =
        q->whereEqualTo(QStringLiteral("folder"), Value("in")).orderBy(QStringLiteral("date"), true).limit(limit);
    return safeSnapshots(requete).listen(
        [onList = std::move(onList)](const QuerySnapshot &s) {
            QList<EmailMessage> out;
            for (const DocumentSnapshot &d : s.docs())
                out.append(EmailMessage::fromMap(d.id(), mapToVariant(d.data())));
            onList(out);
        },
        std::move(onError));
}

Subscription EmailInboxRepository::watchNonLus(std::function<void(int)> onCount, StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/emails").arg(tenantId_));
    if (q)
        q = q->whereEqualTo(QStringLiteral("folder"), Value("in"))
                .whereEqualTo(QStringLiteral("read"), Value(false))
                .limit(kPlafondNonLus);
    return compter(q, std::move(onCount), std::move(onError));
}

Subscription BoitesMailRepository::watchAttribuees(const QString &uid, std::function<void(QList<BoiteMail>)> onList,
                                                   StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesMail").arg(tenantId_));
    if (!q)
        return {};
    return safeSnapshots(q->whereArrayContains(QStringLiteral("attribueeA"), Value(uid)))
        .listen(
            [onList = std::move(onList)](const QuerySnapshot &s) {
                QList<BoiteMail> out;
                for (const DocumentSnapshot &d : s.docs()) {
                    if (d.get(QStringLiteral("retiree")).toBool())
                        continue;
                    out.append(BoiteMail{d.id(), d.get(QStringLiteral("active")).toBool()});
                }
                onList(out);
            },
            std::move(onError));
}

Subscription BoitesMailRepository::watchNonLus(const QString &boiteId, std::function<void(int)> onCount,
                                               StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesMail/%2/courriels").arg(tenantId_, boiteId));
    if (q)
        q = q->whereEqualTo(QStringLiteral("folder"), Value("in"))
                .whereEqualTo(QStringLiteral("read"), Value(false))
                .limit(kPlafondNonLus);
    return compter(q, std::move(onCount), std::move(onError));
}

Courrier Courrier::fromMap(const QString &id, const QVariantMap &m)
{
    Courrier c;
    c.id = id;
    c.lu = m.value(QStringLiteral("lu")).toBool();
    c.mentionne = m.value(QStringLiteral("mentionne")).toBool();
    c.deNom = texte(m.value(QStringLiteral("de")).toMap(), QStringLiteral("nom"));
    c.sujet = texte(m, QStringLiteral("sujet"));
    c.extrait = texte(m, QStringLiteral("extrait"));
    return c;
}

Subscription CourrierRepository::watchNonLus(std::function<void(int)> onCount, StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesCourrier/%2/elements").arg(tenantId_, uid_));
    if (q)
        q = q->whereEqualTo(QStringLiteral("dossier"), Value("reception"))
                .whereEqualTo(QStringLiteral("lu"), Value(false))
                .limit(kPlafondNonLus);
    return compter(q, std::move(onCount), std::move(onError));
}

Subscription CourrierRepository::watchDernierNonLu(std::function<void(std::optional<Courrier>)> onItem,
                                                   StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesCourrier/%2/elements").arg(tenantId_, uid_));
    if (!q)
        return {};
    const Query requete = q->whereEqualTo(QStringLiteral("dossier"), Value("reception"))
                              .orderBy(QStringLiteral("envoyeLe"), true)
                              .limit(1);
    return safeSnapshots(requete).listen(
        [onItem = std::move(onItem)](const QuerySnapshot &s) {
            if (s.empty())
                onItem(std::nullopt);
            else
                onItem(Courrier::fromMap(s.docs().front().id(), mapToVariant(s.docs().front().data())));
        },
        std::move(onError));
}

} // namespace kovra
