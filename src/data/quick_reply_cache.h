#pragma once
// The workspace's quick replies and approved templates held ready for the
// composer's shortcuts, for the whole process, one workspace at a time.
// The home shell warms it after sign-in, every composer again when it
// opens. The quick replies follow the collection live; the templates are
// reloaded at most every 15 minutes after a successful load (at every warm()
// after a failed one). Listeners hear changed() when a reply list arrives
// and when a template load succeeds.
//
// A template load still running when warm() switches workspace is dropped
// when it ends (its workspace is no longer followed), and the new
// workspace's load starts at once.
#include "models/quick_reply.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

class QuickReplyCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDelaiModelesMs = 15 * 60 * 1000;

    static QuickReplyCache &instance();

    void warm(const QString &tenantId);

    const QString &tenantId() const { return tenantId_; }
    // Ordered by shortcut.
    const QList<QuickReply> &quickReplies() const { return reponses_; }
    // Approved templates in the server's order.
    const QList<SlashTemplate> &templates() const { return modeles_; }
    bool loadingTemplates() const { return chargement_.has_value(); }

    // Tests: forgets everything; the clock in milliseconds since 1970 (the
    // system's when empty).
    void reinitialiser();
    void setHorloge(std::function<qint64()> horloge) { horloge_ = std::move(horloge); }

Q_SIGNALS:
    void changed();

private:
    QuickReplyCache() = default;
    qint64 maintenant() const;
    void chargerModeles();
    static QCoro::Task<void> charger(QString tenantId, quint64 generation);
    void recevoirModeles(quint64 generation, QList<SlashTemplate> modeles);
    void finChargement(quint64 generation);

    QString tenantId_;
    QList<QuickReply> reponses_;
    QList<SlashTemplate> modeles_;
    std::optional<qint64> chargesLe_;
    // The generation of the load under way, if any.
    std::optional<quint64> chargement_;
    quint64 generation_ = 0;
    Subscription abonnement_;
    std::function<qint64()> horloge_;
};

} // namespace kovra
