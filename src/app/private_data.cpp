#include "app/private_data.h"

#include "data/firestore_chat_repository.h"
#include "platform/files/private_files.h"
#include "utils/app_folders.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::app {

void protegerLesDonnees()
{
    int corriges = 0;
    for (const QString &dossier : {AppFolders::dataDir(), AppFolders::cacheDir()}) {
        platform::makePrivateDir(dossier);
        corriges += platform::makePrivateTree(dossier);
    }

    // QSettings keeps the mode of the file it rewrites: an empty private
    // file before its first write keeps the preferences private.
    const QString preferences = Preferences::defaultFilePath();
    if (!QFile::exists(preferences)) {
        QFile vide(preferences);
        if (vide.open(QIODevice::WriteOnly))
            vide.close();
    }
    platform::makePrivateFile(preferences);

    // The local store and the copies waiting to be sent live in the user's
    // documents folder, which stays as it is.
    const QString copies = dossierCopiesPrivees();
    if (QFileInfo::exists(copies))
        corriges += platform::makePrivateTree(copies);
    const QDir documents(AppFolders::documentsDir());
    for (const QString &nom : documents.entryList({QStringLiteral("kovra.sqlite*")}, QDir::Files | QDir::Hidden)) {
        if (!platform::isPrivate(documents.filePath(nom))) {
            platform::makePrivateFile(documents.filePath(nom));
            ++corriges;
        }
    }
    if (corriges > 0)
        log::line(QStringLiteral("DOSSIERS"),
                  QStringLiteral("Accès restreint au seul propriétaire pour %1 dossiers et fichiers").arg(corriges));
}

} // namespace kovra::app
