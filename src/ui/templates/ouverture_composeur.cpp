#include "ui/templates/ouverture_composeur.h"

#include "ui/templates/template_composer.h"

namespace kovra {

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
    QCoro::Task<bool> page = TemplateComposerScreen::open(contexte, std::move(existant), std::move(copie));
    co_return co_await std::move(page);
}

} // namespace kovra
