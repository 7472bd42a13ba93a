#pragma once
// What the tests of the conversation's actions stand on: the inbox state
// over a real local store and embedded backend (ChatFixture), a shown root
// window with its navigator and messenger, the session's inbox state set,
// and helpers that find the sheets, dialogs and messages the actions open.
#include "core/state/chat_fixture.h"
#include "ui/common/contexte_session.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/conversation/actions/actions_conversation.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace kovra::test {

class ActionsFixture : public ChatFixture
{
protected:
    static inline const QString kId = QStringLiteral("243810000001");

    void SetUp() override
    {
        ChatFixture::SetUp();
        start();
        store({fiche(kId, QStringLiteral("Rose"), kBase)});
        racine_ = std::make_unique<QWidget>();
        ecran_ = new QWidget;
        navigateur_ = new Navigateur(ecran_);
        messager_ = new MessagerAuPremierPlan(navigateur_, racine_.get());
        racine_->resize(900, 700);
        racine_->show();
        Navigateur::setRacine(navigateur_);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (f)
                messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
        });
        ContexteSession::instance().setChat(&ctl());
    }

    void TearDown() override
    {
        ContexteSession::instance().setChat(nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        Navigateur::setRacine(nullptr);
        racine_.reset();
        pumpEvents(20);
        ChatFixture::TearDown();
    }

    static AppUser utilisateur(const QString &uid, const QString &role, QVariantMap droits = {})
    {
        droits.insert(QStringLiteral("role"), role);
        droits.insert(QStringLiteral("tenantId"), QStringLiteral("t1"));
        droits.insert(QStringLiteral("displayName"), QStringLiteral("Awa"));
        return AppUser::fromMap(uid, droits);
    }
    AppUser admin() const { return utilisateur(uid_, QStringLiteral("tenant_admin")); }

    Conversation conversation(std::function<void(Conversation &)> regler = {}) const
    {
        Conversation c;
        c.id = kId;
        c.phone = kId;
        c.contactName = QStringLiteral("Rose");
        if (regler)
            regler(c);
        return c;
    }

    ActionsConversation &actions(const Conversation &c, const AppUser &u)
    {
        OptionsActions o;
        o.utilisateur = [u] { return std::optional<AppUser>(u); };
        o.espace = [] { return std::optional<Tenant>(); };
        o.retour = true;
        o.surRetour = [this] { ++retours; };
        actions_ = new ActionsConversation(ecran_, c, o);
        QObject::connect(actions_, &ActionsConversation::actionTerminee, actions_,
                         [this](const QString &cle) { terminees.append(cle); });
        return *actions_;
    }

    // Chooses the entry through the menu the button builds.
    void choisir(const QString &cle)
    {
        QMenu *menu = actions_->construireMenu(ecran_);
        QAction *trouvee = nullptr;
        for (QAction *a : menu->actions())
            if (a->data().toString() == cle)
                trouvee = a;
        ASSERT_NE(trouvee, nullptr) << cle.toStdString() << " is not in the menu";
        trouvee->trigger();
        delete menu;
    }
    bool termine(const QString &cle) { return waitUntil([&] { return terminees.contains(cle); }, 10000); }

    template <typename T = QDialog>
    T *dialogue(const QString &nom)
    {
        T *trouve = nullptr;
        waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == nom && w->isVisible())
                    trouve = qobject_cast<T *>(w);
            return trouve != nullptr;
        });
        return trouve;
    }
    // The error dialog now shown: its text, empty when none.
    QString erreurOuverte(QString *titre = nullptr)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                if (auto *t = w->findChild<QLabel *>(QStringLiteral("texteErreur"))) {
                    if (titre)
                        *titre = w->findChild<QLabel *>(QStringLiteral("titreErreur"))->text();
                    return t->text();
                }
        return {};
    }
    void fermerErreur()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->findChild<QLabel *>(QStringLiteral("texteErreur")))
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("boutonCompris")))
                    b->click();
    }
    KovraSheet *feuille()
    {
        KovraSheet *s = nullptr;
        waitUntil([&] {
            for (KovraSheet *k : racine_->findChildren<KovraSheet *>())
                if (!k->ferme() && k->isVisible())
                    s = k;
            return s != nullptr;
        });
        return s;
    }
    bool ditMessage(const QString &texte) { return waitUntil([&] { return messages.contains(texte); }); }

    std::unique_ptr<QWidget> racine_;
    QWidget *ecran_ = nullptr;
    Navigateur *navigateur_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
    ActionsConversation *actions_ = nullptr;
    QStringList messages;
    QStringList terminees;
    int retours = 0;
};

} // namespace kovra::test
