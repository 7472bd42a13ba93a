#pragma once
// What the device does with a data push it receives (EmbeddedPush hands
// them over, with the workspace its signed-in user belongs to): call pushes
// ("appel_entrant", "appel_fin") have nothing to do on a desktop; a
// location request ("terminal_localiser") needs the device anti-theft
// service, which this desktop does not run, and is logged; every other push
// goes to ingestPushMessage, unless it names another workspace than the
// device's (logged, nothing written).
//
// `base`: the store to write into; the application gives its own, so that
// the open screens see the message at once. Without one, a connection of
// its own to "kovra.sqlite" is opened for the push and closed after it.
#include "sync/push_ingest.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

namespace kovra::db {
class AppDatabase;
}

namespace kovra {

QCoro::Task<void> firebaseMessagingBackgroundHandler(QString espaceAppareil, QVariantMap data,
                                                     db::AppDatabase *base = nullptr);

} // namespace kovra
