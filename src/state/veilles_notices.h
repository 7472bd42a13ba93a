#pragma once
// The two business watches of a signed-in shell that raise desktop notices:
//
// - VeilleEncaissements: collections recorded by colleagues since the watch
//   began (the 15 newest operations), for a user whose "notifyOperations" is
//   on; never his own, never one of a branch outside a non-administrator's
//   scope, never twice the same.
// - VeilleEmails: unread e-mails of the company inbox (the 10 newest) dated
//   from the watch's start on, each once.
//
// Each notice goes through NotificationService with the incoming sound.
// Stream errors are logged ("Écoute encaissements : ", "Écoute e-mails : ")
// and the watch goes on.
#include "models/app_user.h"
#include "models/city_scope.h"
#include "utils/subscription.h"

#include <QSet>
#include <QString>
#include <functional>

namespace kovra {

struct FieldOperation;
struct EmailMessage;

class VeilleEncaissements
{
public:
    // The time the watch starts from (tests); the system clock when empty.
    explicit VeilleEncaissements(std::function<qint64()> maintenantMs = {}) : maintenantMs_(std::move(maintenantMs)) {}

    void demarrer(const QString &tenantId, const AppUser &user);
    void arreter();
    bool actif() const { return operations_.active(); }
    const CityScope &scope() const { return scope_; }

    // What one list of operations raises (public for the tests' tables).
    void surOperations(const QList<FieldOperation> &operations);
    static QString titre(const FieldOperation &op);
    static QString corps(const FieldOperation &op);

private:
    std::function<qint64()> maintenantMs_;
    QString uid_;
    CityScope scope_ = CityScope::ouvert();
    QSet<QString> notifiees_;
    Subscription scopeWatch_;
    Subscription operations_;
};

class VeilleEmails
{
public:
    static constexpr int kDerniers = 10;
    explicit VeilleEmails(std::function<qint64()> maintenantMs = {}) : maintenantMs_(std::move(maintenantMs)) {}

    void demarrer(const QString &tenantId);
    void arreter() { emails_.cancel(); }
    bool actif() const { return emails_.active(); }

    void surEmails(const QList<EmailMessage> &emails);
    static QString titre(const EmailMessage &email);

private:
    std::function<qint64()> maintenantMs_;
    qint64 debutMs_ = 0;
    QSet<QString> notifies_;
    Subscription emails_;
};

} // namespace kovra
