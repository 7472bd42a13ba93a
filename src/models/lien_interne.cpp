#include "models/lien_interne.h"

#include <QRegularExpression>
#include <QUrl>

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

LienInterne LienInterne::fromMap(const QString &id, const QVariantMap &m)
{
    LienInterne l;
    l.id = id;
    l.titre = texte(m, QStringLiteral("titre"));
    l.description = texte(m, QStringLiteral("description"));
    l.url = texte(m, QStringLiteral("url"));
    const QVariant agents = m.value(QStringLiteral("agents"));
    if (agents.typeId() == QMetaType::QVariantList || agents.typeId() == QMetaType::QStringList)
        for (const QVariant &a : agents.toList())
            l.agents.append(a.toString());
    l.ordre = int(m.value(QStringLiteral("ordre")).toLongLong());
    l.ouverture = m.value(QStringLiteral("ouverture")).typeId() == QMetaType::QString
                          && m.value(QStringLiteral("ouverture")).toString() == kSysteme
                      ? kSysteme
                      : kIci;
    return l;
}

QVariantMap LienInterne::toMap() const
{
    QStringList uniques;
    for (const QString &a : agents)
        if (!uniques.contains(a))
            uniques.append(a);
    return {{QStringLiteral("titre"), titre.trimmed()},
            {QStringLiteral("description"), description.trimmed()},
            {QStringLiteral("url"), normaliserLien(url)},
            {QStringLiteral("agents"), uniques},
            {QStringLiteral("ordre"), ordre},
            {QStringLiteral("ouverture"), ouverture}};
}

QString LienInterne::hote() const
{
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() ? u.host() : QString();
}

QString normaliserLien(const QString &texteBrut)
{
    const QString t = texteBrut.trimmed();
    if (t.isEmpty())
        return t;
    static const QRegularExpression schema(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    if (schema.match(t).hasMatch())
        return t;
    return QStringLiteral("https://") + t;
}

std::optional<QString> motifLienInvalide(const QString &texteBrut)
{
    const QString t = normaliserLien(texteBrut);
    if (t.isEmpty())
        return QStringLiteral("Indiquez le lien.");
    const QUrl u(t, QUrl::StrictMode);
    const QString schema = u.scheme().toLower();
    if (!u.isValid() || (schema != QLatin1String("https") && schema != QLatin1String("http")) || u.host().isEmpty()
        || !u.host().contains(QLatin1Char('.')))
        return QStringLiteral("Lien invalide : il doit commencer par https:// et viser un site.");
    if (t.size() > LienInterne::kMaxLongueur)
        return QStringLiteral("Lien trop long.");
    return std::nullopt;
}

} // namespace kovra
