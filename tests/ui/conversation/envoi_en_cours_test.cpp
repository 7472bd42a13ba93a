// What a bubble shows while one of the agent's media messages is uploaded:
// the ring, its buttons and the amount line, read from the register of
// uploads at each drawing.
#include "platform/backend/file_storage.h"
#include "services/transferts.h"
#include "support/test_support.h"
#include "ui/conversation/fil/envoi_en_cours.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

class TacheDeTest : public backend::UploadTask
{
public:
    explicit TacheDeTest(qint64 total) : UploadTask(total, nullptr) {}
    bool pause() override
    {
        if (state() != State::Running)
            return false;
        setState(State::Paused);
        return true;
    }
    bool resume() override
    {
        if (state() != State::Paused)
            return false;
        setState(State::Running);
        return true;
    }
    bool cancel() override { return false; }
    void avancer(qint64 n) { reportProgress(n); }
};

Message envoi(MessageType type, QString texte = {}, std::optional<qint64> taille = std::nullopt)
{
    Message m;
    m.id = QStringLiteral("m-envoi");
    m.conversationId = QStringLiteral("243810000001");
    m.direction = MessageDirection::outgoing;
    m.status = MessageStatus::queued;
    m.type = type;
    m.text = std::move(texte);
    m.mediaSize = taille;
    return m;
}

class EnvoiEnCoursTest : public ::testing::Test
{
protected:
    void SetUp() override { Transferts::instance().reinitialiser(); }
    void TearDown() override { Transferts::instance().reinitialiser(); }
};

TEST_F(EnvoiEnCoursTest, WhichMessagesShowTheirSending)
{
    struct Cas
    {
        const char *nom;
        MessageDirection direction;
        MessageType type;
        std::optional<QString> url;
        MessageStatus statut;
        bool montre;
    } cas[] = {
        {"own photo without address", MessageDirection::outgoing, MessageType::image, std::nullopt,
         MessageStatus::queued, true},
        {"own document, empty address", MessageDirection::outgoing, MessageType::document, QString(),
         MessageStatus::pending, true},
        {"own photo with its address", MessageDirection::outgoing, MessageType::image, QStringLiteral("https://x/y"),
         MessageStatus::sent, false},
        {"own failed video", MessageDirection::outgoing, MessageType::video, std::nullopt, MessageStatus::failed, false},
        {"own text", MessageDirection::outgoing, MessageType::text, std::nullopt, MessageStatus::queued, false},
        {"customer's photo", MessageDirection::incoming, MessageType::image, std::nullopt, MessageStatus::sent, false},
    };
    for (const Cas &c : cas) {
        Message m = envoi(c.type);
        m.direction = c.direction;
        m.mediaUrl = c.url;
        m.status = c.statut;
        EXPECT_EQ(montreEnvoiEnCours(m), c.montre) << c.nom;
    }
}

TEST_F(EnvoiEnCoursTest, QueuedPhotoShowsItsPictureSpinningRingAndSize)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("photo.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(chemin));

    Message m = envoi(MessageType::image, {}, 2048);
    m.localPath = chemin;
    EtatEnvoi e = etatEnvoi(m);
    EXPECT_EQ(e.apercu, ApercuEnvoi::image);
    EXPECT_FALSE(e.suivi);
    EXPECT_FALSE(e.avancement) << "a queued send spins";
    EXPECT_FALSE(e.pausePossible());
    EXPECT_EQ(e.photo, chemin);
    EXPECT_EQ(e.montant, QStringLiteral("2,0 Ko"));

    m.mediaSize.reset();
    EXPECT_EQ(etatEnvoi(m).montant, QStringLiteral("En attente du réseau"));
    m.localPath = dossier.filePath(QStringLiteral("partie.png"));
    EXPECT_TRUE(etatEnvoi(m).photo.isEmpty()) << "a file that no longer exists gives the grey frame";

    // The centre button cancels through the given action.
    int annulations = 0;
    const QRect zone(QPoint(0, 0), tailleEnvoi(e, 280, image.size()));
    const QPoint centre = anneauEnvoi(zone, e).center();
    EXPECT_EQ(cibleEnvoi(zone, e, centre), CibleEnvoi::centre);
    appuyerEnvoi(cibleEnvoi(zone, e, centre), m, [&] { ++annulations; });
    EXPECT_EQ(annulations, 1);
}

