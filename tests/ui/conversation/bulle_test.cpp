// The painted message bubble: what it lays out for each kind of message,
// what a click on its buttons does (documents, contact cards, positions,
// sending), the call marks, and the forward picker.
#include "platform/backend/embedded/http_server.h"
#include "platform/plugins/file_cache.h"
#include "services/transferts.h"
#include "support/test_support.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/bulle/actions_bulle.h"
#include "ui/conversation/bulle/message_bubble.h"
#include "ui/conversation/bulle/repere_appel.h"
#include "ui/conversation/bulle/ressources_bulles.h"
#include "ui/conversation/cartes_partagees.h"
#include "ui/conversation/fil/delegue_fil.h"
#include "ui/conversation/fil/liste_messages.h"
#include "ui/conversation/fil/modele_fil.h"
#include "ui/conversation/forward_picker.h"

#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

Message message(MessageType type, QString texte = {}, MessageDirection sens = MessageDirection::incoming)
{
    Message m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("243810000001");
    m.type = type;
    m.text = std::move(texte);
    m.direction = sens;
    m.timestamp = QDateTime(QDate(2026, 3, 2), QTime(9, 41));
    return m;
}

DispositionBulle disposer(const Message &m, int largeurLigne = 600, ContexteBulle ctx = {})
{
    EntreeBulle e;
    e.message = m;
    return MessageBubble::disposer(e, largeurLigne, ctx);
}

bool aLaCible(const DispositionBulle &d, ZoneBulle zone)
{
    return std::any_of(d.cibles.cbegin(), d.cibles.cend(), [zone](const CibleBulle &c) { return c.zone == zone; });
}

const QString kPosition =
    QStringLiteral(R"({"location":{"lat":-4.3217,"lng":15.3125,"name":"Agence Gombe","address":"Av. du Port 4"}})");
const QString kContacts = QStringLiteral(
    R"({"contacts":[{"nom":"Awa Mbuyi","telephones":[{"numero":"+243 81 000 0001"}],"emails":["awa@mbuyi.cd"]}]})");

} // namespace

TEST(MessageBubble, WidestBubbleFollowsTheWindow)
{
    EXPECT_DOUBLE_EQ(MessageBubble::largeurMax(700), 540.0);
    EXPECT_DOUBLE_EQ(MessageBubble::largeurMax(699), 559.2);
    EXPECT_DOUBLE_EQ(MessageBubble::largeurMax(1400), 540.0);

    // A long text fills the widest bubble, on the sender's side, clear of the other edge.
    const Message m = message(MessageType::text, QStringLiteral("mot ").repeated(300), MessageDirection::outgoing);
    ContexteBulle ctx;
    ctx.largeurFenetre = 1400;
    const DispositionBulle large = disposer(m, 1000, ctx);
    EXPECT_LE(large.bulle.width(), 540);
    EXPECT_GE(large.bulle.width(), 500);
    EXPECT_EQ(large.bulle.right(), 1000 - MessageBubble::kMargeCote - 1);
    ctx.largeurFenetre = 400;
    const DispositionBulle etroite = disposer(m, 400, ctx);
    EXPECT_LE(etroite.bulle.width(), 400 - MessageBubble::kMargeCote - MessageBubble::kMargeAutreCote);
    EXPECT_GE(etroite.bulle.left(), MessageBubble::kMargeAutreCote);
}

