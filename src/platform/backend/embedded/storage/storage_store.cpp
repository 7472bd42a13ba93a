#include "platform/backend/embedded/storage/storage_store.h"

#include "platform/files/private_files.h"
#include "utils/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>

#include <limits>

namespace kovra::backend {

namespace {

const QString kTag = QStringLiteral("STOCKAGE");

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + bytes));
    return QString::fromLatin1(raw.toHex());
}

// A version-4 UUID from the system's secure generator: the download token
// is the only secret between a download address and the bytes.
QString newDownloadToken()
{
    QByteArray raw(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + 16));
    raw[6] = static_cast<char>((raw[6] & 0x0f) | 0x40);
    raw[8] = static_cast<char>((raw[8] & 0x3f) | 0x80);
    const QString hex = QString::fromLatin1(raw.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
           + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

bool isBlobName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
    return re.match(s).hasMatch();
}

BackendError corrupt(const QString &path)
{
    return storageError(storage_code::Unknown,
                        QStringLiteral("Métadonnées du fichier « %1 » corrompues.").arg(path));
}

BackendError notFound(const QString &path)
{
    return storageError(storage_code::ObjectNotFound, QStringLiteral("Le fichier « %1 » n'existe pas.").arg(path));
}

// A prepared statement; finalised when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    void bind(int i, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(stmt_, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    int step() { return sqlite3_step(stmt_); }
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    QString text(int col) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
    }
    qint64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    int type(int col) const { return sqlite3_column_type(stmt_, col); }

private:
    sqlite3_stmt *stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS objects (
    path         TEXT PRIMARY KEY NOT NULL,
    blob         TEXT NOT NULL UNIQUE,
    size         INTEGER NOT NULL,
    content_type TEXT NOT NULL,
    md5          TEXT NOT NULL,
    created_ms   INTEGER NOT NULL,
    updated_ms   INTEGER NOT NULL,
    custom_json  TEXT NOT NULL,
    tokens       TEXT NOT NULL
);
)sql";

constexpr const char *kSelectRow =
    "SELECT blob, size, content_type, md5, created_ms, updated_ms, custom_json, tokens FROM objects WHERE path = ?1";

} // namespace

struct StorageStore::Session
{
    UploadStart start;
    QFile file;
    QCryptographicHash md5{QCryptographicHash::Md5};
    qint64 received = 0;
};

StorageStore::StorageStore(QString folder, QString bucket) : folder_(std::move(folder)), bucket_(std::move(bucket))
{
}

StorageStore::~StorageStore()
{
    for (auto &[id, session] : sessions_) {
        session->file.close();
        session->file.remove();
    }
    sessions_.clear();
    if (db_)
        sqlite3_close(db_);
}

BackendError StorageStore::dbError(const QString &what) const
{
    return storageError(storage_code::Unknown,
                        QStringLiteral("Base des fichiers : %1 : %2")
                            .arg(what, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("non ouverte")));
}

Status StorageStore::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QStringLiteral("erreur inconnue");
        sqlite3_free(message);
        return storageError(storage_code::Unknown, QStringLiteral("Base des fichiers : %1").arg(text));
    }
    return Ok{};
}

QString StorageStore::blobPath(const QString &blob) const
{
    return folder_ + QStringLiteral("/objects/") + blob;
}

