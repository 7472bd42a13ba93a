#include "platform/backend/hosted/documents/document_proto.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace kovra::backend::hosted {

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }
QString fromUtf8(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

BackendError unreadable(const QString &what)
{
    return firestoreError(code::Internal, QStringLiteral("Réponse du serveur de documents illisible : %1.").arg(what));
}

BackendError invalid(const QString &what)
{
    return firestoreError(code::InvalidArgument, QStringLiteral("Requête invalide : %1.").arg(what));
}

// A cursor or filter value on the document's name: a reference, or a plain id
// within the query's collection.
Result<Value> nameValue(const Value &v, const ResourcePath &collection)
{
    if (v.type() == ValueType::Reference)
        return v;
    if (v.type() == ValueType::String) {
        Result<ResourcePath> p = collection.child(v.toString());
        if (!p)
            return p.error();
        return Value::reference(p->toString());
    }
    return invalid(QStringLiteral("l'identifiant de document doit être un texte ou une référence"));
}

void setAt(Map &fields, const QStringList &segments, qsizetype at, Value value)
{
    const QString &key = segments[at];
    if (at == segments.size() - 1) {
        fields[key] = std::move(value);
        return;
    }
    auto it = fields.find(key);
    Map inner = it != fields.end() && it->second.type() == ValueType::Map ? it->second.toMap() : Map();
    setAt(inner, segments, at + 1, std::move(value));
    fields[key] = Value(std::move(inner));
}

struct Marker
{
    QStringList path;
    const Sentinel *sentinel;
};

// The data without its markers; the markers are collected with their paths.
Map stripMarkers(const Map &data, const QStringList &prefix, QList<Marker> &markers)
{
    Map out;
    for (const auto &[key, value] : data) {
        QStringList path = prefix;
        path.append(key);
        if (const Sentinel *s = value.sentinel())
            markers.append(Marker{path, s});
        else if (value.type() == ValueType::Map && value.containsSentinel())
            out[key] = Value(stripMarkers(value.toMap(), path, markers));
        else
            out[key] = value;
    }
    return out;
}

// The leaves of merge data: a non-empty map is merged field by field, any
// other value (an empty map included) replaces what is at its path.
void mergeLeaves(const Map &data, const QStringList &prefix, QList<QPair<QStringList, Value>> &leaves,
                 QList<Marker> &markers)
{
    for (const auto &[key, value] : data) {
        QStringList path = prefix;
        path.append(key);
        if (const Sentinel *s = value.sentinel())
            markers.append(Marker{path, s});
        else if (value.type() == ValueType::Map && !value.toMap().empty())
            mergeLeaves(value.toMap(), path, leaves, markers);
        else
            leaves.append({path, value});
    }
}

v1::StructuredQuery::FieldFilter::Operator fieldOperator(FilterOp op)
{
    using O = v1::StructuredQuery::FieldFilter;
    switch (op) {
    case FilterOp::Equal: return O::EQUAL;
    case FilterOp::LessThan: return O::LESS_THAN;
    case FilterOp::LessThanOrEqual: return O::LESS_THAN_OR_EQUAL;
    case FilterOp::GreaterThan: return O::GREATER_THAN;
    case FilterOp::GreaterThanOrEqual: return O::GREATER_THAN_OR_EQUAL;
    case FilterOp::In: return O::IN;
    case FilterOp::ArrayContains: return O::ARRAY_CONTAINS;
    case FilterOp::ArrayContainsAny: return O::ARRAY_CONTAINS_ANY;
    }
    return O::OPERATOR_UNSPECIFIED;
}

Result<v1::StructuredQuery::Filter> filterToProto(const Filter &f, const ResourcePath &collection,
                                                 const DatabaseNames &names)
{
    v1::StructuredQuery::Filter out;
    const std::string field = fieldPathText(f.field);
    // Equality with null or NaN is a filter of its own on the wire.
    if (f.op == FilterOp::Equal && !f.field.isDocumentId()
        && (f.value.isNull() || (f.value.type() == ValueType::Double && std::isnan(f.value.toDouble())))) {
        auto *unary = out.mutable_unary_filter();
        unary->mutable_field()->set_field_path(field);
        unary->set_op(f.value.isNull() ? v1::StructuredQuery::UnaryFilter::IS_NULL
                                       : v1::StructuredQuery::UnaryFilter::IS_NAN);
        return out;
    }
    auto *ff = out.mutable_field_filter();
    ff->mutable_field()->set_field_path(field);
    ff->set_op(fieldOperator(f.op));
    if (!f.field.isDocumentId()) {
        *ff->mutable_value() = toProto(f.value, names);
        return out;
    }
    if (f.op == FilterOp::In) {
        Array refs;
        for (const Value &v : f.value.toArray()) {
            auto ref = nameValue(v, collection);
            if (!ref)
                return ref.error();
            refs.push_back(*ref);
        }
        *ff->mutable_value() = toProto(Value(std::move(refs)), names);
        return out;
    }
    auto ref = nameValue(f.value, collection);
    if (!ref)
        return ref.error();
    *ff->mutable_value() = toProto(*ref, names);
    return out;
}

Result<v1::Cursor> cursorToProto(const Bound &bound, bool before, const QList<OrderBy> &order,
                                 const ResourcePath &collection, const DatabaseNames &names)
{
    v1::Cursor cursor;
    cursor.set_before(before);
    for (size_t i = 0; i < bound.values.size(); ++i) {
        const bool onName = qsizetype(i) < order.size() && order[qsizetype(i)].field.isDocumentId();
        if (onName) {
            auto ref = nameValue(bound.values[i], collection);
            if (!ref)
                return ref.error();
            *cursor.add_values() = toProto(*ref, names);
        } else {
            *cursor.add_values() = toProto(bound.values[i], names);
        }
    }
    return cursor;
}

QString pathInMessage(const std::string &message, const DatabaseNames &names)
{
    // The service names documents by their full name in its messages.
    const QString text = fromUtf8(message);
    const QString root = fromUtf8(names.root()) + QLatin1Char('/');
    const qsizetype at = text.indexOf(root);
    if (at < 0)
        return {};
    static const QRegularExpression end(QStringLiteral("[\\s\"'>,]"));
    qsizetype stop = text.indexOf(end, at + root.size());
    if (stop < 0)
        stop = text.size();
    return text.mid(at + root.size(), stop - at - root.size());
}

} // namespace

