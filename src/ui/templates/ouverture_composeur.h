#pragma once
// How a screen opens the template composer (a new template, an edited one,
// or a copy of another) and learns whether a template was submitted. The
// composer's page, with its preview and submission, installs its opener
// here when it comes; until then a stand-in page shows the form and its
// rules panel and says that submitting comes with the templates screen, and
// always answers false.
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

    // The opener installed for the process (empty: the stand-in).
    static Fonction &installee();
    static QCoro::Task<bool> ouvrir(QWidget *contexte, std::optional<WhatsAppTemplate> existant,
                                    std::optional<WhatsAppTemplate> copie);
};

} // namespace kovra
