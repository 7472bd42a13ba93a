#pragma once
// The device's position source, behind the interface a Windows form (the
// system location service) fills. On this Linux build there is no position
// source: the permission reads as not granted, asking changes nothing, and a
// read gives no position, with the reason in French.
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace kovra {

struct PositionLue
{
    double latitude = 0;
    double longitude = 0;
    double precisionM = 0;
    qint64 leMs = 0; // when the position was measured, ms since 1970
};

enum class AutorisationPosition {
    NonDecidee, // never asked
    Refusee,
    PendantUtilisation,
    Toujours,
    Indisponible, // no position source on this device
    RefuseePourToujours, // refused for good: only the system's settings can grant it
};

enum class PrecisionPosition { Haute, Basse };

class SourcePosition
{
public:
    virtual ~SourcePosition() = default;

    virtual AutorisationPosition autorisation() const = 0;
    // Asks the user when the permission is not decided; the permission after.
    virtual QCoro::Task<AutorisationPosition> demanderAutorisation() = 0;
    // Whether the system's location service is on.
    virtual bool serviceActif() const = 0;
    // The current position at the given accuracy within `attenteMs`; none
    // otherwise. Throws a std::runtime_error with a French reason when the
    // source fails.
    virtual QCoro::Task<std::optional<PositionLue>> positionActuelle(int attenteMs, PrecisionPosition precision) = 0;
    // The last position the system knows, none when it knows none.
    virtual std::optional<PositionLue> dernierePosition() const = 0;
    // Open the system's location settings page, or the application's own
    // settings page; false when the page did not open (a source without
    // such pages).
    virtual bool ouvrirReglagesPosition() { return false; }
    virtual bool ouvrirReglagesApplication() { return false; }

    // The source of this build.
    static std::unique_ptr<SourcePosition> systeme();
    static inline const QString kAucuneSource = QStringLiteral("Aucune source de position sur cet appareil.");
};

} // namespace kovra
