#pragma once
// The operation kinds of the outbox and the groups the drain and the
// watches work with. A kind name is stored in outbox.kind: these texts are a
// storage format and never change.
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace kovra::db::outbox {

// Row states (outbox.status).
inline constexpr QLatin1StringView kPending{"pending"};
inline constexpr QLatin1StringView kInFlight{"in_flight"};
inline constexpr QLatin1StringView kFailed{"failed"};

// Chat kinds, tied to one conversation.
inline constexpr QLatin1StringView kSendText{"send_text"};
inline constexpr QLatin1StringView kMarkRead{"mark_read"};
inline constexpr QLatin1StringView kMarkUnread{"mark_unread"};
inline constexpr QLatin1StringView kRenameContact{"rename_contact"};
inline constexpr QLatin1StringView kUpdateVoravoda{"update_voravoda"};
inline constexpr QLatin1StringView kUpdateCity{"update_city"};
inline constexpr QLatin1StringView kSetWorker{"set_worker"};
inline constexpr QLatin1StringView kSetStage{"set_stage"};
inline constexpr QLatin1StringView kSetBlocked{"set_blocked"};

// Workspace kinds, whose payload is the data of one server function.
inline constexpr QLatin1StringView kRegisterOperation{"register_operation"};
inline constexpr QLatin1StringView kRegisterPayment{"register_payment"};
inline constexpr QLatin1StringView kSettleDebt{"settle_debt"};
inline constexpr QLatin1StringView kRegisterStockMoves{"register_stock_moves"};
inline constexpr QLatin1StringView kPointerPresence{"pointer_presence"};
inline constexpr QLatin1StringView kPresenceManuelle{"presence_manuelle"};
inline constexpr QLatin1StringView kImportContacts{"import_contacts"};
inline constexpr QLatin1StringView kTicketCreer{"ticket_creer"};
inline constexpr QLatin1StringView kTicketAction{"ticket_action"};
inline constexpr QLatin1StringView kSuggestionAgent{"suggestion_agent"};
inline constexpr QLatin1StringView kPreparerAppareil{"preparer_appareil"};
inline constexpr QLatin1StringView kEnvoyerEmail{"envoyer_email"};

// The e-mail payload key naming the server function to call, and its default.
inline constexpr QLatin1StringView kEmailFunctionKey{"_fn"};
inline constexpr QLatin1StringView kDefaultEmailFunction{"sendEmailMessage"};

const QStringList &chatKinds();
const QStringList &workspaceKinds();
// Each has a lane of its own in the drain and is never given up on a
// technical failure.
const QStringList &moneyKinds();
// Failed rows of these kinds are put back by the drain when their error allows.
const QStringList &restartableMoneyKinds();
// What the queued-piece watches and sheets show ("settle_debt" is not one).
const QStringList &pieceKinds();
// The attendance punches.
const QStringList &punchKinds();
// The pieces that may wait behind a piece (withdrawal summary).
const QStringList &stockPieceKinds();

bool isChatKind(const QString &kind);
bool isMoneyKind(const QString &kind);

// The payload key holding the operation's own identifier ("iu" for
// "register_operation"...); empty for a kind without one.
QString identifierKey(const QString &kind);

// The server function a workspace kind is sent to; empty for a chat kind
// or an unknown one. For "envoyer_email" the payload's "_fn" decides; pass
// it as `emailFunction` (empty takes "sendEmailMessage").
QString serverFunction(const QString &kind, const QString &emailFunction = {});

} // namespace kovra::db::outbox
