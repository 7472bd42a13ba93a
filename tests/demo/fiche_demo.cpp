// Shows the customer record screens with a sample customer, so that they can
// be looked at:
//   kovra_demo fiche [--sombre] [--etroit] [--maison] [--sans-montants]
//                    [--vue formulaire|lecture|bloc|historique|detail|prospection|version|choix|echec]
#include "models/house_workspace.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/conversation/fiche/contact_details_block.h"
#include "ui/conversation/fiche/contact_form.h"
#include "ui/conversation/fiche/contact_sheet.h"
#include "ui/conversation/fiche/feuilles_maison.h"
#include "ui/conversation/fiche/historique_achats_screen.h"
#include "ui/conversation/fiche/section_produits_suivis.h"
#include "utils/async.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

using namespace kovra;
using namespace kovra::demo;

namespace {

qint64 jours(int n)
{
    return QDateTime::currentDateTime().addDays(n).toMSecsSinceEpoch();
}

QVariantMap reponseFiche(bool montants)
{
    QVariantList historique;
    for (int i = 0; i < 7; ++i)
        historique << QVariantMap{{"le", jours(-i * 9 - 1)}, {"par", i % 2 ? "Jonas Ilunga" : "Grâce Mbuyi"},
                                  {"texte", i == 0 ? "Appel : intéressé par un second terminal, rappel lundi"
                                                   : "Visite en boutique, formation de la caissière"}};
    return QVariantMap{
        {"montants", montants},
        {"fiches", 2},
        {"operations", QVariantMap{{"total", 14}, {"ventes", 9}, {"factures", 4}, {"proformas", 1},
                                   {"premiere", jours(-700)}, {"derniere", jours(-12)},
                                   {"chiffre", QVariantMap{{"USD", 12840.5}, {"CDF", 1250000}}},
                                   {"reste", QVariantMap{{"USD", 320}}}, {"facturesOuvertes", 2}}},
        {"entreprise", QVariantMap{{"source", "ZOMT"}, {"comptes", 4}, {"enregistrements", 18250},
                                   {"derniereOperation", QDateTime::currentDateTime().addSecs(-7200).toString(Qt::ISODate)},
                                   {"responsable", "Mme Nsimba"}, {"abonnementStatut", "Actif"}, {"abonnementFin", "2027-03-31"}}},
        {"paiementMobile", QVariantMap{{"libelle", "Fonctionnel (M-Pesa)"}, {"statut", "fonctionnel"}}},
        {"historique", historique},
        {"produits", QVariantList{
                         QVariantMap{{"produit", "Terminal TrukelPOS T2"}, {"qte", 2}, {"unite", "pièces"},
                                     {"series", QVariantList{"TK2-004512", "TK2-004513"}}, {"le", jours(-400)},
                                     {"garantieFin", jours(-35)}, {"technicien", "Patrick Mulumba"}, {"vendeur", "Jonas Ilunga"},
                                     {"numero", "FAC-2025-0412"}, {"ville", "Gombe"},
                                     {"contrat", QVariantMap{{"numero", "CT-118"}, {"etat", "signe"}, {"signeLe", jours(-398)}}}},
                         QVariantMap{{"produit", "Imprimante ticket 80 mm"}, {"qte", 1}, {"series", QVariantList{}},
                                     {"le", jours(-30)}, {"garantieFin", jours(335)}, {"vendeur", "Grâce Mbuyi"},
                                     {"numero", "FAC-2026-0981"}, {"ville", "Limete"}, {"contrat", QVariant()}}}},
        {"services", QVariantList{QVariantMap{{"nom", "Maintenance annuelle"}, {"nb", 2}, {"dernier", jours(-60)}}}},
        {"contrats", QVariantList{QVariantMap{{"modele", "Contrat de maintenance"}, {"numero", "CT-118"}, {"etat", "envoye"},
                                              {"canal", "WhatsApp"}, {"envoyeLe", jours(-3)}}}},
        {"tickets", QVariantMap{{"total", 5}, {"ouverts", 1},
                                {"intervenants", QVariantList{"Patrick Mulumba", "Sarah Kabeya"}},
                                {"dernier", QVariantMap{{"numero", "T-2291"}, {"titre", "Tiroir-caisse bloqué"},
                                                        {"produit", "Terminal TrukelPOS T2"}, {"statut", "en_cours"},
                                                        {"le", jours(-2)}, {"assigne", "Patrick Mulumba"},
                                                        {"description", "Le tiroir ne s'ouvre plus à l'encaissement."}}}}},
    };
}

QVariantMap reponseHistorique(bool montants)
{
    QVariantList achats;
    const QStringList produits{"Rouleau papier 80 mm", "Terminal TrukelPOS T2", "Imprimante ticket 80 mm",
                               "Lecteur code-barres", "Tiroir-caisse", "Câble USB"};
    for (int i = 0; i < 14; ++i) {
        QVariantList lignes;
        for (int j = 0; j <= i % 5; ++j)
            lignes << QVariantMap{{"nom", produits[(i + j) % produits.size()]}, {"qte", j == 1 ? 0.5 : 2}, {"unite", "pièce"},
                                  {"pv", 25.5 * (j + 1)}, {"devise", i % 3 ? "USD" : "CDF"}, {"total", 51.0 * (j + 1)},
                                  {"series", j == 0 && i % 4 == 0 ? QVariantList{QVariant(QStringLiteral("TK2-0045") + QString::number(10 + i))} : QVariantList{}}};
        achats << QVariantMap{{"id", QString::number(i)}, {"numero", QStringLiteral("FAC-2026-%1").arg(1200 - i * 37)},
                              {"le", jours(-i * 11)}, {"nature", "Facture"}, {"agent", i % 2 ? "Jonas Ilunga" : "Grâce Mbuyi"},
                              {"ville", i % 2 ? "Gombe" : "Limete"}, {"contact", "Boulangerie du Fleuve"}, {"telephone", "243810000001"},
                              {"provenance", i % 3 == 0 ? QVariantMap{{"publicite", true}, {"libelle", "Publicité « Rentrée »"}}
                                                        : QVariantMap{{"publicite", false}, {"libelle", "Sans publicité"}}},
                              {"totaux", QVariantMap{{i % 3 ? "USD" : "CDF", 120.0 + i * 13.25}}},
                              {"reste", i == 1 ? QVariantMap{{"USD", 40}} : QVariantMap{}},
                              {"lignes", lignes}};
    }
    return QVariantMap{{"achats", achats}, {"montants", montants}, {"cles", QVariantMap{{"fiches", 2}}}};
}

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const bool maison = args.a(QStringLiteral("--maison"));
    const bool montants = !args.a(QStringLiteral("--sans-montants"));
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("formulaire"));

    const Bac bac(args.sombre());
    house::setId(maison ? QStringLiteral("t1") : QStringLiteral("maison"));

    const QString role = vue == QLatin1String("lecture") ? QStringLiteral("commercial") : QStringLiteral("tenant_admin");
    const AppUser user = AppUser::fromMap(QStringLiteral("u1"), QVariantMap{{"role", role}, {"tenantId", "t1"},
                                                                            {"displayName", "Grâce Mbuyi"},
                                                                            {"canSetStage", true}});
    ServicesFiche services;
    services.utilisateur = [user] { return std::optional<AppUser>(user); };
    services.appeler = [vue, montants](QString nom, QVariantMap, std::optional<int>) -> QCoro::Task<QVariantMap> {
        co_await async::sleep(300);
        if (vue == QLatin1String("echec"))
            throw std::runtime_error("La fonction serveur « ficheClientComplete » n'est pas disponible sur ce serveur.");
        co_return nom == QLatin1String("historiqueAchats") ? reponseHistorique(montants) : reponseFiche(montants);
    };
    services.secteurs = [](QString) -> QCoro::Task<QStringList> {
        co_return QStringList{"Alimentation & supérette", "Pharmacie", "Restaurant & bar", "Quincaillerie"};
    };
    services.succursales = [](QString) -> QCoro::Task<QStringList> { co_return QStringList{"Gombe", "Limete", "Lubumbashi"}; };
    services.permissionAppel = [](QString, QString) -> QCoro::Task<std::optional<QVariantMap>> {
        co_return QVariantMap{{"statut", "temporaire"}, {"expire", jours(4)}};
    };
    services.produitsSuivis = [](QString) -> QCoro::Task<QList<ProduitSuivi>> {
        co_return QList<ProduitSuivi>{{"p1", "Terminal TrukelPOS T2"}, {"p2", "Imprimante ticket 80 mm"}};
    };

    Conversation c;
    c.id = QStringLiteral("243810000001");
    c.phone = c.id;
    c.contactName = QStringLiteral("Mme Nsimba — Boulangerie du Fleuve");
    c.stage = QStringLiteral("Devis envoyé");
    c.stageAt = QDateTime::currentDateTime().addDays(-6);
    c.stageNote = QStringLiteral("Attend la validation de son associé");
    c.city = QStringLiteral("Gombe");
    c.assignedToName = QStringLiteral("Jonas Ilunga");
    c.lastMessageTime = QDateTime::currentDateTime().addSecs(-5400);
    c.voravoda.entreprise = QStringLiteral("Boulangerie du Fleuve");
    c.voravoda.secteur = QStringLiteral("Boulangerie");
    c.voravoda.telAppel = QStringLiteral("243990000222");
    c.voravoda.telWhatsapp = c.id;
    c.voravoda.email = QStringLiteral("contact@boulangerie-fleuve.cd");
    c.voravoda.adresse = QStringLiteral("12, avenue du Commerce, Gombe");
    c.voravoda.idmClient = maison ? QStringLiteral("40213") : QString();
    c.voravoda.finAbonnement = QStringLiteral("2027-03-31");
    c.voravoda.possede = {{"p1", "2025-11-02"}};
    c.voravoda.ville = QStringLiteral("Kinshasa");
    c.voravoda.pays = QStringLiteral("RD Congo");
    c.voravoda.latitude = -4.3217;
    c.voravoda.longitude = 15.3125;
    c.voravoda.zomtSyncAt = QDateTime::currentDateTime().addDays(-3);

    auto *ecran = new QWidget;
    auto *colEcran = new QVBoxLayout(ecran);
    auto *fond = new QLabel(QStringLiteral("Conversation avec ") + c.contactName);
    fond->setAlignment(Qt::AlignCenter);
    colEcran->addWidget(fond);
    FenetreDemo fenetre(ecran, QSize(etroit ? 420 : 1280, etroit ? 860 : 860));

    QTimer::singleShot(500, &fenetre, [&] {
        if (vue == QLatin1String("formulaire") || vue == QLatin1String("lecture") || vue == QLatin1String("bloc") ||
            vue == QLatin1String("echec")) {
            KovraSheet *feuille = ContactSheet::ouvrir(ecran, c, services);
            if (const QString defiler = args.valeur(QStringLiteral("--defiler"), QString()); !defiler.isEmpty())
                QTimer::singleShot(400, feuille, [feuille, px = defiler.toInt()] {
                    if (auto *zone = feuille->findChild<QScrollArea *>(QStringLiteral("zoneFeuille")))
                        zone->verticalScrollBar()->setValue(px);
                });
            if (vue == QLatin1String("bloc") || vue == QLatin1String("echec") || vue == QLatin1String("lecture")) {
                QTimer::singleShot(300, feuille, [feuille] {
                    auto *bloc = feuille->findChild<ContactDetailsBlock *>();
                    bloc->setDeplie(true);
                    QTimer::singleShot(900, bloc, [bloc] {
                        if (auto *zone = bloc->window()->findChild<QScrollArea *>(QStringLiteral("zoneFeuille")))
                            zone->ensureWidgetVisible(bloc->entete(), 0, 0);
                        if (auto *zone = bloc->window()->findChild<QScrollArea *>(QStringLiteral("zoneFeuille")))
                            zone->verticalScrollBar()->setValue(bloc->entete()->mapTo(zone->widget(), QPoint(0, 0)).y() - 10 +
                                                                qApp->property("decalage").toInt());
                    });
                });
            }
        } else if (vue == QLatin1String("historique") || vue == QLatin1String("detail")) {
            ServicesHistorique sh;
            sh.appeler = services.appeler;
            auto *h = HistoriqueAchatsScreen::ouvrir(ecran, c.id, c.voravoda.entreprise, sh);
            if (vue == QLatin1String("detail"))
                QObject::connect(h, &HistoriqueAchatsScreen::charge, h, [h] { h->ouvrirDetail(h->achatsListes().at(1)); });
        } else if (vue == QLatin1String("prospection")) {
            async::fireAndForget(prospectionConsentement(ecran, c.id, c.voravoda.entreprise, [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return {}; }), "DEMO");
        } else if (vue == QLatin1String("version")) {
            async::fireAndForget(versionAppConstatee(ecran, c.id, [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return {}; }), "DEMO");
        } else if (vue == QLatin1String("choix")) {
            ServicesProduitsSuivis sp;
            sp.enregistrer = [](QString, QList<ProduitSuivi>) -> QCoro::Task<void> { co_return; };
            async::fireAndForget(ChoixProduitsSuivis::choisir(ecran, "t1", {{"p1", "Terminal TrukelPOS T2"}, {"p2", "Imprimante ticket 80 mm"}}, sp)
                                     .then([](auto) {}),
                                 "DEMO");
        }
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("fiche", "Fiche client et ses écrans",
                                         "[--sombre] [--etroit] [--maison] [--sans-montants] [--vue formulaire|lecture|bloc|historique|detail|prospection|version|choix|echec]", &lancer);

} // namespace
