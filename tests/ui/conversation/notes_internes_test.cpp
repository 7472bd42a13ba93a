// The internal notes sheet on a real embedded backend: the wait, the empty
// state and the live list; adding (trimmed, spaces refused, offline without
// holding the sheet); the bin only on the author's own notes or for an
// administrator; a note written elsewhere arriving live; deleting.
#include "core/data/data_fixture.h"
#include "support/horloge_manuelle.h"
#include "ui/common/kovra_sheet.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "ui/conversation/feuilles/notes_internes.h"
#include "ui/utils/time_format.h"

#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

using backend::Value;

class NotesInternesTest : public EmbeddedDataTest
{
protected:
    static inline const QString kConv = QStringLiteral("243810000001");

    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        racine_ = std::make_unique<QWidget>();
        racine_->resize(900, 700);
        racine_->show();
    }
    void TearDown() override
    {
        racine_.reset();
        pumpEvents(20);
        EmbeddedDataTest::TearDown();
    }

    InternalNotesSheet &ouvrir(bool admin = false)
    {
        OptionsNotes o;
        o.estAdmin = admin;
        o.horloge = &horloge_;
        sheet_ = InternalNotesSheet::ouvrir(racine_.get(), QStringLiteral("Awa"), uid_, kConv,
                                            QString::fromLatin1(kTenant), o);
        EXPECT_NE(sheet_, nullptr);
        return *sheet_->findChild<InternalNotesSheet *>();
    }

    QString cheminNotes() const { return QStringLiteral("tenants/t1/conversations/") + kConv + QStringLiteral("/notes/"); }

    // A note written by another device, straight on the server.
    void noteAilleurs(const QString &id, const QString &texte, const QString &auteurUid, std::optional<QString> nom,
                      qint64 ms)
    {
        backend::Map m{{QStringLiteral("text"), Value(texte)},
                       {QStringLiteral("authorUid"), Value(auteurUid)},
                       {QStringLiteral("createdAt"), Value(backend::Timestamp::fromMillis(ms))}};
        if (nom)
            m[QStringLiteral("authorName")] = Value(*nom);
        serverSet(cheminNotes() + id, m);
    }

    static QStringList textes(const InternalNotesSheet &s)
    {
        QStringList out;
        for (const InternalNote &n : s.modele().notes())
            out.append(n.text);
        return out;
    }

    void taper(InternalNotesSheet &s, const QString &texte)
    {
        s.champ()->setFocus();
        s.champ()->setPlainText(texte);
        QTest::keyClick(s.champ(), Qt::Key_Return);
    }

    HorlogeManuelle horloge_{QDateTime(QDate(2026, 3, 5), QTime(18, 0)).toMSecsSinceEpoch()};
    std::unique_ptr<QWidget> racine_;
    KovraSheet *sheet_ = nullptr;
};

TEST_F(NotesInternesTest, OpensAtSeventyPercentAndShowsTheEmptyStateOnceAnswered)
{
    InternalNotesSheet &s = ouvrir();
    EXPECT_FALSE(s.recu());
    EXPECT_TRUE(s.attente()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return s.recu(); }));
    EXPECT_TRUE(s.vide()->isVisible());
    EXPECT_FALSE(s.liste()->isVisible());
    auto *corps = sheet_->findChild<CorpsGlissant *>();
    ASSERT_NE(corps, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet_->panneau()->height() == 490; })) << sheet_->panneau()->height();
    // The window grows: the share stays.
    racine_->resize(900, 800);
    ASSERT_TRUE(waitUntil([&] { return sheet_->panneau()->height() == 560; })) << sheet_->panneau()->height();
    EXPECT_EQ(corps->height(), 560);
}

TEST_F(NotesInternesTest, AddingTrimsRefusesBlanksAndShowsTheNoteLive)
{
    InternalNotesSheet &s = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return s.recu(); }));
    taper(s, QStringLiteral("   \n  "));
    pumpEvents(50);
    EXPECT_FALSE(s.enregistrement());
    EXPECT_FALSE(s.boutonEnvoi()->isEnabled());
    EXPECT_TRUE(await(db().collection(cheminNotes().chopped(1)).get(backend::Source::Server)).docs().isEmpty());

    taper(s, QStringLiteral("  Rappeler après 17h  "));
    ASSERT_TRUE(waitUntil([&] { return textes(s) == QStringList{QStringLiteral("Rappeler après 17h")}; }));
    ASSERT_TRUE(waitUntil([&] { return !s.enregistrement(); }));
    EXPECT_EQ(s.champ()->toPlainText(), QString());
    EXPECT_TRUE(s.liste()->isVisible());
    const InternalNote n = s.modele().notes().first();
    EXPECT_EQ(n.authorName, QStringLiteral("Awa"));
    EXPECT_EQ(n.authorUid, uid_);
    const QModelIndex i = s.modele().index(0);
    EXPECT_TRUE(i.data(ModeleNotes::RoleSignature).toString().startsWith(QStringLiteral("Awa · ")));
    EXPECT_TRUE(i.data(ModeleNotes::RoleSupprimable).toBool());

    const auto docs = await(db().collection(cheminNotes().chopped(1)).get(backend::Source::Server)).docs();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data().at(QStringLiteral("text")).toString(), QStringLiteral("Rappeler après 17h"));
    EXPECT_EQ(docs.first().data().at(QStringLiteral("createdAt")).type(), backend::ValueType::Timestamp);
}

