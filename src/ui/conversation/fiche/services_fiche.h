#pragma once
// What the customer record screens reach outside the widgets: the signed-in
// user, the inbox state that writes, the server functions, the documents
// they read and the clock. Every empty member is taken from the session or
// the application's own repositories (complets()); tests give their own.
#include "models/app_user.h"
#include "models/produits_suivis.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

class ChatController;

struct ServicesFiche
{
    // The signed-in user, none when nobody is (AuthController).
    std::function<std::optional<AppUser>()> utilisateur;
    // The inbox state that writes the record (the session's).
    QPointer<ChatController> chat;
    // Calls a server function and gives its "result" (CallableClient);
    // `delaiMs` bounds the call when given.
    std::function<QCoro::Task<QVariantMap>(QString nom, QVariantMap donnees, std::optional<int> delaiMs)> appeler;
    // The workspace's contact sectors (the defaults written first when it
    // has none) and branch names; each bounded to 6 s.
    std::function<QCoro::Task<QStringList>(QString tenantId)> secteurs;
    std::function<QCoro::Task<QStringList>(QString tenantId)> succursales;
    // The conversation document's "permissionAppel" when it is a map.
    std::function<QCoro::Task<std::optional<QVariantMap>>(QString tenantId, QString conversationId)> permissionAppel;
    // The workspace's followed products (ProduitsSuivisRepository).
    std::function<QCoro::Task<QList<ProduitSuivi>>(QString tenantId)> produitsSuivis;
    // The clock (the system's).
    std::function<QDateTime()> maintenant;

    ServicesFiche complets() const;
    std::optional<AppUser> user() const { return utilisateur ? utilisateur() : std::nullopt; }
    QDateTime now() const { return maintenant ? maintenant() : QDateTime::currentDateTime(); }
};

} // namespace kovra
