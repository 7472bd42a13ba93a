#include "ui/contacts/crochets_contacts.h"

#include "ui/conversation/actions/elements_actions.h"
#include "ui/conversation/fiche/contact_sheet.h"
#include "ui/conversation/fiche/historique_achats_screen.h"
#include "ui/common/navigateur.h"
#include "ui/inbox/add_contacts_sheet.h"

namespace kovra {

namespace {

QCoro::Task<void> encaisserAVenir(QPointer<QWidget> contexte, Conversation, QString)
{
    return feuilleAVenir(contexte, QStringLiteral("💳 Encaisser ou établir la facture"),
                         QStringLiteral("Ventes et encaissements"));
}

QCoro::Task<void> contratAVenir(QPointer<QWidget> contexte, Conversation, QString, QString)
{
    return feuilleAVenir(contexte, QStringLiteral("✍️ Générer le contrat"),
                         QStringLiteral("Contrats et modèles de contrat"));
}

QCoro::Task<void> interventionAVenir(QPointer<QWidget> contexte, QString, QString, Conversation, QString)
{
    return feuilleAVenir(contexte, QStringLiteral("🛠️ Enregistrer une intervention"),
                         QStringLiteral("Tournées, livraisons et interventions"));
}

QCoro::Task<void> ajouter(QPointer<QWidget> contexte)
{
    return AddContactsSheet::show(contexte);
}

} // namespace

CrochetsContacts CrochetsContacts::parDefaut()
{
    CrochetsContacts c;
    c.ficheClient = [](QPointer<QWidget> contexte, Conversation conversation) {
        return ContactSheet::show(contexte, std::move(conversation));
    };
    c.historiqueAchats = [](QWidget *contexte, QString conversationId, QString nom) {
        if (Navigateur *n = Navigateur::de(contexte))
            n->pousser(new HistoriqueAchatsScreen(conversationId, nom));
    };
    c.ajouterContacts = ajouter;
    c.encaisser = encaisserAVenir;
    c.genererContrat = contratAVenir;
    c.enregistrerIntervention = interventionAVenir;
    c.factureProforma = [](QWidget *contexte, QString, QString, QString, QString) {
        pageAVenir(contexte, QStringLiteral("📄 Facture proforma"), QStringLiteral("Fournisseurs, achats et proformas"));
    };
    return c;
}

CrochetsContacts &CrochetsContacts::instance()
{
    static CrochetsContacts crochets = parDefaut();
    return crochets;
}

} // namespace kovra
