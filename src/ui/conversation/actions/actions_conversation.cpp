#include "ui/conversation/actions/actions_conversation.h"

#include "data/collaboration_repository.h"
#include "data/commissions_staff_repository.h"
#include "data/contact_repository.h"
#include "data/follow_up_repository.h"
#include "platform/plugins/external_links.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/navigateur.h"
#include "ui/conversation/actions/cible_action.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/donnees/donnees_screen.h"
#include "utils/app_config.h"
#include "utils/async.h"
#include "utils/site_operateur.h"
#include "utils/log.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("ACTIONS");

QString chiffres(const QString &s)
{
    QString out;
    for (const QChar c : s)
        if (c.isDigit())
            out.append(c);
    return out;
}

QStringList seule(const QString &id)
{
    return QStringList{id};
}

// ---------------------------------------------------------------- Dialogs

QDialog *dialogueObservation(QWidget *parent, const Conversation &c)
{
    auto *d = new QDialog(parent ? parent->window() : nullptr);
    d->setObjectName(QStringLiteral("dialogueObservation"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    const QString etape = c.stage.value_or(QString()).trimmed();
    d->setWindowTitle(etape.isEmpty() ? QStringLiteral("Observation") : QStringLiteral("Observation — ") + etape);
    auto *v = new QVBoxLayout(d);
    v->setContentsMargins(24, 20, 24, 16);
    auto *titre = new QLabel(d->windowTitle());
    titre->setObjectName(QStringLiteral("titreObservation"));
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    v->addWidget(titre);
    auto *texte = new QLabel(c.stageNote.value_or(QString()).trimmed());
    texte->setObjectName(QStringLiteral("texteObservation"));
    texte->setWordWrap(true);
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texte->setMinimumWidth(320);
    v->addWidget(texte);
    auto *fermer = new QPushButton(QStringLiteral("Fermer"));
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    fermer->setProperty("kovraRole", QStringLiteral("text"));
    QObject::connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    v->addWidget(fermer, 0, Qt::AlignRight);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    return d;
}

// ---------------------------------------------------------------- Actions

QCoro::Task<void> muetIa(CibleAction c)
{
    const bool muet = !c.conversation.aiMuted;
    if (!c.tenantId().isEmpty())
        async::fireAndForget(CollaborationRepository(c.tenantId()).setAiMuted(c.conversation.id, muet), kTag);
    c.dire(BarreMessage::info(muet ? QStringLiteral("L'IA ne répondra plus à ce client. Elle reprendra quand vous le lui rendrez.")
                                   : QStringLiteral("L'IA répond de nouveau à ce client.")));
    co_return;
}

QCoro::Task<void> nonLue(CibleAction c)
{
    async::fireAndForget(c.chatDe().markUnread(seule(c.conversation.id)), kTag);
    c.fermerSiRetour();
    c.dire(BarreMessage::info(QStringLiteral("Marquée comme non lue."), 2000));
    co_return;
}

QCoro::Task<void> assigner(CibleAction c)
{
    if (c.tenantId().isEmpty())
        co_return;
    CollaborationRepository depot(c.tenantId());
    auto lecture = depot.teamMembers();
    const QList<TeamMember> membres = co_await std::move(lecture);
    if (!c.contexte)
        co_return;
    const QString assigne = c.conversation.assignedTo.value_or(QString());
    QList<LigneChoix> lignes;
    lignes.append(LigneChoix{QStringLiteral("Non assignée"), {}, QStringLiteral("person_off"), {}, assigne.isEmpty()});
    for (const TeamMember &m : membres) {
        const QString lettre = m.name.isEmpty() ? QStringLiteral("?") : m.name.left(1).toUpper();
        const QString nom = m.uid == (c.user ? c.user->uid() : QString()) ? m.name + QStringLiteral(" (moi)") : m.name;
        lignes.append(LigneChoix{nom, {}, {}, lettre, !m.uid.isEmpty() && m.uid == assigne});
    }
    auto choixFait = feuilleChoix(c.contexte, QStringLiteral("Assigner la conversation"), lignes);
    const std::optional<int> choix = co_await std::move(choixFait);
    if (!choix)
        co_return;
    if (*choix == 0) {
        auto ecriture = depot.assign(c.conversation.id);
        co_await std::move(ecriture);
        c.dire(BarreMessage::info(QStringLiteral("Assignation retirée."), 4000));
        co_return;
    }
    const TeamMember m = membres.value(*choix - 1);
    auto ecriture = depot.assign(c.conversation.id, m.uid, m.name);
    co_await std::move(ecriture);
    c.dire(BarreMessage::info(QStringLiteral("Assignée à %1.").arg(m.name)));
}

QCoro::Task<void> actualiserZomt(CibleAction c)
{
    const QString idm = c.conversation.voravoda.idmClient.trimmed();
    if (idm.isEmpty())
        co_return;
    c.dire(BarreMessage::info(QStringLiteral("Lecture des infos ZOMT…"), 2000));
    std::exception_ptr echec;
    ResultatZomt r;
    try {
        auto appel = ContactRepository().refreshZomtInfo(idm);
        r = co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreur(c.contexte, echec);
        co_await std::move(dialogue);
        co_return;
    }
    if (r.updated < 1)
        c.dire(BarreMessage::info(QStringLiteral("La fiche était déjà à jour.")));
    else
        c.dire(BarreMessage::succes(QStringLiteral("Fiche actualisée depuis ZOMT.")));
}

struct Statut
{
    QString valeur, libelle, icone;
};

// Built outside the coroutine: g++ 12 mishandles initializer lists in
// coroutine frames.
const QList<Statut> &statutsConversation()
{
    static const QList<Statut> k{{QStringLiteral("open"), QStringLiteral("Ouverte"), QStringLiteral("mark_chat_unread")},
                                 {QStringLiteral("pending"), QStringLiteral("En lecture"), QStringLiteral("schedule")},
                                 {QStringLiteral("resolved"), QStringLiteral("Résolue"), QStringLiteral("check_circle")}};
    return k;
}

QCoro::Task<void> changerStatut(CibleAction c)
{
    const QList<Statut> &statuts = statutsConversation();
    QList<LigneChoix> lignes;
    for (const Statut &s : statuts)
        lignes.append(LigneChoix{s.libelle, {}, s.icone, {}, s.valeur == c.conversation.status});
    auto choixFait = feuilleChoix(c.contexte, QStringLiteral("Statut de la conversation"), lignes);
    const std::optional<int> choix = co_await std::move(choixFait);
    if (!choix)
        co_return;
    const Statut s = statuts.value(*choix);
    QPointer<QDialog> progression = ouvrirProgression(c.contexte);
    std::exception_ptr echec;
    try {
        auto ecriture = CollaborationRepository(c.tenantId()).setStatus(c.conversation.id, s.valeur);
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec)
        c.dire(BarreMessage::info(QStringLiteral("Statut : %1 ✅").arg(s.libelle), 2000));
    if (progression)
        progression->accept();
    if (echec) {
        auto dialogue = afficherErreur(c.contexte, echec, QStringLiteral("Changement de statut impossible"));
        co_await std::move(dialogue);
    }
}

QCoro::Task<void> relance(CibleAction c, QString cle)
{
    if (c.tenantId().isEmpty())
        co_return;
    FollowUpRepository depot(c.tenantId());
    QString message;
    if (cle == QLatin1String("followup_start")) {
        auto ecriture = depot.start(c.conversation.id);
        co_await std::move(ecriture);
        message = QStringLiteral("Relance programmée (J+1) 🔔");
    } else if (cle == QLatin1String("followup_done")) {
        auto ecriture = depot.markDone(c.conversation);
        co_await std::move(ecriture);
        message = QStringLiteral("Relance suivante programmée ✅");
    } else if (cle == QLatin1String("followup_snooze")) {
        auto ecriture = depot.snooze(c.conversation.id);
        co_await std::move(ecriture);
        message = QStringLiteral("Relance reportée à demain ⏰");
    } else {
        auto ecriture = depot.stop(c.conversation.id);
        co_await std::move(ecriture);
        message = QStringLiteral("Relances arrêtées.");
    }
    c.dire(BarreMessage::info(message));
}

QCoro::Task<void> attribuerCompte(CibleAction c)
{
    if (!c.user)
        co_return;
    auto lecture = CommissionsStaffRepository::equipeTerrain(c.tenantId());
    const QList<MembreTerrain> equipe = co_await std::move(lecture);
    if (!c.contexte)
        co_return;
    QList<LigneChoix> lignes;
    for (const MembreTerrain &m : equipe)
        lignes.append(LigneChoix{m.nom, m.role, QStringLiteral("person"), {}, false});
    auto choixFait = feuilleChoix(
        c.contexte, QStringLiteral("Attribuer le compte à"), lignes,
        QStringLiteral("Ses réabonnements compteront pour cet agent (commissions sur ses clients) et le compte apparaîtra "
                       "dans son rapport."));
    const std::optional<int> choix = co_await std::move(choixFait);
    if (!choix)
        co_return;
    const MembreTerrain m = equipe.value(*choix);
    std::exception_ptr echec;
    try {
        auto ecriture = CommissionsStaffRepository().attribuerCompte(c.conversation.id, m.uid);
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreur(c.contexte, echec);
        co_await std::move(dialogue);
        co_return;
    }
    c.dire(BarreMessage::succes(QStringLiteral("Compte attribué à %1 ✅").arg(m.nom)));
}

QCoro::Task<void> paiementMobile(CibleAction c)
{
    std::exception_ptr echec;
    try {
        QVariantMap donnees;
        donnees.insert(QStringLiteral("conversationId"), c.conversation.id);
        donnees.insert(QStringLiteral("idm"), c.conversation.voravoda.idmClient.trimmed());
        donnees.insert(QStringLiteral("entreprise"), c.entreprise());
        auto appel = CallableClient().call(QStringLiteral("paiementMobileEnregistrer"), donnees);
        const QVariantMap r = co_await std::move(appel);
        const QVariantMap dossier = r.value(QStringLiteral("dossier")).toMap();
        if (c.contexte)
            pageAVenir(c.contexte, QStringLiteral("Paiement mobile — ") + dossier.value(QStringLiteral("entreprise"), c.entreprise()).toString(),
                       QStringLiteral("Suivi des clients de l'éditeur"));
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreur(c.contexte, echec, QStringLiteral("Paiement mobile"));
        co_await std::move(dialogue);
    }
}

void donneesDemande(const CibleAction &c)
{
    DonneesScreen::Options o;
    o.tenantId = c.tenantId();
    o.personne = c.entreprise();
    o.telephone = c.conversation.phone;
    o.conversationId = c.conversation.id;
    auto *ecran = new DonneesScreen(o);
    if (Navigateur *n = Navigateur::de(c.contexte)) {
        QObject::connect(ecran, &DonneesScreen::retourDemande, n, [n] { n->demanderRetour(); });
        n->pousser(ecran);
        return;
    }
    ecran->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(ecran, &DonneesScreen::retourDemande, ecran, &QWidget::close);
    ecran->resize(900, 640);
    ecran->show();
}

void lienPaiement(const CibleAction &c)
{
    const QString idm = chiffres(c.conversation.voravoda.idmClient);
    if (idm.isEmpty())
        return;
    QString site = SiteOperateur::load().site.trimmed();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    if (site.isEmpty()) {
        c.dire(BarreMessage::erreur(
            QStringLiteral("Lien de paiement indisponible : l'adresse du site de l'éditeur n'est pas configurée.")));
        return;
    }
    QApplication::clipboard()->setText(site + QStringLiteral("/tramq/mob/pcard2.php?idm=") + idm);
    c.dire(BarreMessage::info(QStringLiteral("Lien de paiement copié 🔗"), 4000));
}

void ouvrirWhatsapp(const CibleAction &c)
{
    QString numero = chiffres(c.conversation.voravoda.telWhatsapp);
    if (numero.size() < 8)
        numero = c.conversation.id;
    if (!ExternalLinks::open(QUrl(QStringLiteral("https://wa.me/") + numero)))
        c.dire(BarreMessage::erreur(QStringLiteral("WhatsApp n'a pas pu s'ouvrir sur cet appareil.")));
}

// Entries whose sheet or page a later module brings: title and module.
struct AVenir
{
    const char *cle;
    const char *titre;
    const char *module;
    bool page;
};

constexpr AVenir kAVenir[] = {
    {"ticket", "🎫 Créer un ticket", "Tickets", false},
    {"tickets_historique", "🗂 Historique des tickets", "Tickets", false},
    {"historique_achats", "🧾 Historique d'achat", "Fiche client et contacts", true},
    {"autorisation_appel", "📞 Demander l'autorisation d'appel", "Appels WhatsApp", false},
    {"notes", "📝 Notes internes", "Notes internes", false},
    {"reminder", "⏰ Programmer un rappel", "Rappels et relances", false},
    {"email", "✉️ Envoyer un e-mail", "Boîtes e-mail de l'entreprise", true},
    {"rename", "📇 Fiche du contact", "Fiche client et contacts", false},
    {"livreur", "🚚 Technicien livreur", "Tournées, livraisons et interventions", false},
    {"stage", "📈 Étape de vente", "Pipeline des ventes", false},
    {"operation", "💳 Encaisser ou établir la facture", "Ventes et encaissements", false},
    {"livrer", "📦 Compléter la livraison", "Ventes et encaissements", false},
    {"proforma", "📄 Facture proforma", "Fournisseurs, achats et proformas", true},
    {"contract", "✍️ Générer le contrat", "Contrats et modèles de contrat", false},
    {"intervention", "🛠️ Enregistrer une intervention", "Tournées, livraisons et interventions", false},
    {"zlmo_assigner", "🤝 Assigner à un Conseiller Voravoda", "Programme des conseillers", false},
    {"recommandation", "🤝 Enregistrer une recommandation", "Suivi des clients de l'éditeur", false},
    {"prospection", "📣 Prospection : accord ou opposition", "Fiche client et contacts", false},
    {"version_app", "📲 Version de l’application constatée", "Fiche client et contacts", false},
};

const AVenir *aVenir(const QString &cle)
{
    for (const AVenir &a : kAVenir)
        if (cle == QLatin1String(a.cle))
            return &a;
    return nullptr;
}

// Keys whose action needs a workspace or a signed-in user before anything.
bool exigeEspace(const QString &cle)
{
    static const QStringList k{QStringLiteral("reminder"), QStringLiteral("email"), QStringLiteral("stage"),
                               QStringLiteral("operation"), QStringLiteral("proforma"), QStringLiteral("contract"),
                               QStringLiteral("intervention")};
    return k.contains(cle);
}

const QStringList &clesConnues()
{
    static const QStringList k = [] {
        QStringList out{QStringLiteral("observation"), QStringLiteral("wa_open"), QStringLiteral("unread"),
                        QStringLiteral("ai_mute"), QStringLiteral("assign"), QStringLiteral("zomt_refresh"),
                        QStringLiteral("status"), QStringLiteral("followup_start"), QStringLiteral("followup_done"),
                        QStringLiteral("followup_snooze"), QStringLiteral("followup_stop"),
                        QStringLiteral("attribuer_compte"), QStringLiteral("paiement_mobile"),
                        QStringLiteral("donnees_demande"), QStringLiteral("paylink"), QStringLiteral("report"),
                        QStringLiteral("block"), QStringLiteral("delete"), QStringLiteral("aide")};
        for (const AVenir &a : kAVenir)
            out.append(QString::fromLatin1(a.cle));
        return out;
    }();
    return k;
}

QCoro::Task<void> fait()
{
    co_return;
}

QCoro::Task<void> observer(CibleAction c)
{
    auto fermeture = attendreFermeture(dialogueObservation(c.contexte, c.conversation));
    co_await std::move(fermeture);
}

// The hook that another module gives for the key, when there is one.
CrochetsConversation::Geste gesteDe(const CibleAction &c, const QString &cle)
{
    if (cle == QLatin1String("notes"))
        return c.crochets.notesInternes;
    if (cle == QLatin1String("reminder"))
        return c.crochets.programmerRappel;
    if (cle == QLatin1String("stage"))
        return c.crochets.etapeDeVente;
    if (cle == QLatin1String("tickets_historique"))
        return c.crochets.historiqueTickets;
    if (cle == QLatin1String("rename"))
        return c.crochets.ficheContact;
    if (cle == QLatin1String("historique_achats"))
        return c.crochets.historiqueAchats;
    if (cle == QLatin1String("prospection"))
        return c.crochets.prospection;
    if (cle == QLatin1String("version_app"))
        return c.crochets.versionApp;
    return {};
}

// The task of a key (a finished one for the actions that are done at once);
// a failure before the first wait is thrown here.
QCoro::Task<void> actionDe(const CibleAction &c, const QString &cle)
{
    if (exigeEspace(cle) && c.tenantId().isEmpty())
        return fait();
    if (cle == QLatin1String("stage"))
        c.chatDe(); // the stage is written through the inbox state
    if (const CrochetsConversation::Geste geste = gesteDe(c, cle)) {
        if (cle != QLatin1String("notes") || c.user)
            geste(c.contexte, c.conversation);
        return fait();
    }
    if (const AVenir *a = aVenir(cle)) {
        if (!a->page)
            return feuilleAVenir(c.contexte, QString::fromUtf8(a->titre), QString::fromUtf8(a->module));
        pageAVenir(c.contexte, QString::fromUtf8(a->titre), QString::fromUtf8(a->module));
    } else if (cle == QLatin1String("observation")) {
        return observer(c);
    } else if (cle == QLatin1String("wa_open")) {
        ouvrirWhatsapp(c);
    } else if (cle == QLatin1String("unread")) {
        return nonLue(c);
    } else if (cle == QLatin1String("ai_mute")) {
        return muetIa(c);
    } else if (cle == QLatin1String("assign")) {
        return assigner(c);
    } else if (cle == QLatin1String("zomt_refresh")) {
        return actualiserZomt(c);
    } else if (cle == QLatin1String("status")) {
        return changerStatut(c);
    } else if (cle.startsWith(QLatin1String("followup_"))) {
        return relance(c, cle);
    } else if (cle == QLatin1String("attribuer_compte")) {
        return attribuerCompte(c);
    } else if (cle == QLatin1String("paiement_mobile")) {
        return paiementMobile(c);
    } else if (cle == QLatin1String("donnees_demande")) {
        donneesDemande(c);
    } else if (cle == QLatin1String("paylink")) {
        lienPaiement(c);
    } else if (cle == QLatin1String("report")) {
        return signalerContact(c);
    } else if (cle == QLatin1String("block")) {
        return bloquerContact(c);
    } else if (cle == QLatin1String("delete")) {
        return supprimerContact(c);
    } else if (cle == QLatin1String("aide")) {
        return ouvrirAide(c.contexte, c.aide);
    }
    return fait();
}

// Runs the action; the missing inbox state is told, every other failure
// that the action leaves uncaught is logged.
QCoro::Task<void> lancerGarde(CibleAction c, QString cle)
{
    std::exception_ptr echec;
    bool sansSession = false;
    try {
        auto action = actionDe(c, cle);
        co_await std::move(action);
    } catch (const SessionDiscussionsAbsente &) {
        sansSession = true;
        echec = std::current_exception();
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("%1 : %2").arg(cle, messageErreur(e)));
    } catch (...) {
        log::line(kTag, QStringLiteral("%1 : échec").arg(cle));
    }
    if (sansSession) {
        auto dialogue = afficherErreur(c.contexte, echec);
        co_await std::move(dialogue);
    }
}

CibleAction cibleDe(QWidget *ecran, const Conversation &conversation, const OptionsActions &o)
{
    CibleAction c;
    c.contexte = ecran;
    c.conversation = conversation;
    if (o.utilisateur)
        c.user = o.utilisateur();
    else if (AuthController *auth = ContexteSession::instance().auth())
        c.user = auth->user();
    c.retour = o.retour;
    c.surRetour = o.surRetour;
    c.aide = o.aide;
    c.chat = o.chat;
    c.crochets = o.crochets.completes();
    return c;
}

} // namespace

