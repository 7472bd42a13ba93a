#pragma once
// The signed-in user's in-app notification inbox
// (tenants/<t>/users/<uid>/notifications), one instance for the process.
// Between demarrer and arreter it watches the user's unread notices (at most
// 99): nonLues follows their number (the bell of the inbox panel and the
// notifications screen read it), and each notice that arrives after the
// first answer, not written by this device, is announced on the desktop
// through NotificationService. The notices unread at sign-in are counted,
// not announced. Errors of the live query are only logged: the count keeps
// its last value.
//
// liste (the 100 newest, read or not), marquer and toutLire are the
// notifications screen's; their failures reach the caller.
#include "models/notification_boite.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace kovra::backend {
class Firestore;
class CollectionReference;
} // namespace kovra::backend

namespace kovra {

class BoiteNotifications : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPlafondNonLues = 99;
    static constexpr int kPlafondListe = 100;
    static constexpr int kPlafondToutLire = 400;

    static BoiteNotifications &instance();

    int nonLues() const { return nonLues_; }
    const QString &tenantId() const { return tenantId_; }
    const QString &uid() const { return uid_; }
    bool enVeille() const { return veille_.active(); }

    void demarrer(const QString &tenantId, const QString &uid);
    void arreter();

    // The 100 newest notices, newest first; errors are logged, the last
    // list stays. Nothing when no user is watched.
    Subscription liste(std::function<void(QList<NotificationBoite>)> surListe) const;
    QCoro::Task<void> marquer(QString id, bool lue = true);
    QCoro::Task<void> toutLire();

    // Tests: the database (the application's backend by default).
    void setFirestore(backend::Firestore *firestore) { firestore_ = firestore; }

Q_SIGNALS:
    void nonLuesChange(int nonLues);

private:
    explicit BoiteNotifications(QObject *parent = nullptr);
    backend::Firestore &base() const;
    backend::CollectionReference col() const;
    void setNonLues(int n);

    QString tenantId_;
    QString uid_;
    int nonLues_ = 0;
    bool premier_ = true;
    // Notices this device turned back to unread: their return to the unread
    // query is no arrival, even once the server has confirmed the mark.
    QSet<QString> remisesNonLues_;
    Subscription veille_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
