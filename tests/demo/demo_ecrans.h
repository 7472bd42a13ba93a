#pragma once
// The screens that `kovra_demo` shows alone, to be looked at under a display:
//   kovra_demo <écran> [options de l'écran]
// Each screen's set-up lives in its own source file, which registers it in
// this table when the program starts:
//
//   const EcranDemo::Inscription inscription{"journal", "Journal d'activité et signalements",
//                                            "[--sombre] [--etroit] [--ecran journal|...]", &lancer};
//
// `lancer` receives the arguments that follow the screen's name (Qt's own
// options taken out) and returns the program's exit code, usually that of
// QApplication::exec(). The shared set-up of the screens (a private folder,
// the theme, a window with its navigator and messenger, an embedded
// backend and its seeding) is in demo_support.h.
#include <QList>
#include <QStringList>

namespace kovra::demo {

struct EcranDemo
{
    using Lanceur = int (*)(const QStringList &arguments);

    const char *nom;
    const char *resume; // French, one line
    const char *usage;  // the screen's own options
    Lanceur lancer;

    // Registers a screen; made once, as a static object of its source file.
    struct Inscription
    {
        Inscription(const char *nom, const char *resume, const char *usage, Lanceur lancer);
    };

    // Every registered screen, by name.
    static QList<EcranDemo> tous();
    // The screen of that name, or nullptr.
    static const EcranDemo *trouver(const QString &nom);
};

} // namespace kovra::demo