// ---------------------------------------------------------------- CibleAction

QString CibleAction::entreprise() const
{
    const QString e = conversation.voravoda.entreprise.trimmed();
    return e.isEmpty() ? conversation.contactName : e;
}

QString CibleAction::telephoneOuId() const
{
    return conversation.phone.isEmpty() ? conversation.id : conversation.phone;
}

ChatController &CibleAction::chatDe() const
{
    ChatController *c = chat ? chat() : ContexteSession::instance().chat();
    if (!c)
        throw SessionDiscussionsAbsente();
    return *c;
}

void CibleAction::dire(const BarreMessage &message) const
{
    MessagerAuPremierPlan::afficher(contexte.data(), message);
}

void CibleAction::fermerSiRetour() const
{
    if (retour && surRetour)
        surRetour();
}

// ---------------------------------------------------------------- Public

SessionDiscussionsAbsente::SessionDiscussionsAbsente() : std::runtime_error(texte().toStdString()) {}

QString SessionDiscussionsAbsente::texte()
{
    return QStringLiteral("Ouvrez d'abord la discussion : la session des discussions n'est pas prête.");
}

const AideEcran &aideConversation()
{
    static const AideEcran k{
        .titre = QStringLiteral("La discussion avec un client"),
        .introduction = QStringLiteral(
            "La discussion réunit les messages WhatsApp d'un client et tout ce qu'on fait pour lui : notes, "
            "assignation, étape de vente, relances, encaissement, documents. Le menu ⋮ n'affiche que les entrées que "
            "votre compte a le droit d'utiliser."),
        .etapes =
            {{QStringLiteral("Lire l'en-tête"),
              QStringLiteral("Le nom et le numéro du client sont en haut ; les toucher ouvre sa fiche. Juste dessous, de "
                             "petites tuiles rappellent le statut, l'étape de vente, l'agent assigné et la ville. Des "
                             "bandeaux s'ajoutent selon le cas : « Contact venu d'une publicité » (avec la durée gratuite "
                             "restante), « Relance programmée (J+…) » ou « Relance en retard », l'état de l'abonnement du "
                             "client.")},
             {QStringLiteral("Écrire et envoyer"),
              QStringLiteral("Tapez dans « Écrire un message » puis touchez l'avion. Le visage ouvre les frimousses. "
                             "Taper « / » suivi d'un raccourci propose les réponses rapides et les modèles. Champ vide, le "
                             "bouton devient un micro : il enregistre un message vocal, la corbeille « Annuler » "
                             "l'abandonne.")},
             {QStringLiteral("Proposer une réponse"),
              QStringLiteral("L'icône d'étincelles « Proposer une réponse » dépose un brouillon rédigé par l'IA dans la "
                             "zone de saisie. Rien ne part : vous le relisez, le corrigez et l'envoyez. Ce que vous aviez "
                             "déjà écrit sert de consigne (« parle du prix »).")},
             {QStringLiteral("Joindre"),
              QStringLiteral("Le trombone propose « Photo (galerie) », « Caméra », « Vidéo », « Document », « Menu / "
                             "boutons interactifs » (des options que le client touche), « Position » (« Envoyer ma "
                             "position actuelle » en un appui, ou un lieu collé depuis Maps) et « Carte de visite ». Une "
                             "position ou un contact reçus s'ouvrent en carte : « Ouvrir dans … » (la carte de "
                             "l'application, centrée sur la position), « Ouvrir dans Maps » et « Itinéraire dans Maps » "
                             "(Plans sur iPhone et Mac), « Position du client » ; « Discuter », « Appeler », "
                             "« Enregistrer ».")},
             {QStringLiteral("Hors de la fenêtre de 24 h"),
              QStringLiteral("WhatsApp n'accepte un message libre que dans les 24 h qui suivent le dernier message du "
                             "client. Passé ce délai, la zone de saisie affiche « Fenêtre de 24h fermée » et le bouton "
                             "« Envoyer un modèle » : choisissez un modèle approuvé par Meta, remplissez ses « Variables du "
                             "modèle », puis « Envoyer ».")},
             {QStringLiteral("Agir sur un message"),
              QStringLiteral("Glissez une bulle vers la droite pour y répondre. Un appui long (ou clic droit) propose "
                             "« Répondre », « Copier le texte », « Transférer », « Enregistrer le fichier » pour une pièce "
                             "jointe, et « Renvoyer » pour un envoi en échec. La loupe de la barre cherche un mot dans la "
                             "discussion.")},
             {QStringLiteral("Menu ⋮ : suivre la conversation"),
              QStringLiteral("« Ouvrir dans WhatsApp » ouvre l'application WhatsApp. « Marquer comme non lue » la remet "
                             "en gras dans la liste. « Notes internes » : des notes que seule l'équipe lit. « Couper la "
                             "parole à l'IA » fait taire l'agent IA sur ce client jusqu'à « Rendre la parole à l'IA ». "
                             "« Assigner à… » choisit l'agent qui suit le client, ou « Non assignée ». « Changer le "
                             "statut » : Ouverte, En attente ou Résolue. « Actualiser les infos ZOMT » relit la fiche d'un "
                             "abonné.")},
             {QStringLiteral("Menu ⋮ : rappels et relances"),
              QStringLiteral("« Programmer un rappel » vous prévient à la date choisie. « Envoyer un e-mail » écrit à "
                             "l'adresse de la fiche. « Démarrer la séquence de relance » programme des relances à J+1, "
                             "J+3, J+7 et J+14 ; une fois démarrée, le menu propose « Relance faite ▸ suivante », "
                             "« Reporter à demain » et « Arrêter les relances ».")},
             {QStringLiteral("Menu ⋮ : la fiche et la vente"),
              QStringLiteral("« Fiche du contact » modifie nom, entreprise et coordonnées, et dit quels « produits "
                             "suivis » le client possède (un interrupteur « Possède … » par produit ; l'administration les "
                             "choisit par « Choisir les produits suivis… », et la case se coche toute seule quand on lui "
                             "facture le produit). « Historique d'achat » montre toutes ses factures, avec leur total, un "
                             "filtre entre deux dates et la recherche. « Technicien livreur » désigne qui livre ou "
                             "installe. « Étape de vente » classe le client dans le pipeline (avec un motif s'il est "
                             "perdu). « Encaisser ou établir la facture » enregistre une vente ou une facture pour ce "
                             "client (une partie payée dans une autre devise : « Une partie dans une autre devise », sous "
                             "« Montant encaissé ») ; quand il a une commande en ligne payée et pas encore livrée, "
                             "« Compléter la livraison » s'ajoute juste en dessous — l'encaissement reste, pour un autre "
                             "achat aux conditions normales — (sa vente existe déjà : reste dû, numéros de série, sortie du "
                             "stock). Un clic sur la ligne « Publicité » sous le nom ouvre le détail de la publicité. "
                             "« Générer la facture proforma » prépare un devis puis propose de l'envoyer. « Générer le "
                             "contrat » remplit un modèle de contrat puis l'envoie.")},
             {QStringLiteral("Masquer les informations du client"),
              QStringLiteral("Sous la barre de titre, les tuiles (statut, étape, entreprise, agent, contrat, tickets, "
                             "ZOMT…) et les bandeaux (abonnement, publicité, modèle envoyé hors de l'application, relance) "
                             "se replient ensemble : touchez la petite flèche juste en dessous pour les masquer et laisser "
                             "la place aux messages, puis de nouveau pour les afficher. Ils sont affichés par défaut, et "
                             "le choix vaut pour toutes les discussions.")},
             {QStringLiteral("Menu ⋮ : entrées réservées à l'éditeur du logiciel"),
              QStringLiteral("Certaines entrées n'apparaissent que dans l'espace de l'éditeur : « Créer un ticket », "
                             "« Historique des tickets » (la feuille liste tous les tickets du client avec les puces Tous, "
                             "Ouverts, En cours, Fermés et leurs nombres, une flèche qui inverse l'ordre ; un ticket ouvert "
                             "a un bord de couleur et un point plein, un ticket fermé est gris et un ticket annulé barré ; "
                             "toucher un ticket l'ouvre, et la tuile rouge « 1 ticket en cours » du bandeau, tenue à jour "
                             "en direct, ouvre le même historique), « Enregistrer une intervention » (le contact vous est "
                             "assigné), « Attribuer le compte à un agent », « Assigner à un Conseiller Voravoda », "
                             "« Paiement mobile », « Demande sur ses données », « Enregistrer une recommandation », "
                             "« Prospection : accord ou opposition », « Version de l’application constatée » et « Copier "
                             "le lien de paiement ».")},
             {QStringLiteral("Menu ⋮ : signaler, bloquer, supprimer"),
              QStringLiteral("« Signaler ce contact » transmet un signalement à l'administrateur (et peut bloquer en "
                             "même temps). « Bloquer ce contact » retire la conversation de la boîte et coupe l'envoi ; "
                             "rien n'est effacé, « Débloquer ce contact » rétablit tout. « Supprimer la conversation » "
                             "(administrateur) efface la conversation et ses messages ; il faut taper SUPPRIMER pour "
                             "confirmer.")}},
        .casTitre = QStringLiteral("Un prospect qui demande un prix, puis achète"),
        .cas = {QStringLiteral("Lundi, une cliente demande combien coûte l'imprimante thermique. Vous répondez dans la "
                               "fenêtre de 24 h : 120 USD, livraison comprise, puis vous passez la fiche à l'étape devis "
                               "par « Étape de vente »."),
                QStringLiteral("Elle demande un devis : « Générer la facture proforma », une ligne à 120 USD, puis "
                               "l'envoi sur WhatsApp."),
                QStringLiteral("Elle ne répond plus. Menu ⋮ → « Démarrer la séquence de relance » : la première relance "
                               "tombe mardi (J+1), et le bandeau « Relance programmée (J+1) » s'affiche."),
                QStringLiteral("Jeudi, plus de 24 h sont passées : la saisie affiche « Envoyer un modèle ». Vous envoyez "
                               "le modèle de relance approuvé ; elle répond et confirme."),
                QStringLiteral("Elle paie 120 USD en M-Pesa à la livraison. Menu ⋮ → « Encaisser ou établir la "
                               "facture » → « Déjà payé ». Menu ⋮ → « Arrêter les relances », puis « Changer le statut » "
                               "→ Résolue.")},
        .bonASavoir =
            {QStringLiteral("Une entrée absente du menu ⋮ est un droit qui manque à votre compte (assigner, changer le "
                            "statut, encaisser, proforma, contrat, rappels…) : il s'accorde dans la fiche du compte, sous "
                            "Réglages → Utilisateurs."),
             QStringLiteral("Quand WhatsApp n'est pas activé pour l'entreprise, la zone de saisie est remplacée par un "
                            "bandeau : la fiche reste utilisable pour l'étape de vente, l'encaissement et les relances, et "
                            "les factures partent par e-mail."),
             QStringLiteral("Un contact bloqué garde son historique ; pour lui réécrire, débloquez-le par le même menu ⋮."),
             QStringLiteral("« Couper la parole à l'IA » ne touche que ce client ; l'agent continue de répondre aux "
                            "autres.")},
    };
    return k;
}

