#pragma once
// What the work-queue screens' tests stand on: a provisioned workspace on a
// real embedded backend with its administrator signed in (ShellTest), a
// shown root window with its page stack and messenger, the system's links
// replaced by a recorder, and helpers that write the server's documents,
// push a screen and click the zones of its cards.
#include "platform/plugins/external_links.h"
#include "services/notification_service.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/handoffs/cartes_clients.h"
#include "ui/home/shell_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace kovra::test {

class HandoffsTest : public ShellTest
{
protected:
    // A Wednesday morning.
    static inline const QDateTime kT0 = QDateTime(QDate(2026, 3, 11), QTime(10, 0));

    void SetUp() override
    {
        ShellTest::SetUp();
        connecter(kAdminEmail, adminUid_);
        NotificationService::instance().reinitialiser();
        racine_ = std::make_unique<QWidget>();
        premiere_ = new QWidget;
        navigateur_ = new Navigateur(premiere_);
        messager_ = new MessagerAuPremierPlan(navigateur_, racine_.get());
        auto *plein = new QVBoxLayout(racine_.get());
        plein->setContentsMargins(0, 0, 0, 0);
        plein->addWidget(messager_);
        racine_->resize(1000, 760);
        racine_->show();
        Navigateur::setRacine(navigateur_);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (f)
                messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
        });
        ExternalLinks::setHandler([this](const QUrl &u) {
            liens.append(u.toString());
            return liensAcceptes;
        });
    }

    void TearDown() override
    {
        ExternalLinks::setHandler({});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        Navigateur::setRacine(nullptr);
        racine_.reset();
        pumpEvents(20);
        NotificationService::instance().reinitialiser();
        ShellTest::TearDown();
    }

    void ecrire(const QString &chemin, const QVariantMap &champs)
    {
        serverSet(QStringLiteral("tenants/") + tenantId_ + chemin, backend::mapFromVariant(champs));
    }
    backend::WriteOp ecriture(const QString &chemin, const QVariantMap &champs)
    {
        return backend::WriteOp::set(backend::ResourcePath::parse(QStringLiteral("tenants/") + tenantId_ + chemin).take(),
                                     backend::mapFromVariant(champs));
    }
    void conversation(const QString &id, const QVariantMap &champs) { ecrire("/conversations/" + id, champs); }
    void handoff(const QString &id, const QVariantMap &champs) { ecrire("/aiHandoffs/" + id, champs); }
    // Many documents in one server commit.
    void plusieurs(const QString &collection, int n, const std::function<QVariantMap(int)> &champs)
    {
        QList<backend::WriteOp> ops;
        for (int i = 0; i < n; ++i) {
            const QString chemin = QStringLiteral("tenants/%1/%2/d%3").arg(tenantId_, collection).arg(i, 5, 10, QLatin1Char('0'));
            ops.append(backend::WriteOp::set(backend::ResourcePath::parse(chemin).take(),
                                             backend::mapFromVariant(champs(i))));
        }
        await(backend_->documentServer().adminCommit(ops));
    }

    template <typename T>
    T *pousser(T *ecran)
    {
        navigateur_->pousser(ecran);
        pumpEvents(20);
        return ecran;
    }

    // The conversations of the cards, in list order (group headers as "#title").
    static QStringList lignes(const ListeCartes *l)
    {
        QStringList out;
        for (const LigneCartes &x : l->modele()->lignes())
            out.append(x.entete ? QStringLiteral("#") + x.titre : x.carte.cle);
        return out;
    }
    static const CarteClient *carte(const ListeCartes *l, const QString &cle)
    {
        for (const LigneCartes &x : l->modele()->lignes())
            if (!x.entete && x.carte.cle == cle)
                return &x.carte;
        return nullptr;
    }
    static int rang(const ListeCartes *l, const QString &cle)
    {
        const auto &ls = l->modele()->lignes();
        for (int i = 0; i < ls.size(); ++i)
            if (!ls[i].entete && ls[i].carte.cle == cle)
                return i;
        return -1;
    }
    // Clicks a zone of a card, scrolled into view first.
    static void cliquer(ListeCartes *l, const QString &cle, ZoneCarte zone)
    {
        const int r = rang(l, cle);
        ASSERT_GE(r, 0) << cle.toStdString();
        l->scrollTo(l->modele()->index(r));
        const QRect z = l->zoneDe(r, zone);
        ASSERT_FALSE(z.isEmpty());
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, z.center());
    }

    QString erreurOuverte()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                if (auto *t = w->findChild<QLabel *>(QStringLiteral("texteErreur")))
                    return t->text();
        return {};
    }
    bool ditMessage(const QString &texte) { return waitUntil([&] { return messages.contains(texte); }); }

    std::unique_ptr<QWidget> racine_;
    QWidget *premiere_ = nullptr;
    Navigateur *navigateur_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
    QStringList messages;
    QStringList liens;
    bool liensAcceptes = true;
};

} // namespace kovra::test
