#pragma once
// The identifier of this device that the update site and the anti-theft
// terminal both report: 32 lower-case hexadecimal digits drawn from the
// system's secure random source, created on first need under the
// preference "maj_device_id" and kept for good.
#include <QString>

namespace kovra {

inline const QString kCleIdentifiantAppareil = QStringLiteral("maj_device_id");

// Reads the identifier, creating and storing it when it is missing or empty.
QString identifiantAppareil();

} // namespace kovra
