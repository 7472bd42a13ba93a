#include "data/contact_repository.h"

#include <QVariantList>

namespace kovra {

namespace {

int entier(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? int(d) : 0;
}

QString texte(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

QCoro::Task<QVariantMap> appeler(CallableClient client, QString nom, QVariantMap donnees)
{
    auto appel = client.call(std::move(nom), std::move(donnees));
    co_return co_await std::move(appel);
}

QCoro::Task<ActualisationZomt> actualiser(CallableClient client, QString idm)
{
    QVariantMap donnees;
    const QString i = idm.trimmed();
    if (!i.isEmpty())
        donnees.insert(QStringLiteral("idm"), i);
    auto appel = appeler(client, QStringLiteral("refreshZomtInfo"), donnees);
    const QVariantMap r = co_await std::move(appel);
    co_return ActualisationZomt{entier(r.value(QStringLiteral("matched"))), entier(r.value(QStringLiteral("updated")))};
}

QCoro::Task<ClientDataCount> compter(CallableClient client, QString conversationId)
{
    QVariantMap donnees;
    donnees.insert(QStringLiteral("conversationId"), conversationId);
    auto appel = appeler(client, QStringLiteral("countClientData"), donnees);
    const QVariantMap r = co_await std::move(appel);
    co_return ClientDataCount::fromMap(r);
}

QCoro::Task<PurgeClient> purger(CallableClient client, QString conversationId, bool notify)
{
    QVariantMap donnees;
    donnees.insert(QStringLiteral("conversationId"), conversationId);
    donnees.insert(QStringLiteral("purgeZomt"), true);
    donnees.insert(QStringLiteral("notify"), notify);
    auto appel = appeler(client, QStringLiteral("purgeClientData"), donnees);
    const QVariantMap r = co_await std::move(appel);
    co_return PurgeClient::fromMap(r);
}

} // namespace

ClientDataCount ClientDataCount::fromMap(const QVariantMap &answer)
{
    ClientDataCount c;
    c.idm = texte(answer.value(QStringLiteral("idm")));
    c.messages = entier(answer.value(QStringLiteral("messages")));
    c.total = entier(answer.value(QStringLiteral("total")));
    const QVariantMap dudire = answer.value(QStringLiteral("dudire")).toMap();
    c.datefin = texte(dudire.value(QStringLiteral("datefin")));
    c.deleted = entier(dudire.value(QStringLiteral("deleted")));
    c.error = texte(dudire.value(QStringLiteral("error")));
    for (const QVariant &e : answer.value(QStringLiteral("tables")).toList()) {
        if (e.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap t = e.toMap();
        c.tables.append({entier(t.value(QStringLiteral("deleted"))), texte(t.value(QStringLiteral("table")))});
    }
    return c;
}

PurgeClient PurgeClient::fromMap(const QVariantMap &answer)
{
    PurgeClient p;
    p.deletedMessages = entier(answer.value(QStringLiteral("deletedMessages")));
    const QVariantMap notified = answer.value(QStringLiteral("notified")).toMap();
    p.notified = notified.value(QStringLiteral("email")).toBool() || notified.value(QStringLiteral("whatsapp")).toBool();
    p.zomtDeleted = entier(answer.value(QStringLiteral("zomt")).toMap().value(QStringLiteral("totalDeleted")));
    return p;
}

QCoro::Task<ActualisationZomt> ContactRepository::refreshZomtInfo(QString idm) const
{
    return actualiser(client_, std::move(idm));
}

QCoro::Task<ClientDataCount> ContactRepository::countClientData(QString conversationId) const
{
    return compter(client_, std::move(conversationId));
}

QCoro::Task<PurgeClient> ContactRepository::purgeClient(QString conversationId, bool notify) const
{
    return purger(client_, std::move(conversationId), notify);
}

} // namespace kovra
