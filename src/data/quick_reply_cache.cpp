#include "data/quick_reply_cache.h"

#include "data/quick_reply_repository.h"
#include "data/template_repository.h"
#include "utils/async.h"

#include <QDateTime>

namespace kovra {

QuickReplyCache &QuickReplyCache::instance()
{
    static QuickReplyCache *cache = new QuickReplyCache();
    return *cache;
}

qint64 QuickReplyCache::maintenant() const
{
    return horloge_ ? horloge_() : QDateTime::currentMSecsSinceEpoch();
}

void QuickReplyCache::warm(const QString &tenantId)
{
    if (tenantId.isEmpty())
        return;
    if (tenantId != tenantId_) {
        tenantId_ = tenantId;
        ++generation_;
        reponses_.clear();
        modeles_.clear();
        chargesLe_.reset();
        chargement_.reset();
        abonnement_.cancel();
        const quint64 generation = generation_;
        abonnement_ = QuickReplyRepository(tenantId).watch(
            [this, generation](QList<QuickReply> liste) {
                if (generation != generation_)
                    return;
                reponses_ = std::move(liste);
                Q_EMIT changed();
            },
            [](const backend::BackendError &) {});
    }
    chargerModeles();
}

void QuickReplyCache::chargerModeles()
{
    if (tenantId_.isEmpty() || chargement_)
        return;
    if (chargesLe_ && maintenant() - *chargesLe_ < kDelaiModelesMs)
        return;
    chargement_ = generation_;
    async::fireAndForget(charger(tenantId_, generation_), QStringLiteral("REPONSES"));
}

QCoro::Task<void> QuickReplyCache::charger(QString tenantId, quint64 generation)
{
    const TemplateRepository depot;
    try {
        QCoro::Task<QList<WhatsAppTemplate>> liste = depot.list();
        QCoro::Task<QHash<QString, QString>> raccourcis = depot.shortcuts(tenantId);
        // Both requests are under way before either is awaited.
        const QList<WhatsAppTemplate> modeles = co_await std::move(liste);
        const QHash<QString, QString> parNom = co_await std::move(raccourcis);
        QList<SlashTemplate> out;
        for (const WhatsAppTemplate &m : modeles) {
            const auto it = parNom.constFind(m.name);
            if (auto t = SlashTemplate::depuisModele(m, it == parNom.cend()
                                                            ? std::nullopt
                                                            : std::optional<QString>(it->trimmed().toLower())))
                out.append(std::move(*t));
        }
        instance().recevoirModeles(generation, std::move(out));
    } catch (...) {
        // The templates and their load time stay: the next warm() asks again.
    }
    instance().finChargement(generation);
}

void QuickReplyCache::recevoirModeles(quint64 generation, QList<SlashTemplate> modeles)
{
    if (generation != generation_)
        return;
    modeles_ = std::move(modeles);
    chargesLe_ = maintenant();
    Q_EMIT changed();
}

void QuickReplyCache::finChargement(quint64 generation)
{
    if (chargement_ == generation)
        chargement_.reset();
}

void QuickReplyCache::reinitialiser()
{
    abonnement_.cancel();
    tenantId_.clear();
    ++generation_;
    reponses_.clear();
    modeles_.clear();
    chargesLe_.reset();
    chargement_.reset();
    horloge_ = {};
}

} // namespace kovra