DatabaseNames::DatabaseNames(const QString &projectId, const QString &databaseId)
    : database_("projects/" + utf8(projectId) + "/databases/" + utf8(databaseId)), root_(database_ + "/documents")
{
}

std::string DatabaseNames::documentName(const ResourcePath &path) const
{
    return root_ + "/" + utf8(path.toString());
}

std::string DatabaseNames::parentOf(const ResourcePath &collection) const
{
    const ResourcePath holder = collection.parent();
    return holder.isEmpty() ? root_ : documentName(holder);
}

Result<ResourcePath> DatabaseNames::pathOf(const std::string &name) const
{
    if (name.size() <= root_.size() + 1 || name.compare(0, root_.size(), root_) != 0 || name[root_.size()] != '/')
        return unreadable(QStringLiteral("nom de document hors de la base « %1 »").arg(fromUtf8(name)));
    return ResourcePath::parse(fromUtf8(name.substr(root_.size() + 1)));
}

google::protobuf::Timestamp toProto(Timestamp t)
{
    google::protobuf::Timestamp out;
    out.set_seconds(t.seconds);
    out.set_nanos(t.nanoseconds);
    return out;
}

Timestamp fromProto(const google::protobuf::Timestamp &t)
{
    return Timestamp{t.seconds(), t.nanos()};
}