ActionsConversation::ActionsConversation(QWidget *ecran, Conversation conversation, OptionsActions options)
    : QObject(ecran), ecran_(ecran), conversation_(std::move(conversation)), options_(std::move(options))
{
}

ContexteMenu ActionsConversation::contexteMenu() const
{
    ContexteMenu m;
    m.conversation = conversation_;
    if (options_.utilisateur)
        m.user = options_.utilisateur();
    else if (AuthController *auth = ContexteSession::instance().auth())
        m.user = auth->user();
    if (options_.espace)
        m.tenant = options_.espace();
    else if (TenantController *t = ContexteSession::instance().tenant())
        m.tenant = t->tenant();
    m.autorisationAppelUtile = options_.autorisationAppelUtile && options_.autorisationAppelUtile(conversation_.id);
    m.commandesALivrer = options_.commandesALivrer && options_.commandesALivrer(conversation_.id);
    return m;
}

QMenu *ActionsConversation::construireMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menuConversation"));
    for (const EntreeMenu &e : entrees()) {
        if (e.separateur()) {
            menu->addSeparator();
            continue;
        }
        QAction *a = nullptr;
        if (e.cle == kValeurEntreeAide) {
            a = entreeAide(menu);
        } else {
            a = menu->addAction(e.libelle);
            a->setData(e.cle);
            if (e.cle == QLatin1String("wa_open"))
                a->setIcon(Icones::icone(QStringLiteral("chat"), QColor(0x25D366)));
        }
        const QString cle = e.cle;
        connect(a, &QAction::triggered, this, [this, cle] { surMenu(cle); });
    }
    return menu;
}

