#pragma once
// The device's position as the services read it, over the platform's
// SourcePosition: whether the permission is granted, asking for it once when
// it is still undecided, a silent read (never asks: the current position
// within a wait, else a last known one at most 2 minutes old), and the map a
// position report carries. Least form of the device position service: the
// location screens of later features use the same calls.
#include "platform/plugins/geolocalisation.h"

#include <QCoroTask>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

class PositionAppareil
{
public:
    static constexpr int kAttenteMs = 6000;
    static constexpr qint64 kAgeMaxDerniereMs = 2 * 60 * 1000;

    static PositionAppareil &instance();

    // Granted always or while in use; false otherwise and on any error.
    bool autorisee() const;
    // Asks only when undecided; true when granted after.
    QCoro::Task<bool> demanderSiBesoin();
    // None when the service is off, the permission not granted, or nothing
    // comes; a failure is logged "Position indisponible : <error>".
    QCoro::Task<std::optional<PositionLue>> silencieuse(int attenteMs = kAttenteMs);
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
