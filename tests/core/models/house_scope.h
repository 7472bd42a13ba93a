#pragma once
// Sets the house workspace for the duration of a test and puts the previous
// one back.
#include "models/house_workspace.h"

namespace kovra::test {

class HouseScope
{
public:
    explicit HouseScope(const QString &id) : previous_(house::id()) { house::setId(id); }
    ~HouseScope() { house::setId(previous_); }
    HouseScope(const HouseScope &) = delete;
    HouseScope &operator=(const HouseScope &) = delete;

private:
    QString previous_;
};

} // namespace kovra::test
