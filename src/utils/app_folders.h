#pragma once
// Where the application keeps its files. Every folder is created on demand,
// so callers can write into the returned path right away.
#include <QString>

namespace kovra {

class AppFolders
{
public:
    // QStandardPaths::AppDataLocation.
    static QString dataDir();
    // QStandardPaths::CacheLocation.
    static QString cacheDir();
    // The user's documents (QStandardPaths::DocumentsLocation), where exports go.
    static QString documentsDir();
    // dataDir()/logs.
    static QString logDir();
    // dataDir()/backend: the embedded backend's files.
    static QString backendDir();

    // Puts every folder under `root` (data/, cache/, documents/); an empty
    // root restores the standard locations.
    static void setRootForTests(const QString &root);
};

} // namespace kovra
