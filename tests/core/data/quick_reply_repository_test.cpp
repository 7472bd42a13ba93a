// The quick replies store against a real embedded backend: a new reply and an
// edited one (merge keeps the creation time and an untouched public flag), the
// shortcut test across replies and templates, and a deletion that removes the
// reply's own stored file but never a file of the media library.
#include "core/data/data_fixture.h"
#include "data/quick_reply_repository.h"
#include "data/storage_cleanup.h"
#include "platform/backend/file_storage.h"

using namespace kovra;
using namespace kovra::test;

namespace {

using backend::Value;

class QuickReplyRepositoryTest : public EmbeddedDataTest
{
protected:
    QuickReplyRepository repo{QString::fromLatin1(kTenant)};

    backend::Map lire(const QString &id)
    {
        return await(db().doc(QStringLiteral("tenants/t1/quickReplies/") + id).get(backend::Source::Server)).data();
    }

    static AutoMessageContent texte(const QString &t)
    {
        AutoMessageContent c;
        c.text = t;
        return c;
    }

    QString fichierStocke(const QString &path)
    {
        backend::StorageRef ref = backend_->storage().ref(path);
        backend::UploadTask *upload = ref.putData(QByteArray("contenu"), QStringLiteral("video/mp4"));
        await(upload->result());
        return await(ref.getDownloadUrl());
    }

