#pragma once
// The device's position as the rest of the suite reads it, over the
// platform's SourcePosition. Every failure ends in a defined outcome, never
// an error:
// - a silent read that never asks anything (background reports, stamping an
//   action): the current position within a wait, else a last known one less
//   than 2 minutes old, else none;
// - an interactive read that may ask for the permission and says why it
//   failed (EtatPosition): a precise position within 12 s, else a coarse one
//   within 15 s, else a last known one less than 10 minutes old;
// - the permission tests, the settings page fitting an outcome, and the map
//   a position report carries.
#include "platform/plugins/geolocalisation.h"

#include <QCoroTask>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

// The outcome of an interactive read, with what the caller can offer.
enum class EtatPosition {
    ok,      // use the position
    service, // the location service is off: open the location settings
    refusee, // refused this time: ask again
    bloquee, // refused for good: open the application's settings
    delai,   // nothing in time (or the platform failed): retry, or choose a place by hand
};

struct ResultatPosition
{
    EtatPosition etat = EtatPosition::delai;
    std::optional<PositionLue> pos; // only with ok
};

class PositionAppareil
{
public:
    static constexpr int kAttenteMs = 6000;
    static constexpr qint64 kAgeMaxDerniereMs = 2 * 60 * 1000;
    static constexpr int kAttentePreciseMs = 12000;
    static constexpr int kAttenteGrossiereMs = 15000;
    static constexpr qint64 kAgeMaxDemandeMs = 10 * 60 * 1000;

    static PositionAppareil &instance();

    // Granted always or while in use; false otherwise and on any error.
    bool autorisee() const;
    // Asks only when undecided; true when granted after.
    QCoro::Task<bool> demanderSiBesoin();
    // None when the service is off, the permission not granted, or nothing
    // comes; a failure is logged "Position indisponible : <error>".
    QCoro::Task<std::optional<PositionLue>> silencieuse(int attenteMs = kAttenteMs);
    // May ask for the permission (when undecided or refused earlier, never
    // after a refusal for good). Never fails.
    QCoro::Task<ResultatPosition> demander();
    // The location settings for `service`, the application's for any other
    // outcome; whether the page opened.
    bool ouvrirReglages(EtatPosition etat);
    // {"lat", "lng", "precisionM"} with the accuracy rounded; empty for none.
    static QVariantMap enCarte(const std::optional<PositionLue> &position);

    // Tests put their own source in; null goes back to the system's.
    void setSource(std::unique_ptr<SourcePosition> source);
    // The clock that ages the last known position (the system's when empty).
    void setMaintenant(std::function<qint64()> maintenantMs) { maintenantMs_ = std::move(maintenantMs); }

private:
    PositionAppareil();
    std::shared_ptr<SourcePosition> source_;
    std::function<qint64()> maintenantMs_;
};

} // namespace kovra
