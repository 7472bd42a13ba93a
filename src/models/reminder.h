#pragma once
// A reminder ("relance"): a customer of the workspace to contact again at a
// given time, for one conversation, done by the agent himself or sent by the
// server by e-mail or WhatsApp. The server writes every reminder document
// (tenants/<t>/reminders/<id>); the device only reads them into this value,
// leniently: an unknown channel or status, a missing time or a field of the
// wrong kind falls back and never fails a list. The display rules every
// screen shares (countdown, lateness, name, search) take the clock as an
// argument so that they are checked against any instant.
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <optional>

namespace kovra {

enum class ReminderChannel { manual, email, whatsapp };
enum class ReminderStatus { pending, done, skipped, failed, canceled };

// Stored words and labels ("À faire moi-même", "E-mail automatique",
// "WhatsApp automatique"); an unknown word reads as manual / pending.
QString motCanal(ReminderChannel canal);
QString libelleCanal(ReminderChannel canal);
ReminderChannel canalDepuisMot(const QString &mot);
QString motStatut(ReminderStatus statut);
ReminderStatus statutDepuisMot(const QString &mot);

// The failure of every reminder operation: one French message for the user.
class ReminderException : public std::exception
{
public:
    explicit ReminderException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

struct Reminder
{
    QString id;
    QString conversationId;
    QString contactName;
    QString phone;
    QString email;
    QString city;
    ReminderChannel channel = ReminderChannel::manual;
    ReminderStatus status = ReminderStatus::pending;
    QDateTime dueAt;
    QString note;
    QString assignedTo;
    QString outcome;
    QString error;
    bool autoSent = false; // stored as "auto"
    std::optional<QDateTime> closedAt;
    QString closedByName;
    std::optional<QDateTime> sentAt;
    QString templateName;
    std::optional<QDateTime> canceledAt;
    QString canceledByName;

    // `data` as mapToVariant gives it; a missing due time reads as `maintenant`.
    static Reminder fromDoc(const QString &id, const QVariantMap &data, const QDateTime &maintenant);

    bool usesTemplate() const { return !templateName.isEmpty(); }
    // Name, else phone, else e-mail, else the conversation identifier.
    QString displayName() const;
    // Pending and due strictly before `maintenant`.
    bool isOverdue(const QDateTime &maintenant) const;
    // "dans 1 h 30", "en retard de 3 h 05", "dans moins d'une minute"...
    QString countdownLabel(const QDateTime &maintenant) const;
    // The search of the reminders screen: the trimmed, lower-cased text in
    // the lower-cased name, phone or e-mail; an empty text matches.
    bool correspond(const QString &recherche) const;

    bool operator==(const Reminder &) const = default;
};

// The span between two instants in the countdown's words, without its
// "dans"/"en retard de" ("1 h 30", "2 mois", "1 mois 15 j").
QString dureeEnMots(qint64 ecartMs);

} // namespace kovra
