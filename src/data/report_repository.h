#pragma once
// The reports the staff file about a contact for the workspace's
// administration (tenants/<tenantId>/reports), and their handling: an agent
// files one from a conversation (`signaler`), the people who handle them
// (administrators, holders of the ticket operations right) follow the 200
// newest live (`watch`) and mark each handled or open again (`setTraite`).
// Writes are made on the device first and go up with the link: offline, they
// stand in the device's queue of pending writes and the call returns at once.
// Who may read and write them is the document rules' (services/regles_documents).
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

namespace backend {
class Firestore;
}

// One report as the reports screen shows it.
struct AppReport
{
    static inline const QString kOuvert = QStringLiteral("open");
    static inline const QString kTraite = QStringLiteral("done");

    QString id;
    QString conversationId;
    QString contactName;
    QString motif;
    QString note;
    QString reporterName;
    QString status = kOuvert;
    // None while the server's time of creation is not known.
    std::optional<QDateTime> createdAt;
    std::optional<QString> messageId;
    QString handledBy;

    bool traite() const { return status == kTraite; }
    // A document's fields, read leniently (a value of another kind is absent).
    static AppReport fromDoc(const QString &id, const QVariantMap &map);
    bool operator==(const AppReport &) const = default;
};

class ReportRepository
{
public:
    static constexpr int kLimite = 200;

    // `firestore` null: the application's database (BackendServices).
    explicit ReportRepository(QString tenantId, backend::Firestore *firestore = nullptr);

    QString collectionPath() const { return QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/reports"); }

    // A new document {conversationId, contactName, motif, note (trimmed),
    // reporterUid, reporterName, status "open", createdAt (server time)}.
    QCoro::Task<void> signaler(QString contactName, QString conversationId, QString motif, QString note,
                               QString reporterName, QString reporterUid) const;
    // Merged into the report: status "done" with handledAt (server time) and
    // handledBy, or "open" alone (the last handling stays recorded).
    QCoro::Task<void> setTraite(QString id, bool traite, std::optional<QString> handledBy = std::nullopt) const;
    // The 200 newest reports ("createdAt" descending), again after every
    // change, through the resilient stream. Nothing without a database or a
    // workspace.
    Subscription watch(std::function<void(QList<AppReport>)> onValue, StreamErrorCallback onError = {}) const;

private:
    backend::Firestore *base() const;

    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
