#pragma once
// Placeholder until the shared error dialog lands: logs the message.
#include "utils/log.h"

#include <QCoroTask>
#include <QString>

namespace kovra {

inline QCoro::Task<void> afficherErreurRacine(const QString &texte)
{
    log::line(QStringLiteral("ERREUR"), texte);
    co_return;
}

} // namespace kovra
