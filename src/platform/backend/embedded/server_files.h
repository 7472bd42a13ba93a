#pragma once
// The embedded server's own files (sign-in accounts and key, documents,
// records of stored files) are the only copy there is: unlike a device's
// cache, none of them may be re-created empty once it held data. Before
// each one is opened, ServerFiles looks at it: a damaged file, or an empty
// or missing one that the server had before, refuses its service with a
// French message naming the file, and the file is left exactly as found
// (for a backup to replace it, or a repair tool to read it).
//
// Which files the server had is kept beside them ("fichiers-connus", one
// name a line, written when a file first opens); on a folder from before
// that list, any other server file with data says the server was there.
#include "platform/backend/backend_error.h"

#include <QSet>
#include <QString>

namespace kovra::backend {

class ServerFiles
{
public:
    static inline const QString kKnownList = QStringLiteral("fichiers-connus");

    // Looks at the folder as it is before anything is opened.
    explicit ServerFiles(QString serverDir);

    // `relative`: the file's path under the server folder ("auth.sqlite");
    // `service`: the French name of what it serves ("de connexion").
    // Ok when the file may be opened (created when missing).
    Status check(const QString &relative, const QString &service) const;
    // From now on, the file missing or empty is damage.
    void remember(const QString &relative);

    QString path(const QString &relative) const;

private:
    bool known(const QString &relative) const;

    QString dir_;
    QSet<QString> listed_;
    bool listExisted_ = false;
    QSet<QString> withData_; // server files holding data when this was built
};

} // namespace kovra::backend
