// The voice-note player: the file fetched with its progress then played by
// the system's player (a generated WAV file stands in for a received voice
// note), the seek slider, the meta line, and saving and sharing with their
// failures.
#include "support/test_support.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/composer/audio_message.h"
#include "utils/async.h"

#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

// A mono 16-bit PCM WAV file of `ms` milliseconds of a 440 Hz tone.
void ecrireWav(const QString &chemin, int ms)
{
    constexpr int kFrequence = 8000;
    const int n = kFrequence * ms / 1000;
    QByteArray pcm;
    QDataStream s(&pcm, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < n; ++i)
        s << qint16(8000 * qSin(2 * M_PI * 440 * i / kFrequence));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream o(&f);
    o.setByteOrder(QDataStream::LittleEndian);
    o.writeRawData("RIFF", 4);
    o << quint32(36 + pcm.size());
    o.writeRawData("WAVEfmt ", 8);
    o << quint32(16) << quint16(1) << quint16(1) << quint32(kFrequence) << quint32(kFrequence * 2) << quint16(2)
      << quint16(16);
    o.writeRawData("data", 4);
    o << quint32(pcm.size());
    o.writeRawData(pcm.constData(), int(pcm.size()));
}

class AudioMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        wav_ = dir_.filePath(QStringLiteral("vocal.wav"));
        ecrireWav(wav_, 1500);
        racine_ = std::make_unique<QWidget>();
        racine_->resize(400, 300);
        ecran_ = new QWidget;
        new QVBoxLayout(ecran_);
        auto *navigateur = new Navigateur(ecran_);
        auto *messager = new MessagerAuPremierPlan(navigateur, racine_.get());
        auto *l = new QVBoxLayout(racine_.get());
        l->addWidget(messager);
        Navigateur::setRacine(navigateur);
        QObject::connect(messager, &MessagerAuPremierPlan::fenetreOuverteChanged, messager, [this](QDialog *f) {
            if (f)
                messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
        });
        racine_->show();
    }
    void TearDown() override
    {
        Navigateur::setRacine(nullptr);
        racine_.reset();
        QApplication::processEvents();
    }

    // The cache answers with the file after two progress reports, or fails.
    static QCoro::Task<QString> livrer(QString chemin, bool echec, std::function<void(qint64, qint64)> progression,
                                       std::shared_ptr<bool> lache)
    {
        if (progression) {
            progression(100, -1);
            progression(300, 1200);
        }
        while (!*lache)
            co_await async::sleep(5);
        if (echec)
            throw std::runtime_error("hors ligne");
        co_return chemin;
    }

    static QCoro::Task<std::optional<QString>> emplacement(QString chemin) { co_return chemin; }

    ServicesLecteurVocal services()
    {
        ServicesLecteurVocal s;
        s.fichier = [this](QUrl, std::function<void(qint64, qint64)> p) { return livrer(wav_, cacheEnPanne, p, lache); };
        s.ranger = [this](QWidget *, QString source, QString nom) -> QCoro::Task<bool> {
            return ranger(source, nom);
        };
        s.maintenant = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 30)); };
        return s;
    }
    QCoro::Task<bool> ranger(QString source, QString nom)
    {
        ranges.append({source, nom});
        if (rangementEnPanne)
            throw std::runtime_error("disque plein");
        co_return true;
    }

    AudioMessage &lecteur(const QString &url, qint64 taille, std::optional<qint64> duree)
    {
        auto *a = new AudioMessage(url, QColor(Qt::darkGreen), taille, duree, services(), ecran_);
        ecran_->layout()->addWidget(a);
        return *a;
    }
    QString texteErreur()
    {
        for (QDialog *d : racine_->findChildren<QDialog *>(QStringLiteral("dialogueErreur")))
            if (d->isVisible())
                return d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text();
        return {};
    }

    QTemporaryDir dir_;
    QString wav_;
    std::unique_ptr<QWidget> racine_;
    QWidget *ecran_ = nullptr;
    std::shared_ptr<bool> lache = std::make_shared<bool>(false);
    bool cacheEnPanne = false;
    bool rangementEnPanne = false;
    QList<std::pair<QString, QString>> ranges;
    QStringList messages;
};

TEST_F(AudioMessageTest, DownloadProgressThenTheFilePlaysAndSeeks)
{
    AudioMessage &a = lecteur(QStringLiteral("http://127.0.0.1:1/v/abc.m4a"), 1536, std::nullopt);
    // Total unknown at first, then known.
    EXPECT_FALSE(a.source());
    ASSERT_TRUE(waitUntil([&] { return a.progression().has_value(); }));
    EXPECT_DOUBLE_EQ(*a.progression(), 0.25);
    EXPECT_FALSE(a.boutonLecture()->isVisible());
    EXPECT_EQ(a.ligneMeta(), QStringLiteral("🎤 Message vocal  ·  1,5 Ko"));
    EXPECT_FALSE(a.curseur()->isEnabled());

    *lache = true;
    ASSERT_TRUE(waitUntil([&] { return a.source().has_value(); }));
    EXPECT_EQ(*a.source(), QUrl::fromLocalFile(wav_));
    EXPECT_FALSE(a.progression());
    EXPECT_TRUE(a.boutonLecture()->isVisible());
    // The system's player reads the generated file's duration.
    ASSERT_TRUE(waitUntil([&] { return a.dureeMs() > 0; }, 10000));
    EXPECT_NEAR(double(a.dureeMs()), 1500.0, 100.0);
    EXPECT_TRUE(a.curseur()->isEnabled());
    EXPECT_EQ(a.curseur()->maximum(), int(a.dureeMs()));
    EXPECT_TRUE(a.ligneMeta().startsWith(QStringLiteral("0:00 / 0:01")));

    a.chercher(900);
    EXPECT_EQ(a.positionMs(), 900);
    EXPECT_EQ(a.curseur()->value(), 900);
    a.chercher(99999);
    EXPECT_EQ(a.positionMs(), a.dureeMs());
}