TEST(MessageBubble, BodyByExtrasAndKind)
{
    struct Case
    {
        const char *name;
        Message m;
        QList<ZoneBulle> presentes;
        QList<ZoneBulle> absentes;
    };
    Message positionEtContacts = message(MessageType::text, QStringLiteral("📍 Agence"));
    positionEtContacts.extrasJson = QStringLiteral(
        R"({"location":{"lat":1,"lng":2},"contacts":[{"nom":"A","telephones":[{"numero":"243810000001"}]}]})");
    Message contacts = message(MessageType::text);
    contacts.extrasJson = kContacts;
    Message contactsEtrangers = message(MessageType::text, QStringLiteral("texte"));
    contactsEtrangers.extrasJson = QStringLiteral(R"({"contacts":["x",3]})");
    Message positionSortante = message(MessageType::text, {}, MessageDirection::outgoing);
    positionSortante.extrasJson = kPosition;
    Message positionEntrante = positionSortante;
    positionEntrante.direction = MessageDirection::incoming;
    Message texteSortant = message(MessageType::text, QStringLiteral("Bonjour"), MessageDirection::outgoing);
    texteSortant.status = MessageStatus::pending;
    Message photoEnvoi = message(MessageType::image, {}, MessageDirection::outgoing);
    photoEnvoi.status = MessageStatus::queued;
    Message photoEchouee = photoEnvoi;
    photoEchouee.status = MessageStatus::failed;
    Message document = message(MessageType::document, QStringLiteral("devis.pdf"));
    document.mediaUrl = QStringLiteral("http://127.0.0.1:9/devis.pdf");
    Message video = message(MessageType::video);
    video.mediaUrl = QStringLiteral("http://127.0.0.1:9/v.mp4");
    Message vocal = message(MessageType::audio);
    vocal.mediaUrl = QStringLiteral("http://127.0.0.1:9/v.m4a");

    const Case cases[] = {
        {"position wins over contacts", positionEtContacts, {ZoneBulle::positionCarte, ZoneBulle::positionClient},
         {ZoneBulle::contactAppeler}},
        {"contact card", contacts, {ZoneBulle::contactDiscuter, ZoneBulle::contactAppeler, ZoneBulle::contactEnregistrer},
         {}},
        {"foreign contacts show the text", contactsEtrangers, {}, {ZoneBulle::contactAppeler}},
        {"no pin on the agent's own position", positionSortante, {ZoneBulle::positionItineraire},
         {ZoneBulle::positionClient}},
        {"pin on the client's position", positionEntrante, {ZoneBulle::positionClient, ZoneBulle::positionApercu}, {}},
        {"a queued photo shows the progress", photoEnvoi, {}, {ZoneBulle::image}},
        {"a failed photo shows its chip", photoEchouee, {}, {ZoneBulle::image}},
        {"document tile", document, {ZoneBulle::document, ZoneBulle::documentEnregistrer}, {}},
        {"video tile", video, {ZoneBulle::video}, {}},
        {"voice note", vocal, {ZoneBulle::audioLecture, ZoneBulle::audioBarre}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DispositionBulle d = disposer(c.m);
        for (ZoneBulle z : c.presentes)
            EXPECT_TRUE(aLaCible(d, z)) << int(z);
        for (ZoneBulle z : c.absentes)
            EXPECT_FALSE(aLaCible(d, z)) << int(z);
    }
    // The sending progress takes the media's place (the thread hit-tests its buttons there).
    EXPECT_FALSE(disposer(photoEnvoi).media.isEmpty());
    EXPECT_TRUE(disposer(photoEchouee).media.isEmpty());
    EXPECT_TRUE(disposer(texteSortant).media.isEmpty()) << "an outgoing text never shows the progress";
}

TEST(MessageBubble, ReactionQuoteAndFooterWords)
{
    Message m = message(MessageType::text, QStringLiteral("Merci"), MessageDirection::outgoing);
    const DispositionBulle sans = disposer(m);
    m.reaction = QString();
    EXPECT_EQ(disposer(m).hauteur, sans.hauteur);
    EXPECT_TRUE(disposer(m).reaction.isEmpty());
    m.reaction = QStringLiteral("👍");
    const DispositionBulle avec = disposer(m);
    EXPECT_EQ(avec.hauteur, sans.hauteur + MessageBubble::kEspaceReaction);
    // Over the bubble's lower edge, on the sender's side.
    EXPECT_LT(avec.reaction.top(), avec.bulle.bottom());
    EXPECT_GT(avec.reaction.bottom(), avec.bulle.bottom());
    EXPECT_GT(avec.reaction.center().x(), avec.bulle.center().x());

    EntreeBulle e;
    e.message = m;
    e.citation = CitationBulle{QStringLiteral("Le prix ?"), false, QStringLiteral("Awa")};
    const DispositionBulle cite = MessageBubble::disposer(e, 600, {});
    ASSERT_FALSE(cite.citation.isEmpty());
    EXPECT_TRUE(cite.bulle.contains(cite.citation));
    EXPECT_EQ(MessageBubble::cibleEn(cite, cite.citation.center())->zone, ZoneBulle::citation);

    m.agentName = QStringLiteral("Jean KABILA");
    EXPECT_EQ(MessageBubble::nomAgent(m), QStringLiteral("jean kabila"));
    EXPECT_EQ(MessageBubble::libelleTransfere(QStringLiteral("souvent")), QStringLiteral("Transféré plusieurs fois"));
    EXPECT_EQ(MessageBubble::libelleTransfere(QStringLiteral("1")), QStringLiteral("Transféré"));

    Message v = message(MessageType::video);
    EXPECT_TRUE(MessageBubble::badgeVideo(v).isEmpty());
    v.mediaSize = 0;
    EXPECT_TRUE(MessageBubble::badgeVideo(v).isEmpty());
    v.mediaDurationMs = 65000;
    v.mediaSize = 2516582;
    EXPECT_EQ(MessageBubble::badgeVideo(v), QStringLiteral("1:05  ·  2,4 Mo"));
}

TEST(MessageBubble, SystemLinesAndCallMarks)
{
    struct Case
    {
        const char *name;
        QString texte;
        bool peutAppeler;
        bool rappeler;
    };
    const Case cases[] = {
        {"missed call, may call", QStringLiteral("📞 Appel manqué du client"), true, true},
        {"missed call, may not call", QStringLiteral("📞 Appel manqué du client"), false, false},
        {"missed without the mark", QStringLiteral("Rendez-vous manqué"), true, false},
        {"answered call", QStringLiteral("📞 Appel entrant · 2 min"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message m = message(MessageType::system, c.texte, MessageDirection::outgoing);
        m.reaction = QStringLiteral("👍");
        ContexteBulle ctx;
        ctx.peutAppeler = c.peutAppeler;
        const DispositionBulle d = disposer(m, 600, ctx);
        EXPECT_EQ(aLaCible(d, ZoneBulle::rappeler), c.rappeler);
        // Centred, without reaction or quote.
        EXPECT_NEAR(d.bulle.center().x(), 300, 1);
        EXPECT_TRUE(d.reaction.isEmpty());
        EXPECT_TRUE(d.citation.isEmpty());
    }

    struct Repere
    {
        QString texte;
        std::optional<QString> icone;
        QColor couleur;
    };
    const QColor rouge(0xE4, 0x32, 0x2B);
    const Repere reperes[] = {
        {QStringLiteral("Appel manqué"), std::nullopt, {}},
        {QStringLiteral("📞 Appel sortant · sans réponse"), QStringLiteral("call_missed_outgoing"), rouge},
        {QStringLiteral("📞 Appel sortant · 3 min"), QStringLiteral("call_made"), QColor(0x15, 0x65, 0xC0)},
        {QStringLiteral("📞 Appel entrant"), QStringLiteral("call_received"), QColor(0x2E, 0x7D, 0x32)},
        {QStringLiteral("📞 Appel refusé"), QStringLiteral("call_missed"), rouge},
        {QStringLiteral("📞 Demande d'autorisation envoyée"), QStringLiteral("phone_forwarded"),
         QColor(0x6D, 0x7A, 0x84)},
        {QStringLiteral("📞 Autre chose"), QStringLiteral("call"), QColor(0x6D, 0x7A, 0x84)},
    };
    for (const Repere &r : reperes) {
        SCOPED_TRACE(r.texte.toStdString());
        const std::optional<RepereAppel> a = styleRepereAppel(r.texte);
        ASSERT_EQ(a.has_value(), r.icone.has_value());
        if (a) {
            EXPECT_EQ(a->icone, *r.icone);
            EXPECT_EQ(a->couleur, r.couleur);
            EXPECT_FALSE(a->texte.startsWith(QStringLiteral("📞")));
        }
    }
}

TEST(MessageBubble, DocumentNames)
{
    struct Case
    {
        QString nom;
        std::optional<QString> mime;
        bool pdf;
        QString vu;
    };
    const Case cases[] = {
        {QStringLiteral("DEVIS.PDF"), std::nullopt, true, QStringLiteral("DEVIS.PDF")},
        {QStringLiteral("facture"), QStringLiteral("application/pdf"), true, QStringLiteral("facture.pdf")},
        {QStringLiteral("stock.xlsx"), QStringLiteral("application/vnd.ms-excel"), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nom.toStdString());
        EXPECT_EQ(estPdf(c.nom, c.mime), c.pdf);
        if (c.pdf) {
            EXPECT_EQ(nomPdf(c.nom), c.vu);
        }
    }
    Message m = message(MessageType::document);
    m.mediaUrl = QStringLiteral("https://exemple.cd/f/rapport-mars.xlsx?jeton=1");
    EXPECT_EQ(nomEnregistrementDocument(m), QStringLiteral("Document"));
    m.text = QStringLiteral("   ");
    EXPECT_EQ(nomEnregistrementDocument(m), QStringLiteral("rapport-mars.xlsx"));
    m.mediaUrl = QStringLiteral("https://exemple.cd/f/sans-extension");
    EXPECT_EQ(nomEnregistrementDocument(m), QStringLiteral("document"));
}

// The actions of the bubbles against a loopback file server and recorded services.
class ActionsBulleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serveur.listen(0).ok());
        serveur.route("GET", QStringLiteral("/f/"), [this](const backend::HttpRequest &req, backend::HttpResponder &r) {
            agents << req.header("user-agent");
            if (req.path.contains(QStringLiteral("absent")))
                r.respond(404, "introuvable");
            else
                r.respond(200, QByteArray("contenu ") + req.path.toUtf8(), "application/octet-stream");
        });
        services.cache = &cache;
        services.ouvrirLien = [this](const QUrl &u) {
            liens << u;
            return ouvertures;
        };
        services.ouvrirPdf = [this](QWidget *, QString chemin, QString nom, QString mime) {
            pdfs << (nom + QLatin1Char(' ') + mime);
            return QFile::exists(chemin);
        };
        services.enregistrerClient = [this](QString tel, FicheClient fiche) -> QCoro::Task<void> {
            clients << (tel + QLatin1Char(' ') + fiche.name + QLatin1Char(' ') + fiche.email);
            if (refuser)
                throw std::runtime_error("Le serveur a refusé.");
            co_return;
        };
        services.ouvrirConversation = [this](QString id) { conversations << id; };
        services.poserPosition = [this](QVariantMap d) -> QCoro::Task<void> {
            poses << d;
            if (refuser)
                throw std::runtime_error("Le serveur a refusé.");
            co_return;
        };
        services.annoncer = [this](QWidget *, const BarreMessage &b) { annonces << b.texte; };
        services.erreur = [this](QPointer<QWidget>, QString texte, QString titre) -> QCoro::Task<void> {
            erreurs << (titre + QStringLiteral(" : ") + texte);
            co_return;
        };
        services.erreurRacine = [this](QString texte) -> QCoro::Task<void> {
            erreurs << texte;
            co_return;
        };
    }
    void TearDown() override { remplacerChoixEmplacement({}); }

    QString adresse(const QString &nom) const { return serveur.baseUrl() + QStringLiteral("/f/") + nom; }
    Message document(const QString &nom, const QString &fichier)
    {
        Message m = message(MessageType::document, nom);
        m.mediaUrl = adresse(fichier);
        return m;
    }
    void agir(const Message &m, ZoneBulle zone, int index = 0)
    {
        await(agirSurBulle(&vue, &ressources, m, CibleBulle(zone, QRect(0, 0, 100, 20), index), {}, services));
    }

    backend::HttpServer serveur;
    QTemporaryDir dossier;
    FileCache cache{dossier.path() + QStringLiteral("/cache")};
    RessourcesBulles ressources{nullptr, &cache};
    QWidget vue;
    ServicesBulle services;
    bool ouvertures = true;
    bool refuser = false;
    QList<QUrl> liens;
    QStringList pdfs, clients, conversations, annonces, erreurs;
    QList<QByteArray> agents;
    QList<QVariantMap> poses;
};

