// The outbox kinds, their groups and server functions, and the payloads of
// the chat kinds.
#include "db/outbox_kinds.h"
#include "sync/outbox_payloads.h"

#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

using namespace kovra::db;
namespace payloads = kovra::sync::outbox;

namespace {

TEST(OutboxKinds, GroupsHoldExactlyTheirKinds)
{
    struct Case
    {
        const char *name;
        const QStringList &group;
        QStringList expected;
    };
    const Case cases[] = {
        {"argent", outbox::moneyKinds(),
         {"register_operation", "register_payment", "settle_debt", "register_stock_moves", "pointer_presence",
          "presence_manuelle", "import_contacts", "preparer_appareil", "envoyer_email"}},
        {"relançables", outbox::restartableMoneyKinds(),
         {"register_operation", "register_payment", "settle_debt", "register_stock_moves", "import_contacts"}},
        {"pièces", outbox::pieceKinds(),
         {"register_operation", "register_payment", "register_stock_moves", "import_contacts", "pointer_presence",
          "presence_manuelle", "ticket_creer", "ticket_action", "suggestion_agent", "preparer_appareil",
          "envoyer_email"}},
        {"discussion", outbox::chatKinds(),
         {"send_text", "mark_read", "mark_unread", "rename_contact", "update_voravoda", "update_city", "set_worker",
          "set_stage", "set_blocked"}},
        {"pointages", outbox::punchKinds(), {"pointer_presence", "presence_manuelle"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.group, c.expected);
    }
    EXPECT_EQ(outbox::workspaceKinds().size(), 12);
    for (const QString &kind : outbox::workspaceKinds())
        EXPECT_FALSE(outbox::isChatKind(kind)) << kind.toStdString();
    EXPECT_TRUE(outbox::isMoneyKind("envoyer_email"));
    EXPECT_FALSE(outbox::isMoneyKind("ticket_creer"));
}

TEST(OutboxKinds, EachWorkspaceKindHasItsIdentifierKeyAndServerFunction)
{
    struct Case
    {
        const char *kind;
        const char *key;
        const char *function;
        const char *emailFunction;
    };
    const Case cases[] = {
        {"register_operation", "iu", "registerOperation", ""},
        {"register_payment", "payId", "registerPayment", ""},
        {"settle_debt", "settleId", "settleClientDebt", ""},
        {"register_stock_moves", "mu", "stockRegisterMoves", ""},
        {"pointer_presence", "", "pointerPresence", ""},
        {"presence_manuelle", "", "presenceManuelle", ""},
        {"import_contacts", "", "importContacts", ""},
        {"ticket_creer", "tu", "ticketCreer", ""},
        {"ticket_action", "au", "ticketAction", ""},
        {"suggestion_agent", "su", "suggestionAgentEnregistrer", ""},
        {"preparer_appareil", "cle", "appareilPreparer", ""},
        {"envoyer_email", "eu", "sendEmailMessage", ""},
        {"envoyer_email", "eu", "boitesMailEnvoyer", "boitesMailEnvoyer"},
        {"send_text", "", "", ""},
        {"inconnu", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(outbox::identifierKey(c.kind), QString::fromLatin1(c.key));
        EXPECT_EQ(outbox::serverFunction(c.kind, QString::fromLatin1(c.emailFunction)), QString::fromLatin1(c.function));
    }
}

TEST(OutboxPayloads, ChatPayloadsCarryTheirKeys)
{
    struct Case
    {
        const char *name;
        QJsonObject payload;
        const char *json;
    };
    const Case cases[] = {
        {"texte", payloads::sendTextPayload("Bonjour", 1700000000123), R"({"clientAt":1700000000123,"text":"Bonjour"})"},
        {"réponse", payloads::sendTextPayload("Oui", 5, payloads::ReplyTo{"w1", "Question ?", true}),
         R"({"clientAt":5,"replyToFromMe":true,"replyToText":"Question ?","replyToWamid":"w1","text":"Oui"})"},
        {"lu", payloads::emptyPayload(), "{}"},
        {"nom", payloads::renameContactPayload("Awa"), R"({"name":"Awa"})"},
        {"fiche", payloads::updateVoravodaPayload({{"entreprise", "Kin SARL"}}),
         R"({"voravoda":{"entreprise":"Kin SARL"}})"},
        {"ville", payloads::updateCityPayload(QStringLiteral("Goma")), R"({"city":"Goma"})"},
        {"sans ville", payloads::updateCityPayload(std::nullopt), R"({"city":null})"},
        {"agent", payloads::setWorkerPayload(true), R"({"worker":true})"},
        {"étape", payloads::setStagePayload(QStringLiteral("perdu"), QStringLiteral("prix"), std::nullopt),
         R"({"lostReason":"prix","note":null,"stage":"perdu"})"},
        {"bloqué", payloads::setBlockedPayload(false), R"({"blocked":false})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(payloads::payloadText(c.payload), QString::fromUtf8(c.json));
    }
}

TEST(OutboxPayloads, NewOperationGetsAFreshIdentifierAndItsTimes)
{
    const auto chat = payloads::nouvelleOperation("T", "send_text", payloads::sendTextPayload("x", 1), 42,
                                                  QStringLiteral("conv"), QStringLiteral("msg"));
    const auto sale = payloads::nouvelleOperation("T", "register_payment", QJsonObject{{"payId", "p"}}, 43);
    const QUuid id(chat.localId.value());
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(id.version(), QUuid::Random);
    EXPECT_FALSE(chat.localId.value().startsWith('{'));
    EXPECT_NE(chat.localId.value(), sale.localId.value());
    EXPECT_EQ(chat.createdAt.value(), 42);
    EXPECT_EQ(chat.updatedAt.value(), 42);
    EXPECT_EQ(chat.conversationId.value(), QStringLiteral("conv"));
    EXPECT_EQ(chat.optimisticMessageId.value(), QStringLiteral("msg"));
    EXPECT_FALSE(chat.status.present());
    EXPECT_EQ(sale.kind.value(), QStringLiteral("register_payment"));
    EXPECT_EQ(sale.payloadJson.value(), QStringLiteral(R"({"payId":"p"})"));
    EXPECT_TRUE(sale.conversationId.present());
    EXPECT_FALSE(sale.conversationId.value().has_value());
    EXPECT_FALSE(sale.optimisticMessageId.present());
}

} // namespace
