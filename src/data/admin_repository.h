#pragma once
// The one way the suite changes a team account: one server function call per
// change ("createTenantUser", "adminUpdateUser", "compteSupprimer",
// "provisionTenant"); the repository never writes an account document and
// keeps no state. Every failure reaches the caller as AdminException, whose
// message is meant for the user: the server's or the client's own message,
// else "Échec de l'opération. Réessayez.". Nothing is retried or queued.
#include "data/callable_client.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <optional>

namespace kovra {

class AdminException : public std::exception
{
public:
    explicit AdminException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// A new account: the four required values, then options whose absence gives
// the defaults (empty texts, no tab, the default rights of droitsNouveauCompte).
struct NouveauCompte
{
    QString displayName;
    QString email;
    QString password;
    QString role;
    QString civility;
    bool inboxMineFirst = false;
    QString idSuc;
    QString cityId;
    QStringList tabs;
    // Rights given by the caller; a right not given takes its default.
    QHash<QString, bool> droits;
};

// Changes of one account: what is absent stays unchanged on the server; the
// three contact rights always travel.
struct ChangementsCompte
{
    QString uid;
    QString displayName; // empty: unchanged (as password, email and role)
    QString password;
    QString email;
    QString role;
    std::optional<QString> civility;
    std::optional<bool> inboxMineFirst;
    std::optional<QString> idSuc;
    std::optional<QString> cityId;
    std::optional<QStringList> tabs;
    std::optional<bool> notifDiscussions;
    bool canEditContact = true;
    bool canCreateContact = true;
    bool canSetStage = true;
    // Other rights that changed.
    QHash<QString, bool> droits;
};

struct DemandeEspace
{
    QString adminEmail;
    QString adminName;
    QString adminPassword;
    QString brandColor;
    QString lang;
    QString name;
    QString phoneNumberId;
    QString tenantId;
    QString token;
    QString wabaId;
};

class AdminRepository
{
public:
    static inline const QString kEchec = QStringLiteral("Échec de l'opération. Réessayez.");

    explicit AdminRepository(CallableClient client = CallableClient());

    // The requests, as sent (pure).
    static QVariantMap requeteCreation(const NouveauCompte &compte);
    static QVariantMap requeteMiseAJour(const ChangementsCompte &changements);
    static QVariantMap requeteEspace(const DemandeEspace &demande);
    // The "traces" of a "compteSupprimer" answer, each as text.
    static QStringList tracesDe(const QVariantMap &reponse);

    // The new account's identifier (empty when the answer has none).
    QCoro::Task<QString> createUser(NouveauCompte compte) const;
    QCoro::Task<void> updateUser(ChangementsCompte changements) const;
    QCoro::Task<void> changerAcces(bool actif, QString uid) const;
    QCoro::Task<void> deconnecterPartout(QString uid) const;
    QCoro::Task<QStringList> tracesDuCompte(QString uid) const;
    QCoro::Task<void> supprimerCompte(QString uid) const;
    QCoro::Task<void> provisionTenant(DemandeEspace demande) const;

private:
    QCoro::Task<QVariantMap> appeler(QString nom, QVariantMap data) const;

    CallableClient client_;
};

} // namespace kovra
