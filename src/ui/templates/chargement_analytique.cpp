#include "ui/templates/chargement_analytique.h"

#include "data/template_repository.h"
#include "state/auth_controller.h"
#include "ui/common/contexte_session.h"

#include <QPointer>

namespace kovra {

namespace {

QCoro::Task<TemplateAnalytics> analyticsDuDepot(QString categorie, QDateTime fin, QDateTime debut, QString id)
{
    const TemplateRepository repo;
    QCoro::Task<TemplateAnalytics> lecture = repo.analytics(std::move(categorie), std::move(fin), std::move(debut),
                                                            std::move(id));
    co_return co_await std::move(lecture);
}

} // namespace

ChargementAnalytique::ChargementAnalytique(QString templateId, QString categorie, ServicesAnalytique services,
                                           QObject *parent)
    : QObject(parent), templateId_(std::move(templateId)), categorie_(std::move(categorie)),
      services_(std::move(services))
{
    if (!services_.analytics)
        services_.analytics = analyticsDuDepot;
    if (!services_.aujourdhui)
        services_.aujourdhui = [] { return QDate::currentDate(); };
    if (services_.peutGerer) {
        peutGerer_ = *services_.peutGerer;
    } else if (AuthController *auth = ContexteSession::instance().auth(); auth && auth->user()) {
        peutGerer_ = auth->user()->mayModelesWhatsapp();
    }
    fin_ = services_.aujourdhui().startOfDay();
    debut_ = fin_.addSecs(-30LL * 24 * 3600);
}

QCoro::Task<void> ChargementAnalytique::choisirPeriode(QDate debut, QDate fin)
{
    debut_ = debut.startOfDay();
    fin_ = fin.startOfDay();
    QCoro::Task<void> chargement = charger();
    co_await std::move(chargement);
}

QCoro::Task<void> ChargementAnalytique::charger()
{
    QPointer<ChargementAnalytique> self(this);
    const quint64 generation = ++generation_;
    chargement_ = true;
    erreur_.reset();
    Q_EMIT change();

    std::optional<TemplateAnalytics> recu;
    std::optional<QString> erreur;
    try {
        QCoro::Task<TemplateAnalytics> lecture =
            services_.analytics(categorie_, fin_.addSecs(23 * 3600 + 59 * 60), debut_, templateId_);
        recu = co_await std::move(lecture);
    } catch (const TemplateException &e) {
        erreur = e.message();
    } catch (...) {
        erreur = QStringLiteral("Chargement impossible.");
    }
    if (!self || generation != generation_)
        co_return;
    if (recu)
        resultat_ = std::move(recu);
    erreur_ = std::move(erreur);
    chargement_ = false;
    Q_EMIT change();
}

} // namespace kovra
