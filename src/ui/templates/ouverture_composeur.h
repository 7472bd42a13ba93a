#pragma once
// How a screen opens the template composer (a new template, an edited one,
// or a copy of another) and learns whether a template was saved: the
// composer's page (TemplateComposerScreen::open) unless another opener is
// installed for the process (tests put theirs here).
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <functional>
#include <optional>

class QWidget;

namespace kovra {

class OuvertureComposeur
{
public:
    // Completes with true when a template was submitted or saved.
    using Fonction = std::function<QCoro::Task<bool>(QWidget *contexte, std::optional<WhatsAppTemplate> existant,
                                                     std::optional<WhatsAppTemplate> copie)>;

    // The opener installed for the process (empty: the composer's page).
    static Fonction &installee();
    static QCoro::Task<bool> ouvrir(QWidget *contexte, std::optional<WhatsAppTemplate> existant,
                                    std::optional<WhatsAppTemplate> copie);
};

} // namespace kovra
