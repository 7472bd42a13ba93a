#pragma once
// Start of the suite on its embedded backend: opens it (within 20 s), and on
// a backend without any workspace provisions the demonstration workspace and
// prints its sign-in e-mail and generated password once on the terminal.
#include "platform/backend/embedded_backend.h"

#include <QObject>
#include <memory>

namespace kovra::app {

class EmbeddedStart : public QObject
{
    Q_OBJECT
public:
    ~EmbeddedStart() override;
    void begin();
    backend::EmbeddedBackend *backend() const { return backend_.get(); }

Q_SIGNALS:
    void statusChanged(const QString &status);

private:
    QCoro::Task<void> run();
    std::unique_ptr<backend::EmbeddedBackend> backend_;
};

// Options of the embedded backend from the configuration: its folder and its
// loopback port ("KOVRA_EMBEDDED_PORT", default 47380, so that download
// addresses kept in documents stay valid from one start to the next).
backend::EmbeddedBackend::Options embeddedOptions();

// "kovra --provision --entreprise NOM --email ADRESSE [--nom NOM] [--demo]":
// creates a workspace and its administrator, prints the password once.
int runProvisionCommand(const QStringList &args);

} // namespace kovra::app
