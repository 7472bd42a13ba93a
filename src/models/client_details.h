#pragma once
// The business details of a contact (the company behind a conversation): its
// identifiers, coordinates, subscription, place and map position. Stored as
// the map "voravoda" of a conversation, the map "client" of an operation and
// as JSON text in the local store; fromMap and toMap fix that stored form.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct ClientDetails
{
    QString entreprise;
    QString telAppel;
    QString telWhatsapp; // its digits are the conversation's id and phone
    QString adresse;
    QString secteur;
    QString email;
    QString rccm;
    QString idNat;
    QString numImpot;
    QString idmClient; // conversations with the same value belong to one client
    QString finAbonnement;
    std::optional<double> montantAbonnement;
    QString montantSaisiLe; // UTC ISO-8601 moment the amount was typed; empty when never
    std::optional<QMap<QString, double>> tarifSuccursales; // branch key -> price
    bool hasTrukelPos = false;
    QString trukelPosSince; // YYYY-MM-DD
    QMap<QString, QString> possede; // product id -> stored text
    bool digestOptOut = false;
    QString pays;
    QString ville;
    QString etat;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QDateTime> zomtSyncAt;

    // Texts as stored (missing or null: empty; another kind throws
    // RecordTypeError), "idmClient" and "montantSaisiLe" in their text form,
    // flags true only for the boolean true. Numbers, coordinates, branch
    // prices and the synchronisation time never fail: what cannot be read is
    // absent. An empty map gives the empty record.
    static ClientDetails fromMap(const QVariantMap &map);
    // The stored map: texts trimmed (montantSaisiLe unchanged), the amount
    // and coordinates always present (null when absent), the branch prices
    // only with the moment they belong to.
    QVariantMap toMap() const;

    // "ville, etat, pays", blanks dropped.
    QString lieu() const;

    bool isEmpty() const { return *this == ClientDetails{}; }
    bool operator==(const ClientDetails &) const = default;
};

// A contact card shared in a conversation.
struct FicheContact
{
    QString nom;
    QStringList telephones;
    QString entreprise;

    // {"nom", "telephones", "entreprise" only when not empty}
    QVariantMap toMap() const;
    // The name, " (company)" when there is one, then the non-blank numbers
    // one per line.
    QString libelle() const;

    bool operator==(const FicheContact &) const = default;
};

} // namespace kovra
