#include "platform/backend/embedded/auth/signing_key_custody.h"

#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/secrets/secret_store.h"
#include "utils/log.h"

#include <QUuid>
#include <atomic>

namespace kovra::backend {

namespace {

const QString kTag = QStringLiteral("CONNEXION");

QString secretName(const QString &reference)
{
    return QLatin1String(SigningKeyCustody::kSecretPrefix) + reference;
}

void sayFallbackOnce(const QString &why)
{
    static std::atomic_bool said{false};
    if (said.exchange(true))
        return;
    log::line(kTag, QStringLiteral("Aucun stockage protégé sur ce système (%1) : la clé de signature reste dans "
                                   "auth.sqlite, lisible par ce compte seul.")
                        .arg(why));
}

void sayKeyLost(bool storeAbsent)
{
    log::line(kTag, storeAbsent ? QStringLiteral("Le stockage protégé a disparu : nouvelle clé de signature, les "
                                                 "connexions ouvertes se renouvellent.")
                                : QStringLiteral("Clé de signature introuvable dans le stockage protégé : nouvelle "
                                                 "clé, les connexions ouvertes se renouvellent."));
}

BackendError keyError(const QString &message)
{
    return authError(code::Unavailable, message);
}

// Writes the key under a new reference and reads it back; the reference when
// the store holds it. A store that refuses throws SecretStoreError.
QCoro::Task<std::optional<QString>> storeKey(SecretStore &store, QByteArray key)
{
    const QString reference = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString value = QString::fromLatin1(key.toBase64());
    co_await store.write(secretName(reference), value);
    const std::optional<QString> back = co_await store.read(secretName(reference));
    if (!back || *back != value) {
        co_await store.remove(secretName(reference));
        co_return std::nullopt;
    }
    co_return reference;
}

Status keepInFile(EmbeddedAuthServer &server, bool alreadyInFile)
{
    if (alreadyInFile)
        return Ok{};
    return server.placeSigningKeyInFile();
}

// A key drawn or found in memory goes to the store, else into the file.
QCoro::Task<Status> place(EmbeddedAuthServer &server, SecretStore *store, bool alreadyInFile)
{
    if (!store) {
        sayFallbackOnce(QStringLiteral("aucun"));
        co_return keepInFile(server, alreadyInFile);
    }
    std::optional<QString> reference;
    QString why;
    try {
        reference = co_await storeKey(*store, server.signingKey());
        if (!reference)
            why = QStringLiteral("relecture différente");
    } catch (const SecretStoreError &e) {
        why = e.message();
    }
    if (!reference) {
        sayFallbackOnce(why);
        co_return keepInFile(server, alreadyInFile);
    }
    Status placed = server.placeSigningKeyOutside(*reference);
    if (!placed) {
        try {
            co_await store->remove(secretName(*reference));
        } catch (const SecretStoreError &) {
        }
        co_return placed;
    }
    if (alreadyInFile)
        log::line(kTag, QStringLiteral("Clé de signature déplacée dans le stockage protégé."));
    co_return Ok{};
}

} // namespace

QCoro::Task<Status> SigningKeyCustody::secure(EmbeddedAuthServer &server, SecretStore *store)
{
    switch (server.signingKeyPlace()) {
    case EmbeddedAuthServer::KeyPlace::File:
        co_return co_await place(server, store, true);
    case EmbeddedAuthServer::KeyPlace::Unplaced:
        co_return co_await place(server, store, false);
    case EmbeddedAuthServer::KeyPlace::Outside:
        break;
    }

    const QString reference = server.signingKeyReference();
    std::optional<QString> stored;
    bool storeAbsent = store == nullptr;
    if (store) {
        try {
            stored = co_await store->read(secretName(reference));
        } catch (const SecretStoreError &e) {
            if (!e.storeAbsent())
                co_return keyError(
                    QStringLiteral("Clé de signature inaccessible dans le stockage protégé : %1").arg(e.message()));
            storeAbsent = true;
        }
    }
    if (stored) {
        const auto decoded =
            QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && server.useSigningKey(*decoded))
            co_return Ok{};
    }
    sayKeyLost(storeAbsent);
    server.drawNewSigningKey();
    SecretStore *target = storeAbsent ? nullptr : store;
    co_return co_await place(server, target, false);
}

} // namespace kovra::backend
