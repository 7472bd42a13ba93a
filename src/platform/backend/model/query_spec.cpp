#include "platform/backend/model/query_spec.h"

#include "platform/backend/model/value_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace kovra::backend {

namespace {

constexpr int kMaxDisjunction = 30;

bool isRange(FilterOp op)
{
    return op == FilterOp::LessThan || op == FilterOp::LessThanOrEqual || op == FilterOp::GreaterThan
           || op == FilterOp::GreaterThanOrEqual;
}

BackendError invalidQuery(const QString &why)
{
    return firestoreError(code::InvalidArgument, QStringLiteral("Requête invalide : %1.").arg(why));
}

// A name given as a plain id or as a reference, as a reference; nullopt when
// it is not a document directly inside the collection.
std::optional<Value> nameReference(const Value &v, const ResourcePath &collection)
{
    if (v.type() == ValueType::String) {
        Result<ResourcePath> p = collection.child(v.toString());
        if (!p)
            return std::nullopt;
        return Value::reference(p->toString());
    }
    if (v.type() == ValueType::Reference) {
        Result<ResourcePath> p = ResourcePath::parse(v.referencePath());
        if (!p || !p->isImmediateChildOf(collection))
            return std::nullopt;
        return v;
    }
    return std::nullopt;
}

const Value &nullValue()
{
    static const Value v;
    return v;
}

Value fieldOrName(const Document &doc, const FieldPath &field)
{
    if (field.isDocumentId())
        return doc.nameValue();
    const Value *v = doc.field(field);
    return v ? *v : Value();
}

bool filterHolds(const Filter &f, const Value &fv, const ResourcePath &collection)
{
    Value target = f.value;
    if (f.field.isDocumentId() && f.op != FilterOp::In) {
        auto ref = nameReference(f.value, collection);
        if (!ref)
            return false;
        target = *ref;
    }
    switch (f.op) {
    case FilterOp::Equal: return compare(fv, target) == 0;
    case FilterOp::LessThan:
    case FilterOp::LessThanOrEqual:
    case FilterOp::GreaterThan:
    case FilterOp::GreaterThanOrEqual: {
        if (codec::typeClass(fv) != codec::typeClass(target))
            return false;
        const int c = compare(fv, target);
        switch (f.op) {
        case FilterOp::LessThan: return c < 0;
        case FilterOp::LessThanOrEqual: return c <= 0;
        case FilterOp::GreaterThan: return c > 0;
        default: return c >= 0;
        }
    }
    case FilterOp::In:
        for (const Value &candidate : f.value.toArray()) {
            if (f.field.isDocumentId()) {
                auto ref = nameReference(candidate, collection);
                if (ref && compare(fv, *ref) == 0)
                    return true;
            } else if (compare(fv, candidate) == 0) {
                return true;
            }
        }
        return false;
    case FilterOp::ArrayContains:
        if (fv.type() != ValueType::Array)
            return false;
        return std::any_of(fv.toArray().begin(), fv.toArray().end(),
                           [&](const Value &e) { return compare(e, target) == 0; });
    case FilterOp::ArrayContainsAny:
        if (fv.type() != ValueType::Array)
            return false;
        for (const Value &e : fv.toArray()) {
            for (const Value &candidate : f.value.toArray()) {
                if (compare(e, candidate) == 0)
                    return true;
            }
        }
        return false;
    }
    return false;
}

bool matchesWith(const QuerySpec &q, const QList<OrderBy> &order, const Document &doc)
{
    if (!doc.path.isImmediateChildOf(q.collection))
        return false;
    for (const Filter &f : q.filters) {
        if (f.field.isDocumentId()) {
            if (!filterHolds(f, doc.nameValue(), q.collection))
                return false;
            continue;
        }
        const Value *fv = doc.field(f.field);
        if (!fv || !filterHolds(f, *fv, q.collection))
            return false;
    }
    for (const OrderBy &o : order) {
        if (!o.field.isDocumentId() && !doc.field(o.field))
            return false;
    }
    return true;
}

int compareWith(const QList<OrderBy> &order, const Document &a, const Document &b)
{
    for (const OrderBy &o : order) {
        int c;
        if (o.field.isDocumentId()) {
            c = compare(a.path, b.path);
        } else {
            const Value *va = a.field(o.field);
            const Value *vb = b.field(o.field);
            c = compare(va ? *va : nullValue(), vb ? *vb : nullValue());
        }
        if (c != 0)
            return o.descending ? -c : c;
    }
    return 0;
}

// Position of a document against a cursor, in the query's order.
int compareToBound(const QuerySpec &q, const QList<OrderBy> &order, const Document &doc, const Bound &bound)
{
    const qsizetype n = std::min<qsizetype>(bound.values.size(), order.size());
    for (qsizetype i = 0; i < n; ++i) {
        const OrderBy &o = order[i];
        int c;
        if (o.field.isDocumentId()) {
            auto ref = nameReference(bound.values[size_t(i)], q.collection);
            c = ref ? compare(doc.nameValue(), *ref) : 1;
        } else {
            const Value *dv = doc.field(o.field);
            c = compare(dv ? *dv : nullValue(), bound.values[size_t(i)]);
        }
        if (c != 0)
            return o.descending ? -c : c;
    }
    return 0;
}

bool withinBoundsWith(const QuerySpec &q, const QList<OrderBy> &order, const Document &doc)
{
    if (q.startAt) {
        const int c = compareToBound(q, order, doc, *q.startAt);
        if (q.startAt->inclusive ? c < 0 : c <= 0)
            return false;
    }
    if (q.endAt) {
        const int c = compareToBound(q, order, doc, *q.endAt);
        if (q.endAt->inclusive ? c > 0 : c >= 0)
            return false;
    }
    return true;
}

bool hasEmptySegment(const FieldPath &field)
{
    return std::any_of(field.segments().begin(), field.segments().end(),
                       [](const QString &segment) { return segment.isEmpty(); });
}

bool isNaN(const Value &v)
{
    return v.type() == ValueType::Double && std::isnan(v.toDouble());
}

QString encodedValue(const Value &v)
{
    return QString::fromLatin1(v.encode().toBase64());
}

} // namespace

