// The file storage's rules written for the hosted service
// (src/platform/backend/embedded/storage/storage.rules) and the checks of the embedded storage
// server kept together: one table of calls, each made on a real embedded
// server, and checked against the file (its block exists and matches the
// path; the file is well formed). The file's conditions are not evaluated
// here: no emulator of the hosted storage runs on this machine.
#include "platform/backend/embedded/http_server.h"
#include "platform/backend/embedded/storage/storage_server.h"

#include "support/rules_file.h"
#include "support/test_support.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kovra::backend;
using kovra::test::await;

const QString kRacine = QStringLiteral("/b/{bucket}/o");

Result<CallContext> verifier(const QString &token)
{
    if (token == QLatin1String("jeton-t1"))
        return CallContext{"alice", {{"tenantId", "t1"}}, true, {}};
    if (token == QLatin1String("jeton-sans-espace"))
        return CallContext{"carla", {}, true, {}};
    return BackendError{ErrorDomain::Auth, "invalid-id-token", "jeton refusé"};
}

enum class Acces { Lecture, Ecriture };

struct Cas
{
    const char *nom;
    const char *motif; // the file's block below its root; nullptr: none matches
    const char *chemin;
    Acces acces;
    const char *jeton; // "" : not signed in
    bool permis;
};

const Cas kTable[] = {
    {"his workspace's file written", "/tenants/{t}/{chemin=**}", "tenants/t1/outbox/a.jpg", Acces::Ecriture,
     "jeton-t1", true},
    {"his workspace's file read", "/tenants/{t}/{chemin=**}", "tenants/t1/outbox/a.jpg", Acces::Lecture, "jeton-t1",
     true},
    {"another workspace's file not written", "/tenants/{t}/{chemin=**}", "tenants/t2/outbox/a.jpg",
     Acces::Ecriture, "jeton-t1", false},
    {"another workspace's file not read", "/tenants/{t}/{chemin=**}", "tenants/t2/logo.png", Acces::Lecture,
     "jeton-t1", false},
    {"a workspace's file refused without a workspace", "/tenants/{t}/{chemin=**}", "tenants/t1/logo.png",
     Acces::Lecture, "jeton-sans-espace", false},
    {"a workspace's file refused signed out", "/tenants/{t}/{chemin=**}", "tenants/t1/logo.png", Acces::Ecriture, "",
     false},
    {"another file written by anyone signed in", "/{premier}/{chemin=**}", "public/catalogue.pdf", Acces::Ecriture,
     "jeton-sans-espace", true},
    {"another file read by anyone signed in", "/{premier}/{chemin=**}", "public/catalogue.pdf", Acces::Lecture,
     "jeton-t1", true},
    {"another file refused signed out", "/{premier}/{chemin=**}", "public/catalogue.pdf", Acces::Lecture, "", false},
    {"a bad token refused", "/{premier}/{chemin=**}", "public/catalogue.pdf", Acces::Ecriture, "jeton-faux", false},
};

class StorageRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(http.listen(0).ok());
        server = std::make_unique<EmbeddedStorageServer>(dir.path() + "/fichiers", "kovra-test.appspot.com",
                                                         verifier, http);
        ASSERT_TRUE(await(server->open()).ok());
    }

    // Whether the server let the call through: a call it lets through may
    // still find no object, a refused one is "unauthorized" or "unauthenticated".
    bool permis(const Cas &c)
    {
        const QString jeton = QString::fromLatin1(c.jeton);
        const QString chemin = QString::fromLatin1(c.chemin);
        std::optional<BackendError> erreur;
        if (c.acces == Acces::Ecriture) {
            const Result<QString> session = await(server->beginUpload(jeton, chemin, "text/plain", {}, 3));
            if (session.ok())
                await(server->abortUpload(session.value()));
            else
                erreur = session.error();
        } else {
            const Result<StorageMetadata> meta = await(server->metadata(jeton, chemin));
            if (!meta.ok())
                erreur = meta.error();
        }
        return !erreur || !(erreur->is(storage_code::Unauthorized) || erreur->is(storage_code::Unauthenticated));
    }

    QTemporaryDir dir;
    HttpServer http;
    std::unique_ptr<EmbeddedStorageServer> server;
};

QString fichierDesRegles()
{
    return QStringLiteral(KOVRA_SOURCE_DIR "/src/platform/backend/embedded/storage/storage.rules");
}

TEST_F(StorageRules, TheServerDecidesAsTheTableSays)
{
    for (const Cas &c : kTable)
        EXPECT_EQ(permis(c), c.permis) << c.nom;
}

TEST(StorageRulesFile, IsWellFormedAndHoldsEveryCase)
{
    const kovra::test::rules::RulesFile fichier = kovra::test::rules::read(fichierDesRegles());
    ASSERT_EQ(fichier.faults, QStringList());
    EXPECT_EQ(fichier.version, QStringLiteral("2"));
    QSet<QString> motifs;
    for (const Cas &c : kTable) {
        const QString chemin = QLatin1Char('/') + QString::fromLatin1(c.chemin);
        const QString motif = QString::fromLatin1(c.motif);
        motifs.insert(kovra::test::rules::normalised(motif));
        bool trouve = false;
        for (const kovra::test::rules::Block &b : fichier.blocks) {
            const QString dessous = kovra::test::rules::below(kRacine, b.path);
            if (kovra::test::rules::normalised(dessous) != kovra::test::rules::normalised(motif))
                continue;
            trouve = true;
            EXPECT_TRUE(kovra::test::rules::matches(dessous, chemin)) << c.nom;
            EXPECT_TRUE(kovra::test::rules::grants(b, c.acces == Acces::Lecture ? QStringLiteral("get") : QStringLiteral("create"))) << c.nom;
        }
        EXPECT_TRUE(trouve) << c.nom << ": no block " << c.motif;
    }
    for (const kovra::test::rules::Block &b : fichier.blocks) {
        if (b.path == kRacine)
            continue;
        EXPECT_TRUE(b.path.startsWith(kRacine + QLatin1Char('/'))) << b.path.toStdString();
        EXPECT_FALSE(b.operations.isEmpty()) << "no allow in " << b.path.toStdString();
        EXPECT_TRUE(motifs.contains(kovra::test::rules::normalised(kovra::test::rules::below(kRacine, b.path))))
            << "no case for " << b.path.toStdString();
    }
}

} // namespace
