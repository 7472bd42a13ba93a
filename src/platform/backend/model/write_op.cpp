#include "platform/backend/model/write_op.h"

#include <limits>

namespace kovra::backend {

WriteOp WriteOp::set(ResourcePath p, Map data)
{
    return WriteOp{Kind::Set, std::move(p), std::move(data), {}};
}

WriteOp WriteOp::merge(ResourcePath p, Map data)
{
    return WriteOp{Kind::Merge, std::move(p), std::move(data), {}};
}

WriteOp WriteOp::update(ResourcePath p, Map dottedData)
{
    return WriteOp{Kind::Update, std::move(p), std::move(dottedData), {}};
}

WriteOp WriteOp::remove(ResourcePath p)
{
    return WriteOp{Kind::Delete, std::move(p), {}, {}};
}

namespace {

BackendError invalidField(const QString &field, const QString &why)
{
    return firestoreError(code::InvalidArgument,
                          QStringLiteral("Valeur invalide pour le champ « %1 » : %2.").arg(field, why));
}

QString joined(const QString &prefix, const QString &key)
{
    return prefix.isEmpty() ? key : prefix + QLatin1Char('.') + key;
}

// Checks the markers of a value: where they may stand and what they hold.
std::optional<BackendError> checkValue(const Value &v, const QString &field, bool deleteAllowed)
{
    switch (v.type()) {
    case ValueType::Sentinel: {
        const Sentinel *s = v.sentinel();
        switch (s->kind) {
        case Sentinel::Kind::Delete:
            if (!deleteAllowed)
                return invalidField(field, QStringLiteral("deleteField() n'est permis qu'au premier niveau "
                                                          "d'une mise à jour ou dans une fusion"));
            break;
        case Sentinel::Kind::Increment:
            if (!s->operand || !s->operand->isNumber())
                return invalidField(field, QStringLiteral("increment() attend un nombre"));
            break;
        case Sentinel::Kind::ArrayUnion:
            if (!s->operand || s->operand->type() != ValueType::Array)
                return invalidField(field, QStringLiteral("arrayUnion() attend une liste"));
            if (s->operand->containsSentinel())
                return invalidField(field, QStringLiteral("marqueur spécial dans une liste"));
            break;
        case Sentinel::Kind::ServerTimestamp: break;
        }
        return std::nullopt;
    }
    case ValueType::Array:
        if (v.containsSentinel())
            return invalidField(field, QStringLiteral("marqueur spécial dans une liste"));
        return std::nullopt;
    case ValueType::Map:
        for (const auto &[k, e] : v.toMap()) {
            if (k.isEmpty())
                return invalidField(field, QStringLiteral("nom de champ vide"));
            if (auto err = checkValue(e, joined(field, k), deleteAllowed))
                return err;
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

using Transforms = std::vector<std::pair<QStringList, const Sentinel *>>;

// Copies a map without its markers, recording each at its full path.
Map stripMarkers(const Map &m, QStringList &prefix, Transforms &out)
{
    Map result;
    for (const auto &[k, v] : m) {
        if (const Sentinel *s = v.sentinel()) {
            out.emplace_back(prefix + QStringList{k}, s);
            continue;
        }
        if (v.type() == ValueType::Map && v.containsSentinel()) {
            prefix.append(k);
            result.emplace_hint(result.end(), k, Value(stripMarkers(v.toMap(), prefix, out)));
            prefix.removeLast();
        } else {
            result.emplace_hint(result.end(), k, v);
        }
    }
    return result;
}

const Value *valueAt(const Map &m, const QStringList &segs)
{
    const Map *cur = &m;
    for (qsizetype i = 0; i < segs.size(); ++i) {
        auto it = cur->find(segs[i]);
        if (it == cur->end())
            return nullptr;
        if (i + 1 == segs.size())
            return &it->second;
        if (it->second.type() != ValueType::Map)
            return nullptr;
        cur = &it->second.toMap();
    }
    return nullptr;
}

// Sets a nested field, turning missing or non-map parents into maps.
void setAt(Map &m, const QStringList &segs, qsizetype i, Value v)
{
    if (i + 1 == segs.size()) {
        m.insert_or_assign(segs[i], std::move(v));
        return;
    }
    auto it = m.find(segs[i]);
    Map child = (it != m.end() && it->second.type() == ValueType::Map) ? it->second.toMap() : Map{};
    setAt(child, segs, i + 1, std::move(v));
    m.insert_or_assign(segs[i], Value(std::move(child)));
}

void removeAt(Map &m, const QStringList &segs, qsizetype i)
{
    auto it = m.find(segs[i]);
    if (it == m.end())
        return;
    if (i + 1 == segs.size()) {
        m.erase(it);
        return;
    }
    if (it->second.type() != ValueType::Map || !valueAt(it->second.toMap(), segs.mid(i + 1)))
        return;
    Map child = it->second.toMap();
    removeAt(child, segs, i + 1);
    it->second = Value(std::move(child));
}

void mergeInto(Map &target, const Map &data, QStringList &prefix, Transforms &out)
{
    for (const auto &[k, v] : data) {
        if (const Sentinel *s = v.sentinel()) {
            if (s->kind == Sentinel::Kind::Delete)
                target.erase(k);
            else
                out.emplace_back(prefix + QStringList{k}, s);
            continue;
        }
        if (v.type() == ValueType::Map && !v.toMap().empty()) {
            auto it = target.find(k);
            const bool wasMap = it != target.end() && it->second.type() == ValueType::Map;
            Map child = wasMap ? it->second.toMap() : Map{};
            prefix.append(k);
            mergeInto(child, v.toMap(), prefix, out);
            prefix.removeLast();
            // A map holding only markers creates its parents when they apply.
            if (wasMap || !child.empty())
                target.insert_or_assign(k, Value(std::move(child)));
            continue;
        }
        target.insert_or_assign(k, v);
    }
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

Value transformed(const Sentinel &s, const Value *current, const ApplyContext &ctx)
{
    switch (s.kind) {
    case Sentinel::Kind::ServerTimestamp:
        if (ctx.local)
            return Value(PendingServerTimestamp{ctx.commitTime});
        return Value(ctx.commitTime);
    case Sentinel::Kind::Increment: {
        const Value &by = *s.operand;
        if (!current || !current->isNumber())
            return by;
        if (current->type() == ValueType::Integer && by.type() == ValueType::Integer)
            return Value(saturatingAdd(current->toInt(), by.toInt()));
        return Value(current->toDouble() + by.toDouble());
    }
    case Sentinel::Kind::ArrayUnion: {
        Array result = (current && current->type() == ValueType::Array) ? current->toArray() : Array{};
        // Elements are told apart as the database orders them: 1 and 1.0 are
        // one number, so a union of either leaves a single element.
        for (const Value &e : s.operand->toArray()) {
            const bool present =
                std::any_of(result.begin(), result.end(), [&](const Value &have) { return compare(have, e) == 0; });
            if (!present)
                result.push_back(e);
        }
        return Value(std::move(result));
    }
    case Sentinel::Kind::Delete: break;
    }
    return Value();
}

void applyTransforms(Map &fields, const Transforms &transforms, const ApplyContext &ctx)
{
    for (const auto &[segs, s] : transforms) {
        if (s->kind == Sentinel::Kind::Delete) {
            removeAt(fields, segs, 0);
            continue;
        }
        Value v = transformed(*s, valueAt(fields, segs), ctx);
        setAt(fields, segs, 0, std::move(v));
    }
}

} // namespace

Status WriteOp::validate() const
{
    if (!path.isDocument())
        return firestoreError(code::InvalidArgument,
                              QStringLiteral("Le chemin « %1 » ne désigne pas un document.").arg(path.toString()));
    switch (kind) {
    case Kind::Delete: return Ok{};
    case Kind::Set:
    case Kind::Merge:
        for (const auto &[k, v] : data) {
            if (k.isEmpty())
                return invalidField(k, QStringLiteral("nom de champ vide"));
            if (auto err = checkValue(v, k, kind == Kind::Merge))
                return *err;
        }
        return Ok{};
    case Kind::Update: {
        if (data.empty())
            return firestoreError(code::InvalidArgument,
                                  QStringLiteral("Mise à jour de « %1 » sans aucun champ.").arg(path.toString()));
        std::vector<FieldPath> paths;
        for (const auto &[k, v] : data) {
            Result<FieldPath> fp = FieldPath::parse(k);
            if (!fp)
                return fp.error();
            if (fp->isDocumentId())
                return invalidField(k, QStringLiteral("nom de champ réservé"));
            if (v.sentinel() && v.sentinel()->kind == Sentinel::Kind::Delete) {
                // A top-level deletion is the one place it is allowed in an update.
            } else if (auto err = checkValue(v, k, false)) {
                return *err;
            }
            paths.push_back(*fp);
        }
        for (size_t i = 0; i < paths.size(); ++i) {
            for (size_t j = 0; j < paths.size(); ++j) {
                if (i != j && paths[i].isPrefixOf(paths[j]))
                    return invalidField(paths[j].toString(),
                                        QStringLiteral("recouvre le champ « %1 » de la même mise à jour")
                                            .arg(paths[i].toString()));
            }
        }
        return Ok{};
    }
    }
    return Ok{};
}

Result<std::optional<Document>> applyWrite(const WriteOp &op, const std::optional<Document> &current,
                                           const ApplyContext &ctx)
{
    if (Status st = op.validate(); !st)
        return st.error();

    const QString where = op.path.toString();
    switch (op.precondition.kind) {
    case Precondition::Kind::None: break;
    case Precondition::Kind::Exists:
        if (!current)
            return firestoreError(code::FailedPrecondition,
                                  QStringLiteral("Le document « %1 » n'existe pas.").arg(where));
        break;
    case Precondition::Kind::NotExists:
        if (current)
            return firestoreError(code::FailedPrecondition,
                                  QStringLiteral("Le document « %1 » existe déjà.").arg(where));
        break;
    case Precondition::Kind::UpdateTime:
        if (!current
            || current->updateTime.truncatedToMicros() != op.precondition.updateTime.truncatedToMicros())
            return firestoreError(code::FailedPrecondition,
                                  QStringLiteral("Le document « %1 » a changé depuis sa lecture.").arg(where));
        break;
    }

    if (op.kind == WriteOp::Kind::Delete)
        return std::optional<Document>();
    if (op.kind == WriteOp::Kind::Update && !current)
        return firestoreError(code::NotFound,
                              QStringLiteral("Mise à jour impossible : le document « %1 » n'existe pas.").arg(where));

    ApplyContext applied = ctx;
    applied.commitTime = ctx.commitTime.truncatedToMicros();

    Transforms transforms;
    QStringList prefix;
    Map fields;
    switch (op.kind) {
    case WriteOp::Kind::Set: fields = stripMarkers(op.data, prefix, transforms); break;
    case WriteOp::Kind::Merge:
        if (current)
            fields = current->fields;
        mergeInto(fields, op.data, prefix, transforms);
        break;
    case WriteOp::Kind::Update:
        fields = current->fields;
        for (const auto &[k, v] : op.data) {
            const QStringList segs = k.split(QLatin1Char('.'));
            if (const Sentinel *s = v.sentinel()) {
                transforms.emplace_back(segs, s);
            } else if (v.type() == ValueType::Map && v.containsSentinel()) {
                QStringList p = segs;
                setAt(fields, segs, 0, Value(stripMarkers(v.toMap(), p, transforms)));
            } else {
                setAt(fields, segs, 0, v);
            }
        }
        break;
    case WriteOp::Kind::Delete: break;
    }
    applyTransforms(fields, transforms, applied);

    Document doc;
    doc.path = op.path;
    doc.fields = std::move(fields);
    doc.createTime = current ? current->createTime : applied.commitTime;
    doc.updateTime = applied.commitTime;
    return std::optional<Document>(std::move(doc));
}

} // namespace kovra::backend
