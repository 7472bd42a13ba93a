#include "data/stage_fields.h"

namespace kovra {

using backend::Value;

namespace {

std::optional<QString> raisonPerdue(const std::optional<QString> &lostReason)
{
    return lostReason && !lostReason->isEmpty() ? lostReason : std::nullopt;
}

std::optional<QString> noteDEtape(const std::optional<QString> &note)
{
    const QString texte = note.value_or(QString()).trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

Value ouSupprime(const std::optional<QString> &texte)
{
    return texte ? Value(*texte) : Value::deleteField();
}

} // namespace

bool etapeEffacee(const std::optional<QString> &stage)
{
    return !stage || stage->isEmpty();
}

backend::Map champsEtape(const std::optional<QString> &stage, const std::optional<QString> &lostReason,
                         const std::optional<QString> &note)
{
    backend::Map m;
    if (etapeEffacee(stage)) {
        for (const char *cle : {"stage", "stageAt", "lostReason", "stageNote"})
            m[QString::fromLatin1(cle)] = Value::deleteField();
        return m;
    }
    m[QStringLiteral("stage")] = Value(*stage);
    m[QStringLiteral("stageAt")] = Value::serverTimestamp();
    m[QStringLiteral("lostReason")] = ouSupprime(raisonPerdue(lostReason));
    m[QStringLiteral("stageNote")] = ouSupprime(noteDEtape(note));
    return m;
}

db::ConversationsCompanion echoEtape(const std::optional<QString> &stage, const std::optional<QString> &lostReason,
                                     const std::optional<QString> &note, qint64 nowMs)
{
    db::ConversationsCompanion c;
    if (etapeEffacee(stage)) {
        c.stage = std::optional<QString>();
        c.stageAt = std::optional<qint64>();
        c.lostReason = std::optional<QString>();
        c.stageNote = std::optional<QString>();
        return c;
    }
    c.stage = stage;
    c.stageAt = std::optional<qint64>(nowMs);
    c.lostReason = raisonPerdue(lostReason);
    c.stageNote = noteDEtape(note);
    return c;
}

} // namespace kovra