v1::Value toProto(const Value &value, const DatabaseNames &names)
{
    v1::Value out;
    switch (value.type()) {
    case ValueType::Null:
    case ValueType::PendingServerTimestamp:
    case ValueType::Sentinel: out.set_null_value(google::protobuf::NULL_VALUE); break;
    case ValueType::Boolean: out.set_boolean_value(value.toBool()); break;
    case ValueType::Integer: out.set_integer_value(value.toInt()); break;
    case ValueType::Double: out.set_double_value(value.toDouble()); break;
    case ValueType::Timestamp: *out.mutable_timestamp_value() = toProto(value.toTimestamp()); break;
    case ValueType::String: out.set_string_value(utf8(value.toString())); break;
    case ValueType::Bytes: {
        const QByteArray b = value.toBytes();
        out.set_bytes_value(std::string(b.constData(), size_t(b.size())));
        break;
    }
    case ValueType::Reference: {
        auto path = ResourcePath::parse(value.referencePath());
        out.set_reference_value(path ? names.documentName(*path) : names.root() + "/" + utf8(value.referencePath()));
        break;
    }
    case ValueType::GeoPoint: {
        const GeoPoint g = value.toGeoPoint();
        out.mutable_geo_point_value()->set_latitude(g.latitude);
        out.mutable_geo_point_value()->set_longitude(g.longitude);
        break;
    }
    case ValueType::Array: {
        auto *array = out.mutable_array_value();
        for (const Value &e : value.toArray())
            *array->add_values() = toProto(e, names);
        break;
    }
    case ValueType::Map: {
        auto *fields = out.mutable_map_value()->mutable_fields();
        for (const auto &[k, v] : value.toMap())
            (*fields)[utf8(k)] = toProto(v, names);
        break;
    }
    }
    return out;
}

Result<Value> fromProto(const v1::Value &value, const DatabaseNames &names)
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue: return Value();
    case v1::Value::kBooleanValue: return Value(value.boolean_value());
    case v1::Value::kIntegerValue: return Value(qint64(value.integer_value()));
    case v1::Value::kDoubleValue: return Value(value.double_value());
    case v1::Value::kTimestampValue: return Value(fromProto(value.timestamp_value()));
    case v1::Value::kStringValue: return Value(fromUtf8(value.string_value()));
    case v1::Value::kBytesValue:
        return Value::bytes(QByteArray(value.bytes_value().data(), qsizetype(value.bytes_value().size())));
    case v1::Value::kReferenceValue: {
        auto path = names.pathOf(value.reference_value());
        if (!path)
            return path.error();
        return Value::reference(path->toString());
    }
    case v1::Value::kGeoPointValue:
        return Value(GeoPoint{value.geo_point_value().latitude(), value.geo_point_value().longitude()});
    case v1::Value::kArrayValue: {
        Array array;
        array.reserve(size_t(value.array_value().values_size()));
        for (const v1::Value &e : value.array_value().values()) {
            auto v = fromProto(e, names);
            if (!v)
                return v;
            array.push_back(std::move(*v));
        }
        return Value(std::move(array));
    }
    case v1::Value::kMapValue: {
        Map map;
        for (const auto &[k, e] : value.map_value().fields()) {
            auto v = fromProto(e, names);
            if (!v)
                return v;
            map.emplace(fromUtf8(k), std::move(*v));
        }
        return Value(std::move(map));
    }
    default: break; // no type, or one that only server-side pipelines use
    }
    return unreadable(QStringLiteral("valeur sans type"));
}

Result<Document> documentFromProto(const v1::Document &doc, const DatabaseNames &names)
{
    auto path = names.pathOf(doc.name());
    if (!path)
        return path.error();
    if (!path->isDocument())
        return unreadable(QStringLiteral("« %1 » n'est pas un document").arg(path->toString()));
    Document out;
    out.path = std::move(*path);
    for (const auto &[k, e] : doc.fields()) {
        auto v = fromProto(e, names);
        if (!v)
            return v.error();
        out.fields.emplace(fromUtf8(k), std::move(*v));
    }
    out.createTime = fromProto(doc.create_time());
    out.updateTime = fromProto(doc.update_time());
    return out;
}

