#pragma once
// What the floating update banner shows: a proposal of a newer build, the
// download or the check of a downloaded file with their progress, or a
// message. The update service holds one value or none; the banner view
// draws whatever value it holds.
#include "services/update/version_distante.h"

#include <QString>
#include <optional>

namespace kovra {

enum class MajPhase {
    proposition,
    telechargement,
    verification,
    info,
};

struct MajBandeau
{
    MajPhase phase = MajPhase::info;
    std::optional<VersionDistante> version;
    bool requise = false;
    // The progress or message line.
    QString texte;
    // 0 to 1; none for an indeterminate bar.
    std::optional<double> progression;
    // The running copy came from an application store.
    bool magasin = false;

    bool operator==(const MajBandeau &) const = default;
};

} // namespace kovra
