#include "data/operation_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kovra {

using namespace backend;

namespace {
QString texte(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}
} // namespace

FieldOperation FieldOperation::fromMap(const QString &id, const QVariantMap &m)
{
    FieldOperation op;
    op.id = id;
    const QString kind = texte(m, QStringLiteral("kind"));
    op.genre = kind == QLatin1String("facture") ? Genre::Facture
               : kind == QLatin1String("demo")  ? Genre::Demonstration
                                                : Genre::Vente;
    op.saisiParUid = texte(m, QStringLiteral("saisiParUid"));
    op.saisiParNom = texte(m, QStringLiteral("saisiParNom"));
    op.city = texte(m, QStringLiteral("city"));
    op.contactName = texte(m, QStringLiteral("contactName"));
    op.phone = texte(m, QStringLiteral("phone"));
    op.entreprise = texte(m.value(QStringLiteral("clientDetails")).toMap(), QStringLiteral("entreprise"));
    op.currency = texte(m, QStringLiteral("currency"));
    op.paidAmount = m.value(QStringLiteral("paidAmount")).toDouble();
    for (const QVariant &p : m.value(QStringLiteral("payments")).toList()) {
        const QVariantMap paiement = p.toMap();
        op.payments.append({texte(paiement, QStringLiteral("currency")), paiement.value(QStringLiteral("amount")).toDouble()});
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

Subscription OperationRepository::watchSince(const QDateTime &depuis, std::function<void(QList<FieldOperation>)> onList,
                                             StreamErrorCallback onError) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    const Query q = db->collection(QStringLiteral("tenants/%1/operations").arg(tenantId_))
                        .whereGreaterThan(QStringLiteral("createdAt"), Value::fromVariant(depuis))
                        .orderBy(QStringLiteral("createdAt"), true)
                        .limit(kDernieres);
    return safeSnapshots(q).listen(
        [onList = std::move(onList)](const QuerySnapshot &s) {
            QList<FieldOperation> out;
            for (const DocumentSnapshot &d : s.docs())
                out.append(FieldOperation::fromMap(d.id(), mapToVariant(d.data())));
            onList(out);
        },
        std::move(onError));
}

} // namespace kovra
