#pragma once
// What WhatsApp accepts of a file, judged on its MIME type and its size in
// bytes before anything is sent, with the French explanation the user sees
// when a file is refused. Pure functions: no state, no I/O.
//
// The type is read lower-cased and trimmed everywhere; an empty type counts
// as "no type".
#include <QString>

namespace kovra {

// The outcome of one check.
struct VerdictTaille
{
    bool ok = true;
    QString message;         // "" when ok
    bool enDocument = false; // refused in its kind, but may go as a plain attachment

    static VerdictTaille accepte() { return {}; }
    bool operator==(const VerdictTaille &) const = default;
};

class LimitesMedia
{
public:
    static constexpr qint64 kAutocollant = 512000;
    static constexpr qint64 kImage = 5 * 1024 * 1024;
    static constexpr qint64 kVideo = 16 * 1024 * 1024;
    static constexpr qint64 kAudio = 16 * 1024 * 1024;
    static constexpr qint64 kDocument = 100 * 1024 * 1024;

    // Size limit in bytes of the kind of media the type designates.
    static qint64 pour(const QString &mimeType);
    // French name of that kind: "autocollant", "image", "vidéo",
    // "fichier audio" or "document".
    static QString nom(const QString &mimeType);
};

// Whether WhatsApp takes this type at all (a refusal never offers the
// document route).
VerdictTaille verifierFormat(const QString &mimeType);
// Whether the size fits the limit of the type's kind.
VerdictTaille verifierTaille(qint64 tailleOctets, const QString &mimeType);
// The format first; the size only when the format passes.
VerdictTaille verifierMedia(qint64 tailleOctets, const QString &mimeType);

namespace detail {
// The size in Mo (bytes / 1 048 576) with exactly one decimal, a point as
// separator: "5.0", "120.0".
QString mo(qint64 tailleOctets);
} // namespace detail

} // namespace kovra
