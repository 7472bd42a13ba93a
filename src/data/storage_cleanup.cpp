#include "data/storage_cleanup.h"

#include "platform/backend/backend_services.h"
#include "platform/backend/file_storage.h"
#include "utils/log.h"

#include <QUrl>

namespace kovra {

bool estDansLaMediatheque(const QString &url)
{
    const QString decodee = QUrl::fromPercentEncoding(url.toUtf8());
    return decodee.contains(QLatin1String("/mediatheque/"));
}

QCoro::Task<void> deleteStorageByUrl(QString url)
{
    url = url.trimmed();
    if (url.isEmpty() || estDansLaMediatheque(url))
        co_return;
    backend::FileStorage *stockage = backend::BackendServices::current().storage;
    if (!stockage)
        co_return;
    backend::Result<backend::StorageRef> ref = stockage->refFromUrl(url);
    if (!ref.ok())
        co_return;
    const QStringList dossiers = ref->fullPath().split(QLatin1Char('/'));
    if (dossiers.contains(QLatin1String("mediatheque")))
        co_return;
    try {
        QCoro::Task<void> suppression = ref->deleteObject();
        co_await std::move(suppression);
    } catch (const std::exception &e) {
        log::failure(QStringLiteral("STOCKAGE"), QStringLiteral("fichier non supprimé"), QString::fromUtf8(e.what()));
    }
}

} // namespace kovra
