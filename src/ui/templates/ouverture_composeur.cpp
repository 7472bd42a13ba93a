#include "ui/templates/ouverture_composeur.h"

#include "ui/common/formulaire_centre.h"
#include "ui/common/forms/fermeture.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/templates/formulaire_modele.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kovra {

namespace {

QWidget *pageProvisoire(std::optional<WhatsAppTemplate> existant, std::optional<WhatsAppTemplate> copie)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageComposeurProvisoire"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const bool edition = existant.has_value();
    auto *barre = new KovraAppBar(edition ? QStringLiteral("Modifier le modèle") : QStringLiteral("Nouveau modèle"));
    barre->setRetour(true);
    v->addWidget(barre);
    auto *centre = new FormulaireCentre;
    auto *note = new QLabel(QStringLiteral("La soumission à Meta vient avec l'écran des modèles : le formulaire et ses "
                                           "règles sont déjà là."));
    note->setObjectName(QStringLiteral("noteSoumission"));
    note->setWordWrap(true);
    centre->ajouter(note);
    centre->ajouter(new FormulaireModele(std::move(existant), std::move(copie)));
    v->addWidget(centre, 1);
    return page;
}

} // namespace

OuvertureComposeur::Fonction &OuvertureComposeur::installee()
{
    static Fonction fonction;
    return fonction;
}

QCoro::Task<bool> OuvertureComposeur::ouvrir(QWidget *contexte, std::optional<WhatsAppTemplate> existant,
                                             std::optional<WhatsAppTemplate> copie)
{
    if (const Fonction &f = installee()) {
        QCoro::Task<bool> ouverture = f(contexte, std::move(existant), std::move(copie));
        co_return co_await std::move(ouverture);
    }
    QWidget *page = pageProvisoire(std::move(existant), std::move(copie));
    QCoro::Task<void> affichage = montrerPage(contexte, page);
    co_await std::move(affichage);
    co_return false;
}

} // namespace kovra
