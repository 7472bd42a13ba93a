#include "models/conversation.h"

#include "utils/graphemes.h"

#include <QRegularExpression>

namespace kovra {

Conversation Conversation::withStage(std::optional<QString> newStage, std::optional<QString> newLostReason,
                                     std::optional<QString> newStageNote) const
{
    Conversation copie = *this;
    copie.stage = std::move(newStage);
    copie.lostReason = std::move(newLostReason);
    copie.stageNote = std::move(newStageNote);
    return copie;
}

Conversation Conversation::withContact(ClientDetails business, std::optional<QString> newContactName) const
{
    Conversation copie = *this;
    copie.voravoda = std::move(business);
    if (newContactName)
        copie.contactName = std::move(*newContactName);
    return copie;
}

QString Conversation::initials() const
{
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    const QStringList mots = contactName.trimmed().split(blancs, Qt::SkipEmptyParts);
    if (mots.isEmpty())
        return QStringLiteral("?");
    QString sortie = premiersCaracteres(mots.first(), 1);
    if (mots.size() > 1)
        sortie += premiersCaracteres(mots.last(), 1);
    return sortie.toUpper();
}

} // namespace kovra
