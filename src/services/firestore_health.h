#pragma once
// Whether the document database's server actually answers, judged from the
// live snapshots of the workspace's document: a snapshot from the server
// means yes at once; snapshots served only by the device cache for 20 s mean
// no. Networks that let HTTPS through but block or freeze the database's
// permanent link leave the device "online" with an unreachable server: the
// relay and the connection banner act on that.
#include "utils/subscription.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace kovra {

class FirestoreHealth : public QObject
{
    Q_OBJECT
public:
    // One instance for the process, created on first use.
    static FirestoreHealth &instance();

    // nullopt: unknown (at start and after a resume); true: the server
    // answered; false: only the cache answered for 20 s.
    std::optional<bool> joignable() const { return joignable_; }
    bool injoignable() const { return joignable_ == false; }
    // Milliseconds since 1970 of the last snapshot that came from the server.
    std::optional<qint64> derniereReponseServeur() const { return derniereReponseServeur_; }

    // Follows the document "tenants/<tenantId>" (metadata changes included)
    // through the resilient snapshots. An empty identifier or the one
    // already watched is ignored.
    void watch(const QString &tenantId);
    // Stops following the workspace (its session ended): no listener of it
    // is left, and the verdict goes back to unknown.
    void arreter();
    // Background: no verdict of "unreachable" is reached meanwhile.
    void suspendre();
    // Foreground again: an "unreachable" verdict becomes unknown, and the
    // 20-s wait starts afresh when the cache was serving.
    void reprendre();

    const QString &tenantSurveille() const { return tenantId_; }
    bool suspendu() const { return suspendu_; }
    bool attenteEnCours() const { return minuteur_.isActive(); }

    // Back to the state at creation: no watch, unknown, not suspended (tests).
    void reinitialiser();

Q_SIGNALS:
    void joignableChanged();

private:
    explicit FirestoreHealth(QObject *parent = nullptr);
    void cacheServi();
    void serveurARepondu();
    void setJoignable(std::optional<bool> valeur);

    std::optional<bool> joignable_;
    std::optional<qint64> derniereReponseServeur_;
    Subscription abonnement_;
    QString tenantId_;
    QTimer minuteur_;
    bool suspendu_ = false;
    bool cacheServi_ = false;
};

} // namespace kovra
