#pragma once
// A conversation's pipeline stage change, the one form every writer uses:
// the fields merged into the conversation document and the local echo of
// the same change. An empty stage clears the stage, its time, the lost
// reason and the note; otherwise the lost reason is kept when not empty and
// the note trimmed when something is left.
#include "db/tables.h"
#include "platform/backend/model/value.h"

#include <QString>
#include <optional>

namespace kovra {

bool etapeEffacee(const std::optional<QString> &stage);

// "stage", "stageAt" (server time), "lostReason" and "stageNote", deleted
// when they do not apply.
backend::Map champsEtape(const std::optional<QString> &stage, const std::optional<QString> &lostReason,
                         const std::optional<QString> &note);

// The same change for the local row, its time `nowMs`.
db::ConversationsCompanion echoEtape(const std::optional<QString> &stage, const std::optional<QString> &lostReason,
                                     const std::optional<QString> &note, qint64 nowMs);

} // namespace kovra
