#include "models/ai_handoff.h"

#include "models/map_fields.h"

#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return {};
    return v.typeId() == QMetaType::QString ? v.toString() : fields::textForm(v);
}

int entier(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (fields::isNull(v) || !ok || !std::isfinite(d))
        return 0;
    if (v.typeId() == QMetaType::QString)
        return 0;
    return int(std::clamp(std::trunc(d), double(INT_MIN), double(INT_MAX)));
}

// Texts of the customer's business details.
void detailsClient(AiHandoff &h, const QVariantMap &data)
{
    const QVariantMap voravoda = fields::mapOrEmpty(data.value(QStringLiteral("voravoda")));
    h.entreprise = texte(voravoda, QStringLiteral("entreprise"));
    h.email = texte(voravoda, QStringLiteral("email"));
}

std::optional<QDateTime> dateStockee(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime().toLocalTime();
    return std::nullopt;
}

} // namespace

AiHandoff AiHandoff::fromHandoffDoc(const QString &id, const QVariantMap &data)
{
    AiHandoff h;
    h.id = id;
    h.type = texte(data, QStringLiteral("type")).trimmed() == kCommande ? kCommande : kAttente;
    h.status = texte(data, QStringLiteral("status")) == kResolved ? kResolved : kPending;
    h.conversationId = texte(data, QStringLiteral("conversationId"));
    h.contactName = texte(data, QStringLiteral("contactName"));
    h.phone = texte(data, QStringLiteral("phone"));
    h.city = texte(data, QStringLiteral("city"));
    h.motif = texte(data, QStringLiteral("motif"));
    h.detail = texte(data, QStringLiteral("detail"));
    h.resolvedByName = texte(data, QStringLiteral("resolvedByName"));
    detailsClient(h, data);
    h.rappels = entier(data.value(QStringLiteral("rappels")));
    h.createdAt = dateStockee(data.value(QStringLiteral("createdAt")));
    h.parIa = true;
    return h;
}

AiHandoff AiHandoff::fromConversation(const QString &conversationId, const QVariantMap &data, const AiHandoff *handoff)
{
    AiHandoff h;
    h.id = handoff ? handoff->id : QString();
    h.type = handoff ? handoff->type : kAttente;
    h.status = kPending;
    h.conversationId = conversationId;
    h.contactName = texte(data, QStringLiteral("contactName"));
    h.city = texte(data, QStringLiteral("city"));
    detailsClient(h, data);
    const QVariant phone = data.value(QStringLiteral("phone"));
    h.phone = fields::isNull(phone) ? conversationId : texte(data, QStringLiteral("phone"));
    if (handoff) {
        h.motif = handoff->motif;
        h.detail = handoff->detail;
        h.rappels = handoff->rappels;
        h.createdAt = handoff->createdAt;
    }
    if (!h.createdAt)
        h.createdAt = dateStockee(data.value(QStringLiteral("lastMessageTime")));
    h.parIa = handoff != nullptr;
    return h;
}

qint64 AiHandoff::heures(const QDateTime &maintenant) const
{
    if (!createdAt)
        return 0;
    const qint64 ms = createdAt->msecsTo(maintenant);
    return ms <= 0 ? 0 : ms / 3'600'000;
}

QString AiHandoff::age(const QDateTime &maintenant) const
{
    const qint64 h = heures(maintenant);
    if (h < 1)
        return QStringLiteral("à l'instant");
    if (h < 24)
        return QString::number(h) + QStringLiteral(" h");
    return QString::number((h * 2 + 24) / 48) + QStringLiteral(" j");
}

QString AiHandoff::titre() const
{
    if (!contactName.isEmpty())
        return contactName;
    if (!phone.isEmpty())
        return QStringLiteral("+") + phone;
    return conversationId;
}

int AiHandoff::urgence(const QDateTime &maintenant) const
{
    if (estResolu())
        return 0;
    const qint64 h = heures(maintenant);
    if (h >= 72)
        return 3;
    if (h >= 24)
        return 2;
    return h >= 4 ? 1 : 0;
}

