#pragma once
// The user's preferences: one process-wide key-value store, saved as INI at
// <AppDataLocation>/preferences.ini.
//
// Keys are free text chosen by callers ("themeMode", "memoire_callable_<id>");
// any character is allowed, '/' and '\' included, and no key is a group of
// others. A setter always emits changed(key), even when the value is the same.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace kovra {

class Preferences : public QObject
{
    Q_OBJECT
public:
    explicit Preferences(const QString &filePath, QObject *parent = nullptr);
    ~Preferences() override;

    static Preferences &instance();
    // Points the instance at another file (tests); empty returns to the
    // standard file. The current file is saved first.
    static void useFile(const QString &filePath);
    static QString defaultFilePath();

    QString filePath() const;

    QString getString(const QString &key, const QString &fallback = {}) const;
    bool getBool(const QString &key, bool fallback = false) const;
    int getInt(const QString &key, int fallback = 0) const;
    qint64 getInt64(const QString &key, qint64 fallback = 0) const;
    double getDouble(const QString &key, double fallback = 0.0) const;
    QStringList getStringList(const QString &key, const QStringList &fallback = {}) const;
    QByteArray getBytes(const QString &key, const QByteArray &fallback = {}) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, int value);
    void setInt64(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);
    void setBytes(const QString &key, const QByteArray &value);

    bool contains(const QString &key) const;
    void remove(const QString &key);
    // Removes every key starting with `prefix`; returns how many went.
    int removeByPrefix(const QString &prefix);
    QStringList keys() const;
    // Writes pending changes to disk now.
    void sync();

Q_SIGNALS:
    void changed(const QString &key);

private:
    void open(const QString &filePath);
    QVariant read(const QString &key) const;
    void write(const QString &key, const QVariant &value);

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace kovra