TEST_F(ActionsBulleTest, DocumentsOpenFromTheCacheOrFallBackToTheAddress)
{
    agir(document(QStringLiteral("Devis.PDF"), QStringLiteral("devis")), ZoneBulle::document);
    EXPECT_EQ(pdfs, QStringList{QStringLiteral("Devis.PDF application/pdf")});
    EXPECT_TRUE(liens.isEmpty());

    agir(document(QStringLiteral("stock.xlsx"), QStringLiteral("stock.xlsx")), ZoneBulle::document);
    ASSERT_EQ(liens.size(), 1);
    EXPECT_TRUE(liens.at(0).isLocalFile());
    EXPECT_EQ(liens.at(0).toLocalFile(), cache.chemin(QUrl(adresse(QStringLiteral("stock.xlsx")))));

    liens.clear();
    agir(document(QStringLiteral("perdu.xlsx"), QStringLiteral("absent.xlsx")), ZoneBulle::document);
    EXPECT_EQ(liens, QList<QUrl>{QUrl(adresse(QStringLiteral("absent.xlsx")))});
    EXPECT_TRUE(erreurs.isEmpty());

    // Nothing opens even the address: the agent is told.
    liens.clear();
    ouvertures = false;
    agir(document(QStringLiteral("stock.xlsx"), QStringLiteral("stock.xlsx")), ZoneBulle::document);
    EXPECT_EQ(liens.size(), 2);
    EXPECT_EQ(erreurs.size(), 1);
    EXPECT_FALSE(ressources.occupe(QStringLiteral("m1")));
}

