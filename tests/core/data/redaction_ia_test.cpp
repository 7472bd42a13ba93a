// The AI drafting requests: what is sent to "redigerTexte" and how its answer
// is read.
#include "data/redaction_ia.h"
#include "models/source_redaction.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

QString echecDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const RedactionIAException &e) {
        return e.message();
    }
    return QStringLiteral("(aucun échec)");
}

TEST(RedactionIA, AProposalNeedsOkTrueAndAText)
{
    const QString consigne = QStringLiteral("L'IA n'a rien proposé (%1). Précisez la consigne, ou saisissez à la main.");
    const struct
    {
        const char *cas;
        QVariantMap reponse;
        QString echec;
    } refus[] = {
        {"texte blanc, sans raison", {{"ok", true}, {"texte", "   "}}, consigne.arg(QStringLiteral("aucune proposition"))},
        {"ok faux avec une raison", {{"ok", false}, {"texte", "x"}, {"raison", "quota atteint"}},
         consigne.arg(QStringLiteral("quota atteint"))},
        {"ok en texte", {{"ok", "true"}, {"texte", "x"}}, consigne.arg(QStringLiteral("aucune proposition"))},
        {"max qui n'est pas un nombre", {{"ok", true}, {"texte", "x"}, {"max", "200"}},
         QStringLiteral("Réponse illisible du serveur : la longueur permise n'est pas un nombre.")},
    };
    for (const auto &c : refus)
        EXPECT_EQ(echecDe([&] { propositionDepuis(c.reponse); }), c.echec) << c.cas;

    EXPECT_EQ(propositionDepuis({{"ok", true}, {"texte", "  Bonjour  "}, {"max", 2000.7}}), (PropositionIA{2000, "Bonjour"}));
    EXPECT_EQ(propositionDepuis({{"ok", true}, {"texte", 42}}), (PropositionIA{0, "42"}));
}

TEST(RedactionIA, TitleAndDescriptionFallBackOnTheText)
{
    EXPECT_EQ(propositionTitreDepuis({{"ok", true}, {"titre", ""}, {"texte", "Écran cassé"}}),
              (PropositionTitre{"Écran cassé", ""}));
    EXPECT_EQ(propositionTitreDepuis({{"ok", true}, {"titre", "Panne"}, {"description", "Ne démarre plus"}, {"texte", "x"}}),
              (PropositionTitre{"Ne démarre plus", "Panne"}));
    EXPECT_EQ(echecDe([] { propositionTitreDepuis({{"ok", true}, {"titre", " "}, {"description", ""}, {"texte", "x"}}); }),
              QStringLiteral("L'IA n'a rien proposé (aucune proposition). Précisez la situation, ou saisissez à la main."));
}

TEST(RedactionIA, TheTitleRequestSendsChampTicket)
{
    QVariantMap envoye;
    AppelRedaction appel = [&envoye](const QVariantMap &data) -> QCoro::Task<QVariantMap> {
        envoye = data;
        co_return QVariantMap{{"ok", true}, {"titre", "Panne"}};
    };
    const QVariantMap data = SourceRedaction::ticket(QStringLiteral("T1")).charge({}, QStringLiteral("description"), {}, {});
    const PropositionTitre p = await(redigerTitreEtDescription(data, appel));
    EXPECT_EQ(p.titre, QStringLiteral("Panne"));
    EXPECT_EQ(envoye.value(QStringLiteral("champ")), QStringLiteral("ticket"));
    EXPECT_EQ(envoye.value(QStringLiteral("ticketId")), QStringLiteral("T1"));
}

TEST(SourceRedaction, ChargeKeepsOnlyWhatWasSaid)
{
    const SourceRedaction ticket = SourceRedaction::ticket(QStringLiteral("T9"), QString(), {{"priorite", "haute"}});
    EXPECT_EQ(ticket.charge(QStringLiteral("   "), QStringLiteral("resolution"), QStringLiteral("  "), QString()),
              (QVariantMap{{"contexte", "ticket"},
                           {"ticketId", "T9"},
                           {"extra", QVariantMap{{"priorite", "haute"}}},
                           {"champ", "resolution"}}));
    EXPECT_EQ(SourceRedaction::demandeProduit(QStringLiteral("D1"))
                  .charge(QStringLiteral(" brouillon "), QStringLiteral("note"), QStringLiteral(" client pressé "),
                          QStringLiteral("retard")),
              (QVariantMap{{"contexte", "demande_produit"},
                           {"demandeId", "D1"},
                           {"champ", "note"},
                           {"consigne", "client pressé"},
                           {"brouillon", "brouillon"},
                           {"motif", "retard"}}));
    EXPECT_EQ(SourceRedaction::dossierRh(QStringLiteral("W1"), {QStringLiteral("Contrat")}).parametres(),
              (QVariantMap{{"travailleurId", "W1"}, {"liens", QVariantList{QVariantMap{{"titre", "Contrat"}}}}}));
    EXPECT_FALSE(SourceRedaction::dossierRh(QStringLiteral("W1")).parametres().contains(QStringLiteral("liens")));
}

} // namespace