TEST_F(NotesInternesTest, TheBinIsForTheAuthorOrAnAdministratorAndDeletingEmptiesTheList)
{
    const qint64 maintenant = horloge_.maintenantMs();
    const qint64 jour = 24LL * 3600 * 1000;
    noteAilleurs(QStringLiteral("n1"), QStringLiteral("Client pressé"), QStringLiteral("autre"),
                 QStringLiteral("Jean"), maintenant - 3 * jour);
    noteAilleurs(QStringLiteral("n2"), QStringLiteral("Sans nom"), QStringLiteral("autre"), std::nullopt,
                 maintenant - jour);
    noteAilleurs(QStringLiteral("n3"), QStringLiteral("À moi"), uid_, QStringLiteral("Awa"), maintenant - 10 * jour);

    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "administrator" : "agent");
        InternalNotesSheet &s = ouvrir(admin);
        ASSERT_TRUE(waitUntil([&] { return s.modele().rowCount() == 3; }));
        // Newest first.
        EXPECT_EQ(textes(s), (QStringList{"Sans nom", "Client pressé", "À moi"}));
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(maintenant);
        EXPECT_EQ(s.modele().index(0).data(ModeleNotes::RoleSignature).toString(),
                  QStringLiteral("Agent · ") + TimeFormat::noteStamp(t.addDays(-1), t));
        EXPECT_EQ(s.modele().index(0).data(ModeleNotes::RoleSupprimable).toBool(), admin);
        EXPECT_EQ(s.modele().index(1).data(ModeleNotes::RoleSupprimable).toBool(), admin);
        EXPECT_TRUE(s.modele().index(2).data(ModeleNotes::RoleSupprimable).toBool());
        sheet_->fermer();
        pumpEvents(20);
    }

    InternalNotesSheet &s = ouvrir(true);
    ASSERT_TRUE(waitUntil([&] { return s.modele().rowCount() == 3; }));
    // A note added on another device arrives live.
    noteAilleurs(QStringLiteral("n4"), QStringLiteral("Vu au magasin"), QStringLiteral("autre"),
                 QStringLiteral("Jean"), maintenant);
    ASSERT_TRUE(waitUntil([&] { return s.modele().rowCount() == 4; }));
    EXPECT_EQ(textes(s).first(), QStringLiteral("Vu au magasin"));

    // The bin of the first row, clicked where it is drawn.
    ASSERT_TRUE(waitUntil([&] { return s.liste()->isVisible(); }));
    const QRect ligne = s.liste()->visualRect(s.modele().index(0));
    QTest::mouseClick(s.liste()->viewport(), Qt::LeftButton, {}, DelegueNote::zoneCorbeille(ligne).center());
    ASSERT_TRUE(waitUntil([&] { return s.modele().rowCount() == 3; }));
    EXPECT_FALSE(textes(s).contains(QStringLiteral("Vu au magasin")));
    for (const QString &id : {QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")})
        s.supprimer(id);
    ASSERT_TRUE(waitUntil([&] { return s.modele().rowCount() == 0; }));
    EXPECT_TRUE(s.vide()->isVisible());
}

TEST_F(NotesInternesTest, OfflineTheNoteStandsAtOnceWithTheDevicesTimeThenGoesUp)
{
    InternalNotesSheet &s = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return s.recu(); }));
    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    const QDateTime avant = QDateTime::currentDateTime().addSecs(-1);
    taper(s, QStringLiteral("Hors ligne"));
    ASSERT_TRUE(waitUntil([&] { return textes(s) == QStringList{QStringLiteral("Hors ligne")}; }));
    ASSERT_TRUE(waitUntil([&] { return !s.enregistrement(); }));
    EXPECT_EQ(s.champ()->toPlainText(), QString());
    EXPECT_GE(s.modele().notes().first().createdAt, avant);

    link().setState(backend::NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    await(db().waitForPendingWrites());
    EXPECT_EQ(await(db().collection(cheminNotes().chopped(1)).get(backend::Source::Server)).docs().size(), 1);
}

} // namespace