TEST_F(ActionsBulleTest, SavingADocumentOnceAtATime)
{
    QStringList proposes;
    std::optional<QString> cible = dossier.path() + QStringLiteral("/copie.xlsx");
    remplacerChoixEmplacement([&](QWidget *, QString nom) -> QCoro::Task<std::optional<QString>> {
        proposes << nom;
        // A copy: g++ 12 moves from a captured variable named in co_return.
        const std::optional<QString> choisi = cible;
        co_return choisi;
    });
    const Message doc = document(QStringLiteral("   "), QStringLiteral("rapport.xlsx"));
    // A second tap while the first save runs does nothing.
    QCoro::Task<void> premier = agirSurBulle(&vue, &ressources, doc, CibleBulle(ZoneBulle::documentEnregistrer, {}),
                                             {}, services);
    EXPECT_TRUE(ressources.occupe(doc.id));
    agir(doc, ZoneBulle::documentEnregistrer);
    await(std::move(premier));
    EXPECT_FALSE(ressources.occupe(doc.id));
    EXPECT_EQ(proposes, QStringList{QStringLiteral("rapport.xlsx")});
    EXPECT_TRUE(erreurs.isEmpty()) << erreurs.join(QLatin1Char(';')).toStdString();
    QFile f(*cible);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("contenu /f/rapport.xlsx"));
    EXPECT_EQ(annonces.first(), QStringLiteral("Préparation du fichier…"));

    agir(document(QStringLiteral("x.xlsx"), QStringLiteral("absent.xlsx")), ZoneBulle::documentEnregistrer);
    EXPECT_EQ(erreurs, QStringList{QStringLiteral("Enregistrement impossible : fichier introuvable.")});

    // A cancelled dialog is silent.
    erreurs.clear();
    cible.reset();
    annonces.clear();
    agir(doc, ZoneBulle::documentEnregistrer);
    EXPECT_TRUE(erreurs.isEmpty());
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Préparation du fichier…")});
}

