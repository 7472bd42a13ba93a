#pragma once
// The document database's own types written as the messages of the hosted
// database's v1 gRPC API, and read back from them: values, documents and
// their resource names, queries, writes, and the calls' status codes turned
// into the backend's errors with their French messages.
//
// What comes from the server is read strictly: a message that does not say
// what it should (a value without a type, a name outside this database) is
// an "internal" error naming it, never a guess.
#include "platform/backend/model/query_spec.h"
#include "platform/backend/model/write_op.h"

#include <google/firestore/v1/document.pb.h>
#include <google/firestore/v1/query.pb.h>
#include <google/firestore/v1/write.pb.h>
#include <grpcpp/support/status.h>

#include <string>

namespace kovra::backend::hosted {

namespace v1 = google::firestore::v1;

// Resource names of one database: "projects/<p>/databases/<d>/documents/<path>".
class DatabaseNames
{
public:
    explicit DatabaseNames(const QString &projectId, const QString &databaseId = QStringLiteral("(default)"));

    const std::string &database() const { return database_; } // projects/<p>/databases/<d>
    const std::string &root() const { return root_; }         // .../documents
    std::string documentName(const ResourcePath &path) const;
    // Where a query of the collection runs: the root, or the document that
    // holds a sub-collection.
    std::string parentOf(const ResourcePath &collection) const;
    Result<ResourcePath> pathOf(const std::string &name) const;

private:
    std::string database_;
    std::string root_;
};

google::protobuf::Timestamp toProto(Timestamp t);
Timestamp fromProto(const google::protobuf::Timestamp &t);

// Pending server timestamps exist on the device only and go out as null;
// write markers are not values (writeToProto turns them into transforms).
v1::Value toProto(const Value &value, const DatabaseNames &names);
Result<Value> fromProto(const v1::Value &value, const DatabaseNames &names);

Result<Document> documentFromProto(const v1::Document &doc, const DatabaseNames &names);

// "a.b", with the segments that are not plain identifiers between backquotes
// ("`prix TTC`.total"); the document's name is "__name__".
std::string fieldPathText(const FieldPath &path);

struct ProtoQuery
{
    std::string parent;
    v1::StructuredQuery query;
};

// The query in its normalised order (the name last), so that the server's
// order and the cursors agree with the device's. "invalid-argument" when the
// query is invalid.
Result<ProtoQuery> queryToProto(const QuerySpec &query, const DatabaseNames &names);

// Set: the whole document. Merge: the leaf fields of the data as the update
// mask. Update: the dotted keys as the mask and the document required to
// exist. Server timestamps, increments and array unions become field
// transforms; deleted fields are in the mask without a value.
Result<v1::Write> writeToProto(const WriteOp &op, const DatabaseNames &names);

// The error of a failed call, with the code and the French message the
// embedded backend gives for the same failure. `subject` names what was
// asked for (a document or collection path) in the messages that need it.
BackendError errorFromStatus(const grpc::Status &status, const QString &subject = {});

// The error of a failed commit: a precondition or a missing document is told
// as the embedded server tells it ("failed-precondition" for a precondition
// given by the caller, "not-found" for the update of a missing document),
// naming the document the server's message names.
BackendError commitErrorFromStatus(const grpc::Status &status, const QList<WriteOp> &writes,
                                   const DatabaseNames &names);

} // namespace kovra::backend::hosted