QHash<QString, AiHandoff> motifsParConversation(const QList<AiHandoff> &handoffs)
{
    QHash<QString, AiHandoff> out;
    for (const AiHandoff &h : handoffs) {
        if (h.conversationId.isEmpty())
            continue;
        auto it = out.find(h.conversationId);
        if (it == out.end())
            out.insert(h.conversationId, h);
        else if (h.estCommande() && !it->estCommande())
            *it = h;
    }
    return out;
}

QString clefVilleHandoff(const QString &name)
{
    static const QHash<QChar, QChar> kPlis = [] {
        QHash<QChar, QChar> h;
        const auto plier = [&h](const QString &de, QChar vers) {
            for (QChar c : de)
                h.insert(c, vers);
        };
        plier(QStringLiteral("àâä"), QLatin1Char('a'));
        plier(QStringLiteral("éèêë"), QLatin1Char('e'));
        plier(QStringLiteral("îï"), QLatin1Char('i'));
        plier(QStringLiteral("ôö"), QLatin1Char('o'));
        plier(QStringLiteral("ùûü"), QLatin1Char('u'));
        plier(QStringLiteral("ç"), QLatin1Char('c'));
        plier(QStringLiteral("ÿ"), QLatin1Char('y'));
        plier(QStringLiteral("ñ"), QLatin1Char('n'));
        return h;
    }();
    QString s = name.toLower();
    for (QChar &c : s)
        c = kPlis.value(c, c);
    return s.simplified();
}

int compterEnAttente(const QList<QVariantMap> &docs, const QStringList &villes)
{
    QSet<QString> cles;
    for (const QString &v : villes)
        cles.insert(clefVilleHandoff(v));
    cles.remove(QString());
    int n = 0;
    for (const QVariantMap &d : docs) {
        if (texte(d, QStringLiteral("status")) != AiHandoff::kPending)
            continue;
        if (!cles.isEmpty()) {
            const QVariant ville = d.value(QStringLiteral("city"));
            if (ville.typeId() != QMetaType::QString || !cles.contains(clefVilleHandoff(ville.toString())))
                continue;
        }
        ++n;
    }
    return n;
}

std::optional<QDateTime> quandHandoff(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return dateStockee(value);
    if (value.typeId() == QMetaType::QString) {
        const QDateTime d = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (d.isValid())
            return d.toLocalTime();
    }
    return std::nullopt;
}

qint64 msHandoff(const QVariant &value)
{
    const std::optional<QDateTime> d = quandHandoff(value);
    return d ? d->toMSecsSinceEpoch() : 0;
}

QString libellePeriode(PeriodeHandoff periode)
{
    switch (periode) {
    case PeriodeHandoff::Tout: return QStringLiteral("Toutes les dates");
    case PeriodeHandoff::Aujourdhui: return QStringLiteral("Aujourd'hui");
    case PeriodeHandoff::Semaine: return QStringLiteral("Cette semaine");
    case PeriodeHandoff::Mois: return QStringLiteral("Ce mois");
    case PeriodeHandoff::Personnalisee: return QStringLiteral("Entre deux dates");
    }
    return {};
}

std::pair<QDateTime, QDateTime> bornesPeriode(PeriodeHandoff periode, const QDateTime &maintenant)
{
    const QDate jour = maintenant.toLocalTime().date();
    const QDateTime d(jour, QTime(0, 0));
    QDateTime debut = d;
    if (periode == PeriodeHandoff::Semaine)
        debut = QDateTime(jour.addDays(1 - jour.dayOfWeek()), QTime(0, 0));
    else if (periode == PeriodeHandoff::Mois)
        debut = QDateTime(QDate(jour.year(), jour.month(), 1), QTime(0, 0));
    return {debut, d.addSecs(86'400)};
}

} // namespace kovra
