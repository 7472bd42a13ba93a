// The actions on one message: which rows the sheet offers, the names of
// saved files, and each action carried out against a loopback file server,
// a recording share facility and recorded controller calls.
#include "platform/backend/embedded/http_server.h"
#include "platform/plugins/file_cache.h"
#include "platform/plugins/partage.h"
#include "support/test_support.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/fil/actions_message.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

Message message(MessageType type, QString text, MessageDirection dir = MessageDirection::incoming,
                MessageStatus status = MessageStatus::read)
{
    Message m;
    m.id = QStringLiteral("m1");
    m.type = type;
    m.text = std::move(text);
    m.direction = dir;
    m.status = status;
    return m;
}

QStringList titres(const Message &m)
{
    QStringList t;
    for (const EntreeActionMessage &e : entreesActionsMessage(m))
        t << e.titre;
    return t;
}

TEST(ActionsMessage, RowsFollowTheMessage)
{
    Message photo = message(MessageType::image, QString());
    photo.mediaUrl = QStringLiteral("https://m.test/p.jpg");
    Message document = message(MessageType::document, QStringLiteral("devis.pdf"));
    document.caption = QStringLiteral("  Votre devis ");
    document.mediaUrl = QStringLiteral("https://m.test/d");

    struct Case
    {
        const char *name;
        Message m;
        QStringList attendus;
    };
    const Case cases[] = {
        {"failed outgoing", message(MessageType::text, QStringLiteral("Bonjour"), MessageDirection::outgoing,
                                    MessageStatus::failed),
         {"Renvoyer", "Répondre", "Copier le texte", "Transférer", "Partager"}},
        {"failed incoming", message(MessageType::text, QStringLiteral("Bonjour"), MessageDirection::incoming,
                                    MessageStatus::failed),
         {"Répondre", "Copier le texte", "Transférer", "Partager"}},
        {"pending outgoing", message(MessageType::text, QStringLiteral("Bonjour"), MessageDirection::outgoing,
                                     MessageStatus::pending),
         {"Répondre", "Copier le texte", "Transférer", "Partager"}},
        {"spaces only", message(MessageType::text, QStringLiteral("   ")), {"Répondre", "Transférer"}},
        {"photo without caption", photo,
         {"Répondre", "Transférer", "Enregistrer le fichier", "Partager le fichier"}},
        {"document with caption", document,
         {"Répondre", "Copier le texte", "Transférer", "Enregistrer le fichier", "Partager le fichier"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titres(c.m), c.attendus);
    }
    EXPECT_EQ(texteCopiable(document), QStringLiteral("Votre devis"));
    EXPECT_EQ(entreesActionsMessage(photo).last().sousTitre, QString());
    EXPECT_EQ(entreesActionsMessage(photo).at(2).sousTitre, QStringLiteral("Choisir où le ranger sur cet appareil"));
}

TEST(ActionsMessage, SuggestedFileNames)
{
    struct Case
    {
        const char *name;
        MessageType type;
        QString text;
        std::optional<QString> mime;
        QString attendu;
    };
    const Case cases[] = {
        {"document keeps its name", MessageType::document, QStringLiteral(" devis.pdf "),
         QStringLiteral("application/pdf"), QStringLiteral("devis.pdf")},
        {"voice note in ogg", MessageType::audio, QString(), QStringLiteral("audio/ogg"), QStringLiteral("audio.ogg")},
        {"mime with a parameter", MessageType::audio, QString(), QStringLiteral("audio/ogg; codecs=opus"),
         QStringLiteral("audio.bin")},
        {"jpeg photo", MessageType::image, QString(), QStringLiteral("image/jpeg"), QStringLiteral("photo.jpg")},
        {"document without a dot", MessageType::document, QStringLiteral("devis"), QStringLiteral("application/pdf"),
         QStringLiteral("fichier.pdf")},
        {"aac", MessageType::audio, QString(), QStringLiteral("audio/aac"), QStringLiteral("audio.m4a")},
        {"upper-case mime", MessageType::video, QString(), QStringLiteral("VIDEO/MP4"), QStringLiteral("video.bin")},
        {"no mime", MessageType::video, QString(), std::nullopt, QStringLiteral("video.bin")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message m = message(c.type, c.text);
        m.mimeType = c.mime;
        EXPECT_EQ(nomDeFichierSuggere(m), c.attendu);
    }
}

class ActionsMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serveur.listen(0).ok());
        serveur.route("GET", QStringLiteral("/m/"), [](const backend::HttpRequest &req, backend::HttpResponder &r) {
            if (req.path.endsWith(QStringLiteral("devis.pdf")))
                r.respond(200, QByteArray("%PDF-1.4 devis"), "application/pdf");
            else
                r.respond(404, "introuvable");
        });
        vue.resize(400, 600);
        contexte.vue = &vue;
        contexte.cache = &cache;
        contexte.ancre = [] { return std::optional<QRect>(QRect(10, 20, 300, 60)); };
        contexte.ligneAffichee = [this] { return affichee; };
        contexte.annoncer = [this](QWidget *, const BarreMessage &b) { annonces << b.texte; };
        contexte.erreurRacine = [this](QString texte) -> QCoro::Task<void> {
            erreurs << texte;
            co_return;
        };
        contexte.repondre = [this] { ++reponses; };
        contexte.renvoyer = [this](Message m) -> QCoro::Task<void> {
            appels << QStringLiteral("resend ") + m.id;
            if (refuser)
                throw std::runtime_error("réseau");
            co_return;
        };
        contexte.transferer = [this](QString id, Message m) -> QCoro::Task<void> {
            appels << QStringLiteral("forward ") + id + QLatin1Char(' ') + m.id;
            if (refuser)
                throw std::runtime_error("réseau");
            co_return;
        };
        Partage::setHandler([this](const DemandePartage &d) {
            partages.append(d);
            return partageAccepte;
        });
    }
    void TearDown() override
    {
        Partage::setHandler({});
        remplacerChoixEmplacement({});
    }

    Message document(const QString &nom)
    {
        Message m = message(MessageType::document, nom);
        m.caption = QStringLiteral("Votre devis");
        m.mimeType = QStringLiteral("application/pdf");
        m.mediaUrl = serveur.baseUrl() + QStringLiteral("/m/") + nom;
        return m;
    }

    backend::HttpServer serveur;
    QTemporaryDir dossier;
    FileCache cache{dossier.path() + QStringLiteral("/cache")};
    QWidget vue;
    ContexteActionsMessage contexte;
    bool affichee = true;
    bool refuser = false;
    bool partageAccepte = true;
    int reponses = 0;
    QStringList annonces, erreurs, appels;
    QList<DemandePartage> partages;
};

