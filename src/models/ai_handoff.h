#pragma once
// A customer who waits for a person: handed over by the AI agent (an order
// to process, or a customer to take over), or put "En attente" by a staff
// member. The record is read from the handoff document that the server
// functions write (tenants/<t>/aiHandoffs/<id>) or from the waiting
// conversation itself, enriched by its handoff when there is one. Records
// are values, rebuilt at every change; AiHandoffRepository builds them and
// the handoffs and AI-muted screens show them.
//
// The derived values that depend on time take the moment to compare with,
// so that screens pass their clock and tests a fixed one.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <utility>

namespace kovra {

struct AiHandoff
{
    static inline const QString kCommande = QStringLiteral("commande");
    static inline const QString kAttente = QStringLiteral("attente");
    static inline const QString kPending = QStringLiteral("pending");
    static inline const QString kResolved = QStringLiteral("resolved");

    QString id;   // "" when the customer has no handoff document
    QString type; // kCommande or kAttente
    QString status; // kPending or kResolved
    QString conversationId;
    QString contactName;
    QString entreprise;
    QString email;
    QString phone;
    QString city;
    QString motif;
    QString detail;
    int rappels = 0;
    std::optional<QDateTime> createdAt; // local time
    QString resolvedByName;
    bool parIa = false;

    // From a handoff document's fields.
    static AiHandoff fromHandoffDoc(const QString &id, const QVariantMap &data);
    // From a waiting conversation's fields, with its handoff when known.
    static AiHandoff fromConversation(const QString &conversationId, const QVariantMap &data,
                                      const AiHandoff *handoff = nullptr);

    bool estResolu() const { return status == kResolved; }
    bool estCommande() const { return type == kCommande; }

    // Whole hours waited until `maintenant`; 0 without a start or for a
    // start in the future.
    qint64 heures(const QDateTime &maintenant) const;
    // "à l'instant", "5 h", "2 j" (days rounded, halves up).
    QString age(const QDateTime &maintenant) const;
    // The name, else "+" and the phone, else the conversation's id.
    QString titre() const;
    // 0 to 3: 3 from 72 h, 2 from 24 h, 1 from 4 h; 0 once resolved.
    int urgence(const QDateTime &maintenant) const;

    bool operator==(const AiHandoff &) const = default;
};

// The handoff that stands for each conversation: the first read, except that
// an order replaces a plain wait. Records without a conversation are skipped.
QHash<QString, AiHandoff> motifsParConversation(const QList<AiHandoff> &handoffs);

// The comparison key of a branch name: lower case, French accents folded,
// white space runs made one space, trimmed.
QString clefVilleHandoff(const QString &name);

// Waiting conversations among conversation documents' fields, restricted to
// the branches named (blank names ignored; none: every branch).
int compterEnAttente(const QList<QVariantMap> &docs, const QStringList &villes);

// A stored time: a timestamp or date-time as local time, an ISO 8601 text
// parsed, anything else none.
std::optional<QDateTime> quandHandoff(const QVariant &value);
// Its milliseconds since 1970, 0 without a time.
qint64 msHandoff(const QVariant &value);

enum class PeriodeHandoff { Tout, Aujourdhui, Semaine, Mois, Personnalisee };

inline const QList<PeriodeHandoff> kPeriodesHandoff = {PeriodeHandoff::Tout, PeriodeHandoff::Aujourdhui,
                                                       PeriodeHandoff::Semaine, PeriodeHandoff::Mois,
                                                       PeriodeHandoff::Personnalisee};

QString libellePeriode(PeriodeHandoff periode);

// Start and exclusive end, local time: from today (the week's Monday, the
// month's first day) at 00:00 to tomorrow at 00:00.
std::pair<QDateTime, QDateTime> bornesPeriode(PeriodeHandoff periode, const QDateTime &maintenant);

} // namespace kovra