std::string fieldPathText(const FieldPath &path)
{
    if (path.isDocumentId())
        return "__name__";
    static const QRegularExpression plain(QStringLiteral("^[_a-zA-Z][_a-zA-Z0-9]*$"));
    QStringList parts;
    for (const QString &segment : path.segments()) {
        if (plain.match(segment).hasMatch()) {
            parts.append(segment);
            continue;
        }
        QString quoted = segment;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('`'), QStringLiteral("\\`"));
        parts.append(QLatin1Char('`') + quoted + QLatin1Char('`'));
    }
    return utf8(parts.join(QLatin1Char('.')));
}

Result<ProtoQuery> queryToProto(const QuerySpec &query, const DatabaseNames &names)
{
    if (auto s = query.validate(); !s)
        return s.error();
    ProtoQuery out;
    out.parent = names.parentOf(query.collection);
    v1::StructuredQuery &q = out.query;
    q.add_from()->set_collection_id(utf8(query.collection.lastSegment()));

    QList<v1::StructuredQuery::Filter> filters;
    for (const Filter &f : query.filters) {
        auto pf = filterToProto(f, query.collection, names);
        if (!pf)
            return pf.error();
        filters.append(std::move(*pf));
    }
    if (filters.size() == 1) {
        *q.mutable_where() = std::move(filters.first());
    } else if (filters.size() > 1) {
        auto *all = q.mutable_where()->mutable_composite_filter();
        all->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (auto &f : filters)
            *all->add_filters() = std::move(f);
    }

    const QList<OrderBy> order = query.normalizedOrder();
    for (const OrderBy &o : order) {
        auto *po = q.add_order_by();
        po->mutable_field()->set_field_path(fieldPathText(o.field));
        po->set_direction(o.descending ? v1::StructuredQuery::DESCENDING : v1::StructuredQuery::ASCENDING);
    }
    if (query.limit)
        q.mutable_limit()->set_value(int(std::min<qint64>(*query.limit, std::numeric_limits<qint32>::max())));
    // startAt is "before" its values; endAt, which includes them, is after.
    if (query.startAt) {
        auto c = cursorToProto(*query.startAt, query.startAt->inclusive, order, query.collection, names);
        if (!c)
            return c.error();
        *q.mutable_start_at() = std::move(*c);
    }
    if (query.endAt) {
        auto c = cursorToProto(*query.endAt, !query.endAt->inclusive, order, query.collection, names);
        if (!c)
            return c.error();
        *q.mutable_end_at() = std::move(*c);
    }
    return out;
}