TEST_F(ActionsBulleTest, ContactCardsSaveChatAndCall)
{
    Message m = message(MessageType::text);
    m.extrasJson = QStringLiteral(R"({"contacts":[
        {"nom":"Awa Mbuyi","entreprise":"Mbuyi SARL","telephones":[{"numero":"+243 81 000 0001"}],"emails":["awa@mbuyi.cd"]},
        {"nom":"Court","telephones":[{"numero":"12 34"}]}]})");

    agir(m, ZoneBulle::contactEnregistrer, 0);
    EXPECT_EQ(clients, QStringList{QStringLiteral("243810000001 Awa Mbuyi awa@mbuyi.cd")});
    EXPECT_EQ(annonces, QStringList{QStringLiteral("« Awa Mbuyi » enregistré dans les contacts.")});

    agir(m, ZoneBulle::contactDiscuter, 0);
    EXPECT_EQ(conversations, QStringList{QStringLiteral("243810000001")});
    EXPECT_EQ(annonces.size(), 1) << "the chat button saves silently";

    agir(m, ZoneBulle::contactAppeler, 0);
    EXPECT_EQ(liens, QList<QUrl>{QUrl(QStringLiteral("tel:+243810000001"))});

    agir(m, ZoneBulle::contactEnregistrer, 1);
    EXPECT_EQ(clients.size(), 2) << "too short a number is never saved";
    EXPECT_EQ(erreurs.last(), QStringLiteral("Opération impossible : Ce contact n'a pas de numéro utilisable."));

    refuser = true;
    agir(m, ZoneBulle::contactDiscuter, 0);
    EXPECT_EQ(conversations.size(), 1);
    EXPECT_TRUE(erreurs.last().startsWith(QStringLiteral("Contact non enregistré : ")));
}