    bool fichierExiste(const QString &path)
    {
        try {
            await(backend_->storage().ref(path).getMetadata());
            return true;
        } catch (const backend::BackendException &) {
            return false;
        }
    }
};

TEST_F(QuickReplyRepositoryTest, ANewReplyIsStoredNormalisedWithItsCreationTime)
{
    const QString id = await(repo.save(texte(QStringLiteral("  Nos horaires : 8h-17h ")), std::nullopt,
                                       QStringLiteral("  "), true, std::nullopt, QStringLiteral("  Promo ")));
    ASSERT_FALSE(id.isEmpty());
    const backend::Map doc = lire(id);
    EXPECT_EQ(doc.at(QStringLiteral("shortcut")).toString(), QStringLiteral("promo"));
    EXPECT_EQ(doc.at(QStringLiteral("text")).toString(), QStringLiteral("Nos horaires : 8h-17h"));
    EXPECT_TRUE(doc.at(QStringLiteral("expand")).toBool());
    EXPECT_EQ(doc.at(QStringLiteral("demoSecteur")).toString(), QString());
    EXPECT_EQ(doc.count(QStringLiteral("demoPublique")), 0u);
    EXPECT_EQ(doc.at(QStringLiteral("createdAt")).type(), backend::ValueType::Timestamp);
    EXPECT_TRUE(doc.at(QStringLiteral("mediaUrl")).isNull());

    // Read back the way the composer's cache reads it.
    const QuickReply q = QuickReply::fromMap(id, backend::mapToVariant(doc));
    EXPECT_EQ(q.shortcut, QStringLiteral("promo"));
    EXPECT_TRUE(q.expand);
    EXPECT_FALSE(q.demoPublique);
}

TEST_F(QuickReplyRepositoryTest, EditingMergesAndKeepsWhatItDoesNotWrite)
{
    AutoMessageContent video;
    video.text = QStringLiteral("Visite");
    video.mediaType = QStringLiteral("video");
    video.mediaUrl = QStringLiteral("https://s/v.mp4");
    const QString id = await(repo.save(video, false, QStringLiteral("Auberge"), false, std::nullopt,
                                       QStringLiteral("demo_hotel")));
    const Value cree = lire(id).at(QStringLiteral("createdAt"));
    serverSet(QStringLiteral("tenants/t1/quickReplies/") + id,
              [&] {
                  backend::Map m = lire(id);
                  m[QStringLiteral("autre")] = Value("gardé");
                  return m;
              }());

    await(repo.save(texte(QStringLiteral("Nouveau texte")), std::nullopt, QStringLiteral(" Hôtel "), false, id,
                    QStringLiteral("Demo_Hotel")));
    const backend::Map doc = lire(id);
    EXPECT_EQ(doc.at(QStringLiteral("text")).toString(), QStringLiteral("Nouveau texte"));
    EXPECT_EQ(doc.at(QStringLiteral("mediaType")).toString(), QStringLiteral("none"));
    EXPECT_TRUE(doc.at(QStringLiteral("mediaUrl")).isNull());
    EXPECT_EQ(doc.at(QStringLiteral("demoSecteur")).toString(), QStringLiteral("Hôtel"));
    EXPECT_EQ(doc.at(QStringLiteral("createdAt")), cree);
    EXPECT_FALSE(doc.at(QStringLiteral("demoPublique")).toBool()); // untouched: none given
    EXPECT_EQ(doc.at(QStringLiteral("autre")).toString(), QStringLiteral("gardé"));

    await(repo.save(video, true, QString(), false, id, QStringLiteral("demo_hotel")));
    EXPECT_TRUE(lire(id).at(QStringLiteral("demoPublique")).toBool());
}

TEST_F(QuickReplyRepositoryTest, ShortcutTakenByAnotherReplyOrATemplate)
{
    const QString a = await(repo.save(texte(QStringLiteral("A")), std::nullopt, {}, false, std::nullopt,
                                      QStringLiteral("tarifs")));
    const QString b = await(repo.save(texte(QStringLiteral("B")), std::nullopt, {}, false, std::nullopt,
                                      QStringLiteral("horaires")));
    serverSet(QStringLiteral("tenants/t1/templateMeta/offre_mai"), {{QStringLiteral("shortcut"), Value("mai")}});

    const struct
    {
        const char *nom;
        QString raccourci;
        std::optional<QString> edite;
        bool pris;
    } cases[] = {
        {"A keeps its own shortcut", QStringLiteral("tarifs"), a, false},
        {"A takes B's shortcut", QStringLiteral(" Horaires "), a, true},
        {"a new reply with A's shortcut", QStringLiteral("TARIFS"), std::nullopt, true},
        {"a template's shortcut", QStringLiteral("mai"), b, true},
        {"a free shortcut", QStringLiteral("adresse"), std::nullopt, false},
        {"an empty shortcut", QStringLiteral("   "), std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(await(repo.shortcutTaken(c.raccourci, c.edite)), c.pris);
    }
}

TEST_F(QuickReplyRepositoryTest, DeletingRemovesItsOwnFileButNotTheMediaLibrarys)
{
    const QString propre = fichierStocke(QStringLiteral("tenants/t1/quickReplies/visite.mp4"));
    const QString partage = fichierStocke(QStringLiteral("tenants/t1/mediatheque/visite.mp4"));
    AutoMessageContent video;
    video.mediaType = QStringLiteral("video");
    video.mediaUrl = propre;
    const QString a = await(repo.save(video, std::nullopt, {}, false, std::nullopt, QStringLiteral("visite")));
    video.mediaUrl = partage;
    const QString b = await(repo.save(video, std::nullopt, {}, false, std::nullopt, QStringLiteral("demo_hotel")));

    await(repo.remove(a));
    await(repo.remove(b));
    EXPECT_FALSE(await(db().doc(QStringLiteral("tenants/t1/quickReplies/") + a).get(backend::Source::Server)).exists());
    EXPECT_FALSE(await(db().doc(QStringLiteral("tenants/t1/quickReplies/") + b).get(backend::Source::Server)).exists());
    EXPECT_FALSE(fichierExiste(QStringLiteral("tenants/t1/quickReplies/visite.mp4")));
    EXPECT_TRUE(fichierExiste(QStringLiteral("tenants/t1/mediatheque/visite.mp4")));

    // Addresses of another service, and failures, are left alone.
    await(deleteStorageByUrl(QStringLiteral("https://example.com/x.mp4")));
    await(deleteStorageByUrl(propre)); // already gone
    EXPECT_TRUE(estDansLaMediatheque(partage));
    EXPECT_FALSE(estDansLaMediatheque(propre));
}

TEST_F(QuickReplyRepositoryTest, OfflineASaveStandsOnTheDeviceAndGoesUpWithTheLink)
{
    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    const QString id = await(repo.save(texte(QStringLiteral("Hors ligne")), std::nullopt, {}, false, std::nullopt,
                                       QStringLiteral("hl")));
    EXPECT_EQ(await(db().doc(QStringLiteral("tenants/t1/quickReplies/") + id).get(backend::Source::Cache))
                  .data()
                  .at(QStringLiteral("shortcut"))
                  .toString(),
              QStringLiteral("hl"));
    link().setState(backend::NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    await(db().waitForPendingWrites());
    EXPECT_TRUE(await(backend_->documentServer().adminGet(
                          backend::ResourcePath::parse(QStringLiteral("tenants/t1/quickReplies/") + id).take()))
                    .has_value());
}

} // namespace
