#pragma once
// A workspace's team as its publisher presents it: a security notice with a
// phone number to call, and one card per member (photo address, name, role,
// town). Missing values read as empty.
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kovra {

struct MembreEquipe
{
    QString nom;
    QString photo; // address of a picture; empty when none
    QString poste;
    QString ville;

    // The first character (as a reader sees it) of each of the first two
    // words of the name, upper-cased: "Jean-Pierre Mbala Kasongo" -> "JM".
    QString initiales() const;

    static MembreEquipe fromMap(const QVariantMap &map);
    bool operator==(const MembreEquipe &) const = default;
};

struct EquipePubliee
{
    QList<MembreEquipe> membres;
    QString telephone;
    QString avis;

    static EquipePubliee fromMap(const QVariantMap &map);
};

} // namespace kovra
