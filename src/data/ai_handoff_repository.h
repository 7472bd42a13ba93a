#pragma once
// The customers waiting for a person, as the handoffs and AI-muted screens
// and the agent's activity report read them. The server functions of the AI
// agent write the handoff documents (tenants/<t>/aiHandoffs) and put the
// conversation "pending"; this repository only reads them, asks the server
// to change a customer's status ("setHandoffStatus") and to preview or send
// the daily digest ("previewHandoffDigest").
//
// - watchEnAttente follows the pending conversations (the list is driven by
//   them) and, for each result set in turn, reads the pending handoffs once
//   to tell why each customer waits; a failed read shows every customer as
//   put in waiting by the staff.
// - watchResolus follows the resolved handoff documents.
// - Server calls pass their CallableException on unchanged.
//
// The repository holds its workspace, its database and its server-function
// client; each screen builds its own. Operations copy what they need.
#include "data/callable_client.h"
#include "data/resilient_stream.h"
#include "models/ai_handoff.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

namespace backend {
class Firestore;
}

class AiHandoffRepository
{
public:
    // Pages of the complete reads of the report figures, and their bound.
    static constexpr int kPage = 500;
    static constexpr int kPagesMax = 200;

    using SurListe = std::function<void(QList<AiHandoff>)>;

    // `firestore` null: the application's database (BackendServices).
    explicit AiHandoffRepository(QString tenantId, backend::Firestore *firestore = nullptr,
                                 CallableClient client = CallableClient());

    const QString &tenantId() const { return tenantId_; }

    // Waiting customers, newest activity first (no time last). With a bound,
    // the conversations' last message must lie in [debut, fin).
    Subscription watchEnAttente(std::optional<QDateTime> debut, std::optional<QDateTime> fin, int limite,
                                SurListe surListe, StreamErrorCallback surErreur = {}) const;
    // Resolved handoffs, newest handoff first; the bounds apply to its creation.
    Subscription watchResolus(std::optional<QDateTime> debut, std::optional<QDateTime> fin, int limite,
                              SurListe surListe, StreamErrorCallback surErreur = {}) const;

    // The conversations in which the AI agent is silenced (aiMuted true),
    // newest last message first, read as records without their handoff;
    // those without a last message time are not returned.
    Subscription watchSilencieux(int limite, SurListe surListe, StreamErrorCallback surErreur = {}) const;
    // How many conversations are silenced, counted by the server (none when
    // the count fails).
    QCoro::Task<std::optional<qint64>> compterSilencieux() const;

    // "resolved" or "pending"; completes when the server answered.
    QCoro::Task<void> setStatus(QString status, QString byName, QString conversationId, QString id) const;
    // The payload of setStatus: id and byName only when not empty.
    static QVariantMap chargeStatut(const QString &status, const QString &byName, const QString &conversationId,
                                    const QString &id);

    // The server's answer unchanged; `send` true asks it to send the digest now.
    QCoro::Task<QVariantMap> apercuResume(bool send) const;

    struct Chiffres
    {
        int enAttente = 0;
        int iaMuette = 0;
        int resolusParMoi = 0;
        bool operator==(const Chiffres &) const = default;
    };
    // The three figures of the agent's activity report; each falls back to 0
    // on its own failure. `villes` empty: every branch.
    QCoro::Task<Chiffres> chiffresRapport(QDateTime debut, QDateTime fin, QString uid, QStringList villes) const;

private:
    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
    CallableClient client_;
};

} // namespace kovra
