#pragma once
// What the campaign screens' tests stand on: the work-queue fixture (a
// provisioned workspace, its administrator signed in, a shown root window
// with its page stack and messenger), the workspace's channels switched on
// or off, server functions that answer as the server would, and campaign
// documents written as only the server writes them.
#include "ui/handoffs/handoffs_fixture.h"
#include "utils/async.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovra::test {

class CampagnesTest : public HandoffsTest
{
protected:
    void canaux(bool email, bool whatsapp)
    {
        serverUpdate(QStringLiteral("tenants/") + tenantId_,
                     {{QStringLiteral("modules.email"), backend::Value(email)},
                      {QStringLiteral("modules.whatsapp"), backend::Value(whatsapp)}});
        ASSERT_TRUE(waitUntil([&] {
            return tenant_->tenant() && tenant_->tenant()->modules().email() == email
                   && tenant_->tenant()->modules().whatsapp() == whatsapp;
        }));
    }

    // A function answering `reponse(data, n)` for its n-th call (from 0); the
    // data received are kept under its name.
    void fonction(const QString &nom, std::function<QJsonValue(const QJsonObject &, int)> reponse)
    {
        backend_->functions().registerFunction(
            nom, [this, nom, reponse](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                const int n = int(appels[nom].size());
                appels[nom].append(data.toObject());
                while (retenir.contains(nom))
                    co_await async::sleep(5);
                co_return reponse(data.toObject(), n);
            });
    }
    // A function that refuses with this code and message.
    void refus(const QString &nom, const QString &code, const QString &message)
    {
        backend_->functions().registerFunction(
            nom, [this, nom, code, message](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                appels[nom].append(data.toObject());
                throw backend::FunctionError(code, message);
                co_return QJsonValue();
            });
    }

    void etape(const QString &id, const QString &nom, int ordre, bool gagnee = false)
    {
        ecrire("/stages/" + id, {{"name", nom}, {"order", ordre}, {"isWon", gagnee}});
    }
    void campagne(const QString &id, const QVariantMap &champs) { ecrire("/campaigns/" + id, champs); }

    QHash<QString, QList<QJsonObject>> appels;
    QSet<QString> retenir;
};

} // namespace kovra::test
