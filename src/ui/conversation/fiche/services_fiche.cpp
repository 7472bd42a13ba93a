#include "ui/conversation/fiche/services_fiche.h"

#include "data/callable_client.h"
#include "data/city_repository.h"
#include "data/fiche_client_repository.h"
#include "data/produits_suivis_repository.h"
#include "data/sector_repository.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "ui/common/contexte_session.h"
#include "utils/async.h"
#include "utils/log.h"

namespace kovra {

namespace {

constexpr int kDelaiListesMs = 6000;

QCoro::Task<QVariantMap> appelerServeur(QString nom, QVariantMap donnees, std::optional<int> delaiMs)
{
    CallableClient client;
    auto appel = client.call(std::move(nom), std::move(donnees), delaiMs);
    co_return co_await std::move(appel);
}

// The defaults are written first, their failure or time-out ignored: the
// list then reads whatever the workspace has.
QCoro::Task<QStringList> lireSecteurs(QString tenantId)
{
    SectorRepository depot(tenantId);
    try {
        auto semis = async::withTimeout(depot.ensureDefaults(), kDelaiListesMs);
        co_await std::move(semis);
    } catch (const std::exception &e) {
        log::line(QStringLiteral("FICHE"), QStringLiteral("Secteurs par défaut non écrits : %1").arg(QString::fromUtf8(e.what())));
    }
    auto lecture = async::withTimeout(depot.fetch(), kDelaiListesMs);
    std::optional<QStringList> noms = co_await std::move(lecture);
    if (!noms)
        throw std::runtime_error("délai dépassé");
    co_return *noms;
}

QCoro::Task<QStringList> lireSuccursales(QString tenantId)
{
    CityRepository depot(tenantId);
    auto lecture = async::withTimeout(depot.fetch(), kDelaiListesMs);
    std::optional<QList<City>> villes = co_await std::move(lecture);
    if (!villes)
        throw std::runtime_error("délai dépassé");
    QStringList noms;
    for (const City &c : *villes)
        noms << c.name;
    co_return noms;
}

} // namespace

ServicesFiche ServicesFiche::complets() const
{
    ServicesFiche s = *this;
    if (!s.utilisateur)
        s.utilisateur = []() -> std::optional<AppUser> {
            AuthController *auth = ContexteSession::instance().auth();
            return auth ? auth->user() : std::nullopt;
        };
    if (!s.chat)
        s.chat = ContexteSession::instance().chat();
    if (!s.appeler)
        s.appeler = appelerServeur;
    if (!s.secteurs)
        s.secteurs = lireSecteurs;
    if (!s.succursales)
        s.succursales = lireSuccursales;
    if (!s.permissionAppel)
        s.permissionAppel = [](QString tenantId, QString conversationId) {
            return FicheClientRepository(std::move(tenantId)).permissionAppel(std::move(conversationId));
        };
    if (!s.produitsSuivis)
        s.produitsSuivis = [](QString tenantId) { return ProduitsSuivisRepository(std::move(tenantId)).lire(); };
    return s;
}

} // namespace kovra
