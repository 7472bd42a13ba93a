#pragma once
// What the team account screens' tests stand on: a provisioned workspace on
// the embedded backend with the account functions and the application's
// document rules, its administrator signed in as the session's user, a shown
// root window with its navigator and messenger (messages collected), and
// finders for the sheets and dialogs. A second client (its own sign-in
// session, document cache and link on the same backend) stands for another
// device of the workspace.
#include "platform/backend/embedded/auth_embedded.h"
#include "platform/backend/device/embedded_document_client.h"
#include "services/account_functions.h"
#include "services/regles_documents.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/home/shell_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace kovra::test {

// Another device: sign-in, cache and link of its own, the same server.
struct AutreAppareil
{
    backend::NetworkLink link;
    std::unique_ptr<backend::EmbeddedAuth> auth;
    std::shared_ptr<backend::EmbeddedDocumentClient> client;
    std::unique_ptr<backend::Firestore> db;
    backend::BackendServices services;

    ~AutreAppareil()
    {
        db.reset();
        client.reset();
        auth.reset();
    }
};

class ComptesFixture : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend_->documentServer().setRuleHook(reglesDocuments());
        registerAccountFunctions(*backend_);
        connecter(kAdminEmail, adminUid_);
        racine_ = std::make_unique<QWidget>();
        ecranHote_ = new QWidget;
        navigateur_ = new Navigateur(ecranHote_);
        messager_ = new MessagerAuPremierPlan(navigateur_, racine_.get());
        auto *cadre = new QVBoxLayout(racine_.get());
        cadre->setContentsMargins(0, 0, 0, 0);
        cadre->addWidget(messager_);
        racine_->resize(largeur_, 860);
        racine_->show();
        Navigateur::setRacine(navigateur_);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (f)
                if (auto *l = f->findChild<QLabel *>(QStringLiteral("texteMessage")))
                    messages.append(l->text());
        });
    }

    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        Navigateur::setRacine(nullptr);
        racine_.reset();
        pumpEvents(20);
        ShellTest::TearDown();
    }

    // Pushes a screen on the root's navigator.
    void pousser(QWidget *ecran)
    {
        navigateur_->pousser(ecran);
        pumpEvents(30);
    }

    std::unique_ptr<AutreAppareil> autreAppareil(const QString &nom)
    {
        auto a = std::make_unique<AutreAppareil>();
        backend::EmbeddedAuth::Options ao;
        ao.storePath = dir_.filePath(nom + QStringLiteral("-session.sqlite"));
        auto auth = backend::EmbeddedAuth::open(backend_->authServer(), ao);
        EXPECT_TRUE(auth.ok());
        a->auth = std::move(*auth);
        await(a->auth->restoreSession());
        backend::EmbeddedDocumentClient::Options co;
        co.cacheFile = dir_.filePath(nom + QStringLiteral("-cache.sqlite"));
        co.link = &a->link;
        backend::Auth *au = a->auth.get();
        co.tokenProvider = [au]() -> QCoro::Task<std::optional<QString>> {
            if (!au->currentUser())
                co_return std::nullopt;
            std::optional<QString> jeton;
            try {
                jeton = (co_await au->getIdToken(false)).token;
            } catch (const backend::BackendException &) {
            }
            co_return jeton;
        };
        // The backend owns its server and outlives the device.
        std::shared_ptr<backend::EmbeddedDocumentServer> serveur(&backend_->documentServer(),
                                                                 [](backend::EmbeddedDocumentServer *) {});
        auto client = backend::EmbeddedDocumentClient::create(serveur, co);
        EXPECT_TRUE(client.ok());
        a->client = *client;
        backend::EmbeddedDocumentClient *brut = a->client.get();
        QObject::connect(a->auth.get(), &backend::Auth::userChanged, brut, [brut] { brut->identityChanged(); });
        a->db = std::make_unique<backend::Firestore>(a->client);
        a->services = backend::BackendServices{a->auth.get(), a->db.get(), &backend_->storage(), &a->link,
                                               backend_->functionsBaseUrl(), {}};
        return a;
    }

    template <typename T>
    T *trouver(const QString &nom = {})
    {
        T *trouve = nullptr;
        waitUntil([&] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *t = qobject_cast<T *>(w); t && t->isVisible() && (nom.isEmpty() || t->objectName() == nom))
                    trouve = t;
            return trouve != nullptr;
        });
        return trouve;
    }

    // The open dialog whose title is this text (a confirmation or an error).
    QDialog *dialogue(const QString &titre)
    {
        QDialog *trouve = nullptr;
        waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                    for (QLabel *l : d->findChildren<QLabel *>())
                        if (l->text() == titre)
                            trouve = d;
            return trouve != nullptr;
        });
        return trouve;
    }

    // A member with this name (and these other fields of his document).
    QString compte(const QString &email, const QString &role, const QString &nom, backend::Map champs = {})
    {
        const QString uid = membre(email, role, champs);
        serverUpdate(memberPath(tenantId_, uid), {{QStringLiteral("displayName"), backend::Value(nom)}});
        return uid;
    }

    // The message was said; its window (modal over the root) is then closed,
    // as the user would.
    bool ditMessage(const QString &texte)
    {
        const bool dit = waitUntil([&] { return messages.contains(texte); });
        messager_->masquerActuel();
        pumpEvents(10);
        return dit;
    }

    std::optional<backend::Map> doc(const QString &path)
    {
        const auto d = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(path).take()));
        return d ? std::optional<backend::Map>(d->fields) : std::nullopt;
    }

    int largeur_ = 1100;
    QStringList messages;
    std::unique_ptr<QWidget> racine_;
    QWidget *ecranHote_ = nullptr;
    Navigateur *navigateur_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
};

} // namespace kovra::test
