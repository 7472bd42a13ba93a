#pragma once
// One write of a batch or transaction, and how it changes a document.
#include "platform/backend/model/document.h"

#include <QList>

namespace kovra::backend {

struct Precondition
{
    enum class Kind { None, Exists, NotExists, UpdateTime };
    Kind kind = Kind::None;
    Timestamp updateTime; // for UpdateTime: the version the writer read
};

struct WriteOp
{
    enum class Kind {
        Set,    // replaces the whole document
        Merge,  // set with merge: nested maps merged deeply, other fields kept
        Update, // keys of data are dotted field paths; fails "not-found" when the document is missing
        Delete, // removes the document (its sub-collections stay)
    };
    Kind kind = Kind::Set;
    ResourcePath path; // a document path
    Map data;          // may hold sentinels: serverTimestamp, increment, arrayUnion, deleteField
    Precondition precondition;

    static WriteOp set(ResourcePath p, Map data);
    static WriteOp merge(ResourcePath p, Map data);
    static WriteOp update(ResourcePath p, Map dottedData);
    static WriteOp remove(ResourcePath p);

    // "invalid-argument": not a document path, an invalid dotted key, a
    // deleteField inside Set data or inside an array, a sentinel inside an
    // array, an update with no field.
    Status validate() const;
};

// How server timestamps resolve while applying a write.
struct ApplyContext
{
    bool local = false;    // on this device, before the server has it: pending timestamps
    Timestamp commitTime;  // the server's commit time (or the local estimate)
};

// The document after the write, or nullopt when the write deletes it.
// Errors: "not-found" (update of a missing document), "failed-precondition"
// (precondition not met), "invalid-argument". Increment: integer plus
// integer stays integer (saturating at the 64-bit limits); a double on either
// side gives a double; a non-number field counts as 0. Array union appends
// the elements not already present (strict deep equality); a non-array field
// becomes an empty array first. createTime is kept from the current document
// (or set to commitTime); updateTime is commitTime.
Result<std::optional<Document>> applyWrite(const WriteOp &op, const std::optional<Document> &current,
                                           const ApplyContext &ctx);

} // namespace kovra::backend
