#include "db/outbox_kinds.h"

namespace kovra::db::outbox {

namespace {

QStringList listOf(std::initializer_list<QLatin1StringView> kinds)
{
    QStringList out;
    for (const QLatin1StringView k : kinds)
        out << QString(k);
    return out;
}

struct WorkspaceKind
{
    QLatin1StringView kind;
    QLatin1StringView identifierKey;
    QLatin1StringView function;
};

const WorkspaceKind kWorkspace[] = {
    {kRegisterOperation, QLatin1StringView("iu"), QLatin1StringView("registerOperation")},
    {kRegisterPayment, QLatin1StringView("payId"), QLatin1StringView("registerPayment")},
    {kSettleDebt, QLatin1StringView("settleId"), QLatin1StringView("settleClientDebt")},
    {kRegisterStockMoves, QLatin1StringView("mu"), QLatin1StringView("stockRegisterMoves")},
    {kPointerPresence, QLatin1StringView(), QLatin1StringView("pointerPresence")},
    {kPresenceManuelle, QLatin1StringView(), QLatin1StringView("presenceManuelle")},
    {kImportContacts, QLatin1StringView(), QLatin1StringView("importContacts")},
    {kTicketCreer, QLatin1StringView("tu"), QLatin1StringView("ticketCreer")},
    {kTicketAction, QLatin1StringView("au"), QLatin1StringView("ticketAction")},
    {kSuggestionAgent, QLatin1StringView("su"), QLatin1StringView("suggestionAgentEnregistrer")},
    {kPreparerAppareil, QLatin1StringView("cle"), QLatin1StringView("appareilPreparer")},
    {kEnvoyerEmail, QLatin1StringView("eu"), kDefaultEmailFunction},
};

const WorkspaceKind *workspaceKind(const QString &kind)
{
    for (const WorkspaceKind &w : kWorkspace) {
        if (kind == w.kind)
            return &w;
    }
    return nullptr;
}

} // namespace

const QStringList &chatKinds()
{
    static const QStringList kinds = listOf({kSendText, kMarkRead, kMarkUnread, kRenameContact, kUpdateVoravoda,
                                             kUpdateCity, kSetWorker, kSetStage, kSetBlocked});
    return kinds;
}

const QStringList &workspaceKinds()
{
    static const QStringList kinds = [] {
        QStringList out;
        for (const WorkspaceKind &w : kWorkspace)
            out << QString(w.kind);
        return out;
    }();
    return kinds;
}

const QStringList &moneyKinds()
{
    static const QStringList kinds =
        listOf({kRegisterOperation, kRegisterPayment, kSettleDebt, kRegisterStockMoves, kPointerPresence,
                kPresenceManuelle, kImportContacts, kPreparerAppareil, kEnvoyerEmail});
    return kinds;
}

const QStringList &restartableMoneyKinds()
{
    static const QStringList kinds =
        listOf({kRegisterOperation, kRegisterPayment, kSettleDebt, kRegisterStockMoves, kImportContacts});
    return kinds;
}

const QStringList &pieceKinds()
{
    static const QStringList kinds =
        listOf({kRegisterOperation, kRegisterPayment, kRegisterStockMoves, kImportContacts, kPointerPresence,
                kPresenceManuelle, kTicketCreer, kTicketAction, kSuggestionAgent, kPreparerAppareil, kEnvoyerEmail});
    return kinds;
}

const QStringList &punchKinds()
{
    static const QStringList kinds = listOf({kPointerPresence, kPresenceManuelle});
    return kinds;
}

const QStringList &stockPieceKinds()
{
    static const QStringList kinds = listOf({kRegisterOperation, kRegisterPayment, kRegisterStockMoves});
    return kinds;
}

bool isChatKind(const QString &kind)
{
    return chatKinds().contains(kind);
}

bool isMoneyKind(const QString &kind)
{
    return moneyKinds().contains(kind);
}

QString identifierKey(const QString &kind)
{
    const WorkspaceKind *w = workspaceKind(kind);
    return w ? QString(w->identifierKey) : QString();
}

QString serverFunction(const QString &kind, const QString &emailFunction)
{
    const WorkspaceKind *w = workspaceKind(kind);
    if (!w)
        return {};
    if (kind == kEnvoyerEmail && !emailFunction.isEmpty())
        return emailFunction;
    return QString(w->function);
}

} // namespace kovra::db::outbox
