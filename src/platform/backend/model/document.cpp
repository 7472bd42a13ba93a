#include "platform/backend/model/document.h"

#include "platform/backend/model/value_codec.h"

namespace kovra::backend {

namespace {
// First byte of every stored field map, so that the form can evolve.
constexpr char kFieldsFormat = 0x01;
} // namespace

const Value *Document::field(const FieldPath &p) const
{
    if (p.isEmpty() || p.isDocumentId())
        return nullptr;
    const auto &segs = p.segments();
    auto it = fields.find(segs.front());
    if (it == fields.end())
        return nullptr;
    const Value *cur = &it->second;
    for (qsizetype i = 1; i < segs.size(); ++i) {
        if (cur->type() != ValueType::Map)
            return nullptr;
        const Map &m = cur->toMap();
        auto next = m.find(segs[i]);
        if (next == m.end())
            return nullptr;
        cur = &next->second;
    }
    return cur;
}

QByteArray Document::encodeFields() const
{
    QByteArray out;
    out.reserve(256);
    out.append(kFieldsFormat);
    codec::encodeMapTo(out, fields);
    return out;
}

Result<Map> Document::decodeFields(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.front() != kFieldsFormat)
        return firestoreError(code::DataLoss, QStringLiteral("Données de document illisibles : format inconnu."));
    if (auto m = codec::decodeMap(bytes.sliced(1)))
        return std::move(*m);
    return firestoreError(code::DataLoss, QStringLiteral("Données de document corrompues ou tronquées."));
}

} // namespace kovra::backend
