#include "utils/log.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMap>
#include <QMutex>

namespace kovra::log {
namespace {

struct State
{
    QMutex mutex;
    // Newest last; bounded so that a long session minting tokens every hour
    // does not make each line slower and slower. Old tokens have expired.
    QStringList secrets;
    QMap<int, std::function<void(const QString &)>> sinks;
    int nextToken = 1;
    QFile file;
};

State &state()
{
    static State s;
    return s;
}

constexpr qsizetype kMaxSecrets = 512;

QString masked(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

void emitLine(const QString &raw)
{
    State &s = state();
    QMap<int, std::function<void(const QString &)>> sinks;
    QString text;
    {
        QMutexLocker lock(&s.mutex);
        text = masked(raw, s.secrets);
        sinks = s.sinks;
        if (s.file.isOpen()) {
            s.file.write(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' '
                         + text.toUtf8() + '\n');
            s.file.flush();
        }
    }
    qDebug().noquote() << text;
    for (const auto &sink : sinks)
        sink(text);
}

} // namespace

void line(const QString &tag, const QString &message)
{
    emitLine(QLatin1Char('[') + tag + QStringLiteral("] ") + message);
}

void failure(const QString &tag, const QString &message, const QString &error)
{
    emitLine(QLatin1Char('[') + tag + QStringLiteral("] ") + message + QStringLiteral(" : ") + error);
}

void plain(const QString &message)
{
    emitLine(message);
}

void maskSecret(const QString &secret)
{
    if (secret.size() < 4)
        return;
    QMutexLocker lock(&state().mutex);
    QStringList &secrets = state().secrets;
    if (secrets.contains(secret))
        return;
    secrets.append(secret);
    if (secrets.size() > kMaxSecrets)
        secrets.removeFirst();
}

void setLogFile(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.file.isOpen())
        s.file.close();
    if (path.isEmpty())
        return;
    s.file.setFileName(path);
    if (!s.file.open(QIODevice::Append | QIODevice::Text))
        qWarning().noquote() << "[JOURNAL] Impossible d'ouvrir le fichier de journal :" << path;
}

int addSink(std::function<void(const QString &)> sink)
{
    QMutexLocker lock(&state().mutex);
    const int token = state().nextToken++;
    state().sinks.insert(token, std::move(sink));
    return token;
}

void removeSink(int token)
{
    QMutexLocker lock(&state().mutex);
    state().sinks.remove(token);
}

} // namespace kovra::log
