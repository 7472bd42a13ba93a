#pragma once
// What the customer record tests stand on: the conversation actions'
// fixture (inbox state over a real local store and embedded backend, a
// shown root window with its navigator and messenger) plus the record
// screens' services with recorded server calls and fixed lists.
#include "data/callable_client.h"
#include "ui/conversation/actions_fixture.h"
#include "ui/conversation/fiche/contact_details_block.h"
#include "ui/conversation/fiche/contact_form.h"
#include "ui/conversation/fiche/contact_sheet.h"
#include "ui/conversation/fiche/elements_fiche.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kovra::test {

class FicheFixture : public ActionsFixture
{
protected:
    struct Appel
    {
        QString nom;
        QVariantMap donnees;
    };

    // The lists are copied into each answer: QCoro's co_return moves from
    // an lvalue it is given.
    ServicesFiche services(const std::optional<AppUser> &u)
    {
        ServicesFiche s;
        s.utilisateur = [u] { return u; };
        s.chat = &ctl();
        s.appeler = [this](QString nom, QVariantMap donnees, std::optional<int>) -> QCoro::Task<QVariantMap> {
            appels.append({nom, donnees});
            if (echecServeur)
                throw CallableException(*echecServeur, QStringLiteral("unavailable"));
            co_return reponses.value(nom);
        };
        s.secteurs = [this](QString) -> QCoro::Task<QStringList> { co_return QStringList(secteurs); };
        s.succursales = [this](QString) -> QCoro::Task<QStringList> { co_return QStringList(succursales); };
        s.permissionAppel = [this](QString, QString) -> QCoro::Task<std::optional<QVariantMap>> {
            if (delaiLectureMs > 0)
                co_await async::sleep(delaiLectureMs);
            co_return std::optional<QVariantMap>(permission);
        };
        s.produitsSuivis = [this](QString) -> QCoro::Task<QList<ProduitSuivi>> { co_return QList<ProduitSuivi>(produitsSuivis); };
        s.maintenant = [this] { return maintenant; };
        return s;
    }

    // Opens the sheet over the screen; its form once built.
    ContactForm *ouvrirFiche(const Conversation &c, const std::optional<AppUser> &u)
    {
        resultat.reset();
        ferme = false;
        feuilleFiche = ContactSheet::ouvrir(ecran_, c, services(u), [this](std::optional<Conversation> r) {
            resultat = std::move(r);
            ferme = true;
        });
        if (!feuilleFiche)
            return nullptr;
        ContactForm *form = feuilleFiche->findChild<ContactForm *>();
        // The lists arrive from the event loop.
        waitUntil([&] { return !form || !form->editable() || form->optionsSuccursale() == succursales || succursales.isEmpty(); });
        return form;
    }

    AppUser agent(QVariantMap droits = {}) const { return utilisateur(uid_, QStringLiteral("agent"), std::move(droits)); }

    QList<QVariantMap> outbox()
    {
        QList<QVariantMap> out;
        for (const QVariantMap &r :
             select(QStringLiteral("SELECT kind, payload_json FROM outbox ORDER BY created_at, rowid"))) {
            QVariantMap m = QJsonDocument::fromJson(r.value(QStringLiteral("payload_json")).toString().toUtf8())
                                .object()
                                .toVariantMap();
            m.insert(QStringLiteral("kind"), r.value(QStringLiteral("kind")));
            out.append(m);
        }
        return out;
    }

    QList<Appel> appels;
    QHash<QString, QVariantMap> reponses;
    std::optional<QString> echecServeur;
    QStringList secteurs{QStringLiteral("Pharmacie"), QStringLiteral("Quincaillerie")};
    QStringList succursales{QStringLiteral("Gombe"), QStringLiteral("Limete")};
    std::optional<QVariantMap> permission;
    int delaiLectureMs = 0;
    QList<ProduitSuivi> produitsSuivis;
    QDateTime maintenant = QDateTime(QDate(2026, 6, 10), QTime(12, 0));
    KovraSheet *feuilleFiche = nullptr;
    std::optional<Conversation> resultat;
    bool ferme = false;
};

} // namespace kovra::test
