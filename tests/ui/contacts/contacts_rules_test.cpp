// The contact directories' rules that hold no widget: how a typed query
// matches a loaded contact, how the server's results join the local ones,
// the count line, a directory record read from the server or a local row,
// a record without a branch, and which field actions a user gets.
#include "models/app_user.h"
#include "ui/contacts/clients_directory_screen.h"
#include "ui/contacts/contact_annuaire.h"
#include "ui/contacts/recherche_contacts.h"
#include "ui/contacts/villes_sans_affectation_screen.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

Conversation contact(const QString &id, const QString &nom, const QString &entreprise = {}, const QString &email = {},
                     const QString &idm = {})
{
    Conversation c;
    c.id = id;
    c.phone = id;
    c.contactName = nom;
    c.voravoda.entreprise = entreprise;
    c.voravoda.email = email;
    c.voravoda.idmClient = idm;
    return c;
}

struct CasRecherche
{
    const char *nom;
    QString requete;
    QStringList attendus;
};

TEST(ContactsRules, LocalMatchingFollowsWordsAndDigits)
{
    const QList<Conversation> charges{
        contact("243991234000", "Éloïse Kabamba", "Boulangerie du Fleuve", "eloise@fleuve.cd", "CL-77"),
        contact("243810000002", "Jean Mukendi", "Garage Étoile"),
        contact("243912000003", "Awa Diallo", {}, "awa@mail.cd"),
    };
    const CasRecherche cas[] = {
        {"words in any field and any order", "fleuve eloise", {"243991234000"}},
        {"accents and case folded both ways", "ÉTOILE", {"243810000002"}},
        {"a word missing from the text matches nothing", "eloise garage", {}},
        {"four digits or more through separators", "99-12 34", {"243991234000"}},
        {"fewer than four digits: words only", "9-12", {}},
        {"the e-mail and the customer identifier", "cl-77", {"243991234000"}},
        {"several contacts keep their loaded order", "a", {"243991234000", "243810000002", "243912000003"}},
        {"blank query: no word, no match", "   ", {}},
    };
    for (const CasRecherche &c : cas) {
        QStringList ids;
        for (const Conversation &t : contacts::chercherLocalement(c.requete, charges))
            ids << t.id;
        EXPECT_EQ(ids, c.attendus) << c.nom;
    }
}

TEST(ContactsRules, ServerResultsComeFirstAndEachContactOnce)
{
    Conversation serveur = contact("2", "Jean (serveur)");
    const QList<Conversation> fusion = contacts::fusionner({serveur, contact("3", "Awa")},
                                                           {contact("1", "Éloïse"), contact("2", "Jean (local)")});
    QStringList vus;
    for (const Conversation &c : fusion)
        vus << c.contactName;
    EXPECT_EQ(vus, (QStringList{"Jean (serveur)", "Awa", "Éloïse"}));
}

