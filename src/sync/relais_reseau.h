#pragma once
// Keeps messaging working when the network lets HTTPS through but freezes
// the document database's permanent link (online, yet only the cache
// answers): while in service it polls "relaisNouveautes" for recent
// conversation and message changes and writes them into the local store,
// and agents' texts go through "relaisEnvoyerTexte".
#include "platform/backend/model/value.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

namespace db {
class AppDatabase;
}

struct RelaisTimings
{
    int tickMs = 8000;
    int passDelaiMs = 25000;      // "relaisNouveautes"
    int envoiDelaiMs = 20000;     // "relaisEnvoyerTexte"
    int apresEnvoiMs = 2000;      // forced pass after a relayed text
    qint64 attentionMs = 120000;  // a recent interaction
    qint64 passageMaxMs = 60000;  // a pass at least this often
    qint64 reculCurseurMs = 120000;
};

class RelaisReseau : public QObject
{
    Q_OBJECT
public:
    using BaseGetter = std::function<db::AppDatabase *()>;
    using SuiviesGetter = std::function<QStringList()>; // most recently opened first
    using TenantGetter = std::function<QString()>;      // empty while stopped

    using Timings = RelaisTimings;

    static RelaisReseau &instance();

    // Getters replaced on every call; the listeners are attached once.
    void brancher(BaseGetter base, SuiviesGetter suivies, TenantGetter tenant);
    bool actif() const { return actif_; }

    // Through "relaisEnvoyerTexte" (20 s); a failure reaches the caller. A
    // forced pass follows 2 s after success.
    QCoro::Task<void> envoyerTexte(QString agentName, QDateTime clientAt, QString conversationId, QString messageId,
                                   std::optional<bool> replyToFromMe, std::optional<QString> replyToText,
                                   std::optional<QString> replyToWamid, QString text);

    static bool doitPasser(bool attentionRecente, qint64 depuisDernierPassageMs, bool force,
                           const Timings &timings = {});
    // Writes an answer of "relaisNouveautes" into the local store.
    static QCoro::Task<void> verser(db::AppDatabase &base, QString tenantId, QVariantMap answer);
    // Relay JSON: {"__ts": ms} a timestamp, {"__geo": [lat, lng]} a point,
    // {"__ref": path} a reference; other objects and lists member by member.
    static backend::Value depuisJson(const QJsonValue &value);

    qint64 curseur() const { return curseur_; }

    // Tests: time limits, whether a user is signed in (default: the
    // installed backend's sign-in), and back to the state at creation.
    void setTimings(const Timings &timings) { timings_ = timings; }
    const Timings &timings() const { return timings_; }
    void setConnecte(std::function<bool()> connecte) { connecte_ = std::move(connecte); }
    void reinitialiser();

Q_SIGNALS:
    void actifChanged(bool actif);

private:
    explicit RelaisReseau(QObject *parent = nullptr);
    void reevaluer();
    QCoro::Task<void> passer(bool force);
    void passerApresEnvoi();
    // The getters still give this store and this workspace.
    bool memeCible(db::AppDatabase *base, const QString &tenantId) const;
    static QCoro::Task<bool> enAttenteDeStatut(db::AppDatabase &base, QString tenantId, QString conversationId);

    Timings timings_;
    std::function<bool()> connecte_;
    BaseGetter base_;
    SuiviesGetter suivies_;
    TenantGetter tenant_;
    QTimer minuteur_;
    bool actif_ = false;
    bool branche_ = false;
    bool occupe_ = false;
    qint64 dernierPassage_ = 0;
    QString derniereSuivie_;
    qint64 curseur_ = 0;
    // Raised at every change of service and by reinitialiser(): a pass or
    // a planned pass of an earlier generation leaves the state alone.
    quint64 generation_ = 0;
    QMetaObject::Connection ecouteJoignable_;
    QMetaObject::Connection ecouteEnLigne_;
};

} // namespace kovra
