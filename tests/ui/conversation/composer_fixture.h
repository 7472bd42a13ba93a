#pragma once
// The composer on a real chat controller (local store, outbox, embedded
// backend), one conversation open, shown inside a root window with the
// application's messenger and page stack. The outside services are the
// test's: a hand-driven clock, a microphone that writes a small file, a
// file picker that hands the file the test names.
#include "core/state/chat_fixture.h"
#include "data/quick_reply_cache.h"
#include "models/envoi_modele.h"
#include "platform/plugins/audio/enregistreur_vocal.h"
#include "support/horloge_manuelle.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/conversation/composer/chat_input_bar.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra::test {

inline const QString kConv = QStringLiteral("243810000001");

// A microphone that records nothing but leaves a file when stopped.
class MicroDeTest final : public EnregistreurVocal
{
public:
    bool present = true;
    bool permis = true;
    bool demarre = true;
    int arrets = 0;
    QString chemin;

    bool microPresent() const override { return present; }
    bool autorise() const override { return permis; }
    bool demarrer(const QString &c) override
    {
        if (!demarre)
            return false;
        chemin = c;
        enCours_ = true;
        return true;
    }
    QCoro::Task<std::optional<QString>> arreter() override
    {
        ++arrets;
        enCours_ = false;
        QFile f(chemin);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(2048, 'a'));
        // A copy: g++ 12 moves a member named in co_return.
        const QString fichier = chemin;
        co_return fichier;
    }
    bool enregistre() const override { return enCours_; }

private:
    bool enCours_ = false;
};

class ComposerTest : public ChatFixture
{
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        QuickReplyCache::instance().reinitialiser();
        DerniersModeles::oublierTout();
        store({fiche(kConv, QStringLiteral("Awa"), kBase)});
        storeMessages({messageRow(kConv, QStringLiteral("m1"), kBase, QStringLiteral("Bonjour"))});
        start();
        ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 1; }));
        ctl().select(kConv);
        ASSERT_TRUE(waitUntil([&] { return ctl().messagesLoaded(); }));

        racine_ = std::make_unique<QWidget>();
        racine_->resize(760, 640);
        ecran_ = new QWidget;
        auto *col = new QVBoxLayout(ecran_);
        col->addStretch(1);
        auto *navigateur = new Navigateur(ecran_);
        messager_ = new MessagerAuPremierPlan(navigateur, racine_.get());
        auto *l = new QVBoxLayout(racine_.get());
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(messager_);
        Navigateur::setRacine(navigateur);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (f)
                messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
        });
        racine_->show();
    }

    void TearDown() override
    {
        composer_ = nullptr;
        Navigateur::setRacine(nullptr);
        racine_.reset();
        QApplication::processEvents();
        QuickReplyCache::instance().reinitialiser();
        DerniersModeles::oublierTout();
        ChatFixture::TearDown();
    }

    ServicesComposer services()
    {
        ServicesComposer s;
        s.peutModele = [this] { return droitModele; };
        s.tenantId = [] { return kT1; };
        s.horloge = &horloge;
        s.enregistreur = [this] {
            auto m = std::make_unique<MicroDeTest>();
            micro = m.get();
            micro->present = microPresent;
            micro->permis = microPermis;
            micro->demarre = microDemarre;
            return m;
        };
        s.choisirFichier = [this](QWidget *, ChoixFichier choix) -> QCoro::Task<std::optional<QString>> {
            choix_ = choix;
            return choisi(selecteurEnPanne, fichierChoisi);
        };
        s.bibliotheque = [this](QWidget *) -> QCoro::Task<std::optional<MediaBibliotheque>> {
            return donne(itemBibliotheque);
        };
        return s;
    }
    static QCoro::Task<std::optional<QString>> choisi(bool enPanne, std::optional<QString> chemin)
    {
        if (enPanne)
            throw std::runtime_error("aucun sélecteur");
        co_return chemin;
    }
    static QCoro::Task<std::optional<MediaBibliotheque>> donne(std::optional<MediaBibliotheque> item)
    {
        co_return item;
    }

    ChatInputBar &composer(bool fenetreOuverte = true, bool bloque = false)
    {
        composer_ = new ChatInputBar(ctl(), fenetreOuverte, bloque, kConv, services(), ecran_);
        ecran_->layout()->addWidget(composer_);
        pumpEvents(30);
        return *composer_;
    }
    ChatInputBar &bar() { return *composer_; }

    // Typed key by key (characters beyond ASCII as text-only keys).
    void taper(const QString &texte)
    {
        for (const QChar ch : texte) {
            if (ch.unicode() < 128)
                QTest::keyClick(bar().champ(), char(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, bar().champ(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    void entree(Qt::KeyboardModifiers m = Qt::NoModifier, Qt::Key k = Qt::Key_Return)
    {
        QTest::keyClick(bar().champ(), k, m);
    }
    bool boutonEnvoi() const { return composer_->boutonEnvoi()->property("envoi").toBool(); }

    // The visible dialog of this name, or null.
    QDialog *dialogue(const QString &nom)
    {
        for (QDialog *d : racine_->findChildren<QDialog *>(nom))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    QString texteErreur()
    {
        QDialog *d = dialogue(QStringLiteral("dialogueErreur"));
        return d ? d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text() : QString();
    }
    // The shown sheet's content of this name, or null.
    QWidget *feuille(const QString &nom)
    {
        for (QWidget *w : racine_->findChildren<QWidget *>(nom))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void cliquerLigne(QListView *liste, int ligne)
    {
        const QRect r = liste->visualRect(liste->model()->index(ligne, 0));
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The agent's messages in the local store.
    QList<QVariantMap> localMessages()
    {
        return select(QStringLiteral("SELECT * FROM messages WHERE tenant_id = 't1' AND conversation_id = ? "
                                     "AND direction = 'outgoing' ORDER BY timestamp, rowid"),
                      {kConv});
    }
    QString fichierDeTaille(const QString &nom, qint64 taille)
    {
        const QString chemin = dir_.filePath(nom);
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(taille));
        return chemin;
    }
    void quickReply(const QString &id, const backend::Map &champs)
    {
        QList<backend::WriteOp> ops;
        ops.append(backend::WriteOp::set(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/quickReplies/") + id).take(), champs));
        await(backend_->documentServer().adminCommit(ops));
    }

    std::unique_ptr<QWidget> racine_;
    QWidget *ecran_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
    ChatInputBar *composer_ = nullptr;
    QStringList messages;
    HorlogeManuelle horloge{kBase + 3'600'000};
    bool droitModele = true;
    bool microPresent = true;
    bool microPermis = true;
    bool microDemarre = true;
    MicroDeTest *micro = nullptr;
    bool selecteurEnPanne = false;
    std::optional<QString> fichierChoisi;
    std::optional<ChoixFichier> choix_;
    std::optional<MediaBibliotheque> itemBibliotheque;
};

} // namespace kovra::test
