#include "platform/backend/hosted/documents/document_proto.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace kovra::backend::hosted {
namespace {

const DatabaseNames kNames(QStringLiteral("demo-kovra"));
const std::string kRoot = "projects/demo-kovra/databases/(default)/documents";

ResourcePath path(const char *p) { return ResourcePath::parse(QString::fromUtf8(p)).take(); }
FieldPath field(const char *p) { return FieldPath::parse(QString::fromUtf8(p)).take(); }

// Every kind of value goes out and comes back unchanged, in the wire form
// the service expects.
TEST(DocumentProto, ValuesGoOutAndComeBackUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        Value value;
        v1::Value::ValueTypeCase wire;
    };
    const Case cases[] = {
        {"null", Value(), v1::Value::kNullValue},
        {"true", Value(true), v1::Value::kBooleanValue},
        {"largest integer", Value(std::numeric_limits<qint64>::max()), v1::Value::kIntegerValue},
        {"negative integer", Value(qint64(-42)), v1::Value::kIntegerValue},
        {"double", Value(3.25), v1::Value::kDoubleValue},
        {"NaN", Value(nan), v1::Value::kDoubleValue},
        {"infinity", Value(inf), v1::Value::kDoubleValue},
        {"minus infinity", Value(-inf), v1::Value::kDoubleValue},
        {"timestamp", Value(Timestamp{1'700'000'000, 123'456'000}), v1::Value::kTimestampValue},
        {"text", Value(QStringLiteral("Crème brûlée ✓ 🍰")), v1::Value::kStringValue},
        {"bytes with zeros", Value::bytes(QByteArray("\0a\0\xff", 4)), v1::Value::kBytesValue},
        {"reference", Value::reference(QStringLiteral("tenants/t1/items/x")), v1::Value::kReferenceValue},
        {"geo point", Value(GeoPoint{5.3599, -4.0083}), v1::Value::kGeoPointValue},
        {"empty array", Value(Array{}), v1::Value::kArrayValue},
        {"empty map", Value(Map{}), v1::Value::kMapValue},
        {"nested", Value(Map{{QStringLiteral("lignes"), Value(Array{Value(1), Value(Map{{QStringLiteral("q"), Value(2.5)}})})},
                             {QStringLiteral("à"), Value(QStringLiteral("b"))}}),
         v1::Value::kMapValue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const v1::Value wire = toProto(c.value, kNames);
        EXPECT_EQ(wire.value_type_case(), c.wire);
        auto back = fromProto(wire, kNames);
        ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();
        EXPECT_EQ(*back, c.value) << back->debugString().toStdString();
    }
}

TEST(DocumentProto, WireFormsOfNamesAndTimes)
{
    EXPECT_EQ(toProto(Value::reference(QStringLiteral("a/b")), kNames).reference_value(), kRoot + "/a/b");
    const v1::Value t = toProto(Value(Timestamp{12, 345'678'000}), kNames);
    EXPECT_EQ(t.timestamp_value().seconds(), 12);
    EXPECT_EQ(t.timestamp_value().nanos(), 345'678'000);
    // A server timestamp still pending on this device is nothing the server may store.
    EXPECT_EQ(toProto(Value(PendingServerTimestamp{Timestamp{1, 0}}), kNames).value_type_case(), v1::Value::kNullValue);

    EXPECT_EQ(kNames.database(), "projects/demo-kovra/databases/(default)");
    EXPECT_EQ(kNames.parentOf(path("conversations")), kRoot);
    EXPECT_EQ(kNames.parentOf(path("tenants/t1/messages")), kRoot + "/tenants/t1");
    EXPECT_EQ(kNames.pathOf(kRoot + "/tenants/t1")->toString(), QStringLiteral("tenants/t1"));
}

TEST(DocumentProto, UnreadableAnswersAreRefusedWithTheirReason)
{
    struct Case
    {
        const char *name;
        v1::Value wire;
    };
    v1::Value untyped;
    v1::Value otherDatabase;
    otherDatabase.set_reference_value("projects/autre/databases/(default)/documents/a/b");
    v1::Value nestedUntyped;
    nestedUntyped.mutable_array_value()->add_values();
    for (const Case &c : {Case{"no type", untyped}, Case{"reference to another database", otherDatabase},
                          Case{"untyped inside an array", nestedUntyped}}) {
        SCOPED_TRACE(c.name);
        auto v = fromProto(c.wire, kNames);
        ASSERT_FALSE(v.ok());
        EXPECT_EQ(v.error().code, QLatin1String(code::Internal));
        EXPECT_TRUE(v.error().message.startsWith(QStringLiteral("Réponse du serveur de documents illisible")));
    }
}

TEST(DocumentProto, DocumentsKeepTheirPathFieldsAndExactTimes)
{
    v1::Document wire;
    wire.set_name(kRoot + "/tenants/t1/items/x");
    (*wire.mutable_fields())["prix"].set_integer_value(1500);
    (*wire.mutable_fields())["nom"].set_string_value("Pagne");
    wire.mutable_create_time()->set_seconds(100);
    wire.mutable_create_time()->set_nanos(1);
    wire.mutable_update_time()->set_seconds(200);
    wire.mutable_update_time()->set_nanos(999'999'999);
    auto doc = documentFromProto(wire, kNames);
    ASSERT_TRUE(doc.ok()) << doc.error().toString().toStdString();
    EXPECT_EQ(doc->path.toString(), QStringLiteral("tenants/t1/items/x"));
    EXPECT_EQ(doc->fields.at(QStringLiteral("prix")), Value(1500));
    EXPECT_EQ(doc->fields.at(QStringLiteral("nom")), Value("Pagne"));
    // Versions are compared in transactions and preconditions: never rounded.
    EXPECT_EQ(doc->createTime, (Timestamp{100, 1}));
    EXPECT_EQ(doc->updateTime, (Timestamp{200, 999'999'999}));

    wire.set_name(kRoot + "/tenants");
    EXPECT_FALSE(documentFromProto(wire, kNames).ok());
    wire.set_name("projects/demo-kovra/databases/autre/documents/a/b");
    EXPECT_FALSE(documentFromProto(wire, kNames).ok());
}

TEST(DocumentProto, FieldPathsQuoteWhatIsNotAnIdentifier)
{
    struct Case
    {
        FieldPath path;
        std::string text;
    };
    const Case cases[] = {
        {field("total"), "total"},
        {field("stats.total_ttc"), "stats.total_ttc"},
        {FieldPath::fromSegments({QStringLiteral("prix TTC"), QStringLiteral("x")}), "`prix TTC`.x"},
        {FieldPath::fromSegments({QStringLiteral("1er")}), "`1er`"},
        {FieldPath::fromSegments({QStringLiteral("a`b\\c")}), "`a\\`b\\\\c`"},
        {FieldPath::fromSegments({QStringLiteral("été")}), "`été`"},
        {FieldPath::documentId(), "__name__"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fieldPathText(c.path), c.text) << c.path.toString().toStdString();
}

using FF = v1::StructuredQuery::FieldFilter;

TEST(DocumentProto, FiltersTakeTheirWireForm)
{
    struct Case
    {
        const char *name;
        Filter filter;
        FF::Operator op; // OPERATOR_UNSPECIFIED: a unary filter
        v1::StructuredQuery::UnaryFilter::Operator unary;
    };
    const auto none = v1::StructuredQuery::UnaryFilter::OPERATOR_UNSPECIFIED;
    const Case cases[] = {
        {"equal", {field("etat"), FilterOp::Equal, Value("ouvert")}, FF::EQUAL, none},
        {"less than", {field("n"), FilterOp::LessThan, Value(3)}, FF::LESS_THAN, none},
        {"at most", {field("n"), FilterOp::LessThanOrEqual, Value(3)}, FF::LESS_THAN_OR_EQUAL, none},
        {"more than", {field("n"), FilterOp::GreaterThan, Value(3)}, FF::GREATER_THAN, none},
        {"at least", {field("n"), FilterOp::GreaterThanOrEqual, Value(3)}, FF::GREATER_THAN_OR_EQUAL, none},
        {"in", {field("n"), FilterOp::In, Value(Array{Value(1), Value(2)})}, FF::IN, none},
        {"array contains", {field("tags"), FilterOp::ArrayContains, Value("vip")}, FF::ARRAY_CONTAINS, none},
        {"array contains any", {field("tags"), FilterOp::ArrayContainsAny, Value(Array{Value("a")})},
         FF::ARRAY_CONTAINS_ANY, none},
        {"equal to null", {field("fin"), FilterOp::Equal, Value()}, FF::OPERATOR_UNSPECIFIED,
         v1::StructuredQuery::UnaryFilter::IS_NULL},
        {"equal to NaN", {field("x"), FilterOp::Equal, Value(std::nan(""))}, FF::OPERATOR_UNSPECIFIED,
         v1::StructuredQuery::UnaryFilter::IS_NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QuerySpec q;
        q.collection = path("tenants/t1/items");
        q.filters = {c.filter};
        auto wire = queryToProto(q, kNames);
        ASSERT_TRUE(wire.ok()) << wire.error().toString().toStdString();
        EXPECT_EQ(wire->parent, kRoot + "/tenants/t1");
        ASSERT_EQ(wire->query.from_size(), 1);
        EXPECT_EQ(wire->query.from(0).collection_id(), "items");
        const v1::StructuredQuery::Filter &f = wire->query.where();
        if (c.op == FF::OPERATOR_UNSPECIFIED) {
            ASSERT_TRUE(f.has_unary_filter());
            EXPECT_EQ(f.unary_filter().op(), c.unary);
            EXPECT_EQ(f.unary_filter().field().field_path(), fieldPathText(c.filter.field));
        } else {
            ASSERT_TRUE(f.has_field_filter());
            EXPECT_EQ(f.field_filter().op(), c.op);
            EXPECT_EQ(f.field_filter().field().field_path(), fieldPathText(c.filter.field));
            EXPECT_EQ(*fromProto(f.field_filter().value(), kNames), c.filter.value);
        }
    }
}

TEST(DocumentProto, QueriesCarryAllFiltersTheNormalisedOrderLimitAndCursors)
{
    QuerySpec q;
    q.collection = path("ventes");
    q.filters = {{field("agence"), FilterOp::Equal, Value("Plateau")},
                 {field("total"), FilterOp::GreaterThan, Value(1000)},
                 {FieldPath::documentId(), FilterOp::In, Value(Array{Value("v1"), Value::reference(QStringLiteral("ventes/v2"))})}};
    q.orderBy = {{field("total"), true}};
    q.limit = 25;
    q.startAt = Bound{{Value(5000), Value("v9")}, false}; // startAfter
    q.endAt = Bound{{Value(1500)}, false};                 // endBefore
    auto wire = queryToProto(q, kNames);
    ASSERT_TRUE(wire.ok()) << wire.error().toString().toStdString();
    EXPECT_EQ(wire->parent, kRoot);

    const auto &all = wire->query.where().composite_filter();
    EXPECT_EQ(all.op(), v1::StructuredQuery::CompositeFilter::AND);
    ASSERT_EQ(all.filters_size(), 3);
    // Names are full resource names, plain ids included.
    const auto &names = all.filters(2).field_filter().value().array_value();
    ASSERT_EQ(names.values_size(), 2);
    EXPECT_EQ(names.values(0).reference_value(), kRoot + "/ventes/v1");
    EXPECT_EQ(names.values(1).reference_value(), kRoot + "/ventes/v2");

    // The explicit order, then the name in the same direction.
    ASSERT_EQ(wire->query.order_by_size(), 2);
    EXPECT_EQ(wire->query.order_by(0).field().field_path(), "total");
    EXPECT_EQ(wire->query.order_by(0).direction(), v1::StructuredQuery::DESCENDING);
    EXPECT_EQ(wire->query.order_by(1).field().field_path(), "__name__");
    EXPECT_EQ(wire->query.order_by(1).direction(), v1::StructuredQuery::DESCENDING);

    EXPECT_EQ(wire->query.limit().value(), 25);
    EXPECT_FALSE(wire->query.start_at().before()); // after its values
    ASSERT_EQ(wire->query.start_at().values_size(), 2);
    EXPECT_EQ(wire->query.start_at().values(0).integer_value(), 5000);
    EXPECT_EQ(wire->query.start_at().values(1).reference_value(), kRoot + "/ventes/v9");
    EXPECT_TRUE(wire->query.end_at().before()); // before its values: excluded

    q.startAt = Bound{{Value(5000)}, true}; // startAt
    q.endAt = Bound{{Value(1500)}, true};   // endAt
    wire = queryToProto(q, kNames);
    EXPECT_TRUE(wire->query.start_at().before());
    EXPECT_FALSE(wire->query.end_at().before());

    q.limit = -1;
    auto refused = queryToProto(q, kNames);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, QLatin1String(code::InvalidArgument));
}

struct Transform
{
    std::string path;
    const char *kind; // "time", "increment", "union"
};

void expectTransforms(const v1::Write &w, const std::vector<Transform> &expected)
{
    ASSERT_EQ(size_t(w.update_transforms_size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto &t = w.update_transforms(int(i));
        EXPECT_EQ(t.field_path(), expected[i].path);
        const std::string kind = expected[i].kind;
        if (kind == "time")
            EXPECT_EQ(t.set_to_server_value(), v1::DocumentTransform::FieldTransform::REQUEST_TIME);
        else if (kind == "increment")
            EXPECT_TRUE(t.has_increment());
        else
            EXPECT_TRUE(t.has_append_missing_elements());
    }
}

std::vector<std::string> maskOf(const v1::Write &w)
{
    return {w.update_mask().field_paths().begin(), w.update_mask().field_paths().end()};
}

TEST(DocumentProto, WritesBecomeDocumentsMasksTransformsAndPreconditions)
{
    const ResourcePath doc = path("tenants/t1/conversations/c1");
    const std::string name = kRoot + "/tenants/t1/conversations/c1";

    // Set: the whole document, markers as transforms, no mask.
    auto set = writeToProto(WriteOp::set(doc, Map{{QStringLiteral("texte"), Value("Bonjour")},
                                                  {QStringLiteral("envoye"), Value::serverTimestamp()},
                                                  {QStringLiteral("stats"), Value(Map{{QStringLiteral("n"), Value::increment(1)}})}}),
                            kNames);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set->update().name(), name);
    EXPECT_FALSE(set->has_update_mask());
    EXPECT_FALSE(set->has_current_document());
    EXPECT_EQ(set->update().fields().at("texte").string_value(), "Bonjour");
    EXPECT_FALSE(set->update().fields().contains("envoye"));
    EXPECT_EQ(set->update().fields().at("stats").map_value().fields_size(), 0);
    expectTransforms(*set, {{"envoye", "time"}, {"stats.n", "increment"}});

    // Merge: the leaves as the mask; a deleted field in the mask without value.
    auto merge = writeToProto(
        WriteOp::merge(doc, Map{{QStringLiteral("client"), Value(Map{{QStringLiteral("nom"), Value("Awa")},
                                                                      {QStringLiteral("ancien"), Value::deleteField()}})},
                                {QStringLiteral("tags"), Value::arrayUnion(Array{Value("vip")})},
                                {QStringLiteral("vide"), Value(Map{})}}),
        kNames);
    ASSERT_TRUE(merge.ok());
    EXPECT_EQ(maskOf(*merge), (std::vector<std::string>{"client.nom", "vide", "client.ancien"}));
    EXPECT_EQ(merge->update().fields().at("client").map_value().fields().at("nom").string_value(), "Awa");
    EXPECT_FALSE(merge->update().fields().at("client").map_value().fields().contains("ancien"));
    EXPECT_FALSE(merge->update().fields().contains("tags"));
    expectTransforms(*merge, {{"tags", "union"}});

    // Update: dotted keys as the mask, the document must exist.
    auto update = writeToProto(WriteOp::update(doc, Map{{QStringLiteral("etat.lu"), Value(true)},
                                                        {QStringLiteral("nonLus"), Value::increment(-1)},
                                                        {QStringLiteral("brouillon"), Value::deleteField()}}),
                               kNames);
    ASSERT_TRUE(update.ok());
    EXPECT_EQ(maskOf(*update), (std::vector<std::string>{"etat.lu", "brouillon"}));
    EXPECT_TRUE(update->update().fields().at("etat").map_value().fields().at("lu").boolean_value());
    EXPECT_TRUE(update->current_document().exists());
    expectTransforms(*update, {{"nonLus", "increment"}});

    // An update of markers only still says it is an update (an empty mask).
    auto touch = writeToProto(WriteOp::update(doc, Map{{QStringLiteral("vu"), Value::serverTimestamp()}}), kNames);
    ASSERT_TRUE(touch.ok());
    EXPECT_TRUE(touch->has_update_mask());
    EXPECT_EQ(touch->update_mask().field_paths_size(), 0);

    auto removal = writeToProto(WriteOp::remove(doc), kNames);
    ASSERT_TRUE(removal.ok());
    EXPECT_EQ(removal->delete_(), name);
    EXPECT_FALSE(removal->has_update());

    struct Case
    {
        Precondition precondition;
        v1::Precondition::ConditionTypeCase wire;
        bool exists;
    };
    const Case conditions[] = {
        {{Precondition::Kind::Exists, {}}, v1::Precondition::kExists, true},
        {{Precondition::Kind::NotExists, {}}, v1::Precondition::kExists, false},
        {{Precondition::Kind::UpdateTime, Timestamp{77, 123'456'789}}, v1::Precondition::kUpdateTime, false},
    };
    for (const Case &c : conditions) {
        WriteOp op = WriteOp::set(doc, Map{{QStringLiteral("a"), Value(1)}});
        op.precondition = c.precondition;
        auto w = writeToProto(op, kNames);
        ASSERT_TRUE(w.ok());
        ASSERT_EQ(w->current_document().condition_type_case(), c.wire);
        if (c.wire == v1::Precondition::kExists)
            EXPECT_EQ(w->current_document().exists(), c.exists);
        else
            EXPECT_EQ(fromProto(w->current_document().update_time()), (Timestamp{77, 123'456'789}));
    }

    auto bad = writeToProto(WriteOp::set(path("tenants"), Map{}), kNames);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, QLatin1String(code::InvalidArgument));
}

TEST(DocumentProto, StatusCodesBecomeTheBackendsCodesInFrench)
{
    struct Case
    {
        grpc::StatusCode status;
        const char *code;
        const char *message;
    };
    const Case cases[] = {
        {grpc::StatusCode::CANCELLED, code::Cancelled, "Requête annulée."},
        {grpc::StatusCode::UNKNOWN, code::Unknown, "Erreur inattendue du serveur de documents (code 2)."},
        {grpc::StatusCode::INVALID_ARGUMENT, code::InvalidArgument,
         "Requête refusée par le serveur de documents : argument invalide (ventes)."},
        {grpc::StatusCode::DEADLINE_EXCEEDED, code::DeadlineExceeded,
         "Le serveur de documents n'a pas répondu à temps. Vérifiez la connexion."},
        {grpc::StatusCode::NOT_FOUND, code::NotFound, "Introuvable : ventes."},
        {grpc::StatusCode::ALREADY_EXISTS, code::AlreadyExists, "Le document « ventes » existe déjà."},
        {grpc::StatusCode::PERMISSION_DENIED, code::PermissionDenied, "Accès refusé à ventes"},
        {grpc::StatusCode::RESOURCE_EXHAUSTED, code::ResourceExhausted,
         "Trop de demandes au serveur de documents. Réessayez dans quelques minutes."},
        {grpc::StatusCode::FAILED_PRECONDITION, code::FailedPrecondition,
         "Requête refusée par le serveur de documents : condition non remplie (ventes)."},
        {grpc::StatusCode::ABORTED, code::Aborted, "Transaction interrompue : ventes a changé entre-temps."},
        {grpc::StatusCode::OUT_OF_RANGE, code::OutOfRange, "Valeur hors limites (ventes)."},
        {grpc::StatusCode::UNIMPLEMENTED, code::Unimplemented, "Opération non prise en charge par le serveur de documents."},
        {grpc::StatusCode::INTERNAL, code::Internal, "Erreur interne du serveur de documents."},
        {grpc::StatusCode::UNAVAILABLE, code::Unavailable, "Le serveur est injoignable (hors ligne)."},
        {grpc::StatusCode::DATA_LOSS, code::DataLoss, "Données perdues ou corrompues sur le serveur de documents."},
        {grpc::StatusCode::UNAUTHENTICATED, code::Unauthenticated,
         "Identité refusée par le serveur de documents : reconnectez-vous."},
    };
    for (const Case &c : cases) {
        const BackendError e = errorFromStatus(grpc::Status(c.status, "detail in English"), QStringLiteral("ventes"));
        EXPECT_EQ(e.domain, ErrorDomain::Firestore);
        EXPECT_EQ(e.code, QLatin1String(c.code));
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
    }
}

TEST(DocumentProto, CommitFailuresAreToldAsTheEmbeddedServerTellsThem)
{
    WriteOp create = WriteOp::set(path("c/neuf"), Map{{QStringLiteral("a"), Value(1)}});
    create.precondition.kind = Precondition::Kind::NotExists;
    WriteOp versioned = WriteOp::set(path("c/lu"), Map{});
    versioned.precondition = {Precondition::Kind::UpdateTime, Timestamp{5, 0}};
    WriteOp mustExist = WriteOp::remove(path("c/present"));
    mustExist.precondition.kind = Precondition::Kind::Exists;
    const WriteOp first = WriteOp::update(path("c/u1"), Map{{QStringLiteral("a"), Value(1)}});
    const WriteOp second = WriteOp::update(path("c/u2"), Map{{QStringLiteral("a"), Value(1)}});

    struct Case
    {
        const char *name;
        grpc::StatusCode status;
        std::string message;
        QList<WriteOp> writes;
        const char *code;
        const char *french;
    };
    const Case cases[] = {
        {"create of an existing document", grpc::StatusCode::ALREADY_EXISTS, "entity already exists", {first, create},
         code::FailedPrecondition, "Le document « c/neuf » existe déjà."},
        {"changed version", grpc::StatusCode::FAILED_PRECONDITION, "the stored version does not match",
         {versioned}, code::FailedPrecondition, "Le document « c/lu » a changé depuis sa lecture."},
        {"required document missing", grpc::StatusCode::NOT_FOUND, "no entity", {mustExist},
         code::FailedPrecondition, "Le document « c/present » n'existe pas."},
        {"update of a missing document", grpc::StatusCode::NOT_FOUND, "No document to update", {first},
         code::NotFound, "Mise à jour impossible : le document « c/u1 » n'existe pas."},
        {"the message names which", grpc::StatusCode::NOT_FOUND, "No document to update: " + kRoot + "/c/u2",
         {first, second}, code::NotFound, "Mise à jour impossible : le document « c/u2 » n'existe pas."},
        {"anything else", grpc::StatusCode::UNAVAILABLE, "connection reset", {first}, code::Unavailable,
         "Le serveur est injoignable (hors ligne)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BackendError e = commitErrorFromStatus(grpc::Status(c.status, c.message), c.writes, kNames);
        EXPECT_EQ(e.code, QLatin1String(c.code));
        EXPECT_EQ(e.message, QString::fromUtf8(c.french));
    }
}

} // namespace
} // namespace kovra::backend::hosted
