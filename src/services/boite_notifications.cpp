#include "services/boite_notifications.h"

#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/notification_service.h"
#include "utils/log.h"

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("NOTIF");
const QString kLue = QStringLiteral("lue");

QString texteDe(const DocumentSnapshot &d, const QString &champ)
{
    const QVariant v = d.get(champ).toVariant();
    return v.isNull() ? QString() : v.toString();
}

Map champLue(bool lue)
{
    return Map{{kLue, Value(lue)}};
}

WriteBatch lotDeLecture(Firestore &base, const QuerySnapshot &nonLues)
{
    WriteBatch lot = base.batch();
    for (const DocumentSnapshot &d : nonLues.docs())
        lot.update(d.reference(), champLue(true));
    return lot;
}

QCoro::Task<void> toutMarquerLu(Firestore &base, CollectionReference col)
{
    const QuerySnapshot nonLues =
        co_await col.whereEqualTo(kLue, Value(false)).limit(BoiteNotifications::kPlafondToutLire).get();
    if (nonLues.empty())
        co_return;
    WriteBatch lot = lotDeLecture(base, nonLues);
    co_await lot.commit();
}

} // namespace

BoiteNotifications &BoiteNotifications::instance()
{
    static BoiteNotifications *boite = new BoiteNotifications();
    return *boite;
}

BoiteNotifications::BoiteNotifications(QObject *parent) : QObject(parent) {}

Firestore &BoiteNotifications::base() const
{
    Firestore *f = firestore_ ? firestore_ : BackendServices::current().firestore;
    if (!f)
        throw BackendException(firestoreError(code::Unavailable, QStringLiteral("Le serveur n'est pas joignable.")));
    return *f;
}

CollectionReference BoiteNotifications::col() const
{
    return base().collection(QStringLiteral("tenants/%1/users/%2/notifications").arg(tenantId_, uid_));
}

void BoiteNotifications::setNonLues(int n)
{
    if (n == nonLues_)
        return;
    nonLues_ = n;
    Q_EMIT nonLuesChange(n);
}

void BoiteNotifications::demarrer(const QString &tenantId, const QString &uid)
{
    if (tenantId.isEmpty() || uid.isEmpty())
        return;
    if (tenantId == tenantId_ && uid == uid_ && veille_.active())
        return;
    arreter();
    tenantId_ = tenantId;
    uid_ = uid;
    premier_ = true;
    try {
        veille_ = col().whereEqualTo(QStringLiteral("lue"), Value(false)).limit(kPlafondNonLues).onSnapshot(
            [this](const QuerySnapshot &s) {
                setNonLues(int(s.size()));
                if (!premier_) {
                    for (const QueryDocumentChange &c : s.docChanges()) {
                        if (c.type != QueryDocumentChange::Type::Added || c.doc.metadata().hasPendingWrites ||
                            remisesNonLues_.remove(c.doc.id()))
                            continue;
                        NotificationService::instance().notifyDesktopOperation(
                            texteDe(c.doc, QStringLiteral("texte")), QStringLiteral("boite_") + c.doc.id(),
                            texteDe(c.doc, QStringLiteral("titre")));
                    }
                }
                premier_ = false;
            },
            [](const BackendError &e) { log::failure(kTag, QStringLiteral("boîte de notifications"), e.toString()); });
    } catch (const BackendException &e) {
        log::failure(kTag, QStringLiteral("boîte de notifications"), e.error().toString());
    }
}

void BoiteNotifications::arreter()
{
    veille_.cancel();
    remisesNonLues_.clear();
    tenantId_.clear();
    uid_.clear();
    setNonLues(0);
}

Subscription BoiteNotifications::liste(std::function<void(QList<NotificationBoite>)> surListe) const
{
    if (tenantId_.isEmpty() || uid_.isEmpty())
        return {};
    try {
        return col().orderBy(QStringLiteral("le"), true).limit(kPlafondListe).onSnapshot(
            [surListe = std::move(surListe)](const QuerySnapshot &s) {
                QList<NotificationBoite> notices;
                notices.reserve(s.size());
                for (const DocumentSnapshot &d : s.docs())
                    notices.append(NotificationBoite::fromMap(d.id(), mapToVariant(d.data())));
                surListe(std::move(notices));
            },
            [](const BackendError &e) { log::failure(kTag, QStringLiteral("liste des notifications"), e.toString()); });
    } catch (const BackendException &e) {
        log::failure(kTag, QStringLiteral("liste des notifications"), e.error().toString());
        return {};
    }
}

QCoro::Task<void> BoiteNotifications::marquer(QString id, bool lue)
{
    if (!lue)
        remisesNonLues_.insert(id);
    return col().doc(id).update(champLue(lue));
}

QCoro::Task<void> BoiteNotifications::toutLire()
{
    return toutMarquerLu(base(), col());
}

} // namespace kovra
