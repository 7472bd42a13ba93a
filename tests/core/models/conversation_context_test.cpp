// The context tiles of a conversation and the summary of a customer action.
#include "models/action_client.h"
#include "models/conversation_mini_tiles.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

QStringList libelles(const QList<MiniTile> &t)
{
    QStringList out;
    for (const MiniTile &m : t)
        out.append(m.label);
    return out;
}

TEST(ConversationMiniTiles, OrderAndConditions)
{
    Conversation c;
    c.id = QStringLiteral("243810000001");
    c.invalidPhone = true;
    c.status = QStringLiteral("pending");
    c.stage = QStringLiteral("Gagné");
    c.voravoda.entreprise = QStringLiteral("  Kin Market ");
    c.assignedToName = QStringLiteral("Awa  Mbala");
    c.city = QStringLiteral(" Goma ");
    c.worker = true;
    c.voravoda.hasTrukelPos = true;
    c.voravoda.idmClient = QStringLiteral("42");
    const QList<MiniTile> t = conversationMiniTiles(c, {QStringLiteral("Gagné")}, QStringLiteral("Jean Kabila"),
                                                    EtatContrat::nonSigne, 2);
    EXPECT_EQ(libelles(t), (QStringList{"☎ Numéro invalide", "En attente", "Gagné", "Kin Market", "Awa",
                                        "Vendeur : Jean", "2 tickets en cours", "Contrat non signé", "Goma", "Équipe",
                                        "TrukelPOS", "ZOMT"}));
    EXPECT_EQ(t[2].couleur, QColor(0x388E3C)) << "a won stage is green";
    EXPECT_TRUE(t[6].surAppui == nullptr) << "no action given";
}

TEST(ConversationMiniTiles, TableOfSmallCases)
{
    struct Cas
    {
        const char *nom;
        std::function<void(Conversation &)> regler;
        std::optional<QString> vendeur;
        std::optional<EtatContrat> contrat;
        int tickets;
        QStringList attendu;
    };
    const QList<Cas> cas{
        {"bare conversation: the status alone", [](Conversation &) {}, std::nullopt, std::nullopt, 0, {"Ouverte"}},
        {"resolved, lost stage in red, blank seller", [](Conversation &c) { c.status = "resolved"; c.stage = "Perdu"; },
         QStringLiteral("  "), std::nullopt, 0, {"Résolue", "Perdu"}},
        {"one ticket, signed", [](Conversation &) {}, std::nullopt, EtatContrat::signe, 1,
         {"Ouverte", "1 ticket en cours", "Contrat signé"}},
        {"no contract shows only with a seller", [](Conversation &) {}, std::nullopt, EtatContrat::aucun, 0, {"Ouverte"}},
        {"no contract with a seller", [](Conversation &) {}, QStringLiteral("Paul"), EtatContrat::aucun, 0,
         {"Ouverte", "Vendeur : Paul", "Sans contrat"}},
        {"blank stage, company and assignee", [](Conversation &c) {
             c.stage = " ";
             c.voravoda.entreprise = " ";
             c.assignedToName = "";
         },
         std::nullopt, std::nullopt, 0, {"Ouverte"}},
    };
    for (const Cas &k : cas) {
        Conversation c;
        k.regler(c);
        EXPECT_EQ(libelles(conversationMiniTiles(c, {}, k.vendeur, k.contrat, k.tickets)), k.attendu) << k.nom;
    }
    Conversation perdu;
    perdu.stage = QStringLiteral("Perdu");
    EXPECT_EQ(conversationMiniTiles(perdu, {}).at(1).couleur, QColor(0xE4322B));
    EXPECT_EQ(texteEtatContrat(EtatContrat::nonSigne), QStringLiteral("EtatContrat.nonSigne"));
    EXPECT_EQ(texteEtatContrat(EtatContrat::signe), QStringLiteral("EtatContrat.signe"));
}

TEST(ConversationMiniTiles, TicketsTileRunsItsAction)
{
    int appels = 0;
    const QList<MiniTile> t = conversationMiniTiles(Conversation{}, {}, std::nullopt, std::nullopt, 3, [&] { ++appels; });
    ASSERT_EQ(t.size(), 2);
    ASSERT_TRUE(t[1].surAppui);
    t[1].surAppui();
    EXPECT_EQ(appels, 1);
}

TEST(ActionClient, Summaries)
{
    struct Cas
    {
        const char *nom;
        QString action, note, resultat;
        std::optional<QDate> rappel;
        QString attendu;
    };
    const QList<Cas> cas{
        {"nothing touched", "appel", "", "", std::nullopt, "☎️ Appel"},
        {"a note alone", "note", "", "", std::nullopt, "📝 Note"},
        {"unknown action reads as a note", "fax", "", "", std::nullopt, "📝 Note"},
        {"result joins the head", "visite", "", "joint", std::nullopt, "🚗 Visite · Joint"},
        {"spaces add nothing", "whatsapp", "   ", "rappeler", std::nullopt, "💬 WhatsApp · À rappeler"},
        {"note and date", "email", "  Devis envoyé ", "pas_interesse", QDate(2026, 1, 5),
         "✉️ E-mail · Pas intéressé — Devis envoyé — Rappeler le 5 janv. 2026"},
        {"unknown result is left out", "appel", "", "peut-etre", QDate(2026, 8, 15), "☎️ Appel — Rappeler le 15 août 2026"},
    };
    for (const Cas &k : cas)
        EXPECT_EQ(texteActionClient(k.action, k.note, k.rappel, k.resultat), k.attendu) << k.nom;
}

} // namespace
} // namespace kovra
