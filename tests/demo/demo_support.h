#pragma once
// What the screens of `kovra_demo` share to set themselves up: their
// arguments, a private folder for the run (application folders and
// preferences) with the theme asked, an embedded backend with a signed-in
// account and helpers to seed its documents and answer its server
// functions, and the window a screen shows in (its navigator inside the
// application's messenger).
#include "platform/backend/embedded/embedded_backend.h"

#include <QJsonObject>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

namespace kovra {
class Navigateur;
}

namespace kovra::demo {

class Arguments
{
public:
    explicit Arguments(QStringList liste) : liste_(std::move(liste)) {}

    bool a(const QString &option) const { return liste_.contains(option); }
    // The word after `option`, else `defaut`.
    QString valeur(const QString &option, const QString &defaut) const;
    // The n-th argument that is not an option, else `defaut`.
    QString position(int n, const QString &defaut) const;
    bool sombre() const { return a(QStringLiteral("--sombre")); }
    bool etroit() const { return a(QStringLiteral("--etroit")); }

private:
    QStringList liste_;
};

// The run's private folder, holding the application folders and the
// preferences; the theme (light, or dark with --sombre) is applied.
class Bac
{
public:
    explicit Bac(bool sombre);
    QString racine() const { return dossier_.path(); }
    QString chemin(const QString &nom) const { return dossier_.filePath(nom); }

private:
    QTemporaryDir dossier_;
};

struct BackendDemo
{
    std::unique_ptr<backend::EmbeddedBackend> backend;
    QString uid;
    backend::EmbeddedBackend *operator->() const { return backend.get(); }
    backend::EmbeddedBackend &operator*() const { return *backend; }
};

// The embedded backend in `dossier`, installed as the application's, with
// the account `email` whose claims name the workspace "t1" and `role`,
// signed in unless `connecter` is false.
BackendDemo ouvrirBackend(const QString &dossier, const QString &email, const QString &role, bool connecter = true);

// Writes a document as the server would (no access rules).
void poser(backend::EmbeddedBackend &b, const QString &chemin, backend::Map champs);
// Serves the server function `nom` with what `f` answers to its data.
void repondre(backend::EmbeddedBackend &b, const QString &nom, std::function<QJsonObject(const QJsonObject &)> f);

// The window a screen shows in: `premiere` as its navigator's first page,
// inside the application's messenger, at `taille`, shown.
class FenetreDemo : public QWidget
{
public:
    FenetreDemo(QWidget *premiere, QSize taille);
    Navigateur *navigateur() const { return navigateur_; }

private:
    Navigateur *navigateur_ = nullptr;
};

} // namespace kovra::demo
