#pragma once
// The one way the device reads and changes a workspace's reminders. The
// lists are live queries of tenants/<t>/reminders through the resilient
// stream; every creation and change is a server function ("saveReminder",
// "closeReminder", "cancelReminder", "deleteReminder"), never a document
// write: the server stamps who did what and when. Each call goes through one
// private step that turns a CallableException into a ReminderException with
// the same message, and any other failure into "Échec de l'opération.
// Réessayez.". Nothing is queued: the caller shows the message.
#include "data/callable_client.h"
#include "data/resilient_stream.h"
#include "models/reminder.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

struct RelanceAProgrammer
{
    ReminderChannel channel = ReminderChannel::manual;
    QString conversationId;
    QDateTime dueAt;
    QString note;
    QString assignedTo;
    QString subject;
    QString body;
    QString templateName;
    QString templateLang;
    QStringList templateParams;
};

class ReminderRepository
{
public:
    static inline const QString kFonctionSauver = QStringLiteral("saveReminder");
    static inline const QString kFonctionClore = QStringLiteral("closeReminder");
    static inline const QString kFonctionAnnuler = QStringLiteral("cancelReminder");
    static inline const QString kFonctionSupprimer = QStringLiteral("deleteReminder");
    static inline const QString kEchecGenerique = QStringLiteral("Échec de l'opération. Réessayez.");

    // `maintenant`: the clock that gives a missing due time (the system's when empty).
    explicit ReminderRepository(QString tenantId, CallableClient client = {},
                                std::function<QDateTime()> maintenant = {});

    const QString &tenantId() const { return tenantId_; }

    using Liste = std::function<void(QList<Reminder>)>;
    // Pending, soonest first.
    Subscription watchOpen(const QString &assignedTo, int limit, Liste onValue, StreamErrorCallback onError = {}) const;
    // Done, latest due first.
    Subscription watchSent(const QString &assignedTo, int limit, Liste onValue, StreamErrorCallback onError = {}) const;
    // Failed, canceled or skipped, latest due first.
    Subscription watchUnsent(const QString &assignedTo, int limit, Liste onValue,
                             StreamErrorCallback onError = {}) const;

    // The new reminder's identifier ("" when the answer names none).
    QCoro::Task<QString> save(RelanceAProgrammer relance) const;
    QCoro::Task<void> remove(QString id) const;
    QCoro::Task<void> cancel(QString id, QString reason) const;
    QCoro::Task<void> close(QString id, bool done, std::optional<QDateTime> nextDueAt, QString outcome) const;

    // The payloads, as sent.
    static QVariantMap chargeSauvegarde(const RelanceAProgrammer &relance);
    static QVariantMap chargeCloture(const QString &id, bool done, const std::optional<QDateTime> &nextDueAt,
                                     const QString &outcome);

private:
    QCoro::Task<QVariantMap> appeler(QString nom, QVariantMap charge) const;
    Subscription suivre(const QStringList &statuts, bool descendant, const QString &assignedTo, int limit,
                        Liste onValue, StreamErrorCallback onError) const;

    QString tenantId_;
    CallableClient client_;
    std::function<QDateTime()> maintenant_;
};

} // namespace kovra
