// The shared conversation components: the contact avatar, the media preview
// and its document opening, the voice recorder sheet.
#include "support/horloge_manuelle.h"
#include "support/test_support.h"
#include "ui/common/navigateur.h"
#include "ui/conversation/composants/audio_recorder_sheet.h"
#include "ui/conversation/composants/contact_avatar.h"
#include "ui/conversation/composants/media_preview.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

TEST(ContactAvatar, PhotoThenInitialsThenSilhouette)
{
    struct Cas
    {
        const char *nom;
        QString texte, photo;
        ContactAvatar::Forme forme;
    };
    const Cas cas[] = {
        {"no letter", QStringLiteral("?"), QString(), ContactAvatar::Forme::Silhouette},
        {"digits only", QStringLiteral("42"), QString(), ContactAvatar::Forme::Silhouette},
        {"latin initials", QStringLiteral("AB"), QString(), ContactAvatar::Forme::Initiales},
        {"another script", QStringLiteral("م"), QString(), ContactAvatar::Forme::Initiales},
        {"a photo wins", QStringLiteral("AB"), QStringLiteral("http://127.0.0.1:1/p.jpg"), ContactAvatar::Forme::Photo},
        {"a blank photo is none", QStringLiteral("AB"), QStringLiteral("  "), ContactAvatar::Forme::Initiales},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ContactAvatar a(c.texte, c.photo, 20);
        EXPECT_EQ(a.forme(), c.forme);
        EXPECT_EQ(a.size(), QSize(40, 40));
    }
    // The sum of the code units picks one of six colours.
    EXPECT_EQ(ContactAvatar::couleurPour(QStringLiteral("AB")), QColor::fromRgb(0x2C3E50));
    EXPECT_EQ(ContactAvatar::couleurPour(QStringLiteral("JD")), QColor::fromRgb(0xD35400));
    EXPECT_EQ(ContactAvatar::couleurPour(QString()), QColor::fromRgb(0xE4322B));
}

class ApercuTest : public ::testing::Test
{
protected:
    ServicesApercu services()
    {
        ServicesApercu s;
        s.fichier = [this](QUrl u) { return livrer(u, enPanne); };
        s.visionneuse = [this](QWidget *, QString chemin, QString nom, QString mime) {
            visionneuse.append(chemin + QLatin1Char('|') + nom + QLatin1Char('|') + mime);
            return true;
        };
        s.ouvrirExterne = [this](QUrl u) {
            externes.append(u);
            return true;
        };
        return s;
    }
    static QCoro::Task<QString> livrer(QUrl u, bool panne)
    {
        if (panne)
            throw std::runtime_error("hors ligne");
        co_return QStringLiteral("/cache/") + u.fileName();
    }

    bool enPanne = false;
    QStringList visionneuse;
    QList<QUrl> externes;
};

