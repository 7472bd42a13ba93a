#include "ui/admin/actions_compte.h"

#include "data/admin_repository.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/messager_au_premier_plan.h"
#include "utils/async.h"

#include <QDialog>
#include <QPushButton>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("COMPTES");

AdminRepository depot(const ContexteComptes &c)
{
    return AdminRepository(c.client ? c.client() : CallableClient());
}

struct TexteAcces
{
    QString titre;
    QString texte;
    QString bouton;
    bool rouge;
    QString succes;
};

TexteAcces texteAcces(const QString &action, const QString &nom)
{
    if (action == QLatin1String("couper"))
        return {QStringLiteral("Couper l'accès de ") + nom + QStringLiteral(" ?"),
                nom + QStringLiteral(" ne pourra plus se connecter. S'il est connecté en ce moment, il est déconnecté tout de "
                                     "suite sur tous ses appareils, et les discussions des clients sont effacées de ces "
                                     "appareils.\n\nSes ventes, son historique et ses chiffres restent dans l'entreprise. "
                                     "Vous pourrez rétablir son accès plus tard."),
                QStringLiteral("Couper l'accès"), true,
                QStringLiteral("Accès de ") + nom + QStringLiteral(" coupé. Ses appareils sont déconnectés.")};
    if (action == QLatin1String("retablir"))
        return {QStringLiteral("Rétablir l'accès de ") + nom + QStringLiteral(" ?"),
                nom + QStringLiteral(" pourra de nouveau se connecter avec son mot de passe. S'il l'a oublié, changez-le "
                                     "depuis « Modifier »."),
                QStringLiteral("Rétablir"), false, QStringLiteral("Accès de ") + nom + QStringLiteral(" rétabli.")};
    return {QStringLiteral("Déconnecter tous les appareils de ") + nom + QStringLiteral(" ?"),
            QStringLiteral("Chaque appareil où ") + nom
                + QStringLiteral(" est connecté est déconnecté tout de suite. Son mot de passe ne change pas : il peut se "
                                 "reconnecter.\n\nPour un téléphone perdu ou volé, changez aussi le mot de passe "
                                 "(« Modifier ») — l'appareil est alors déconnecté de la même façon."),
            QStringLiteral("Déconnecter"), true,
            QStringLiteral("Les appareils de ") + nom + QStringLiteral(" sont déconnectés.")};
}

QCoro::Task<void> acces(QPointer<QWidget> contexte, CompteEquipe compte, QString action, ContexteComptes comptes)
{
    // The messenger's window is taken before the first wait.
    QPointer<QWidget> fenetre = contexte ? contexte->window() : nullptr;
    const TexteAcces t = texteAcces(action, compte.displayName);
    auto question = confirmer(contexte, t.titre, t.texte, t.bouton, t.rouge);
    if (!co_await std::move(question))
        co_return;
    const AdminRepository repo = depot(comptes);
    const bool retablir = action == QLatin1String("retablir");
    std::optional<QString> refus;
    try {
        if (action == QLatin1String("deconnecter")) {
            auto appel = repo.deconnecterPartout(compte.uid);
            co_await std::move(appel);
        } else {
            auto appel = repo.changerAcces(retablir, compte.uid);
            co_await std::move(appel);
        }
    } catch (const AdminException &e) {
        refus = e.message();
    }
    if (refus) {
        co_await afficherErreurRacine(*refus);
        co_return;
    }
    MessagerAuPremierPlan::afficher(fenetre, BarreMessage::info(t.succes));
}

QCoro::Task<void> basculer(QPointer<QWidget> contexte, CompteEquipe compte, bool versConseiller, ContexteComptes comptes)
{
    QPointer<QWidget> fenetre = contexte ? contexte->window() : nullptr;
    const QString nom = compte.displayName;
    const QString texte =
        nom + (versConseiller
                   ? QStringLiteral(" garde ses identifiants. À la reconnexion, il retrouve l'interface du Conseiller "
                                    "Voravoda (portefeuille, commissions) avec les fonctions des commerciaux du modèle E, "
                                    "et signe le contrat de Conseiller Voravoda.")
                   : QStringLiteral(" garde ses identifiants. À la reconnexion, il retrouve l'interface du commercial du "
                                    "modèle E. Son historique du Programme Zelmo+ est gardé."));
    const QString titre =
        versConseiller ? QStringLiteral("Basculer en Conseiller Voravoda ?") : QStringLiteral("Basculer en commercial ?");
    auto question = confirmer(contexte, titre, texte, QStringLiteral("Basculer"), false);
    if (!co_await std::move(question))
        co_return;
    std::exception_ptr echec;
    try {
        const CallableClient client = comptes.client ? comptes.client() : CallableClient();
        QVariantMap data{{QStringLiteral("uid"), compte.uid},
                         {QStringLiteral("vers"), versConseiller ? QStringLiteral("conseiller") : QStringLiteral("commercial")}};
        co_await client.call(QStringLiteral("zlmoBasculer"), std::move(data));
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        if (contexte && contexte->isVisible())
            co_await afficherErreur(contexte, echec, QStringLiteral("Bascule impossible"));
        co_return;
    }
    MessagerAuPremierPlan::afficher(
        fenetre, BarreMessage::info(nom + QStringLiteral(" : compte basculé. Il est déconnecté et se reconnecte avec ses "
                                                         "identifiants.")));
}

