#pragma once
// Starting another program that outlives this one, and ending this process.
// The update installation needs both: the installer runs on after the
// application has closed so that it can replace the application's files.
// SystemProcessus is the real one; tests put a recording form in its place
// so that they never end the test program.
#include <QString>
#include <QStringList>
#include <optional>

namespace kovra {

class Processus
{
public:
    virtual ~Processus() = default;

    // Starts `programme` with `arguments`, detached: it keeps running when
    // this process ends. Nothing when it started; otherwise why it did not,
    // in French.
    virtual std::optional<QString> demarrerDetache(const QString &programme, const QStringList &arguments) = 0;

    // Ends this process with `code`, through the event loop (the current
    // event finishes first).
    virtual void terminer(int code) = 0;
};

class SystemProcessus : public Processus
{
public:
    std::optional<QString> demarrerDetache(const QString &programme, const QStringList &arguments) override;
    void terminer(int code) override;

    // The process-wide instance.
    static SystemProcessus &instance();
};

} // namespace kovra
