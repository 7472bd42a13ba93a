// One program for every screen shown alone (demo_ecrans.h): its first
// argument names the screen. The list and a refused name are answered
// before anything starts, so they need no display.
#include "demo_ecrans.h"

#include <QApplication>
#include <cstdio>

using kovra::demo::EcranDemo;

namespace {

void lister(std::FILE *sortie)
{
    QString texte = QStringLiteral("Usage : kovra_demo <écran> [options de l'écran]\n\nÉcrans :\n");
    for (const EcranDemo &e : EcranDemo::tous()) {
        texte += QStringLiteral("  %1 — %2\n").arg(QString::fromUtf8(e.nom), QString::fromUtf8(e.resume));
        if (*e.usage)
            texte += QStringLiteral("      %1\n").arg(QString::fromUtf8(e.usage));
    }
    std::fputs(texte.toLocal8Bit().constData(), sortie);
}

} // namespace

int main(int argc, char **argv)
{
    const QString premier = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (premier.isEmpty() || premier == QLatin1String("--help") || premier == QLatin1String("-h")) {
        lister(stdout);
        return 0;
    }
    const EcranDemo *ecran = EcranDemo::trouver(premier);
    if (!ecran) {
        std::fputs(QStringLiteral("Écran inconnu : « %1 ».\n").arg(premier).toLocal8Bit().constData(), stderr);
        lister(stderr);
        return 2;
    }
    QApplication app(argc, argv);
    // Qt has taken its own options out; the screen gets what follows its name.
    return ecran->lancer(QApplication::arguments().mid(2));
}
