#include "models/produits_suivis.h"

#include "models/map_fields.h"

namespace kovra {

namespace {

QString texteOuVide(const QVariant &v)
{
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

} // namespace

QVariantMap ProduitSuivi::toMap() const
{
    return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}};
}

ProduitsSuivisIllisibles::ProduitsSuivisIllisibles()
    : std::runtime_error("La liste des produits suivis n'est pas lisible.")
{
}

QList<ProduitSuivi> produitsSuivisDe(const std::optional<QVariantMap> &data)
{
    QList<ProduitSuivi> out;
    if (!data)
        return out;
    const auto trouve = data->constFind(QStringLiteral("produits"));
    if (trouve == data->cend() || fields::isNull(*trouve))
        return out;
    if (!fields::isList(*trouve))
        throw ProduitsSuivisIllisibles();
    for (const QVariant &item : trouve->toList()) {
        if (!fields::isMap(item))
            continue;
        const QVariantMap m = item.toMap();
        const QString id = texteOuVide(m.value(QStringLiteral("id")));
        if (id.isEmpty())
            continue;
        out.append(ProduitSuivi{id, texteOuVide(m.value(QStringLiteral("nom")))});
    }
    return out;
}

QMap<QString, QString> possedeDe(const QVariant &value)
{
    QMap<QString, QString> out;
    if (!fields::isMap(value))
        return out;
    const QVariantMap m = value.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out.insert(it.key(), texteOuVide(it.value()));
    return out;
}

QString possedeApresBascule(const QMap<QString, QString> &possede, const QString &produitId, bool on,
                            const QString &aujourdhui)
{
    if (!on)
        return QString();
    const QString actuelle = possede.value(produitId).trimmed();
    return actuelle.isEmpty() ? aujourdhui : actuelle;
}

} // namespace kovra
