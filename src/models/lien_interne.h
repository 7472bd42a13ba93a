#pragma once
// A link of the workspace to a web console or an internal page
// (tenants/<t>/liensInternes/<id>): its title, description, address, the
// agents who may use it, its rank and whether it opens in the application
// ("ici") or in the system browser ("systeme"). Administrators always see
// every link; an agent only those that name him, which the database's rules
// enforce.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct LienInterne
{
    static constexpr int kMaxAgents = 200;
    static constexpr int kMaxLongueur = 2000;
    static inline const QString kIci = QStringLiteral("ici");
    static inline const QString kSysteme = QStringLiteral("systeme");

    QString ouverture = kIci;
    QString id;
    QString titre;
    QString description;
    QString url;
    QStringList agents;
    int ordre = 0;

    // Lenient: absent texts are empty, other kinds their text form; agents
    // each as text (none when not a list); ordre 0 when absent; ouverture
    // "systeme" only when stored exactly so.
    static LienInterne fromMap(const QString &id, const QVariantMap &map);
    // Title and description trimmed, address normalised, agents without
    // duplicates (first occurrence kept). Not the save time nor its author.
    QVariantMap toMap() const;
    // The address's host when it parses, else empty.
    QString hote() const;

    bool operator==(const LienInterne &) const = default;
};

// Trimmed; empty stays empty; an address that starts with a scheme and
// "://" is kept, any other gets "https://" in front.
QString normaliserLien(const QString &texte);
// Why an address is refused, none when it is accepted (on its normalised
// form): "Indiquez le lien.", "Lien invalide : il doit commencer par
// https:// et viser un site." or "Lien trop long." (past 2000 characters).
std::optional<QString> motifLienInvalide(const QString &texte);

} // namespace kovra
