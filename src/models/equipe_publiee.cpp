#include "models/equipe_publiee.h"

#include "utils/graphemes.h"

#include <QRegularExpression>

namespace kovra {

namespace {

QString texte(const QVariantMap &map, const char *cle)
{
    const QVariant v = map.value(QLatin1String(cle));
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return {};
    return v.toString();
}

} // namespace

QString MembreEquipe::initiales() const
{
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    const QStringList mots = nom.split(blancs, Qt::SkipEmptyParts);
    QString resultat;
    for (qsizetype i = 0; i < mots.size() && i < 2; ++i)
        resultat += premiersCaracteres(mots[i], 1).toUpper();
    return resultat;
}

MembreEquipe MembreEquipe::fromMap(const QVariantMap &map)
{
    return {texte(map, "nom"), texte(map, "photo"), texte(map, "poste"), texte(map, "ville")};
}

EquipePubliee EquipePubliee::fromMap(const QVariantMap &map)
{
    EquipePubliee e;
    for (const QVariant &v : map.value(QStringLiteral("membres")).toList()) {
        if (v.typeId() == QMetaType::QVariantMap)
            e.membres.append(MembreEquipe::fromMap(v.toMap()));
    }
    e.telephone = texte(map, "telephone");
    e.avis = texte(map, "avis");
    return e;
}

} // namespace kovra