Status QuerySpec::validate() const
{
    if (collection.isEmpty() || !collection.isCollection())
        return invalidQuery(QStringLiteral("« %1 » n'est pas une collection").arg(collection.toString()));

    int arrayFilters = 0;
    std::optional<FieldPath> rangeField;
    for (const Filter &f : filters) {
        const QString name = f.field.toString();
        if (f.field.isEmpty())
            return invalidQuery(QStringLiteral("filtre sans champ"));
        if (hasEmptySegment(f.field))
            return invalidQuery(QStringLiteral("le champ « %1 » a un segment vide").arg(name));
        if (isRange(f.op) && (f.value.type() == ValueType::Null || isNaN(f.value)))
            return invalidQuery(QStringLiteral("null et NaN ne se comparent qu'avec « == » et « != » (champ « %1 »)")
                                    .arg(name));
        if (f.value.containsSentinel())
            return invalidQuery(QStringLiteral("marqueur d'écriture dans le filtre sur « %1 »").arg(name));
        if (f.op == FilterOp::In || f.op == FilterOp::ArrayContainsAny) {
            if (f.value.type() != ValueType::Array || f.value.toArray().empty()
                || f.value.toArray().size() > size_t(kMaxDisjunction))
                return invalidQuery(QStringLiteral("le filtre sur « %1 » attend une liste de 1 à %2 valeurs")
                                        .arg(name)
                                        .arg(kMaxDisjunction));
        }
        if (f.op == FilterOp::ArrayContains || f.op == FilterOp::ArrayContainsAny) {
            if (++arrayFilters > 1)
                return invalidQuery(QStringLiteral("un seul filtre « contient » par requête"));
            if (f.field.isDocumentId())
                return invalidQuery(QStringLiteral("filtre « contient » sur l'identifiant du document"));
        }
        if (isRange(f.op)) {
            if (rangeField && !(*rangeField == f.field))
                return invalidQuery(QStringLiteral("filtres d'intervalle sur deux champs (« %1 » et « %2 »)")
                                        .arg(rangeField->toString(), name));
            rangeField = f.field;
        }
        if (f.field.isDocumentId()) {
            const Array values = f.op == FilterOp::In ? f.value.toArray() : Array{f.value};
            for (const Value &v : values) {
                if (!nameReference(v, collection))
                    return invalidQuery(QStringLiteral("« %1 » n'est pas un document de « %2 »")
                                            .arg(v.debugString(), collection.toString()));
            }
        }
    }
    for (const OrderBy &o : orderBy) {
        if (o.field.isEmpty())
            return invalidQuery(QStringLiteral("tri sans champ"));
        if (hasEmptySegment(o.field))
            return invalidQuery(QStringLiteral("le champ de tri « %1 » a un segment vide").arg(o.field.toString()));
    }
    if (rangeField && !orderBy.isEmpty() && !(orderBy.front().field == *rangeField))
        return invalidQuery(QStringLiteral("le premier tri doit porter sur « %1 », champ du filtre d'intervalle")
                                .arg(rangeField->toString()));
    if (limit && *limit < 0)
        return invalidQuery(QStringLiteral("limite négative"));

    const QList<OrderBy> order = normalizedOrder();
    for (const std::optional<Bound> *b : {&startAt, &endAt}) {
        if (!*b)
            continue;
        const Array &values = (*b)->values;
        if (values.empty())
            return invalidQuery(QStringLiteral("un curseur sans valeur ne désigne aucune position"));
        if (values.size() > size_t(order.size()))
            return invalidQuery(QStringLiteral("le curseur a plus de valeurs que de tris"));
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].containsSentinel())
                return invalidQuery(QStringLiteral("marqueur d'écriture dans un curseur"));
            if (order[qsizetype(i)].field.isDocumentId() && !nameReference(values[i], collection))
                return invalidQuery(QStringLiteral("le curseur « %1 » n'est pas un document de « %2 »")
                                        .arg(values[i].debugString(), collection.toString()));
        }
    }
    return Ok{};
}

