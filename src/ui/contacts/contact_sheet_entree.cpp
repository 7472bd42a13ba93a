#include "ui/contacts/contact_sheet_entree.h"

#include "ui/conversation/actions/elements_actions.h"

namespace kovra {

// Until the record form is in this build, its stand-in sheet.
QCoro::Task<std::optional<Conversation>> ouvrirFicheClient(QPointer<QWidget> contexte, Conversation)
{
    auto feuille = feuilleAVenir(contexte, QStringLiteral("📇 Fiche du contact"), QStringLiteral("Fiche client et contacts"));
    co_await std::move(feuille);
    co_return std::nullopt;
}

} // namespace kovra
