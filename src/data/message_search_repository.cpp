#include "data/message_search_repository.h"

#include "models/map_fields.h"

#include <stdexcept>

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const char *cle)
{
    const QVariant v = m.value(QString::fromLatin1(cle));
    if (!v.isValid() || v.isNull())
        return {};
    if (!fields::isText(v))
        throw std::invalid_argument(cle);
    return v.toString();
}

bool estNombre(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

qint64 nombre(const QVariantMap &m, const char *cle, qint64 defaut)
{
    const QVariant v = m.value(QString::fromLatin1(cle));
    if (!v.isValid() || v.isNull())
        return defaut;
    if (!estNombre(v))
        throw std::invalid_argument(cle);
    return qint64(v.toDouble());
}

} // namespace

QString MessageHit::who() const
{
    const QString nom = contactName.trimmed();
    return nom.isEmpty() ? QStringLiteral("+") + phone : nom;
}

MessageHit MessageHit::fromMap(const QVariantMap &m)
{
    MessageHit h;
    h.conversationId = texte(m, "conversationId");
    h.contactName = texte(m, "contactName");
    h.phone = texte(m, "phone");
    h.city = texte(m, "city");
    h.assignedToName = texte(m, "assignedToName");
    h.direction = texte(m, "direction");
    h.agentName = texte(m, "agentName");
    h.text = texte(m, "text");
    h.at = QDateTime::fromMSecsSinceEpoch(nombre(m, "at", 0)).toLocalTime();
    return h;
}

MessageSearchResult MessageSearchResult::fromMap(const QVariantMap &m)
{
    MessageSearchResult r;
    const QVariant hits = m.value(QStringLiteral("hits"));
    if (hits.isValid() && !hits.isNull()) {
        if (!fields::isList(hits))
            throw std::invalid_argument("hits");
        for (const QVariant &h : hits.toList())
            if (fields::isMap(h))
                r.hits.append(MessageHit::fromMap(h.toMap()));
    }
    r.truncated = fields::isTrue(m.value(QStringLiteral("truncated")));
    r.partial = fields::isTrue(m.value(QStringLiteral("partial")));
    r.conversations = int(nombre(m, "conversations", 0));
    r.scanned = int(nombre(m, "scanned", 0));
    r.days = int(nombre(m, "days", 30));
    return r;
}

QCoro::Task<MessageSearchResult> MessageSearchRepository::search(int days, QString query) const
{
    const QVariantMap donnees{{QStringLiteral("query"), query.trimmed()},
                              {QStringLiteral("days"), days},
                              {QStringLiteral("city"), QString()}};
    QVariantMap reponse;
    try {
        auto appel = client_.call(kFonction, donnees);
        reponse = co_await std::move(appel);
    } catch (const CallableException &e) {
        throw MessageSearchException(e.message());
    } catch (...) {
        throw MessageSearchException(kEchec);
    }
    try {
        co_return MessageSearchResult::fromMap(reponse);
    } catch (...) {
        throw MessageSearchException(kEchec);
    }
}

} // namespace kovra
