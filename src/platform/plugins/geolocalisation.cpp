#include "platform/plugins/geolocalisation.h"

#include <stdexcept>

namespace kovra {

namespace {

class AucuneSource final : public SourcePosition
{
public:
    AutorisationPosition autorisation() const override { return AutorisationPosition::Indisponible; }
    QCoro::Task<AutorisationPosition> demanderAutorisation() override { co_return AutorisationPosition::Indisponible; }
    bool serviceActif() const override { return false; }
    QCoro::Task<std::optional<PositionLue>> positionActuelle(int, PrecisionPosition) override
    {
        throw std::runtime_error(kAucuneSource.toStdString());
        co_return std::nullopt;
    }
    std::optional<PositionLue> dernierePosition() const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<SourcePosition> SourcePosition::systeme()
{
    return std::make_unique<AucuneSource>();
}

} // namespace kovra