Status StorageStore::open()
{
    if (db_)
        return Ok{};
    if (!platform::makePrivateDir(folder_ + QStringLiteral("/objects"))
        || !platform::makePrivateDir(folder_ + QStringLiteral("/uploads")))
        return storageError(storage_code::Unknown,
                            QStringLiteral("Impossible de créer le dossier des fichiers : %1").arg(folder_));
    QDir uploads(folder_ + QStringLiteral("/uploads"));
    for (const QString &name : uploads.entryList(QDir::Files | QDir::Hidden))
        uploads.remove(name);

    const QByteArray dbPath = (folder_ + QStringLiteral("/storage.sqlite")).toUtf8();
    if (sqlite3_open_v2(dbPath.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr)
        != SQLITE_OK) {
        BackendError error = dbError(QStringLiteral("ouverture"));
        sqlite3_close(db_);
        db_ = nullptr;
        return error;
    }
    sqlite3_busy_timeout(db_, 5000);
    for (const char *sql : {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", kSchema}) {
        Status s = exec(sql);
        if (!s.ok()) {
            sqlite3_close(db_);
            db_ = nullptr;
            return s;
        }
    }
    removeOrphans();
    return Ok{};
}

void StorageStore::removeOrphans()
{
    QDir objects(folder_ + QStringLiteral("/objects"));
    Statement q(db_, "SELECT 1 FROM objects WHERE blob = ?1");
    if (!q.ok())
        return;
    for (const QString &name : objects.entryList(QDir::Files | QDir::Hidden)) {
        q.reset();
        q.bind(1, name);
        const int rc = q.step();
        if (rc == SQLITE_DONE) {
            objects.remove(name);
            log::line(kTag, QStringLiteral("fichier orphelin supprimé : %1").arg(name));
        }
    }
}

Result<QString> StorageStore::beginUpload(const UploadStart &start)
{
    if (!db_)
        return dbError(QStringLiteral("envoi"));
    if (start.size < 0)
        return storageError(storage_code::InvalidArgument, QStringLiteral("Taille de fichier invalide."));
    auto session = std::make_unique<Session>();
    session->start = start;
    const QString id = randomHex(16);
    session->file.setFileName(folder_ + QStringLiteral("/uploads/") + id + QStringLiteral(".part"));
    if (!session->file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !platform::makePrivateFile(session->file.fileName()))
        return storageError(storage_code::Unknown, QStringLiteral("Impossible de préparer l'envoi : %1")
                                                       .arg(session->file.errorString()));
    sessions_.emplace(id, std::move(session));
    return id;
}

Status StorageStore::appendChunk(const QString &id, const QByteArray &bytes)
{
    auto it = sessions_.find(id);
    if (it == sessions_.end())
        return storageError(storage_code::Unknown, QStringLiteral("Session d'envoi inconnue ou terminée."));
    Session &s = *it->second;
    if (s.received + bytes.size() > s.start.size) {
        abortUpload(id);
        return storageError(storage_code::ServerFileWrongSize,
                            QStringLiteral("Le fichier reçu dépasse la taille annoncée."));
    }
    if (s.file.write(bytes) != bytes.size()) {
        const QString why = s.file.errorString();
        abortUpload(id);
        return storageError(storage_code::Unknown, QStringLiteral("Écriture du fichier impossible : %1").arg(why));
    }
    s.md5.addData(bytes);
    s.received += bytes.size();
    return Ok{};
}

void StorageStore::abortUpload(const QString &id)
{
    auto it = sessions_.find(id);
    if (it == sessions_.end())
        return;
    it->second->file.close();
    it->second->file.remove();
    sessions_.erase(it);
}

Result<StorageMetadata> StorageStore::finishUpload(const QString &id)
{
    auto it = sessions_.find(id);
    if (it == sessions_.end())
        return storageError(storage_code::Unknown, QStringLiteral("Session d'envoi inconnue ou terminée."));
    std::unique_ptr<Session> s = std::move(it->second);
    sessions_.erase(it);
    const auto discard = [&s] {
        s->file.close();
        s->file.remove();
    };
    if (s->received != s->start.size) {
        discard();
        return storageError(storage_code::ServerFileWrongSize,
                            QStringLiteral("Le fichier reçu (%1 octets) n'a pas la taille annoncée (%2 octets).")
                                .arg(s->received)
                                .arg(s->start.size));
    }
    if (!s->file.flush()) {
        discard();
        return storageError(storage_code::Unknown, QStringLiteral("Écriture du fichier impossible."));
    }
    s->file.close();

    const QString blob = randomHex(16);
    if (!QFile::rename(s->file.fileName(), blobPath(blob))) {
        discard();
        return storageError(storage_code::Unknown, QStringLiteral("Enregistrement du fichier impossible."));
    }

    StorageMetadata meta;
    meta.fullPath = s->start.path;
    meta.name = s->start.path.section(QLatin1Char('/'), -1);
    meta.bucket = bucket_;
    meta.size = s->received;
    meta.contentType = s->start.contentType;
    meta.md5Hash = QString::fromLatin1(s->md5.result().toBase64());
    meta.created = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    meta.updated = meta.created;
    meta.customMetadata = s->start.customMetadata;
    meta.downloadTokens = {newDownloadToken()};

    QJsonObject custom;
    for (auto c = meta.customMetadata.cbegin(); c != meta.customMetadata.cend(); ++c)
        custom.insert(c.key(), c.value());

    const auto rollback = [&](const QString &what) {
        BackendError error = dbError(what);
        exec("ROLLBACK");
        QFile::remove(blobPath(blob));
        return error;
    };
    if (!exec("BEGIN IMMEDIATE").ok()) {
        QFile::remove(blobPath(blob));
        return dbError(QStringLiteral("début de transaction"));
    }
    QString oldBlob;
    {
        Statement q(db_, "SELECT blob FROM objects WHERE path = ?1");
        if (!q.ok())
            return rollback(QStringLiteral("lecture"));
        q.bind(1, meta.fullPath);
        const int rc = q.step();
        if (rc == SQLITE_ROW)
            oldBlob = q.text(0);
        else if (rc != SQLITE_DONE)
            return rollback(QStringLiteral("lecture"));
    }
    {
        Statement q(db_, "INSERT OR REPLACE INTO objects (path, blob, size, content_type, md5, created_ms, "
                         "updated_ms, custom_json, tokens) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        if (!q.ok())
            return rollback(QStringLiteral("écriture"));
        q.bind(1, meta.fullPath);
        q.bind(2, blob);
        q.bind(3, meta.size);
        q.bind(4, meta.contentType);
        q.bind(5, meta.md5Hash);
        q.bind(6, meta.created.toMSecsSinceEpoch());
        q.bind(7, meta.updated.toMSecsSinceEpoch());
        q.bind(8, QString::fromUtf8(QJsonDocument(custom).toJson(QJsonDocument::Compact)));
        q.bind(9, meta.downloadTokens.join(QLatin1Char(',')));
        if (q.step() != SQLITE_DONE)
            return rollback(QStringLiteral("écriture"));
    }
    if (!exec("COMMIT").ok())
        return rollback(QStringLiteral("validation"));
    if (!oldBlob.isEmpty() && isBlobName(oldBlob))
        QFile::remove(blobPath(oldBlob));
    return meta;
}

Result<std::optional<StorageStore::Row>> StorageStore::findRow(const QString &path)
{
    if (!db_)
        return dbError(QStringLiteral("lecture"));
    Statement q(db_, kSelectRow);
    if (!q.ok())
        return dbError(QStringLiteral("lecture"));
    q.bind(1, path);
    const int rc = q.step();
    if (rc == SQLITE_DONE)
        return std::optional<Row>();
    if (rc != SQLITE_ROW)
        return dbError(QStringLiteral("lecture"));

    Row row;
    row.blob = q.text(0);
    if (!isBlobName(row.blob) || q.type(1) != SQLITE_INTEGER || q.integer(1) < 0 || q.type(4) != SQLITE_INTEGER
        || q.type(5) != SQLITE_INTEGER)
        return corrupt(path);
    StorageMetadata &m = row.meta;
    m.fullPath = path;
    m.name = path.section(QLatin1Char('/'), -1);
    m.bucket = bucket_;
    m.size = q.integer(1);
    m.contentType = q.text(2);
    m.md5Hash = q.text(3);
    m.created = QDateTime::fromMSecsSinceEpoch(q.integer(4), Qt::UTC);
    m.updated = QDateTime::fromMSecsSinceEpoch(q.integer(5), Qt::UTC);
    QJsonParseError parseError;
    const QJsonDocument custom = QJsonDocument::fromJson(q.text(6).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !custom.isObject())
        return corrupt(path);
    const QJsonObject object = custom.object();
    for (auto c = object.begin(); c != object.end(); ++c) {
        if (!c.value().isString())
            return corrupt(path);
        m.customMetadata.insert(c.key(), c.value().toString());
    }
    m.downloadTokens = q.text(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::optional<Row>(std::move(row));
}

Result<StorageMetadata> StorageStore::metadata(const QString &path)
{
    auto row = findRow(path);
    if (!row.ok())
        return row.error();
    if (!row.value())
        return notFound(path);
    return row.value()->meta;
}

Status StorageStore::remove(const QString &path)
{
    auto row = findRow(path);
    if (!row.ok())
        return row.error();
    if (!row.value())
        return notFound(path);
    Statement q(db_, "DELETE FROM objects WHERE path = ?1");
    if (!q.ok())
        return dbError(QStringLiteral("suppression"));
    q.bind(1, path);
    if (q.step() != SQLITE_DONE)
        return dbError(QStringLiteral("suppression"));
    QFile::remove(blobPath(row.value()->blob));
    return Ok{};
}

Result<QByteArray> StorageStore::read(const QString &path, qint64 maxSize)
{
    auto row = findRow(path);
    if (!row.ok())
        return row.error();
    if (!row.value())
        return notFound(path);
    if (row.value()->meta.size > maxSize)
        return storageError(storage_code::DownloadSizeExceeded,
                            QStringLiteral("Le fichier « %1 » (%2 octets) dépasse la taille maximale demandée (%3 octets).")
                                .arg(path)
                                .arg(row.value()->meta.size)
                                .arg(maxSize));
    QFile file(blobPath(row.value()->blob));
    if (!file.open(QIODevice::ReadOnly))
        return storageError(storage_code::Unknown,
                            QStringLiteral("Le contenu du fichier « %1 » est illisible : %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.size() != row.value()->meta.size)
        return corrupt(path);
    return bytes;
}

Result<StorageStore::Download> StorageStore::download(const QString &path, const QString &token)
{
    auto row = findRow(path);
    if (!row.ok())
        return row.error();
    if (!row.value())
        return notFound(path);
    bool allowed = false;
    for (const QString &t : row.value()->meta.downloadTokens)
        allowed = sameSecret(t, token) || allowed;
    if (token.isEmpty() || !allowed)
        return storageError(storage_code::Unauthorized, QStringLiteral("Jeton de téléchargement invalide."));
    Result<QByteArray> bytes = read(path, std::numeric_limits<qint64>::max());
    if (!bytes.ok())
        return bytes.error();
    return Download{bytes.take(), row.value()->meta.contentType};
}

} // namespace kovra::backend