QToolButton *ActionsConversation::boutonMenu(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("boutonMenuConversation"));
    b->setIcon(Icones::icone(QStringLiteral("more_vert"), Qt::white));
    b->setToolTip(QStringLiteral("Plus d'actions"));
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, b] {
        QMenu *menu = construireMenu(b);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(b->mapToGlobal(QPoint(b->width() - menu->sizeHint().width(), b->height())));
    });
    return b;
}

void ActionsConversation::surMenu(const QString &cle)
{
    async::fireAndForget(executer(cle), kTag);
}

QCoro::Task<void> ActionsConversation::executer(QString cle)
{
    if (!cleConnue(cle))
        co_return;
    QPointer<ActionsConversation> self(this);
    auto action = lancerGarde(cibleDe(ecran_, conversation_, options_), cle);
    co_await std::move(action);
    if (self)
        Q_EMIT self->actionTerminee(cle);
}

void ActionsConversation::gesteDuMenu(QWidget *contexte, const Conversation &conversation, const QString &cle,
                                      OptionsActions options)
{
    if (!cleConnue(cle))
        return;
    options.retour = false;
    options.surRetour = {};
    async::fireAndForget(lancerGarde(cibleDe(contexte, conversation, options), cle), kTag);
}

bool ActionsConversation::cleConnue(const QString &cle)
{
    return clesConnues().contains(cle);
}

} // namespace kovra
