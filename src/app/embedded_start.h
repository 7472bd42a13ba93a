#pragma once
// The suite on its embedded backend: where it lives, the demonstration
// workspace of a first start, and the provisioning command.
#include "platform/backend/embedded_backend.h"

#include <QStringList>

namespace kovra::app {

// On a backend without any workspace, creates the demonstration workspace
// and prints its sign-in e-mail and generated password once on the terminal.
// Answers whether it created one.
QCoro::Task<bool> provisionnerDemoSiVide(backend::EmbeddedBackend &backend);

// Options of the embedded backend from the configuration: its folder and its
// loopback port ("KOVRA_EMBEDDED_PORT", default 47380, so that download
// addresses kept in documents stay valid from one start to the next).
backend::EmbeddedBackend::Options embeddedOptions();

// "kovra --provision --entreprise NOM --email ADRESSE [--nom NOM] [--demo]":
// creates a workspace and its administrator, prints the password once.
int runProvisionCommand(const QStringList &args);

} // namespace kovra::app
