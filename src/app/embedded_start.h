#pragma once
// The suite on its embedded backend: where it lives, the demonstration
// workspace of a first start, and its command-line actions (a workspace
// created, a lost password replaced). The actions run on a QCoreApplication:
// they need no display.
#include "app/command_line.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace kovra::app {

// On a backend without any workspace, creates the demonstration workspace
// and prints its sign-in e-mail and generated password once on the terminal.
// Answers whether it created one.
QCoro::Task<bool> provisionnerDemoSiVide(backend::EmbeddedBackend &backend);

// Options of the embedded backend from the configuration: its folder, its
// loopback port ("KOVRA_EMBEDDED_PORT", default 47380, so that download
// addresses kept in documents stay valid from one start to the next) and the
// system's protected secret store.
backend::EmbeddedBackend::Options embeddedOptions();

// "kovra --provision --entreprise NOM --email ADRESSE [--nom NOM] [--demo]":
// creates a workspace and its administrator, prints the password once.
int runProvisionCommand(const LigneDeCommande &ligne);

// "kovra --nouveau-mot-de-passe --email ADRESSE": gives the account a new
// generated password, printed once; its open sessions end.
int runNewPasswordCommand(const LigneDeCommande &ligne);

} // namespace kovra::app