Result<v1::Write> writeToProto(const WriteOp &op, const DatabaseNames &names)
{
    if (auto s = op.validate(); !s)
        return s.error();
    v1::Write out;
    const std::string name = names.documentName(op.path);
    if (op.kind == WriteOp::Kind::Delete) {
        out.set_delete_(name);
    } else {
        QList<Marker> markers;
        Map fields;
        QStringList mask;
        switch (op.kind) {
        case WriteOp::Kind::Set: fields = stripMarkers(op.data, {}, markers); break;
        case WriteOp::Kind::Merge: {
            QList<QPair<QStringList, Value>> leaves;
            mergeLeaves(op.data, {}, leaves, markers);
            for (auto &[path, value] : leaves) {
                mask.append(fieldPathText(FieldPath::fromSegments(path)).c_str());
                setAt(fields, path, 0, std::move(value));
            }
            break;
        }
        case WriteOp::Kind::Update:
            for (const auto &[key, value] : op.data) {
                const QStringList path = key.split(QLatin1Char('.'));
                if (const Sentinel *s = value.sentinel()) {
                    markers.append(Marker{path, s});
                    continue;
                }
                mask.append(fieldPathText(FieldPath::fromSegments(path)).c_str());
                setAt(fields, path, 0,
                      value.type() == ValueType::Map && value.containsSentinel()
                          ? Value(stripMarkers(value.toMap(), path, markers))
                          : value);
            }
            break;
        case WriteOp::Kind::Delete: break;
        }
        v1::Document *doc = out.mutable_update();
        doc->set_name(name);
        auto *protoFields = doc->mutable_fields();
        for (const auto &[k, v] : fields)
            (*protoFields)[utf8(k)] = toProto(v, names);
        for (const Marker &m : markers) {
            const std::string path = fieldPathText(FieldPath::fromSegments(m.path));
            if (m.sentinel->kind == Sentinel::Kind::Delete) {
                // In the mask without a value: the field goes.
                mask.append(QString::fromStdString(path));
                continue;
            }
            v1::DocumentTransform::FieldTransform *t = out.add_update_transforms();
            t->set_field_path(path);
            switch (m.sentinel->kind) {
            case Sentinel::Kind::ServerTimestamp:
                t->set_set_to_server_value(v1::DocumentTransform::FieldTransform::REQUEST_TIME);
                break;
            case Sentinel::Kind::Increment: *t->mutable_increment() = toProto(*m.sentinel->operand, names); break;
            case Sentinel::Kind::ArrayUnion:
                *t->mutable_append_missing_elements() = toProto(*m.sentinel->operand, names).array_value();
                break;
            case Sentinel::Kind::Delete: break;
            }
        }
        if (op.kind != WriteOp::Kind::Set) {
            // Present even when empty: only the transforms change the document.
            auto *m = out.mutable_update_mask();
            for (const QString &p : std::as_const(mask))
                m->add_field_paths(utf8(p));
        }
    }

    switch (op.precondition.kind) {
    case Precondition::Kind::None:
        if (op.kind == WriteOp::Kind::Update)
            out.mutable_current_document()->set_exists(true);
        break;
    case Precondition::Kind::Exists: out.mutable_current_document()->set_exists(true); break;
    case Precondition::Kind::NotExists: out.mutable_current_document()->set_exists(false); break;
    case Precondition::Kind::UpdateTime:
        *out.mutable_current_document()->mutable_update_time() = toProto(op.precondition.updateTime);
        break;
    }
    return out;
}

BackendError errorFromStatus(const grpc::Status &status, const QString &subject)
{
    const QString what = subject.isEmpty() ? QStringLiteral("la base de documents") : subject;
    switch (status.error_code()) {
    case grpc::StatusCode::OK: break;
    case grpc::StatusCode::CANCELLED: return firestoreError(code::Cancelled, QStringLiteral("Requête annulée."));
    case grpc::StatusCode::UNKNOWN: break;
    case grpc::StatusCode::INVALID_ARGUMENT:
        return firestoreError(code::InvalidArgument,
                              QStringLiteral("Requête refusée par le serveur de documents : argument invalide (%1).")
                                  .arg(what));
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        return firestoreError(code::DeadlineExceeded,
                              QStringLiteral("Le serveur de documents n'a pas répondu à temps. Vérifiez la connexion."));
    case grpc::StatusCode::NOT_FOUND:
        return firestoreError(code::NotFound, QStringLiteral("Introuvable : %1.").arg(what));
    case grpc::StatusCode::ALREADY_EXISTS:
        return firestoreError(code::AlreadyExists, QStringLiteral("Le document « %1 » existe déjà.").arg(what));
    case grpc::StatusCode::PERMISSION_DENIED:
        return firestoreError(code::PermissionDenied, QStringLiteral("Accès refusé à %1").arg(what));
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
        return firestoreError(code::ResourceExhausted,
                              QStringLiteral("Trop de demandes au serveur de documents. Réessayez dans quelques minutes."));
    case grpc::StatusCode::FAILED_PRECONDITION:
        return firestoreError(code::FailedPrecondition,
                              QStringLiteral("Requête refusée par le serveur de documents : condition non remplie (%1).")
                                  .arg(what));
    case grpc::StatusCode::ABORTED:
        return firestoreError(code::Aborted,
                              QStringLiteral("Transaction interrompue : %1 a changé entre-temps.").arg(what));
    case grpc::StatusCode::OUT_OF_RANGE:
        return firestoreError(code::OutOfRange, QStringLiteral("Valeur hors limites (%1).").arg(what));
    case grpc::StatusCode::UNIMPLEMENTED:
        return firestoreError(code::Unimplemented,
                              QStringLiteral("Opération non prise en charge par le serveur de documents."));
    case grpc::StatusCode::INTERNAL:
        return firestoreError(code::Internal, QStringLiteral("Erreur interne du serveur de documents."));
    case grpc::StatusCode::UNAVAILABLE:
        return firestoreError(code::Unavailable, QStringLiteral("Le serveur est injoignable (hors ligne)."));
    case grpc::StatusCode::DATA_LOSS:
        return firestoreError(code::DataLoss, QStringLiteral("Données perdues ou corrompues sur le serveur de documents."));
    case grpc::StatusCode::UNAUTHENTICATED:
        return firestoreError(code::Unauthenticated,
                              QStringLiteral("Identité refusée par le serveur de documents : reconnectez-vous."));
    default: break;
    }
    return firestoreError(code::Unknown, QStringLiteral("Erreur inattendue du serveur de documents (code %1).")
                                             .arg(int(status.error_code())));
}

