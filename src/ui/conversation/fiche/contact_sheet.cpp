#include "ui/conversation/fiche/contact_sheet.h"

#include "ui/common/kovra_sheet.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "ui/conversation/fiche/contact_form.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace kovra {

namespace {

SheetOptions optionsFiche()
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    return options;
}

// The sheet's content; the saved conversation lands in `resultat`, which
// outlives the sheet.
SheetBuilder contenu(Conversation conversation, QString tenantId, ServicesFiche services,
                     std::shared_ptr<std::optional<Conversation>> resultat)
{
    return [conversation, tenantId, services, resultat](KovraSheet &sheet) {
        auto *corps = new CorpsGlissant(0.85, 0.50, 0.95);
        auto *form = new ContactForm(conversation, tenantId, services);
        QObject::connect(form, &ContactForm::enregistre, &sheet, [&sheet, form, resultat] {
            *resultat = form->resultat();
            sheet.fermer(true);
        });
        corps->colonne()->addWidget(zoneDefilanteDeFeuille(form));
        return corps->enveloppe();
    };
}

} // namespace

KovraSheet *ContactSheet::ouvrir(QWidget *contexte, const Conversation &conversation, ServicesFiche services,
                                 std::function<void(std::optional<Conversation>)> surFermeture)
{
    services = services.complets();
    const std::optional<AppUser> user = services.user();
    if (!user)
        return nullptr;
    auto resultat = std::make_shared<std::optional<Conversation>>();
    KovraSheet *feuille =
        KovraSheet::ouvrir(contexte, contenu(conversation, user->tenantId(), services, resultat), optionsFiche());
    if (feuille && surFermeture)
        QObject::connect(feuille, &KovraSheet::fermee, feuille,
                         [resultat, surFermeture](const QVariant &, bool) { surFermeture(*resultat); });
    return feuille;
}

QCoro::Task<std::optional<Conversation>> ContactSheet::show(QPointer<QWidget> contexte, Conversation conversation,
                                                            ServicesFiche services)
{
    services = services.complets();
    const std::optional<AppUser> user = services.user();
    if (!user)
        co_return std::nullopt;
    auto resultat = std::make_shared<std::optional<Conversation>>();
    auto feuille =
        showKovraSheet(contexte.data(), contenu(std::move(conversation), user->tenantId(), services, resultat),
                       optionsFiche());
    co_await std::move(feuille);
    co_return *resultat;
}

} // namespace kovra
