#pragma once
// The breakdown of an item's cost price as the catalogue item stores it
// under "compositionCout". The cost-price tool that edits it is not built
// yet: this record only carries the stored values through a read and a
// write unchanged, so that saving an item never drops its breakdown.
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct CompositionCout
{
    QVariantList lignes;
    QString devise;
    double contenu = 1;
    double total = 0;
    QVariant calculeLe; // the stored time, as stored

    // None unless the value is a map.
    static std::optional<CompositionCout> depuis(const QVariant &valeur);
    QVariantMap toMap() const;
    bool operator==(const CompositionCout &) const = default;
};

} // namespace kovra
