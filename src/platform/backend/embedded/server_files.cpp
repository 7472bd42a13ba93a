#include "platform/backend/embedded/server_files.h"

#include "platform/sqlite/file_health.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kovra::backend {

namespace {

const QStringList kServerFiles{QStringLiteral("auth.sqlite"), QStringLiteral("documents.sqlite"),
                               QStringLiteral("storage/storage.sqlite")};

BackendError refusal(const QString &path, const QString &service, const QString &state)
{
    return firestoreError(code::DataLoss,
                          QStringLiteral("Le fichier du serveur « %1 » %2. Le service %3 n'est pas démarré et le "
                                         "fichier est conservé tel quel : restaurez-le depuis une sauvegarde. "
                                         "L'application continue hors ligne.")
                              .arg(QDir::toNativeSeparators(path), state, service));
}

} // namespace

ServerFiles::ServerFiles(QString serverDir) : dir_(std::move(serverDir))
{
    QFile list(path(kKnownList));
    if (list.open(QIODevice::ReadOnly)) {
        listExisted_ = true;
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QString name = QString::fromUtf8(line).trimmed();
            if (!name.isEmpty())
                listed_.insert(name);
        }
    }
    for (const QString &name : kServerFiles) {
        if (QFileInfo(path(name)).size() > 0)
            withData_.insert(name);
    }
}

QString ServerFiles::path(const QString &relative) const
{
    return dir_ + QLatin1Char('/') + relative;
}

bool ServerFiles::known(const QString &relative) const
{
    if (listed_.contains(relative))
        return true;
    if (listExisted_)
        return false;
    for (const QString &other : withData_) {
        if (other != relative)
            return true;
    }
    return false;
}

Status ServerFiles::check(const QString &relative, const QString &service) const
{
    const QString file = path(relative);
    const sqlite::FileHealth health = sqlite::checkFile(file);
    switch (health.state) {
    case sqlite::FileHealth::State::Sound:
        return Ok{};
    case sqlite::FileHealth::State::Damaged:
        log::failure(QStringLiteral("BACKEND"), QStringLiteral("Fichier du serveur endommagé : %1").arg(file),
                     health.detail);
        return refusal(file, service, QStringLiteral("est endommagé"));
    case sqlite::FileHealth::State::Empty:
        if (known(relative))
            return refusal(file, service, QStringLiteral("est vide alors qu'il contenait des données"));
        return Ok{};
    case sqlite::FileHealth::State::Absent:
        if (known(relative))
            return refusal(file, service, QStringLiteral("a disparu alors qu'il contenait des données"));
        return Ok{};
    }
    return Ok{};
}

void ServerFiles::remember(const QString &relative)
{
    if (listed_.contains(relative))
        return;
    listed_.insert(relative);
    listExisted_ = true;
    QStringList names(listed_.begin(), listed_.end());
    names.sort();
    QSaveFile list(path(kKnownList));
    if (!list.open(QIODevice::WriteOnly)) {
        log::failure(QStringLiteral("BACKEND"), QStringLiteral("Liste des fichiers du serveur non écrite"),
                     list.errorString());
        return;
    }
    list.write((names.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!list.commit())
        log::failure(QStringLiteral("BACKEND"), QStringLiteral("Liste des fichiers du serveur non écrite"),
                     list.errorString());
}

} // namespace kovra::backend
