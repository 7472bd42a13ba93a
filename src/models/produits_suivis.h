#pragma once
// The catalogue items a workspace follows at its customers, and what each
// customer owns of them. The list is one setting document,
// tenants/<t>/automations/produitsSuivis {"produits": [{"id", "nom"}...]};
// what a customer owns is the map "possede" of its business record
// (ClientDetails), product id -> the date it is owned from ("" or blanks:
// not owned). A server process ticks a product when it is invoiced; agents
// tick it by hand in the customer record form.
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

namespace kovra {

struct ProduitSuivi
{
    QString id;
    QString nom;

    QVariantMap toMap() const;
    bool operator==(const ProduitSuivi &) const = default;
};

// The setting's "produits" is there but is not a list.
class ProduitsSuivisIllisibles : public std::runtime_error
{
public:
    ProduitsSuivisIllisibles();
};

// The followed products of the setting's data (none or no "produits": an
// empty list). Items that are not maps, or whose id's text form is empty,
// are skipped; a number id is taken in its text form. Throws
// ProduitsSuivisIllisibles when "produits" is not a list.
QList<ProduitSuivi> produitsSuivisDe(const std::optional<QVariantMap> &data);

// Owned products of any stored value: a map's entries in text form (an
// absent value gives ""), nothing trimmed; anything else gives an empty map.
QMap<QString, QString> possedeDe(const QVariant &value);

// The owned value for one product after its switch changed: off gives "",
// on keeps a non-blank current value and otherwise gives `aujourdhui`
// (yyyy-MM-dd).
QString possedeApresBascule(const QMap<QString, QString> &possede, const QString &produitId, bool on,
                            const QString &aujourdhui);

} // namespace kovra
