#include "demo_ecrans.h"

#include <algorithm>

namespace kovra::demo {

namespace {

// Filled by the static registrations before main() runs; a function's own
// static, so that no registration meets it unbuilt.
QList<EcranDemo> &table()
{
    static QList<EcranDemo> ecrans;
    return ecrans;
}

} // namespace

EcranDemo::Inscription::Inscription(const char *nom, const char *resume, const char *usage, Lanceur lancer)
{
    table().append(EcranDemo{nom, resume, usage, lancer});
}

QList<EcranDemo> EcranDemo::tous()
{
    QList<EcranDemo> out = table();
    std::sort(out.begin(), out.end(), [](const EcranDemo &a, const EcranDemo &b) { return qstrcmp(a.nom, b.nom) < 0; });
    return out;
}

const EcranDemo *EcranDemo::trouver(const QString &nom)
{
    for (const EcranDemo &e : std::as_const(table()))
        if (nom == QLatin1String(e.nom))
            return &e;
    return nullptr;
}

} // namespace kovra::demo
