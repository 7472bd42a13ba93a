#pragma once
// The sheets of queued pieces on a real embedded backend: a provisioned
// workspace, a real sign-in, the process's local store, and the outbox
// drain started on demand (before that, nothing leaves the device). Server
// functions of the queued kinds are answered by the test, and may be held
// to keep a piece "in flight". Sheets open over a window wrapped in the
// application's messenger, whose message windows the tests read.
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "platform/backend/embedded/functions_host.h"
#include "sync/sync_coordinator.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/home/shell_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTimer>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>

namespace kovra::test {

class OutboxSheetTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SyncCoordinator::instance().reinitialiser();
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra-outbox.sqlite")));
        SyncCoordinator::instance().useDatabase(store_.get());
        SyncTimings timings;
        timings.rattrapageMs = {3600000};
        timings.prechauffageMs = 3600000;
        timings.menageMs = 3600000;
        // Retries come back within the tests' patience.
        timings.drain.baseDelayMs = 20;
        timings.drain.maxDelayMs = 200;
        SyncCoordinator::instance().setTimings(timings);
        racine_ = std::make_unique<QWidget>();
        racine_->resize(900, 760);
        ecran_ = new QWidget;
        auto *navigateur = new Navigateur(ecran_);
        messager_ = new MessagerAuPremierPlan(navigateur, racine_.get());
        messager_->resize(900, 760);
        Navigateur::setRacine(navigateur);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (f)
                messages_.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
        });
    }

    void TearDown() override
    {
        libere_ = true;
        Navigateur::setRacine(nullptr);
        racine_.reset();
        pumpEvents(20);
        SyncCoordinator::instance().reinitialiser();
        SyncCoordinator::instance().useDatabase(nullptr);
        await(store_->close());
        store_.reset();
        ShellTest::TearDown();
    }

    void montrer()
    {
        racine_->show();
        pumpEvents(20);
    }
    QWidget *contexte() const { return ecran_; }

    // The server answers the kind's function; while `tenir` holds, it keeps
    // the call waiting until `libere_`.
    void repondre(const QString &fonction, bool tenir = false)
    {
        backend_->functions().registerFunction(
            fonction,
            [this, fonction, tenir](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                ++appels_[fonction];
                while (tenir && !libere_)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                co_return QJsonObject{{QStringLiteral("ok"), true}};
            });
    }

    // The network is back for the drain: it starts for the workspace.
    void demarrerLaFile(const QString &uid)
    {
        SyncCoordinator::instance().configureOutbox(tenantId_,
                                                    std::make_shared<FirestoreChatRepository>(tenantId_, "Admin"));
        SyncCoordinator::instance().start(tenantId_, uid);
    }

    QString enfiler(const QString &id, const QString &kind, const QVariantMap &payload, qint64 createdAt = 0,
                    const QString &statut = QStringLiteral("pending"), int attempts = 0,
                    const QVariant &lastError = {})
    {
        const qint64 at = createdAt ? createdAt : ++horloge_;
        await(store_->outboxDao().enqueue(db::OutboxCompanion::insert(
            id, tenantId_, kind, QString::fromUtf8(QJsonDocument::fromVariant(payload).toJson()), at, at)));
        if (statut != QLatin1String("pending") || attempts != 0 || lastError.isValid())
            await(store_->db().customStatement(
                QStringLiteral("UPDATE outbox SET status = ?, attempts = ?, last_error = ? WHERE local_id = ?"),
                {statut, attempts, lastError, id}));
        return id;
    }
    QVariantMap ligne(const QString &id)
    {
        return await(store_->db().customSelect(QStringLiteral("SELECT * FROM outbox WHERE local_id = ?"), {id}))
            .value(0);
    }
    int lignesDeStock(const QString &id)
    {
        return await(store_->db().customSelect(QStringLiteral("SELECT local_id FROM outbox_stock WHERE local_id = ?"),
                                               {id}))
            .size();
    }
    db::OutboxRow row(const QString &id)
    {
        const QVariantMap m = ligne(id);
        db::OutboxRow r;
        r.localId = id;
        r.tenantId = m.value("tenant_id").toString();
        r.kind = m.value("kind").toString();
        r.payloadJson = m.value("payload_json").toString();
        r.status = m.value("status").toString();
        r.attempts = m.value("attempts").toInt();
        if (!m.value("last_error").isNull())
            r.lastError = m.value("last_error").toString();
        r.createdAt = m.value("created_at").toLongLong();
        r.updatedAt = m.value("updated_at").toLongLong();
        return r;
    }

    static QVariantMap paiement(const QString &id, double montant = 10)
    {
        return {{"payId", id}, {"amount", montant}, {"devise", "USD"}, {"operationId", QString("op-" + id)}};
    }
    static QVariantMap entreeDeStock(const QString &id, const QString &produit = "p1")
    {
        return {{"mu", id},
                {"type", "entree"},
                {"cityId", "c1"},
                {"lines", QVariantList{QVariantMap{{"productId", produit}, {"name", "Savon"}, {"qte", 4}}}}};
    }

    // With KOVRA_CAPTURES naming a folder, the window as the user sees it
    // goes there (to look at the sheets, light and dark, wide and narrow).
    void capturer(const QString &nom)
    {
        const QString dossier = qEnvironmentVariable("KOVRA_CAPTURES");
        if (dossier.isEmpty())
            return;
        pumpEvents(300);
        racine_->grab().save(dossier + QLatin1Char('/') + nom + QStringLiteral(".png"));
    }

    // Whether a message window showed a text containing `texte`.
    bool messageVu(const QString &texte) const
    {
        for (const QString &m : messages_)
            if (m.contains(texte))
                return true;
        return false;
    }

    template <typename T>
    static T *ouvert(const QString &nom = {})
    {
        for (QWidget *w : QApplication::allWidgets()) {
            auto *t = qobject_cast<T *>(w);
            if (t && t->isVisible() && (nom.isEmpty() || w->objectName() == nom))
                return t;
        }
        return nullptr;
    }
    static QAbstractButton *bouton(QWidget *dans, const QString &texte)
    {
        for (QAbstractButton *b : dans->findChildren<QAbstractButton *>())
            if (b->text() == texte && b->isVisible())
                return b;
        return nullptr;
    }

    std::unique_ptr<db::AppDatabase> store_;
    std::unique_ptr<QWidget> racine_;
    QWidget *ecran_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
    QStringList messages_;
    QHash<QString, int> appels_;
    bool libere_ = false;
    qint64 horloge_ = 1'750'000'000'000;
};

} // namespace kovra::test
