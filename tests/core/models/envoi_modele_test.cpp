// The guards of a template sent from the composer: the double send within
// two minutes, the sales templates and the warning for an equipped customer.
#include "models/envoi_modele.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(EnvoiModeleTest, DoubleSendWithinTwoMinutes)
{
    const qint64 t = 1'800'000'000'000;
    EXPECT_FALSE(doubleEnvoi(std::nullopt, t));
    EXPECT_TRUE(doubleEnvoi(t - 30'000, t));
    EXPECT_TRUE(doubleEnvoi(t - 119'999, t));
    EXPECT_FALSE(doubleEnvoi(t - 120'000, t));
    EXPECT_FALSE(doubleEnvoi(t - 500'000, t));
}

TEST(EnvoiModeleTest, SalesTemplatesByNameOrBody)
{
    const struct
    {
        const char *nom;
        const char *corps;
        bool vente;
    } cases[] = {
        {"offre_mai", "Bonjour", true},
        {"  Commande_x", "", true},
        {"r_j3", "", true},
        {"rappel_suivi_client", "", true},
        {"bienvenue", "Réservez votre Démonstration", true},
        {"bienvenue", "Notre MATÉRIEL DE CAISSE", true},
        {"bienvenue", "le terminal de paiement", true},
        {"bienvenue", "Merci de votre visite", false},
        {"mon_offre_", "Merci", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(modeleDeVenteTrukel(QString::fromUtf8(c.nom), QString::fromUtf8(c.corps)), c.vente);
    }
}

TEST(EnvoiModeleTest, WarningForAnEquippedCustomer)
{
    ClientDetails d;
    d.hasTrukelPos = true;
    d.trukelPosSince = QStringLiteral("2025-11-02");
    d.finAbonnement = QStringLiteral("2026-03-05T10:00:00");
    const QString premier = QStringLiteral("Ce client possède déjà TrukelPOS (depuis le 02/11/2025). Ce modèle "
                                           "propose un achat ou une démonstration.");

    EXPECT_EQ(alerteClientEquipe(d, QStringLiteral("2026-03-05"), QString(), QStringLiteral("offre_mai")),
              premier + QStringLiteral("\n\nSon abonnement ZOMT est actif jusqu'au 05/03/2026."));
    EXPECT_EQ(alerteClientEquipe(d, QStringLiteral("2026-03-06"), QString(), QStringLiteral("offre_mai")),
              premier + QStringLiteral("\n\nSon abonnement ZOMT a expiré le 05/03/2026 : c'est le renouvellement "
                                       "qui le concerne."));
    EXPECT_FALSE(alerteClientEquipe(d, QStringLiteral("2026-03-06"), QStringLiteral("Merci"),
                                    QStringLiteral("bienvenue")));

    ClientDetails court = d;
    court.trukelPosSince.clear();
    court.finAbonnement = QStringLiteral("2026-03");
    EXPECT_EQ(alerteClientEquipe(court, QStringLiteral("2026-03-06"), QString(), QStringLiteral("offre_mai")),
              QStringLiteral("Ce client possède déjà TrukelPOS. Ce modèle propose un achat ou une démonstration."));

    ClientDetails sansTerminal = d;
    sansTerminal.hasTrukelPos = false;
    EXPECT_FALSE(alerteClientEquipe(sansTerminal, QStringLiteral("2026-03-06"), QString(), QStringLiteral("offre_mai")));
}

TEST(EnvoiModeleTest, FrenchDates)
{
    EXPECT_EQ(jourFr(QStringLiteral("2026-03-05T10:00")), QStringLiteral("05/03/2026"));
    EXPECT_EQ(jourFr(QStringLiteral("2026-03-5")), QStringLiteral("5/03/2026"));
    EXPECT_EQ(jourFr(QStringLiteral("05/03/2026")), QStringLiteral("05/03/2026"));
    EXPECT_EQ(jourFr(QString()), QString());
}

TEST(EnvoiModeleTest, MemoryOfSendsByConversationAndTemplate)
{
    DerniersModeles::oublierTout();
    DerniersModeles::noter(QStringLiteral("c1"), QStringLiteral("offre"), 1000);
    EXPECT_EQ(DerniersModeles::dernier(QStringLiteral("c1"), QStringLiteral("offre")), 1000);
    EXPECT_FALSE(DerniersModeles::dernier(QStringLiteral("c2"), QStringLiteral("offre")));
    EXPECT_FALSE(DerniersModeles::dernier(QStringLiteral("c1"), QStringLiteral("autre")));
    DerniersModeles::oublierTout();
}

} // namespace