TEST_F(EnvoiEnCoursTest, PausedUploadReadsItsAmountAndResumes)
{
    auto *tache = new TacheDeTest(4194304);
    Transferts::instance().suivre(QStringLiteral("m-envoi"), tache, 4194304);
    tache->avancer(1572864);
    ASSERT_TRUE(tache->pause());

    const Message m = envoi(MessageType::video);
    const EtatEnvoi e = etatEnvoi(m);
    EXPECT_TRUE(e.suivi);
    EXPECT_TRUE(e.enPause);
    ASSERT_TRUE(e.avancement);
    EXPECT_DOUBLE_EQ(*e.avancement, 0.375) << "a still ring at the reached fraction";
    EXPECT_EQ(e.montant, QStringLiteral("En pause · 1,5 Mo sur 4,0 Mo"));
    EXPECT_FALSE(e.pausePossible()) << "no pause icon while paused";

    int annulations = 0;
    const QRect zone(QPoint(0, 0), tailleEnvoi(e, 280));
    appuyerEnvoi(cibleEnvoi(zone, e, anneauEnvoi(zone, e).center()), m, [&] { ++annulations; });
    EXPECT_EQ(annulations, 0) << "the centre of a paused ring resumes, it does not cancel";
    EXPECT_EQ(tache->state(), backend::UploadTask::State::Running);

    const EtatEnvoi repris = etatEnvoi(m);
    EXPECT_FALSE(repris.enPause);
    EXPECT_EQ(repris.montant, QStringLiteral("1,5 Mo sur 4,0 Mo"));
    ASSERT_TRUE(repris.pausePossible());
    const QPoint pause = anneauEnvoi(zone, repris).bottomRight();
    ASSERT_EQ(cibleEnvoi(zone, repris, pause), CibleEnvoi::pause);
    appuyerEnvoi(CibleEnvoi::pause, m);
    EXPECT_EQ(tache->state(), backend::UploadTask::State::Paused);
    delete tache;
}

TEST_F(EnvoiEnCoursTest, UnknownTotalSpinsAndFileLinesNameTheirFile)
{
    auto *tache = new TacheDeTest(0);
    Transferts::instance().suivre(QStringLiteral("m-envoi"), tache, 0);
    const EtatEnvoi vocal = etatEnvoi(envoi(MessageType::audio));
    EXPECT_TRUE(vocal.suivi);
    EXPECT_FALSE(vocal.avancement) << "a followed upload of unknown total spins";
    EXPECT_TRUE(vocal.pausePossible());
    EXPECT_EQ(vocal.apercu, ApercuEnvoi::fichier);
    EXPECT_EQ(vocal.titre, QStringLiteral("Message vocal"));
    EXPECT_EQ(etatEnvoi(envoi(MessageType::document)).titre, QStringLiteral("Document"));
    EXPECT_EQ(etatEnvoi(envoi(MessageType::document, QStringLiteral("devis.pdf"))).titre, QStringLiteral("devis.pdf"));
    delete tache;
}

TEST_F(EnvoiEnCoursTest, WidgetFollowsTheRegister)
{
    EnvoiEnCours vue(envoi(MessageType::document, QStringLiteral("devis.pdf"), 1000));
    vue.resize(vue.sizeHint());
    EXPECT_EQ(vue.etat().montant, QStringLiteral("1000 o"));
    auto *tache = new TacheDeTest(1000);
    Transferts::instance().suivre(QStringLiteral("m-envoi"), tache, 1000);
    EXPECT_EQ(vue.etat().montant, QStringLiteral("0 o sur 1000 o")) << "nothing sent yet";
    tache->avancer(500);
    EXPECT_EQ(vue.etat().montant, QStringLiteral("500 o sur 1000 o"));
    ASSERT_TRUE(vue.etat().avancement);
    EXPECT_DOUBLE_EQ(*vue.etat().avancement, 0.5);
    EXPECT_FALSE(vue.grab().isNull());
    Transferts::instance().oublier(QStringLiteral("m-envoi"));
    EXPECT_EQ(vue.etat().montant, QStringLiteral("1000 o")) << "an upload no longer followed falls back to the size";
    delete tache;
}

} // namespace