TEST_F(ActionsMessageTest, ReplyCopyAndResend)
{
    const Message texte =
        message(MessageType::text, QStringLiteral("  Bonjour  "), MessageDirection::outgoing, MessageStatus::failed);
    test::await(executerActionMessage(contexte, texte, QStringLiteral("reply")));
    EXPECT_EQ(reponses, 1);

    test::await(executerActionMessage(contexte, texte, QStringLiteral("copy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Bonjour"));
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Texte copié ✅")});

    annonces.clear();
    // The confirmation of a resend shows even when the thread closed meanwhile.
    affichee = false;
    test::await(executerActionMessage(contexte, texte, QStringLiteral("resend")));
    EXPECT_EQ(appels, QStringList{QStringLiteral("resend m1")});
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Message renvoyé.")});

    refuser = true;
    annonces.clear();
    test::await(executerActionMessage(contexte, texte, QStringLiteral("resend")));
    EXPECT_TRUE(annonces.isEmpty());
    EXPECT_EQ(erreurs, QStringList{QStringLiteral("Renvoi impossible pour l'instant.")});
}

TEST_F(ActionsMessageTest, ForwardConfirmsWithTheChosenName)
{
    Conversation cible;
    cible.id = QStringLiteral("243820000002");
    cible.contactName = QStringLiteral("Bora Ilunga");
    std::optional<Conversation> choix = cible;
    contexte.choisirDestinataire = [&choix](QWidget *) -> QCoro::Task<std::optional<Conversation>> {
        co_return choix;
    };
    const Message texte = message(MessageType::text, QStringLiteral("Prix: 20 USD"));

    test::await(executerActionMessage(contexte, texte, QStringLiteral("forward")));
    EXPECT_EQ(appels, QStringList{QStringLiteral("forward 243820000002 m1")});
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Transféré à Bora Ilunga ✅")});

    refuser = true;
    annonces.clear();
    test::await(executerActionMessage(contexte, texte, QStringLiteral("forward")));
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Échec du transfert.")});

    // Giving up the picker sends nothing and says nothing.
    choix.reset();
    annonces.clear();
    appels.clear();
    test::await(executerActionMessage(contexte, texte, QStringLiteral("forward")));
    EXPECT_TRUE(appels.isEmpty());
    EXPECT_TRUE(annonces.isEmpty());
}

TEST_F(ActionsMessageTest, SaveWritesTheCachedFileUnderItsName)
{
    QString nomPropose;
    const QString cheminChoisi = dossier.path() + QStringLiteral("/choisi.pdf");
    remplacerChoixEmplacement([&](QWidget *, QString nom) -> QCoro::Task<std::optional<QString>> {
        nomPropose = nom;
        co_return cheminChoisi;
    });
    test::await(executerActionMessage(contexte, document(QStringLiteral("devis.pdf")), QStringLiteral("save")));
    EXPECT_EQ(nomPropose, QStringLiteral("devis.pdf"));
    QFile ecrit(cheminChoisi);
    ASSERT_TRUE(ecrit.open(QIODevice::ReadOnly));
    EXPECT_EQ(ecrit.readAll(), QByteArray("%PDF-1.4 devis"));
    EXPECT_EQ(annonces, (QStringList{QStringLiteral("Préparation du fichier…"),
                                     QStringLiteral("Fichier enregistré dans ") +
                                         QDir::toNativeSeparators(dossier.path())}));

    annonces.clear();
    test::await(executerActionMessage(contexte, document(QStringLiteral("absent.pdf")), QStringLiteral("save")));
    EXPECT_EQ(annonces, (QStringList{QStringLiteral("Préparation du fichier…"),
                                     QStringLiteral("Enregistrement impossible : fichier introuvable.")}));
}

TEST_F(ActionsMessageTest, ShareHandsTheFileWithItsTextOrSaysItCannot)
{
    test::await(executerActionMessage(contexte, document(QStringLiteral("devis.pdf")), QStringLiteral("share")));
    ASSERT_EQ(partages.size(), 1);
    ASSERT_TRUE(partages[0].fichier.has_value());
    EXPECT_EQ(partages[0].fichier->nom, QStringLiteral("devis.pdf"));
    EXPECT_EQ(partages[0].fichier->typeMime, QStringLiteral("application/pdf"));
    EXPECT_TRUE(QFile::exists(partages[0].fichier->chemin));
    EXPECT_EQ(partages[0].texte, QStringLiteral("Votre devis"));
    EXPECT_EQ(partages[0].ancre, QRect(10, 20, 300, 60));
    EXPECT_TRUE(annonces.isEmpty());

    // A text alone, and a system without a share facility.
    partageAccepte = false;
    test::await(executerActionMessage(contexte, message(MessageType::text, QStringLiteral("Merci")),
                                      QStringLiteral("share")));
    ASSERT_EQ(partages.size(), 2);
    EXPECT_FALSE(partages[1].fichier.has_value());
    EXPECT_EQ(partages[1].texte, QStringLiteral("Merci"));
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Partage indisponible sur cet appareil.")});

    // Once the thread is closed, nothing is said.
    annonces.clear();
    affichee = false;
    test::await(executerActionMessage(contexte, document(QStringLiteral("absent.pdf")), QStringLiteral("share")));
    EXPECT_TRUE(annonces.isEmpty());
}

TEST_F(ActionsMessageTest, TheSheetOffersTheRowsAndCarriesOutTheChosenOne)
{
    vue.show();
    const Message texte = message(MessageType::text, QStringLiteral("Bonjour"));
    auto tache = afficherActionsMessage(contexte, texte);
    KovraSheet *sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = vue.window()->findChild<KovraSheet *>()) != nullptr; }));
    QStringList cles;
    for (QPushButton *b : sheet->findChildren<QPushButton *>()) {
        if (b->objectName().startsWith(QStringLiteral("action-")))
            cles << b->objectName();
    }
    EXPECT_EQ(cles, (QStringList{"action-reply", "action-copy", "action-forward", "action-share"}));
    sheet->findChild<QPushButton *>(QStringLiteral("action-reply"))->click();
    test::await(std::move(tache));
    EXPECT_EQ(reponses, 1);
}

} // namespace