TEST_F(AudioMessageTest, PlayingToTheEndComesBackToTheStartAndPlaysAgain)
{
    *lache = true;
    AudioMessage &a = lecteur(QStringLiteral("http://127.0.0.1:1/v/abc.m4a"), 0, 1500);
    ASSERT_TRUE(waitUntil([&] { return a.source().has_value(); }));
    QTest::mouseClick(a.boutonLecture(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return a.etat() == AudioMessage::Etat::Lecture; }, 10000));
    EXPECT_EQ(a.boutonLecture()->toolTip(), QStringLiteral("Pause"));
    ASSERT_TRUE(waitUntil([&] { return a.etat() == AudioMessage::Etat::Arrete; }, 15000));
    EXPECT_EQ(a.positionMs(), 0);
    EXPECT_EQ(a.boutonLecture()->toolTip(), QStringLiteral("Écouter"));
    QTest::mouseClick(a.boutonLecture(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return a.etat() == AudioMessage::Etat::Lecture; }, 10000));
    QTest::mouseClick(a.boutonLecture(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return a.etat() == AudioMessage::Etat::Pause; }, 10000));
}

TEST_F(AudioMessageTest, AGivenDurationShowsAtOnceAndAFailedCachePlaysTheAddress)
{
    cacheEnPanne = true;
    *lache = true;
    AudioMessage &a = lecteur(QStringLiteral("http://127.0.0.1:1/v/abc.m4a"), 0, 65'000);
    EXPECT_EQ(a.ligneMeta(), QStringLiteral("0:00 / 1:05"));
    ASSERT_TRUE(waitUntil([&] { return a.source().has_value(); }));
    EXPECT_EQ(*a.source(), QUrl(QStringLiteral("http://127.0.0.1:1/v/abc.m4a")));
}

TEST_F(AudioMessageTest, ClockAndDefaultName)
{
    EXPECT_EQ(AudioMessage::horloge(7'000), QStringLiteral("0:07"));
    EXPECT_EQ(AudioMessage::horloge(725'000), QStringLiteral("12:05"));
    EXPECT_EQ(AudioMessage::horloge(3'725'000), QStringLiteral("2:05"));
    EXPECT_EQ(AudioMessage::nomParDefaut(QDateTime(QDate(2026, 3, 5), QTime(14, 30))),
              QStringLiteral("vocal-2026-03-05-1430.ogg"));
}

TEST_F(AudioMessageTest, SavingUnderTheAddressNameOrTheDefaultAndItsFailure)
{
    *lache = true;
    AudioMessage &a = lecteur(QStringLiteral("http://127.0.0.1:1/v/abc.m4a?alt=media"), 0, std::nullopt);
    await(a.enregistrerSurLAppareil());
    AudioMessage &b = lecteur(QStringLiteral("http://127.0.0.1:1/v/abc"), 0, std::nullopt);
    await(b.enregistrerSurLAppareil());
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges.at(0), std::make_pair(wav_, QStringLiteral("abc.m4a")));
    EXPECT_EQ(ranges.at(1).second, QStringLiteral("vocal-2026-03-05-1430.ogg"));
    ASSERT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("Vocal enregistré.")); }));

    rangementEnPanne = true;
    QCoro::Task<void> t = a.enregistrerSurLAppareil();
    ASSERT_TRUE(
        waitUntil([&] { return texteErreur() == QStringLiteral("Enregistrement impossible : fichier introuvable."); }));
}

TEST_F(AudioMessageTest, TheDefaultSaveGoesThroughTheApplicationsSaveDialog)
{
    *lache = true;
    const QString cible = dir_.filePath(QStringLiteral("garde.m4a"));
    QString suggere;
    remplacerChoixEmplacement([&](QWidget *, QString nom) -> QCoro::Task<std::optional<QString>> {
        suggere = nom;
        return emplacement(cible);
    });
    ServicesLecteurVocal s = services();
    s.ranger = {};
    auto *a = new AudioMessage(QStringLiteral("http://127.0.0.1:1/v/abc.m4a"), QColor(Qt::darkGreen), 0, std::nullopt,
                               s, ecran_);
    await(a->enregistrerSurLAppareil());
    remplacerChoixEmplacement({});
    EXPECT_EQ(suggere, QStringLiteral("abc.m4a"));
    QFile source(wav_);
    QFile garde(cible);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(garde.open(QIODevice::ReadOnly));
    EXPECT_EQ(garde.readAll(), source.readAll());
    ASSERT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("Vocal enregistré.")); }));
}

TEST_F(AudioMessageTest, WithoutAShareFacilityTheAgentIsTold)
{
    *lache = true;
    AudioMessage &a = lecteur(QStringLiteral("http://127.0.0.1:1/v/abc.m4a"), 0, std::nullopt);
    QCoro::Task<void> t = a.partager();
    ASSERT_TRUE(waitUntil([&] { return texteErreur() == QStringLiteral("Partage indisponible sur cet appareil."); }));
}

} // namespace