TEST_F(ApercuTest, KindsAndChips)
{
    struct Cas
    {
        const char *nom;
        QString type;
        std::optional<qint64> duree, taille;
        bool affiche;
        QString badge;
    };
    const Cas cas[] = {
        {"video without size nor duration", QStringLiteral("video"), {}, {}, true, QString()},
        {"video with both", QStringLiteral("video"), 65'000, 1536, true, QStringLiteral("1:05  ·  1,5 Ko")},
        {"video with a duration only", QStringLiteral("video"), 7'000, {}, true, QStringLiteral("0:07")},
        {"image with a size", QStringLiteral("image"), {}, 2048, true, QStringLiteral("2,0 Ko")},
        {"another kind shows nothing", QStringLiteral("sticker"), {}, 2048, false, QStringLiteral("2,0 Ko")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        MediaPreview p(c.type, QStringLiteral("http://127.0.0.1:1/m"), QString(), c.duree, c.taille, services());
        EXPECT_EQ(p.affiche(), c.affiche);
        EXPECT_EQ(p.texteBadge(), c.badge);
        if (!c.affiche) {
            EXPECT_TRUE(p.isHidden());
            EXPECT_EQ(p.heightForWidth(300), 0);
        }
    }
    MediaPreview doc(QStringLiteral("document"), QStringLiteral("http://x/d"), QString(), {}, {}, services());
    EXPECT_EQ(doc.nomAffiche(), QStringLiteral("Document"));
    MediaPreview video(QStringLiteral("video"), QStringLiteral("http://x/v.mp4"), QString(), {}, {}, services());
    EXPECT_EQ(video.heightForWidth(300), MediaPreview::kHauteurVideo);
}

TEST_F(ApercuTest, DocumentsOpenInTheViewerTheSystemOrByAddress)
{
    struct Cas
    {
        const char *nom;
        QString fichier;
        bool panne;
        QString visionneuse;
        QString externe;
    };
    const Cas cas[] = {
        {"a PDF in any case", QStringLiteral("Devis.PDF"), false,
         QStringLiteral("/cache/d1|Devis.PDF|application/pdf"), QString()},
        {"another file: the system's program", QStringLiteral("contrat.docx"), false, QString(),
         QStringLiteral("file:///cache/d1")},
        {"a file that cannot be had: the address", QStringLiteral("Devis.pdf"), true, QString(),
         QStringLiteral("http://127.0.0.1:1/d1")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        visionneuse.clear();
        externes.clear();
        enPanne = c.panne;
        MediaPreview p(QStringLiteral("document"), QStringLiteral("http://127.0.0.1:1/d1"), c.fichier, {}, {},
                       services());
        await(p.ouvrirDocument());
        EXPECT_EQ(visionneuse.value(0), c.visionneuse);
        EXPECT_EQ(externes.isEmpty() ? QString() : externes.first().toString(), c.externe);
        EXPECT_LE(visionneuse.size() + externes.size(), 1);
    }
}

// A microphone that leaves a small file when stopped.
class MicroFactice final : public EnregistreurVocal
{
public:
    bool permis = true;
    QString chemin;
    bool enCours = false;
    bool microPresent() const override { return true; }
    bool autorise() const override { return permis; }
    bool demarrer(const QString &c) override
    {
        chemin = c;
        enCours = true;
        return true;
    }
    QCoro::Task<std::optional<QString>> arreter() override
    {
        enCours = false;
        QFile f(chemin);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(512, 'v'));
        const QString fichier = chemin;
        co_return fichier;
    }
    bool enregistre() const override { return enCours; }
};

class EnregistreurTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        racine_ = std::make_unique<QWidget>();
        racine_->resize(600, 600);
        navigateur_ = new Navigateur(new QWidget, racine_.get());
        navigateur_->resize(600, 600);
        Navigateur::setRacine(navigateur_);
        racine_->show();
    }
    void TearDown() override
    {
        Navigateur::setRacine(nullptr);
        racine_.reset();
        QApplication::processEvents();
    }
    ServicesEnregistreur services()
    {
        ServicesEnregistreur s;
        s.horloge = &horloge;
        s.enregistreur = [this] {
            ++micros;
            auto m = std::make_unique<MicroFactice>();
            m->permis = permis;
            micro = m.get();
            return m;
        };
        return s;
    }
    AudioRecorderSheet *feuille()
    {
        for (auto *f : racine_->findChildren<AudioRecorderSheet *>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    QString texteErreur()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == "dialogueErreur")
                return d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text();
        for (QDialog *d : racine_->findChildren<QDialog *>(QStringLiteral("dialogueErreur")))
            if (d->isVisible())
                return d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text();
        return {};
    }

    std::unique_ptr<QWidget> racine_;
    Navigateur *navigateur_ = nullptr;
    HorlogeManuelle horloge{1'800'000'000'000};
    int micros = 0;
    bool permis = true;
    MicroFactice *micro = nullptr;
};

TEST_F(EnregistreurTest, CancellingBeforeStartingGivesNothingAndNeverTouchesTheMicrophone)
{
    auto tache = AudioRecorderSheet::record(racine_.get(), services());
    ASSERT_TRUE(waitUntil([&] { return feuille() != nullptr; }));
    EXPECT_EQ(feuille()->temps()->text(), QStringLiteral("0:00"));
    EXPECT_EQ(feuille()->boutonPrincipal()->text(), QStringLiteral("Démarrer"));
    feuille()->boutonAnnuler()->click();
    EXPECT_FALSE(await(std::move(tache)).has_value());
    EXPECT_EQ(micros, 0);
}

TEST_F(EnregistreurTest, SevenTicksGiveSevenSecondsOfAudio)
{
    auto tache = AudioRecorderSheet::record(racine_.get(), services());
    ASSERT_TRUE(waitUntil([&] { return feuille() != nullptr; }));
    AudioRecorderSheet *f = feuille();
    f->boutonPrincipal()->click();
    ASSERT_TRUE(f->enregistre());
    EXPECT_EQ(micro->chemin, AudioRecorderSheet::cheminPour(1'800'000'000'000));
    EXPECT_TRUE(micro->chemin.endsWith(QStringLiteral("/adwelcome_1800000000000.m4a")));
    EXPECT_EQ(f->boutonPrincipal()->text(), QStringLiteral("Terminer"));
    for (int i = 0; i < 7; ++i)
        horloge.avancer(1000);
    EXPECT_EQ(f->temps()->text(), QStringLiteral("0:07"));
    f->boutonPrincipal()->click();
    const std::optional<RecordedAudio> audio = await(std::move(tache));
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->dureeMs, 7000);
    EXPECT_EQ(audio->mimeType, QStringLiteral("audio/mp4"));
    EXPECT_EQ(audio->octets, QByteArray(512, 'v'));
}

TEST_F(EnregistreurTest, ARefusedMicrophoneIsSaidAndTheSheetStays)
{
    permis = false;
    auto tache = AudioRecorderSheet::record(racine_.get(), services());
    ASSERT_TRUE(waitUntil([&] { return feuille() != nullptr; }));
    feuille()->boutonPrincipal()->click();
    ASSERT_TRUE(waitUntil([&] { return texteErreur() == AudioRecorderSheet::kMicroRefuse; }));
    EXPECT_FALSE(feuille()->enregistre());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->close();
    for (QDialog *d : racine_->findChildren<QDialog *>())
        d->close();
    ASSERT_NE(feuille(), nullptr);
    feuille()->boutonAnnuler()->click();
    EXPECT_FALSE(await(std::move(tache)).has_value());
}

} // namespace