QList<OrderBy> QuerySpec::normalizedOrder() const
{
    QList<OrderBy> out = orderBy;
    auto ordered = [&](const FieldPath &f) {
        return std::any_of(out.begin(), out.end(), [&](const OrderBy &o) { return o.field == f; });
    };
    for (const Filter &f : filters) {
        if (isRange(f.op)) {
            if (!ordered(f.field))
                out.append(OrderBy{f.field, false});
            break;
        }
    }
    if (!ordered(FieldPath::documentId()))
        out.append(OrderBy{FieldPath::documentId(), out.isEmpty() ? false : out.last().descending});
    return out;
}

bool QuerySpec::matches(const Document &doc) const
{
    return matchesWith(*this, normalizedOrder(), doc);
}

int QuerySpec::compare(const Document &a, const Document &b) const
{
    return compareWith(normalizedOrder(), a, b);
}

bool QuerySpec::withinBounds(const Document &doc) const
{
    return withinBoundsWith(*this, normalizedOrder(), doc);
}

Array QuerySpec::boundValuesFor(const Document &doc) const
{
    Array out;
    for (const OrderBy &o : normalizedOrder())
        out.push_back(fieldOrName(doc, o.field));
    return out;
}

QString QuerySpec::canonicalId() const
{
    QJsonArray filterList;
    for (const Filter &f : filters)
        filterList.append(QJsonArray{QJsonArray::fromStringList(f.field.segments()), int(f.op), encodedValue(f.value)});
    QJsonArray orderList;
    for (const OrderBy &o : orderBy)
        orderList.append(QJsonArray{QJsonArray::fromStringList(o.field.segments()), o.descending});
    auto bound = [](const std::optional<Bound> &b) -> QJsonValue {
        if (!b)
            return QJsonValue();
        return QJsonArray{encodedValue(Value(b->values)), b->inclusive};
    };
    const QJsonArray all{collection.toString(),
                         filterList,
                         orderList,
                         limit ? QJsonValue(qint64(*limit)) : QJsonValue(),
                         bound(startAt),
                         bound(endAt)};
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

QList<Document> QuerySpec::apply(QList<Document> candidates) const
{
    const QList<OrderBy> order = normalizedOrder();
    QList<Document> kept;
    kept.reserve(candidates.size());
    for (Document &d : candidates) {
        if (matchesWith(*this, order, d) && withinBoundsWith(*this, order, d))
            kept.append(std::move(d));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const Document &a, const Document &b) { return compareWith(order, a, b) < 0; });
    if (limit && kept.size() > *limit)
        kept.resize(qsizetype(*limit));
    return kept;
}

} // namespace kovra::backend
