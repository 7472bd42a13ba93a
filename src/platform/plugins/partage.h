#pragma once
// The system's share facility: hands a file (with its MIME type and the name
// it is presented under) and/or a text to the applications the system
// offers, anchored at a rectangle of the window. Windows has one (its share
// sheet); a Linux desktop has none, and there `partager` answers false so
// that the caller says the share is not available. Tests replace the system
// with a handler of their own.
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

struct DemandePartage
{
    struct Fichier
    {
        QString chemin;
        QString typeMime;
        QString nom;
    };
    std::optional<Fichier> fichier;
    QString texte;
    std::optional<QRect> ancre;
};

class Partage
{
public:
    using Handler = std::function<bool(const DemandePartage &)>;

    // True when the system took the share.
    static bool partager(const DemandePartage &demande);
    // Replaces the system; an empty handler restores it.
    static void setHandler(Handler handler);
};

} // namespace kovra
