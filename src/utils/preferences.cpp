#include "utils/preferences.h"

#include "utils/app_folders.h"

#include <QMutexLocker>

namespace kovra {
namespace {

// QSettings reads '/' and '\' as group separators; escaping them (and the
// escape character itself) keeps every key flat and exactly round-tripped.
QString encodeKey(const QString &key)
{
    QString out = key;
    out.replace(QLatin1Char('%'), QStringLiteral("%25"));
    out.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    out.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    return out;
}

QString decodeKey(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QStringView escape = QStringView(stored).mid(i, 3);
        if (escape == u"%25") {
            out += QLatin1Char('%');
        } else if (escape == u"%2F") {
            out += QLatin1Char('/');
        } else if (escape == u"%5C") {
            out += QLatin1Char('\\');
        } else {
            out += stored.at(i);
            continue;
        }
        i += 2;
    }
    return out;
}

} // namespace

Preferences::Preferences(const QString &filePath, QObject *parent) : QObject(parent)
{
    open(filePath);
}

Preferences::~Preferences()
{
    sync();
}

Preferences &Preferences::instance()
{
    static Preferences prefs(defaultFilePath());
    return prefs;
}

void Preferences::useFile(const QString &filePath)
{
    instance().open(filePath.isEmpty() ? defaultFilePath() : filePath);
}

QString Preferences::defaultFilePath()
{
    return AppFolders::dataDir() + QStringLiteral("/preferences.ini");
}

void Preferences::open(const QString &filePath)
{
    QMutexLocker lock(&mutex_);
    if (settings_)
        settings_->sync();
    settings_ = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

QString Preferences::filePath() const
{
    QMutexLocker lock(&mutex_);
    return settings_->fileName();
}

QVariant Preferences::read(const QString &key) const
{
    QMutexLocker lock(&mutex_);
    return settings_->value(encodeKey(key));
}

void Preferences::write(const QString &key, const QVariant &value)
{
    if (key.isEmpty())
        return;
    {
        QMutexLocker lock(&mutex_);
        settings_->setValue(encodeKey(key), value);
    }
    Q_EMIT changed(key);
}

QString Preferences::getString(const QString &key, const QString &fallback) const
{
    const QVariant v = read(key);
    return v.isValid() ? v.toString() : fallback;
}

bool Preferences::getBool(const QString &key, bool fallback) const
{
    const QVariant v = read(key);
    return v.isValid() ? v.toBool() : fallback;
}

int Preferences::getInt(const QString &key, int fallback) const
{
    bool ok = false;
    const int value = read(key).toInt(&ok);
    return ok ? value : fallback;
}

qint64 Preferences::getInt64(const QString &key, qint64 fallback) const
{
    bool ok = false;
    const qint64 value = read(key).toLongLong(&ok);
    return ok ? value : fallback;
}

double Preferences::getDouble(const QString &key, double fallback) const
{
    bool ok = false;
    const double value = read(key).toDouble(&ok);
    return ok ? value : fallback;
}

QStringList Preferences::getStringList(const QString &key, const QStringList &fallback) const
{
    QMutexLocker lock(&mutex_);
    const QString stored = encodeKey(key);
    if (!settings_->contains(stored))
        return fallback;
    return settings_->value(stored).toStringList();
}

QByteArray Preferences::getBytes(const QString &key, const QByteArray &fallback) const
{
    const QVariant v = read(key);
    return v.isValid() ? v.toByteArray() : fallback;
}

void Preferences::setString(const QString &key, const QString &value) { write(key, value); }
void Preferences::setBool(const QString &key, bool value) { write(key, value); }
void Preferences::setInt(const QString &key, int value) { write(key, value); }
void Preferences::setInt64(const QString &key, qint64 value) { write(key, value); }
void Preferences::setDouble(const QString &key, double value) { write(key, value); }
void Preferences::setStringList(const QString &key, const QStringList &value) { write(key, value); }
void Preferences::setBytes(const QString &key, const QByteArray &value) { write(key, value); }

bool Preferences::contains(const QString &key) const
{
    QMutexLocker lock(&mutex_);
    return settings_->contains(encodeKey(key));
}

void Preferences::remove(const QString &key)
{
    {
        QMutexLocker lock(&mutex_);
        const QString stored = encodeKey(key);
        if (key.isEmpty() || !settings_->contains(stored))
            return;
        settings_->remove(stored);
    }
    Q_EMIT changed(key);
}

int Preferences::removeByPrefix(const QString &prefix)
{
    QStringList removed;
    {
        QMutexLocker lock(&mutex_);
        for (const QString &stored : settings_->allKeys()) {
            const QString key = decodeKey(stored);
            if (key.startsWith(prefix)) {
                settings_->remove(stored);
                removed << key;
            }
        }
    }
    for (const QString &key : removed)
        Q_EMIT changed(key);
    return int(removed.size());
}

QStringList Preferences::keys() const
{
    QMutexLocker lock(&mutex_);
    QStringList out;
    for (const QString &stored : settings_->allKeys())
        out << decodeKey(stored);
    return out;
}

void Preferences::sync()
{
    QMutexLocker lock(&mutex_);
    if (settings_)
        settings_->sync();
}

} // namespace kovra
