#pragma once
// The French wording of the condition under which a salesperson's daily
// allowance or fixed pay is earned, as the salespeople's pay statements and
// the activity reports print it. `unite` is the plural word of the indicator
// the condition looks at ("ventes", "visites"...); with `deborde`, a pro-rata
// allowance goes past the target.
#include <QString>

namespace kovra {

// Codes are compared exactly: "aumoins1", "moitie", "total", "prorata",
// "aucune"; any other gives "selon la règle fixée par la direction".
QString conditionEnClair(const QString &condition, const QString &unite, bool deborde = false);

} // namespace kovra
