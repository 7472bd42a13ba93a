#pragma once
// The business details of a contact (the company behind a conversation), as
// far as the local store and the inbox read them.
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace kovra {

struct ClientDetails
{
    QString entreprise;
    QString telAppel;
    QString telWhatsapp;
    QString adresse;
    QString secteur;
    QString email;
    QString rccm;
    QString idNat;
    QString numImpot;
    QString idmClient;
    QString finAbonnement;
    QString montantSaisiLe;
    bool hasTrukelPos = false;
    QString trukelPosSince;
    QMap<QString, QString> possede; // product id -> stored text
    bool digestOptOut = false;
    QString pays;
    QString ville;
    QString etat;

    // Texts as stored (missing or null: empty; another kind throws
    // RecordTypeError), "idmClient" and "montantSaisiLe" in their text form,
    // flags true only for the boolean true, "possede" from a map in text
    // form (a null value becomes empty).
    static ClientDetails fromMap(const QVariantMap &map);
    // The stored map of the record.
    QVariantMap toMap() const;

    bool isEmpty() const { return *this == ClientDetails{}; }
    bool operator==(const ClientDetails &) const = default;
};

} // namespace kovra