BackendError commitErrorFromStatus(const grpc::Status &status, const QList<WriteOp> &writes,
                                   const DatabaseNames &names)
{
    const grpc::StatusCode c = status.error_code();
    if (c != grpc::StatusCode::NOT_FOUND && c != grpc::StatusCode::ALREADY_EXISTS
        && c != grpc::StatusCode::FAILED_PRECONDITION)
        return errorFromStatus(status, writes.size() == 1 ? writes.first().path.toString() : QString());

    // The write the failure is about: the one the message names, else the
    // first whose condition could fail that way.
    const QString named = pathInMessage(status.error_message(), names);
    const WriteOp *culprit = nullptr;
    for (const WriteOp &op : writes) {
        if (!named.isEmpty() && op.path.toString() == named) {
            culprit = &op;
            break;
        }
    }
    if (!culprit) {
        for (const WriteOp &op : writes) {
            const Precondition::Kind k = op.precondition.kind;
            const bool fits = c == grpc::StatusCode::ALREADY_EXISTS ? k == Precondition::Kind::NotExists
                              : c == grpc::StatusCode::NOT_FOUND
                                  ? k == Precondition::Kind::Exists || op.kind == WriteOp::Kind::Update
                                  : k == Precondition::Kind::UpdateTime;
            if (fits) {
                culprit = &op;
                break;
            }
        }
    }
    if (!culprit)
        return errorFromStatus(status, named);
    const QString where = culprit->path.toString();
    switch (culprit->precondition.kind) {
    case Precondition::Kind::Exists:
        return firestoreError(code::FailedPrecondition, QStringLiteral("Le document « %1 » n'existe pas.").arg(where));
    case Precondition::Kind::NotExists:
        return firestoreError(code::FailedPrecondition, QStringLiteral("Le document « %1 » existe déjà.").arg(where));
    case Precondition::Kind::UpdateTime:
        return firestoreError(code::FailedPrecondition,
                              QStringLiteral("Le document « %1 » a changé depuis sa lecture.").arg(where));
    case Precondition::Kind::None: break;
    }
    if (culprit->kind == WriteOp::Kind::Update && c == grpc::StatusCode::NOT_FOUND)
        return firestoreError(code::NotFound,
                              QStringLiteral("Mise à jour impossible : le document « %1 » n'existe pas.").arg(where));
    return errorFromStatus(status, where);
}

} // namespace kovra::backend::hosted
