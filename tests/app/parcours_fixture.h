#pragma once
// The agent's working day, driven end to end: the application started as the
// entry starts it on an embedded backend (port chosen by the system) holding
// the demonstration workspace, a colleague, the pipeline's stages and a quick
// reply; the demonstration administrator signs in through the sign-in screen
// and works through the real widgets. The helpers find the widgets an agent
// sees, run a menu entry as a click would, and count what the server holds.
#include "app_fixture.h"

#include "platform/backend/embedded/auth/auth_server.h"
#include "state/theme_controller.h"
#include "ui/common/kovra_sheet.h"
#include "ui/conversation/ecran/conversation_screen.h"
#include "ui/home/home_shell.h"
#include "ui/inbox/inbox_panel.h"
#include "state/chat_controller.h"
#include "ui/inbox/conversation_tile.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace kovra::test {

inline const QString kCollegueEmail = QStringLiteral("benedicte@demo.kovra.local");
inline const QString kCollegueNom = QStringLiteral("Bénédicte Tshala");

class ParcoursTest : public AppStartTest
{
protected:
    // Starts the application, seeds the workspace and signs the demonstration
    // administrator in; the window is `largeur` × `hauteur`.
    void ouvrirLaJournee(int largeur = 1400, int hauteur = 900)
    {
        DemarrageOptions o = options();
        // The network watch follows the backend's link, as in the program.
        o.demarrerReseau = true;
        demarrer(std::move(o));
        ASSERT_TRUE(demarrage_->backend());
        ASSERT_TRUE(montre(RootView::kCleLogin));
        tenant_ = premierEspace();
        ASSERT_FALSE(tenant_.isEmpty());
        semer();
        // Looking at the screens: KOVRA_CAPTURES names a folder, with a size
        // ("800x700") and the dark theme asked by KOVRA_CAPTURES_FENETRE and
        // KOVRA_CAPTURES_SOMBRE.
        if (const QString taille = qEnvironmentVariable("KOVRA_CAPTURES_FENETRE"); !taille.isEmpty()) {
            largeur = taille.section(QLatin1Char('x'), 0, 0).toInt();
            hauteur = taille.section(QLatin1Char('x'), 1, 1).toInt();
        }
        if (qEnvironmentVariableIsSet("KOVRA_CAPTURES"))
            demarrage_->app()->theme().setMode(qEnvironmentVariableIsSet("KOVRA_CAPTURES_SOMBRE") ? ThemeMode::Dark
                                                                                                : ThemeMode::Light);
        fenetre().move(0, 0);
        fenetre().resize(largeur, hauteur);

        QWidget *login = root().ecranCourant();
        auto *email = login->findChild<QLineEdit *>(QStringLiteral("emailField"));
        auto *password = login->findChild<QLineEdit *>(QStringLiteral("passwordField"));
        auto *signIn = login->findChild<QPushButton *>(QStringLiteral("signInButton"));
        ASSERT_TRUE(email && password && signIn);
        QTest::keyClicks(email, kDemoEmail);
        QTest::keyClicks(password, kDemoPassword);
        QTest::mouseClick(signIn, Qt::LeftButton);
        AuthController &auth = demarrage_->app()->auth();
        ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::signedIn && auth.user(); }));
        uid_ = auth.user()->uid();
        ASSERT_TRUE(waitUntil([&] { return panneau() && panneau()->isVisible(); }));
    }

    backend::EmbeddedBackend &serveur() { return *demarrage_->backend(); }
    QWidget &fenetre() { return demarrage_->app()->window(); }

    QString premierEspace()
    {
        backend::QuerySpec q;
        q.collection = backend::ResourcePath::parse(QStringLiteral("tenants")).take();
        const QList<backend::Document> docs = await(serveur().documentServer().adminQuery(q));
        return docs.isEmpty() ? QString() : docs.first().path.lastSegment();
    }

    // A colleague to hand conversations to, the pipeline and a quick reply.
    void semer()
    {
        auto uid = serveur().authServer().createUser(kCollegueEmail, QStringLiteral("Collegue-2026"), kCollegueNom);
        ASSERT_TRUE(uid.ok());
        collegue_ = *uid;
        ASSERT_TRUE(serveur()
                        .authServer()
                        .setCustomClaims(collegue_, QVariantMap{{QStringLiteral("tenantId"), tenant_},
                                                                {QStringLiteral("role"), QStringLiteral("agent")}})
                        .ok());
        using backend::Value;
        const QString t = QStringLiteral("tenants/") + tenant_;
        QList<backend::WriteOp> ops;
        auto set = [&ops](const QString &path, backend::Map m) {
            ops.append(backend::WriteOp::set(backend::ResourcePath::parse(path).take(), std::move(m)));
        };
        set(QStringLiteral("users/") + collegue_, {{"tenantId", Value(tenant_)}, {"role", Value("agent")}});
        set(t + QStringLiteral("/users/") + collegue_,
            {{"tenantId", Value(tenant_)}, {"role", Value("agent")}, {"displayName", Value(kCollegueNom)},
             {"email", Value(kCollegueEmail)}});
        set(t + QStringLiteral("/stages/prospect"), {{"name", Value("Prospect")}, {"order", Value(1)}});
        set(t + QStringLiteral("/stages/devis"), {{"name", Value("Devis envoyé")}, {"order", Value(2)}});
        set(t + QStringLiteral("/stages/gagne"), {{"name", Value("Gagné")}, {"order", Value(3)}, {"isWon", Value(true)}});
        set(t + QStringLiteral("/quickReplies/merci"),
            {{"shortcut", Value("merci")}, {"text", Value("Merci pour votre confiance, à très bientôt !")},
             {"mediaType", Value("none")}, {"kind", Value("simple")}});
        await(serveur().documentServer().adminCommit(ops));
    }

    HomeShell *shell() const
    {
        QWidget *e = demarrage_ ? demarrage_->app()->root().ecranCourant() : nullptr;
        return e ? e->findChild<HomeShell *>() : nullptr;
    }
    InboxPanel *panneau() const
    {
        HomeShell *s = shell();
        return s ? s->findChild<InboxPanel *>() : nullptr;
    }
    ConversationScreen *ecran() const
    {
        HomeShell *s = shell();
        if (!s)
            return nullptr;
        for (ConversationScreen *e : s->findChildren<ConversationScreen *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    ChatController &chat() { return *root().chatController(); }

    QStringList lignes()
    {
        QStringList out;
        if (InboxPanel *p = panneau())
            for (const Conversation &c : p->model()->conversations())
                out.append(c.id);
        return out;
    }

    // On a narrow window an open conversation fills it: its back arrow
    // shows the list again.
    void versLaListe()
    {
        InboxPanel *p = panneau();
        if (p && p->isVisible())
            return;
        ConversationScreen *e = ecran();
        ASSERT_TRUE(e && e->boutonRetour() && e->boutonRetour()->isVisible());
        QTest::mouseClick(e->boutonRetour(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return panneau() && panneau()->isVisible(); }));
    }

    // A click on the list's row of this conversation.
    void cliquerLigne(const QString &id)
    {
        versLaListe();
        if (::testing::Test::HasFatalFailure())
            return;
        InboxPanel *p = panneau();
        const int row = int(lignes().indexOf(id));
        ASSERT_GE(row, 0) << id.toStdString();
        const QRect r = p->vue()->visualRect(p->model()->index(row));
        QTest::mouseClick(p->vue()->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The "⋮" of the open conversation, then the entry of this key.
    void entreeDuMenu(const QString &cle)
    {
        ConversationScreen *e = ecran();
        ASSERT_TRUE(e);
        QTest::mouseClick(e->boutonMenu(), Qt::LeftButton);
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }));
        QAction *action = nullptr;
        for (QAction *a : menu->actions())
            if (a->data().toString() == cle)
                action = a;
        ASSERT_TRUE(action) << cle.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // The open sheet whose content holds a widget of this name.
    template <typename T = QWidget>
    T *dansFeuille(const QString &nom)
    {
        for (KovraSheet *s : fenetre().findChildren<KovraSheet *>())
            if (T *w = s->findChild<T *>(nom); w && s->isVisible())
                return w;
        return nullptr;
    }

    // The window (and any message window over it) into
    // KOVRA_CAPTURES/<nom>.png when that folder is named; nothing otherwise.
    void capture(const QString &nom)
    {
        const QString dossier = qEnvironmentVariable("KOVRA_CAPTURES");
        if (dossier.isEmpty())
            return;
        QDir().mkpath(dossier);
        pumpEvents(400); // animations end before the picture
        fenetre().grab().save(dossier + QLatin1Char('/') + nom + QStringLiteral(".png"));
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w->isVisible())
                w->grab().save(dossier + QLatin1Char('/') + nom + QStringLiteral("-dialogue%1.png").arg(++n));
    }

    // Types `texte` key by key into the widget; QTest::keyClicks refuses
    // the letters outside ASCII, which French needs.
    static void taper(QWidget *w, const QString &texte)
    {
        for (const QChar c : texte) {
            QKeyEvent appui(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &appui);
            QKeyEvent relache(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &relache);
        }
    }

    // The message window that says `texte` (the application's messenger),
    // closed as the agent would.
    bool fermerLeMessage(const QString &texte)
    {
        QPointer<QDialog> vu;
        const bool ok = waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QDialog *>(w);
                if (!d || !d->isVisible() || d->objectName() != QStringLiteral("fenetreMessage"))
                    continue;
                auto *l = d->findChild<QLabel *>(QStringLiteral("texteMessage"));
                if (l && l->text() == texte)
                    vu = d;
            }
            return vu != nullptr;
        });
        if (!ok) {
            ADD_FAILURE() << "pas de message « " << texte.toStdString() << " »";
            return false;
        }
        QTest::mouseClick(vu->findChild<QPushButton *>(QStringLiteral("boutonFermer")), Qt::LeftButton);
        return waitUntil([&] { return !vu || !vu->isVisible(); });
    }

    // The documents the server holds under a collection.
    QList<backend::Document> surLeServeur(const QString &collection)
    {
        backend::QuerySpec q;
        q.collection = backend::ResourcePath::parse(QStringLiteral("tenants/") + tenant_ + QLatin1Char('/') + collection).take();
        return await(serveur().documentServer().adminQuery(q));
    }
    QVariantMap documentServeur(const QString &chemin)
    {
        const std::optional<backend::Document> d = await(serveur().documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("tenants/") + tenant_ + QLatin1Char('/') + chemin).take()));
        return d ? backend::mapToVariant(d->fields) : QVariantMap();
    }

    QString tenant_;
    QString uid_;
    QString collegue_;
};

} // namespace kovra::test
