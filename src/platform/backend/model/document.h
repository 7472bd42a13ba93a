#pragma once
// A stored document: its path, fields and the server times of its creation
// and last change.
#include "platform/backend/model/paths.h"
#include "platform/backend/model/value.h"

namespace kovra::backend {

struct Document
{
    ResourcePath path;
    Map fields;
    Timestamp createTime;
    Timestamp updateTime;

    QString id() const { return path.lastSegment(); }
    // The field at a dotted path, or nullptr (documentId() has no field: use nameValue()).
    const Value *field(const FieldPath &p) const;
    Value nameValue() const { return Value::reference(path.toString()); }
    bool operator==(const Document &o) const
    {
        return path == o.path && fields == o.fields && createTime == o.createTime
               && updateTime == o.updateTime;
    }

    // Binary form of the fields for storage (times are stored beside it).
    QByteArray encodeFields() const;
    static Result<Map> decodeFields(QByteArrayView bytes); // "data-loss" on corrupt input
};

} // namespace kovra::backend
