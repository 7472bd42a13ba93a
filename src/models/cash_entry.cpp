#include "models/cash_entry.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <array>
#include <utility>

namespace kovra {

namespace {

const QString kRecord = QStringLiteral("CashEntry");

struct KindText
{
    CashKind kind;
    const char *name;
    const char *label;
};

constexpr std::array<KindText, 8> kKinds{{
    {CashKind::vente, "vente", "Vente"},
    {CashKind::entree, "entree", "Entrée"},
    {CashKind::depense, "depense", "Dépense"},
    {CashKind::change, "change", "Change"},
    {CashKind::banque, "banque", "Banque"},
    {CashKind::fournisseur, "fournisseur", "Fournisseur"},
    {CashKind::emprunt, "emprunt", "Emprunt"},
    {CashKind::annulation, "annulation", "Annulation"},
}};

const KindText &textsOf(CashKind kind)
{
    for (const KindText &k : kKinds)
        if (k.kind == kind)
            return k;
    return kKinds[2];
}

double number(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    if (fields::isNull(v))
        return 0;
    if (!fields::isNumber(v))
        throw RecordTypeError(kRecord, key, QStringLiteral("un nombre"));
    return v.toDouble();
}

QString text(const QVariantMap &m, const QString &key, const QString &fallback = {})
{
    return fields::text(m, key, kRecord, fallback);
}

// A stored timestamp arrives as a date-time (in UTC); entries show it in
// local time. An entry without one is dated now.
QDateTime momentOf(const QVariantMap &m)
{
    const QVariant v = m.value(QStringLiteral("at"));
    if (fields::isNull(v))
        return QDateTime::currentDateTime();
    if (v.metaType().id() != QMetaType::QDateTime)
        throw RecordTypeError(kRecord, QStringLiteral("at"), QStringLiteral("une date"));
    return v.toDateTime().toLocalTime();
}

void putTrimmedIfNotBlank(QVariantMap &m, const QString &key, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        m.insert(key, trimmed);
}

} // namespace

CashKind parseCashKind(const QString &text)
{
    for (const KindText &k : kKinds)
        if (text == QLatin1String(k.name))
            return k.kind;
    return CashKind::depense;
}

QString cashKindName(CashKind kind)
{
    return QString::fromLatin1(textsOf(kind).name);
}

QString cashKindLabel(CashKind kind)
{
    return QString::fromUtf8(textsOf(kind).label);
}

CashEntry CashEntry::fromMap(const QString &id, const QVariantMap &map)
{
    CashEntryFields f;
    f.id = id;
    const QVariant kind = map.value(QStringLiteral("kind"));
    f.kind = parseCashKind(fields::isText(kind) ? kind.toString() : QString());
    f.city = text(map, QStringLiteral("city"));
    f.label = text(map, QStringLiteral("label"));
    f.category = text(map, QStringLiteral("category"));
    f.beneficiary = text(map, QStringLiteral("beneficiary"));
    f.motif = text(map, QStringLiteral("motif"));
    f.pieceNumber = text(map, QStringLiteral("pieceNumber"));
    f.approvedByName = text(map, QStringLiteral("approvedByName"));
    f.amountIn = number(map, QStringLiteral("amountIn"));
    f.deviseIn = text(map, QStringLiteral("deviseIn"));
    f.amountOut = number(map, QStringLiteral("amountOut"));
    f.deviseOut = text(map, QStringLiteral("deviseOut"));
    f.rate = number(map, QStringLiteral("rate"));
    const QVariant mode = map.value(QStringLiteral("mode"));
    if (!fields::isNull(mode)) {
        if (!fields::isNumber(mode))
            throw RecordTypeError(kRecord, QStringLiteral("mode"), QStringLiteral("un nombre"));
        f.mode = fields::wholePart(mode);
    }
    f.modeLabel = text(map, QStringLiteral("modeLabel"), QStringLiteral("Cash"));
    f.byUid = text(map, QStringLiteral("byUid"));
    f.byName = text(map, QStringLiteral("byName"));
    f.operationId = text(map, QStringLiteral("operationId"));
    f.paieUid = text(map, QStringLiteral("paieUid"));
    f.paieNature = text(map, QStringLiteral("paieNature"));
    f.tva = number(map, QStringLiteral("tva"));
    f.paieRepartition = RepartitionPaie::depuis(map.value(QStringLiteral("paieRepartition")));
    f.operationIu = text(map, QStringLiteral("operationIu"));
    f.payId = text(map, QStringLiteral("payId"));
    f.at = momentOf(map);
    f.annule = fields::isTrue(map.value(QStringLiteral("annule")));
    const QVariant reversalOf = map.value(QStringLiteral("reversalOf"));
    f.reversalOf = fields::isText(reversalOf) ? reversalOf.toString() : QString();
    return CashEntry(std::move(f));
}

QVariantMap CashEntry::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("kind"), cashKindName(f_.kind));
    m.insert(QStringLiteral("city"), f_.city.trimmed());
    m.insert(QStringLiteral("label"), f_.label.trimmed());
    m.insert(QStringLiteral("category"), f_.category.trimmed());
    m.insert(QStringLiteral("beneficiary"), f_.beneficiary.trimmed());
    m.insert(QStringLiteral("motif"), f_.motif.trimmed());
    m.insert(QStringLiteral("pieceNumber"), f_.pieceNumber.trimmed());
    m.insert(QStringLiteral("amountIn"), f_.amountIn);
    m.insert(QStringLiteral("deviseIn"), f_.deviseIn.trimmed());
    m.insert(QStringLiteral("amountOut"), f_.amountOut);
    m.insert(QStringLiteral("deviseOut"), f_.deviseOut.trimmed());
    m.insert(QStringLiteral("rate"), f_.rate);
    m.insert(QStringLiteral("mode"), f_.mode);
    m.insert(QStringLiteral("modeLabel"), f_.modeLabel);
    m.insert(QStringLiteral("byUid"), f_.byUid);
    m.insert(QStringLiteral("byName"), f_.byName);
    m.insert(QStringLiteral("operationId"), f_.operationId);
    putTrimmedIfNotBlank(m, QStringLiteral("paieUid"), f_.paieUid);
    putTrimmedIfNotBlank(m, QStringLiteral("paieNature"), f_.paieNature);
    if (f_.tva > 0)
        m.insert(QStringLiteral("tva"), f_.tva);
    return m;
}

} // namespace kovra
