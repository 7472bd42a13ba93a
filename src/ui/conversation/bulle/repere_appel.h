#pragma once
// How a call note of a thread is marked: the system lines the call service
// writes begin with "📞"; their icon and colour say whether the call went
// out, came in, was missed or was about the customer's permission.
#include <QColor>
#include <QString>
#include <optional>

namespace kovra {

struct RepereAppel
{
    QColor couleur;
    QString icone;
    QString texte; // without its leading "📞", trimmed
};

// None for a text that does not begin with "📞".
std::optional<RepereAppel> styleRepereAppel(const QString &texte);

} // namespace kovra
