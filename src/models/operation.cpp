#include "models/operation.h"

#include "models/map_fields.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

double nombre(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

} // namespace

QString texteGenre(OperationKind kind)
{
    switch (kind) {
    case OperationKind::sale:
        return QStringLiteral("sale");
    case OperationKind::invoice:
        return QStringLiteral("invoice");
    case OperationKind::demo:
        break;
    }
    return QStringLiteral("demo");
}

OperationKind genreDepuisTexte(const QString &texte)
{
    if (texte == QLatin1String("sale"))
        return OperationKind::sale;
    if (texte == QLatin1String("invoice"))
        return OperationKind::invoice;
    return OperationKind::demo;
}

QString texteRemise(RemiseType type)
{
    switch (type) {
    case RemiseType::pourcentage:
        return QStringLiteral("pourcentage");
    case RemiseType::montant:
        return QStringLiteral("montant");
    case RemiseType::aucune:
        break;
    }
    return QStringLiteral("aucune");
}

QVariantMap OperationLine::toMap() const
{
    QVariantMap m{{QStringLiteral("productId"), productId},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("nature"), nature},
                  {QStringLiteral("idProduit"), idProduit},
                  {QStringLiteral("idCategorie"), idCategorie},
                  {QStringLiteral("barcode"), barcode},
                  {QStringLiteral("devise"), devise},
                  {QStringLiteral("pa"), pa},
                  {QStringLiteral("pv"), pv},
                  {QStringLiteral("qte"), qte},
                  {QStringLiteral("total"), pv * qte}};
    if (pvBase > pv)
        m.insert(QStringLiteral("pvBase"), pvBase);
    if (qteAffichee > 0) {
        m.insert(QStringLiteral("qteAffichee"), qteAffichee);
        if (!uniteAffichee.trimmed().isEmpty())
            m.insert(QStringLiteral("uniteAffichee"), uniteAffichee.trimmed());
    }
    if (tvaPercent)
        m.insert(QStringLiteral("tvaPercent"), *tvaPercent);
    if (!numerosSerie.isEmpty())
        m.insert(QStringLiteral("numerosSerie"), numerosSerie);
    return m;
}

QVariantMap TotauxDevise::toMap() const
{
    return {{QStringLiteral("brut"), brut},
            {QStringLiteral("remise"), remise},
            {QStringLiteral("ht"), ht},
            {QStringLiteral("tva"), tva},
            {QStringLiteral("ttc"), ttc}};
}

QVariantMap ApporteurVente::toCharge() const
{
    QVariantMap m{{QStringLiteral("type"), type}, {QStringLiteral("uid"), uid}};
    if (!nom.isEmpty())
        m.insert(QStringLiteral("nom"), nom);
    return m;
}

FieldOperation FieldOperation::fromMap(const QString &id, const QVariantMap &m)
{
    FieldOperation op;
    op.id = id;
    op.kind = genreDepuisTexte(texte(m, QStringLiteral("kind")));
    op.userUid = texte(m, QStringLiteral("userUid"));
    op.userName = texte(m, QStringLiteral("userName"));
    op.saisiParUid = texte(m, QStringLiteral("saisiParUid"));
    op.saisiParNom = texte(m, QStringLiteral("saisiParNom"));
    op.iu = texte(m, QStringLiteral("iu"));
    const QVariant cree = m.value(QStringLiteral("createdAt"));
    if (cree.typeId() == QMetaType::QDateTime && cree.toDateTime().isValid())
        op.createdAt = cree.toDateTime();
    else if (cree.typeId() == QMetaType::LongLong || cree.typeId() == QMetaType::Int || cree.typeId() == QMetaType::Double)
        op.createdAt = QDateTime::fromMSecsSinceEpoch(qint64(cree.toDouble()));
    else
        op.createdAt = QDateTime::currentDateTime();
    op.conversationId = texte(m, QStringLiteral("conversationId"));
    op.city = texte(m, QStringLiteral("city"));
    op.contactName = texte(m, QStringLiteral("contactName"));
    op.phone = texte(m, QStringLiteral("phone"));
    const QVariant client = m.contains(QStringLiteral("clientDetails")) ? m.value(QStringLiteral("clientDetails"))
                                                                         : m.value(QStringLiteral("client"));
    op.entreprise = texte(fields::mapOrEmpty(client), QStringLiteral("entreprise"));
    op.currency = m.contains(QStringLiteral("currency")) ? texte(m, QStringLiteral("currency"))
                                                          : texte(m, QStringLiteral("devise"));
    op.paidAmount = m.contains(QStringLiteral("paidAmount")) ? nombre(m, QStringLiteral("paidAmount"))
                                                              : nombre(m, QStringLiteral("paid"));
    const QVariant paiements = m.value(QStringLiteral("payments"));
    if (fields::isList(paiements)) {
        for (const QVariant &p : paiements.toList()) {
            if (!fields::isMap(p))
                continue;
            const QVariantMap paiement = p.toMap();
            const QString devise = paiement.contains(QStringLiteral("currency"))
                                       ? texte(paiement, QStringLiteral("currency"))
                                       : texte(paiement, QStringLiteral("devise"));
            op.payments.append({devise, nombre(paiement, QStringLiteral("amount"))});
        }
    }
    return op;
}

QList<std::pair<QString, double>> FieldOperation::paidByCurrency() const
{
    QList<std::pair<QString, double>> out;
    for (const auto &[devise, montant] : payments) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == devise; });
        if (it == out.end())
            out.append({devise, montant});
        else
            it->second += montant;
    }
    if (out.isEmpty() && paidAmount > 0)
        out.append({currency, paidAmount});
    return out;
}

QString nombreFr(double valeur)
{
    const QLocale fr(QLocale::French, QLocale::France);
    const double arrondi = std::round(valeur * 100) / 100;
    const bool entier = std::fabs(arrondi - std::round(arrondi)) < 1e-9;
    QString s = fr.toString(arrondi, 'f', entier ? 0 : 2);
    if (!entier && s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s;
}

} // namespace kovra