TEST_F(ActionsBulleTest, PositionLinksAndClientPin)
{
    Message m = message(MessageType::text);
    m.extrasJson = kPosition;
    ouvertures = false;
    agir(m, ZoneBulle::positionItineraire);
    // Nothing opened the directions: the map link is tried.
    ASSERT_EQ(liens.size(), 2);
    EXPECT_TRUE(liens.at(0).toString().contains(QStringLiteral("/maps/dir/?api=1&destination=-4.3217,15.3125")));
    EXPECT_EQ(liens.at(1), m.position()->lienCarte());
    EXPECT_EQ(lienCartesAppareil(*m.position(), false), m.position()->lienCarte());

    agir(m, ZoneBulle::positionClient);
    ASSERT_EQ(poses.size(), 1);
    EXPECT_EQ(poses.at(0), (QVariantMap{{QStringLiteral("conversationId"), QStringLiteral("243810000001")},
                                        {QStringLiteral("lat"), -4.3217},
                                        {QStringLiteral("lng"), 15.3125},
                                        {QStringLiteral("source"), QStringLiteral("epingle")}}));
    EXPECT_EQ(annonces, QStringList{QStringLiteral(
                            "Position du client enregistrée : elle apparaît sur la carte et dans sa fiche.")});
    refuser = true;
    agir(m, ZoneBulle::positionClient);
    EXPECT_TRUE(erreurs.last().startsWith(QStringLiteral("Position non enregistrée : ")));
}

TEST_F(ActionsBulleTest, MapTilesNameTheApplication)
{
    const QString tuile = adresse(QStringLiteral("16/35555/33555.png"));
    ressources.tuile(tuile);
    ASSERT_TRUE(waitUntil([&] { return ressources.tuile(tuile).etat != ImageBulle::Etat::chargement; }));
    ASSERT_EQ(agents.size(), 1);
    EXPECT_TRUE(agents.at(0).startsWith("QuorvanexVoravoda/2.0 (+"));
    // Not a picture: the card shows its grey map sign.
    EXPECT_EQ(ressources.tuile(tuile).etat, ImageBulle::Etat::echec);
}

