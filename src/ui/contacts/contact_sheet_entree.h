#pragma once
// The one place where the directories reach the customer record form: the
// form opened on a conversation, giving the updated conversation once saved
// (none when closed without a change).
#include "models/conversation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace kovra {

QCoro::Task<std::optional<Conversation>> ouvrirFicheClient(QPointer<QWidget> contexte, Conversation conversation);

} // namespace kovra
