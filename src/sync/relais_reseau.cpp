// Placeholder bodies, replaced by the relay's implementation.
#include "sync/relais_reseau.h"

#include <stdexcept>

namespace kovra {

RelaisReseau::RelaisReseau(QObject *parent) : QObject(parent) {}

RelaisReseau &RelaisReseau::instance()
{
    static RelaisReseau relais;
    return relais;
}

void RelaisReseau::brancher(BaseGetter base, SuiviesGetter suivies, TenantGetter tenant)
{
    base_ = std::move(base);
    suivies_ = std::move(suivies);
    tenant_ = std::move(tenant);
}

QCoro::Task<void> RelaisReseau::envoyerTexte(QString, QDateTime, QString, QString, std::optional<bool>,
                                             std::optional<QString>, std::optional<QString>, QString)
{
    throw std::logic_error("RelaisReseau: pas encore disponible");
    co_return;
}

bool RelaisReseau::doitPasser(bool, qint64, bool force, const Timings &) { return force; }

QCoro::Task<void> RelaisReseau::verser(db::AppDatabase &, QString, QVariantMap) { co_return; }

backend::Value RelaisReseau::depuisJson(const QJsonValue &) { return {}; }

void RelaisReseau::reinitialiser() { actif_ = false; }
void RelaisReseau::reevaluer() {}
QCoro::Task<void> RelaisReseau::passer(bool) { co_return; }

} // namespace kovra