TEST_F(ActionsBulleTest, AClickOnTheThreadReachesTheBubblesButton)
{
    remplacerChoixEmplacement([](QWidget *, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    ModeleFil modele;
    ListeMessages liste(&modele);
    auto *delegue = qobject_cast<DelegueFil *>(liste.vue()->itemDelegate());
    ASSERT_NE(delegue, nullptr);
    delegue->services() = services;
    liste.resize(700, 500);
    liste.show();
    Message doc = document(QStringLiteral("rapport.xlsx"), QStringLiteral("rapport.xlsx"));
    modele.setMessages({doc}, false);
    ASSERT_TRUE(waitUntil([&] { return liste.vue()->visualRect(modele.index(modele.ligneDuMessage(doc.id))).isValid(); }));
    const QRect ligne = liste.vue()->visualRect(modele.index(modele.ligneDuMessage(doc.id)));
    const DispositionBulle d = delegue->disposition(ligne, modele, doc, liste.vue());
    const auto bouton = std::find_if(d.cibles.cbegin(), d.cibles.cend(),
                                     [](const CibleBulle &c) { return c.zone == ZoneBulle::documentEnregistrer; });
    ASSERT_NE(bouton, d.cibles.cend());
    QTest::mouseClick(liste.vue()->viewport(), Qt::LeftButton, {}, bouton->rect.center());
    ASSERT_TRUE(waitUntil([&] { return !annonces.isEmpty(); }));
    EXPECT_EQ(annonces.first(), QStringLiteral("Préparation du fichier…"));
    EXPECT_TRUE(liens.isEmpty()) << "the download button does not open the document";
}

TEST(ForwardPicker, ShowsTheNewestAnswerOnly)
{
    QList<std::shared_ptr<QList<Conversation>>> reponses;
    QStringList demandes;
    QList<std::shared_ptr<bool>> pretes;
    // Each question waits until the test answers it.
    auto charger = [&](QString requete) -> QCoro::Task<QList<Conversation>> {
        demandes << requete;
        auto pret = std::make_shared<bool>(false);
        auto reponse = std::make_shared<QList<Conversation>>();
        pretes << pret;
        reponses << reponse;
        while (!*pret)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return *reponse;
    };
    ForwardPicker picker(charger);
    EXPECT_TRUE(picker.chargement());
    ASSERT_EQ(demandes, QStringList{QString()});

    Conversation awa;
    awa.id = QStringLiteral("243810000001");
    awa.contactName = QStringLiteral("Awa Mbuyi");
    awa.phone = QStringLiteral("+243 81 000 0001");
    Conversation ben = awa;
    ben.id = QStringLiteral("243990000002");
    ben.contactName = QStringLiteral("Ben");

    picker.recherche()->findChild<QLineEdit *>()->setText(QStringLiteral("zz"));
    ASSERT_EQ(demandes.size(), 2);
    // The first answer comes after the newer question: dropped.
    *reponses.at(0) = {awa, ben};
    *pretes.at(0) = true;
    pumpEvents(50);
    EXPECT_TRUE(picker.chargement());
    EXPECT_TRUE(picker.conversations().isEmpty());
    *pretes.at(1) = true;
    ASSERT_TRUE(waitUntil([&] { return !picker.chargement(); }));
    EXPECT_TRUE(picker.conversations().isEmpty());
    EXPECT_EQ(picker.vide()->text(), QStringLiteral("Aucun contact."));

    picker.recherche()->findChild<QLineEdit *>()->setText(QStringLiteral("a"));
    *reponses.at(2) = {awa, ben};
    *pretes.at(2) = true;
    ASSERT_TRUE(waitUntil([&] { return !picker.chargement(); }));
    ASSERT_EQ(picker.conversations().size(), 2);
    std::optional<Conversation> choisie;
    QObject::connect(&picker, &ForwardPicker::choisie, [&](const Conversation &c) { choisie = c; });
    picker.resize(400, 500);
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.liste()->visualRect(picker.liste()->model()->index(1, 0)).isValid(); }));
    QTest::mouseClick(picker.liste()->viewport(), Qt::LeftButton, {},
                      picker.liste()->visualRect(picker.liste()->model()->index(1, 0)).center());
    ASSERT_TRUE(choisie.has_value());
    EXPECT_EQ(choisie->id, ben.id);
}
