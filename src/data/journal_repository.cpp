#include "data/journal_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace kovra {

// --- entries ----------------------------------------------------------------------------

LigneJournal LigneJournal::fromMap(const QVariantMap &map)
{
    LigneJournal l;
    l.map_ = map;
    l.id_ = texte(map.value(QStringLiteral("id")));
    return l;
}

QString LigneJournal::texte(const QVariant &valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return {};
    switch (valeur.typeId()) {
    case QMetaType::QString:
        return valeur.toString();
    case QMetaType::Bool:
        return valeur.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valeur.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.007199254740992e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QVariantMap:
        return QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(valeur.toMap())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromVariantList(valeur.toList())).toJson(QJsonDocument::Compact));
    default:
        return valeur.toString();
    }
}

QDateTime LigneJournal::at() const
{
    return QDateTime::fromMSecsSinceEpoch(JournalRepository::entier(map_.value(QStringLiteral("at"))));
}

QString LigneJournal::libelle() const
{
    const QString l = s(QStringLiteral("libelle"));
    return l.isEmpty() ? action() : l;
}

bool LigneJournal::plateforme() const
{
    const QVariant v = map_.value(QStringLiteral("plateforme"));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QVariantMap LigneJournal::details() const
{
    const QVariant v = map_.value(QStringLiteral("details"));
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QString LigneJournal::entrepriseVisee() const
{
    const QVariant v = map_.value(QStringLiteral("entrepriseVisee"));
    return v.typeId() == QMetaType::QVariantMap ? texte(v.toMap().value(QStringLiteral("nom"))) : QString();
}

// --- repository -------------------------------------------------------------------------

JournalRepository::JournalRepository(CallableClient client) : client_(std::move(client)) {}

qint64 JournalRepository::entier(const QVariant &valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return valeur.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valeur.toDouble();
        // Beyond what a millisecond count or a cursor can be: nothing.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return 0;
        return qint64(std::trunc(d));
    }
    default:
        return 0;
    }
}

QVariantMap JournalRepository::requeteLecture(qint64 de, qint64 a, const QString &tenantId, const QString &categorie,
                                              const QString &resultat, const QString &recherche, qint64 avant)
{
    QVariantMap m{{QStringLiteral("de"), de}, {QStringLiteral("a"), a}, {QStringLiteral("limite"), kLimite}};
    if (!tenantId.isEmpty())
        m.insert(QStringLiteral("tenantId"), tenantId);
    if (!categorie.isEmpty())
        m.insert(QStringLiteral("categorie"), categorie);
    if (!resultat.isEmpty())
        m.insert(QStringLiteral("resultat"), resultat);
    const QString q = recherche.trimmed();
    if (!q.isEmpty())
        m.insert(QStringLiteral("recherche"), q);
    if (avant > 0)
        m.insert(QStringLiteral("avant"), avant);
    return m;
}

PageJournal JournalRepository::pageDepuis(const QVariantMap &reponse)
{
    PageJournal p;
    const QVariant lignes = reponse.value(QStringLiteral("lignes"));
    if (lignes.typeId() == QMetaType::QVariantList)
        for (const QVariant &e : lignes.toList())
            if (e.typeId() == QMetaType::QVariantMap)
                p.lignes.append(LigneJournal::fromMap(e.toMap()));
    p.suite = entier(reponse.value(QStringLiteral("suite")));
    p.parcourues = entier(reponse.value(QStringLiteral("parcourues")));
    return p;
}

QCoro::Task<PageJournal> JournalRepository::lire(QDateTime de, QDateTime a, QString tenantId, QString categorie,
                                                 QString resultat, QString recherche, qint64 avant) const
{
    QVariantMap requete = requeteLecture(de.toMSecsSinceEpoch(), a.toMSecsSinceEpoch(), tenantId, categorie, resultat,
                                         recherche, avant);
    auto appel = client_.call(QStringLiteral("journalLire"), std::move(requete));
    const QVariantMap reponse = co_await std::move(appel);
    co_return pageDepuis(reponse);
}

} // namespace kovra
