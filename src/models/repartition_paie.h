#pragma once
// One staff member's share of a pay exit taken from a cash drawer, as a
// cash entry carries it under "paieRepartition".
#include <QList>
#include <QString>
#include <QVariant>

namespace kovra {

struct RepartitionPaie
{
    QString uid;
    QString nom;
    QString nature; // "commission", "fixe", "transport"...
    double montant = 0;
    QString devise;

    // The shares stored on a cash entry, in stored order. Anything but a
    // list gives none; elements that are not maps are skipped; "uid",
    // "nom", "nature" and "devise" are trimmed ("devise" "USD" when missing,
    // its case kept); a share without uid or with an amount not above 0 is
    // left out. Throws RecordTypeError when a kept key holds a value of the
    // wrong kind ("montant" not a number, a text key not a text).
    static QList<RepartitionPaie> depuis(const QVariant &value);

    bool operator==(const RepartitionPaie &) const = default;
};

} // namespace kovra