QCoro::Task<void> supprimer(QPointer<QWidget> contexte, CompteEquipe compte, ContexteComptes comptes)
{
    QPointer<QWidget> fenetre = contexte ? contexte->window() : nullptr;
    const QString nom = compte.displayName;
    QStringList traces;
    std::optional<QString> refus;
    const AdminRepository repo = depot(comptes);
    try {
        auto lecture = repo.tracesDuCompte(compte.uid);
        traces = co_await std::move(lecture);
    } catch (const AdminException &e) {
        refus = e.message();
    }
    if (refus) {
        co_await afficherErreurRacine(*refus);
        co_return;
    }
    if (!contexte || !contexte->isVisible())
        co_return;
    if (!traces.isEmpty()) {
        const QString texte = QStringLiteral("Ce compte a déjà servi : ") + traces.join(QStringLiteral(", "))
                              + QStringLiteral(". Le supprimer retirerait leur auteur à ces pièces.\n\n")
                              + (compte.actif ? QStringLiteral("Coupez plutôt son accès : il ne pourra plus se connecter, "
                                                               "et tout reste juste dans l'historique.")
                                              : QStringLiteral("Son accès est déjà coupé."));
        const QString titre = nom + QStringLiteral(" ne peut pas être supprimé");
        if (!compte.actif) {
            QDialog *d = ouvrirConfirmation(contexte, titre, texte, QString(), false, QStringLiteral("Fermer"));
            if (QPushButton *action = d ? d->findChild<QPushButton *>(QStringLiteral("boutonAction")) : nullptr)
                action->hide();
            co_await attendreFermeture(d);
            co_return;
        }
        auto question = confirmer(contexte, titre, texte, QStringLiteral("Couper l'accès"), true, QStringLiteral("Fermer"));
        const bool couper = co_await std::move(question);
        if (couper && contexte) {
            auto action = acces(contexte, compte, QStringLiteral("couper"), comptes);
            co_await std::move(action);
        }
        co_return;
    }
    const QString titre = QStringLiteral("Supprimer le compte de ") + nom + QStringLiteral(" ?");
    const QString texte = QStringLiteral("Ce compte n'a laissé aucune trace (aucune vente, caisse, dépense, stock, "
                                         "conversation, ticket ni action). Il sera supprimé définitivement et l'adresse ")
                          + compte.email + QStringLiteral(" redeviendra libre.");
    auto question = confirmer(contexte, titre, texte, QStringLiteral("Supprimer"), true);
    if (!co_await std::move(question))
        co_return;
    try {
        auto suppression = repo.supprimerCompte(compte.uid);
        co_await std::move(suppression);
    } catch (const AdminException &e) {
        refus = e.message();
    }
    if (refus) {
        co_await afficherErreurRacine(*refus);
        co_return;
    }
    MessagerAuPremierPlan::afficher(fenetre,
                                    BarreMessage::info(QStringLiteral("Compte de ") + nom + QStringLiteral(" supprimé.")));
}

} // namespace

QList<EntreeCompte> entreesCompte(const CompteEquipe &c)
{
    QList<EntreeCompte> e;
    e.append({QStringLiteral("deconnecter"), QStringLiteral("Déconnecter tous ses appareils"), QStringLiteral("devices_other"), false});
    if (c.actif)
        e.append({QStringLiteral("couper"), QStringLiteral("Couper l'accès"), QStringLiteral("block"), true});
    else
        e.append({QStringLiteral("retablir"), QStringLiteral("Rétablir l'accès"), QStringLiteral("lock_open"), false});
    if (c.role == QLatin1String("commercial"))
        e.append({QStringLiteral("vers_conseiller"), QStringLiteral("Basculer en Conseiller Voravoda"),
                  QStringLiteral("swap_horiz"), false});
    else if (c.role == QLatin1String("conseiller"))
        e.append({QStringLiteral("vers_commercial"), QStringLiteral("Basculer en commercial"), QStringLiteral("swap_horiz"), false});
    e.append({QStringLiteral("supprimer"), QStringLiteral("Supprimer le compte"), QStringLiteral("delete"), true});
    return e;
}

QCoro::Task<void> agirSurCompte(QPointer<QWidget> contexte, CompteEquipe compte, QString action, ContexteComptes comptes)
{
    if (action == QLatin1String("supprimer"))
        co_await supprimer(contexte, std::move(compte), std::move(comptes));
    else if (action == QLatin1String("vers_conseiller") || action == QLatin1String("vers_commercial"))
        co_await basculer(contexte, std::move(compte), action == QLatin1String("vers_conseiller"), std::move(comptes));
    else
        co_await acces(contexte, std::move(compte), std::move(action), std::move(comptes));
}

} // namespace kovra
