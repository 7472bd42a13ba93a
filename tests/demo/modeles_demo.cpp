// Draws the template pieces alone, in the light and dark themes, wide and
// narrow, into PNG files to be looked at:
//   kovra_demo modeles <dossier>
// The composer's form (a copy with problems), the shared library, the
// vital templates and the analytics chart with its legend.
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/formulaire_centre.h"
#include "ui/templates/formulaire_modele.h"
#include "ui/templates/graphique_analytique.h"
#include "ui/templates/modeles_predefinis_sheet.h"
#include "ui/templates/modeles_vitaux_sheet.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::demo;

namespace {

QVariantMap composant(const char *type, QVariantMap champs)
{
    champs.insert(QStringLiteral("type"), QString::fromLatin1(type));
    return champs;
}

WhatsAppTemplate copie()
{
    return WhatsAppTemplate::fromMap(
        {{"name", "suivi_commande"},
         {"status", "APPROVED"},
         {"category", "MARKETING"},
         {"language", "fr"},
         {"components",
          QVariantList{composant("HEADER", {{"format", "TEXT"}, {"text", "Commande {{1}}"}}),
                       composant("BODY", {{"text", "Bonjour {{1}}, votre commande {{3}} est partie ce matin."}}),
                       composant("FOOTER", {{"text", "Réf. {{1}}"}}),
                       composant("BUTTONS", {{"buttons", QVariantList{QVariantMap{{"type", "URL"}, {"text", "Suivre ma commande en temps réel"},
                                                                                  {"url", "https://suivi.exemple.com/{{1}}"}},
                                                                      QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Stop"}}}}})}}});
}

ModelePartage entree(const char *id, const char *famille, int ordre, const char *titre, const char *usage,
                     const char *corps)
{
    ModelePartage p;
    p.id = QString::fromUtf8(id);
    p.famille = QString::fromUtf8(famille);
    p.ordre = ordre;
    p.titre = QString::fromUtf8(titre);
    p.usage = QString::fromUtf8(usage);
    p.composants = {composant("HEADER", {{"format", "TEXT"}, {"text", "Votre facture"}}),
                    composant("BODY", {{"text", QString::fromUtf8(corps)}}),
                    composant("FOOTER", {{"text", "Merci de votre confiance"}}),
                    composant("BUTTONS", {{"buttons", QVariantList{QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Payer"}},
                                                                   QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Plus tard"}}}}})};
    return p;
}

void attendre(int ms)
{
    QEventLoop boucle;
    QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
    boucle.exec();
}

void enregistrer(QWidget *w, const QSize &taille, const QString &chemin)
{
    w->resize(taille);
    w->show();
    attendre(150);
    w->grab().save(chemin);
    w->hide();
}

int lancer(const QStringList &arguments)
{
    const QString sortie = Arguments(arguments).position(0, QStringLiteral("."));
    QDir().mkpath(sortie);
    const Bac bac(false);

    for (const bool sombre : {false, true}) {
        KovraTheme::apply(sombre ? KovraTheme::dark(KovraTheme::kDefaultBrand) : KovraTheme::light(KovraTheme::kDefaultBrand));
        const QString theme = sombre ? QStringLiteral("sombre") : QStringLiteral("clair");

        ServicesFormulaireModele sf;
        sf.superAdmin = true;
        auto *page = new FormulaireCentre;
        page->setObjectName(QStringLiteral("page"));
        auto *form = new FormulaireModele(std::nullopt, copie(), sf);
        page->ajouter(form);
        enregistrer(page, QSize(760, 1900), sortie + QStringLiteral("/formulaire-%1.png").arg(theme));
        enregistrer(page, QSize(380, 2300), sortie + QStringLiteral("/formulaire-etroit-%1.png").arg(theme));
        delete page;

        ServicesModelesPredefinis sp;
        sp.lire = []() -> QCoro::Task<QList<ModelePartage>> {
            co_return QList<ModelePartage>{
                entree("facture_prete", "facture", 1, "Facture prête",
                       "Après une vente à crédit, pour envoyer le lien de la facture.",
                       "Bonjour {{1}}, votre facture {{2}} d'un montant de {{3}} est disponible. Vous pouvez la régler "
                       "en ligne ou en magasin."),
                entree("rappel_echeance", "abonnement", 1, "Rappel avant échéance",
                       "Aux abonnés dont l'échéance tombe dans la semaine.", "Bonjour {{1}}, votre abonnement expire le {{2}}."),
                entree("relance_impaye", "relance", 2, "Relance d'impayé", "",
                       "Bonjour {{1}}, sauf erreur de notre part, la facture {{2}} reste impayée à ce jour. Merci de "
                       "régulariser dès que possible ou de nous contacter si un paiement est déjà parti."),
                entree("bienvenue", "accueil", 0, "Bienvenue", "Le premier message à un nouveau client.",
                       "Bienvenue chez nous, {{1}} !")};
        };
        sp.ouvrirComposeur = [](QWidget *, std::optional<WhatsAppTemplate>,
                                std::optional<WhatsAppTemplate>) -> QCoro::Task<bool> { co_return false; };
        auto *biblio = new ModelesPredefinisSheet(sp);
        attendre(50);
        biblio->basculer(QStringLiteral("facture_prete"));
        enregistrer(biblio, QSize(620, 900), sortie + QStringLiteral("/bibliotheque-%1.png").arg(theme));
        enregistrer(biblio, QSize(360, 900), sortie + QStringLiteral("/bibliotheque-etroit-%1.png").arg(theme));
        delete biblio;

        ServicesModelesVitaux sv;
        sv.tenantId = QStringLiteral("t1");
        sv.maison = false;
        sv.modulesOuverts = QSet<QString>{QStringLiteral("immobilier")};
        sv.lire = [](QList<ModeleVital>) -> QCoro::Task<QHash<QString, ChoixVital>> {
            co_return QHash<QString, ChoixVital>{{"recu", {"fr", "recu_vente"}}, {"relance_dette", {"fr", "ancien"}}};
        };
        sv.ecrire = [](ModeleVital, QString, QString) -> QCoro::Task<void> { co_return; };
        auto *vitaux = new ModelesVitauxSheet({WhatsAppTemplate::fromMap({{"name", "recu_vente"}, {"status", "APPROVED"}}),
                                               WhatsAppTemplate::fromMap({{"name", "rappel_loyer"}, {"status", "APPROVED"}})},
                                              sv);
        attendre(50);
        enregistrer(vitaux, QSize(620, 1000), sortie + QStringLiteral("/vitaux-%1.png").arg(theme));
        delete vitaux;

        QList<TemplateDailyPoint> jours;
        for (int i = 0; i < 31; ++i) {
            TemplateDailyPoint p;
            p.start = QDate(2026, 3, 1).addDays(i).startOfDay();
            p.sent = 20 + (i * 7) % 23;
            p.delivered = p.sent - (i % 4);
            p.read = p.delivered / 2 + (i % 5);
            jours.append(p);
        }
        auto *zone = new QWidget;
        zone->setAutoFillBackground(true);
        auto *v = new QVBoxLayout(zone);
        v->addWidget(new LegendeAnalytique);
        v->addWidget(new GraphiqueJournalier(jours));
        TemplateDailyPoint seul;
        seul.start = QDate(2026, 3, 9).startOfDay();
        seul.sent = 3;
        seul.delivered = 2;
        seul.read = 1;
        v->addWidget(new GraphiqueJournalier({seul}));
        v->addWidget(new GraphiqueJournalier(QList<TemplateDailyPoint>{}));
        enregistrer(zone, QSize(640, 720), sortie + QStringLiteral("/graphique-%1.png").arg(theme));
        enregistrer(zone, QSize(340, 720), sortie + QStringLiteral("/graphique-etroit-%1.png").arg(theme));
        delete zone;
    }
    return 0;
}

const EcranDemo::Inscription inscription("modeles", "Pièces des modèles dessinées en PNG, claires et sombres, larges et étroites",
                                         "[dossier]", &lancer);

} // namespace