TEST(ContactsRules, TheCountLineSaysWhatIsShown)
{
    struct Cas
    {
        const char *nom;
        bool requete, recherche;
        int n;
        bool encore;
        QString attendu;
    } cas[] = {
        {"searching", true, true, 4, false, "Recherche…"},
        {"one character", true, false, 0, false, "0 résultat(s)"},
        {"exactly 300", true, false, 300, false, "300 résultat(s)"},
        {"over the cap", true, false, 301, false, "301 résultats — les 300 premiers affichés, précisez la recherche"},
        {"loaded, more to come", false, false, 50, true, "50 contact(s) chargé(s) — faites défiler pour la suite"},
        {"loaded, all of them", false, false, 49, false, "49 contact(s) chargé(s)"},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(contacts::ligneCompte(c.requete, c.recherche, c.n, c.encore), c.attendu) << c.nom;
}

TEST(ContactsRules, ADirectoryRecordReadsLeniently)
{
    const ContactAnnuaire c = ContactAnnuaire::fromMap({{"id", "243810000001"},
                                                        {"contactName", "  Grâce Ilunga "},
                                                        {"phone", "243810000001"},
                                                        {"entreprise", " Pharmacie "},
                                                        {"assignedTo", QVariant()}});
    EXPECT_EQ(c.nom, QStringLiteral("Grâce Ilunga"));
    EXPECT_EQ(c.cleNom, QStringLiteral("grâce ilunga")) << "absent key: the lower-cased name";
    EXPECT_EQ(c.entreprise, QStringLiteral("Pharmacie"));
    EXPECT_EQ(c.assigneA, QString());
    EXPECT_EQ(c.initiales(), QStringLiteral("GI"));
    EXPECT_EQ(c.sousTitre(), QStringLiteral("Pharmacie"));

    ContactAnnuaire sansNom;
    sansNom.id = QStringLiteral("c9");
    EXPECT_EQ(sansNom.titre(), QStringLiteral("c9")) << "no name, no phone: the identifier";
    EXPECT_EQ(sansNom.initiales(), QStringLiteral("?"));
    sansNom.telephone = QStringLiteral("243810000009");
    EXPECT_EQ(sansNom.titre(), QStringLiteral("+243810000009"));

    for (const QString &texte : {QString(), QStringLiteral("[1,2]"), QStringLiteral("{pas du json")})
        EXPECT_TRUE(ContactAnnuaire::jsonFiche(texte).isEmpty()) << texte.toStdString();

    const Conversation conv = c.enConversation(QDateTime::fromMSecsSinceEpoch(1'750'000'000'000));
    EXPECT_EQ(conv.status, QStringLiteral("open"));
    EXPECT_EQ(conv.voravoda.entreprise, QStringLiteral("Pharmacie"));
    EXPECT_EQ(conv.voravoda.telWhatsapp, QStringLiteral("243810000001"));
    EXPECT_FALSE(conv.voravoda.hasTrukelPos);
}

TEST(ContactsRules, ARecordWithoutABranchIsLabelledByWhatItHas)
{
    EXPECT_EQ(FicheSansVille::fromMap({{"id", 12}, {"nom", "Awa"}, {"numero", "2438"}}).id, QStringLiteral("12"));
    EXPECT_EQ((FicheSansVille{"1", "Awa", "Fleuve", "2438"}).titre(), QStringLiteral("Awa"));
    EXPECT_EQ((FicheSansVille{"1", "  ", "Fleuve", "2438"}).titre(), QStringLiteral("Fleuve"));
    EXPECT_EQ((FicheSansVille{"1", "", " ", "2438"}).titre(), QStringLiteral("2438"));
}

TEST(ContactsRules, FieldActionsFollowTheRights)
{
    struct Cas
    {
        const char *nom;
        QString role;
        QVariantMap droits;
        QString telephone;
        QStringList attendues;
    } cas[] = {
        {"an agent without rights, phone of 7 digits", "agent", {}, "8100000", {"intervention"}},
        {"8 digits offer WhatsApp", "agent", {}, "81000000", {"intervention", "whatsapp"}},
        {"sales right", "commercial", {{"canViewOperations", true}}, "", {"encaisser", "intervention"}},
        {"contracts right", "agent", {{"canContracts", true}}, "", {"contrat", "intervention", "proforma"}},
        {"administrator", "tenant_admin", {}, "243810000001",
         {"encaisser", "contrat", "intervention", "proforma", "whatsapp"}},
    };
    for (const Cas &c : cas) {
        QVariantMap profil = c.droits;
        profil.insert(QStringLiteral("role"), c.role);
        profil.insert(QStringLiteral("tenantId"), QStringLiteral("t1"));
        const AppUser u = AppUser::fromMap(QStringLiteral("u1"), profil);
        QStringList cles;
        for (const ActionTerrain &a : actionsTerrain(&u, c.telephone))
            cles << a.cle;
        EXPECT_EQ(cles, c.attendues) << c.nom;
    }
    EXPECT_TRUE(actionsTerrain(nullptr, QStringLiteral("243810000001")).isEmpty());
}

} // namespace
