#pragma once
// The scheduled template sends of a workspace (tenants/<t>/scheduledMessages):
// for now only their creation, as the send-template sheet records one; the
// server sends them at their moment. The list, its screen and the
// cancellation come with the automatic messages' settings.
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kovra {

namespace backend {
class Firestore;
}

struct EnvoiProgramme
{
    QString templateName;
    QString templateLang;
    QStringList templateParams; // sent only when not empty
    QString renderedBody;
    QString header;             // sent only when not empty
    QString footer;             // sent only when not empty
    QStringList buttons;        // sent only when not empty
    QString targetMode;         // "all", "stage" or "phones"
    std::optional<QString> targetStage;
    QStringList targetPhones;   // sent only when not empty
    QDateTime sendAt;
    QString repeat = QStringLiteral("none"); // "none", "daily", "weekly", "monthly"
    QString createdByUid;
    QString createdByName;
};

class ScheduledMessageRepository
{
public:
    // `firestore` null: the application's database.
    explicit ScheduledMessageRepository(QString tenantId, backend::Firestore *firestore = nullptr)
        : tenantId_(std::move(tenantId)), firestore_(firestore)
    {
    }

    QString collectionPath() const { return QStringLiteral("tenants/%1/scheduledMessages").arg(tenantId_); }

    // Adds one pending document (creation time from the server). Offline it
    // stands on the device and goes up with the link; a refusal that comes
    // in time reaches the caller.
    QCoro::Task<QString> scheduleTemplate(EnvoiProgramme envoi) const;

private:
    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
