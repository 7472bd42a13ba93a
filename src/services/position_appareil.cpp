#include "services/position_appareil.h"

#include "services/texte_erreur.h"
#include "utils/log.h"

#include <QDateTime>
#include <cmath>

namespace kovra {

namespace {
bool accordee(AutorisationPosition a)
{
    return a == AutorisationPosition::Toujours || a == AutorisationPosition::PendantUtilisation;
}
} // namespace

PositionAppareil &PositionAppareil::instance()
{
    static PositionAppareil position;
    return position;
}

PositionAppareil::PositionAppareil() : source_(SourcePosition::systeme()) {}

void PositionAppareil::setSource(std::unique_ptr<SourcePosition> source)
{
    if (source)
        source_ = std::move(source);
    else
        source_ = SourcePosition::systeme();
}

bool PositionAppareil::autorisee() const
{
    try {
        return accordee(source_->autorisation());
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> PositionAppareil::demanderSiBesoin()
{
    const std::shared_ptr<SourcePosition> source = source_;
    try {
        if (source->autorisation() != AutorisationPosition::NonDecidee)
            co_return accordee(source->autorisation());
        co_return accordee(co_await source->demanderAutorisation());
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<PositionLue>> PositionAppareil::silencieuse(int attenteMs)
{
    const std::shared_ptr<SourcePosition> source = source_;
    const auto maintenant = maintenantMs_;
    try {
        if (!source->serviceActif() || !accordee(source->autorisation()))
            co_return std::nullopt;
        if (std::optional<PositionLue> actuelle = co_await source->positionActuelle(attenteMs))
            co_return actuelle;
        const std::optional<PositionLue> derniere = source->dernierePosition();
        const qint64 t = maintenant ? maintenant() : QDateTime::currentMSecsSinceEpoch();
        if (derniere && t - derniere->leMs <= kAgeMaxDerniereMs)
            co_return derniere;
        co_return std::nullopt;
    } catch (...) {
        log::line(QStringLiteral("POSITION"),
                  QStringLiteral("Position indisponible : ") + texteErreur(std::current_exception()));
        co_return std::nullopt;
    }
}

QVariantMap PositionAppareil::enCarte(const std::optional<PositionLue> &position)
{
    if (!position)
        return {};
    return {{QStringLiteral("lat"), position->latitude},
            {QStringLiteral("lng"), position->longitude},
            {QStringLiteral("precisionM"), qint64(std::llround(position->precisionM))}};
}

} // namespace kovra
