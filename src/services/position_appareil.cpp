#include "services/position_appareil.h"

#include "services/texte_erreur.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDateTime>
#include <cmath>

namespace kovra {

namespace {
bool accordee(AutorisationPosition a)
{
    return a == AutorisationPosition::Toujours || a == AutorisationPosition::PendantUtilisation;
}

qint64 maintenant(const std::function<qint64()> &horloge)
{
    return horloge ? horloge() : QDateTime::currentMSecsSinceEpoch();
}

void indisponible(const std::exception_ptr &erreur)
{
    log::line(QStringLiteral("POSITION"), QStringLiteral("Position indisponible : ") + texteErreur(erreur));
}

// The last known position when it is younger than `ageMaxMs`.
std::optional<PositionLue> recente(const std::optional<PositionLue> &derniere, qint64 maintenantMs, qint64 ageMaxMs)
{
    if (derniere && maintenantMs - derniere->leMs < ageMaxMs)
        return derniere;
    return std::nullopt;
}

// One try of the current position: none when it fails or runs out of time
// (a late answer is dropped).
QCoro::Task<std::optional<PositionLue>> lire(std::shared_ptr<SourcePosition> source, int attenteMs,
                                             PrecisionPosition precision)
{
    try {
        auto essai = async::withTimeout(source->positionActuelle(attenteMs, precision), attenteMs);
        const std::optional<std::optional<PositionLue>> p = co_await std::move(essai);
        if (p)
            co_return *p;
    } catch (...) {
    }
    co_return std::nullopt;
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
    const qint64 t = maintenant(maintenantMs_);
    try {
        if (!source->serviceActif() || !accordee(source->autorisation()))
            co_return std::nullopt;
    } catch (...) {
        indisponible(std::current_exception());
        co_return std::nullopt;
    }
    auto actuelle = lire(source, attenteMs, PrecisionPosition::Haute);
    if (std::optional<PositionLue> p = co_await std::move(actuelle))
        co_return p;
    try {
        co_return recente(source->dernierePosition(), t, kAgeMaxDerniereMs);
    } catch (...) {
        indisponible(std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<ResultatPosition> PositionAppareil::demander()
{
    const std::shared_ptr<SourcePosition> source = source_;
    const qint64 t = maintenant(maintenantMs_);
    try {
        if (!source->serviceActif())
            co_return ResultatPosition{EtatPosition::service, std::nullopt};
        AutorisationPosition a = source->autorisation();
        if (a == AutorisationPosition::NonDecidee || a == AutorisationPosition::Refusee)
            a = co_await source->demanderAutorisation();
        if (a == AutorisationPosition::RefuseePourToujours)
            co_return ResultatPosition{EtatPosition::bloquee, std::nullopt};
        if (!accordee(a))
            co_return ResultatPosition{EtatPosition::refusee, std::nullopt};
    } catch (...) {
        indisponible(std::current_exception());
        co_return ResultatPosition{EtatPosition::delai, std::nullopt};
    }
    auto precise = lire(source, kAttentePreciseMs, PrecisionPosition::Haute);
    std::optional<PositionLue> p = co_await std::move(precise);
    if (!p) {
        auto grossiere = lire(source, kAttenteGrossiereMs, PrecisionPosition::Basse);
        p = co_await std::move(grossiere);
    }
    if (!p) {
        try {
            p = recente(source->dernierePosition(), t, kAgeMaxDemandeMs);
        } catch (...) {
            indisponible(std::current_exception());
        }
    }
    if (!p)
        co_return ResultatPosition{EtatPosition::delai, std::nullopt};
    co_return ResultatPosition{EtatPosition::ok, p};
}

bool PositionAppareil::ouvrirReglages(EtatPosition etat)
{
    try {
        return etat == EtatPosition::service ? source_->ouvrirReglagesPosition() : source_->ouvrirReglagesApplication();
    } catch (...) {
        return false;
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
