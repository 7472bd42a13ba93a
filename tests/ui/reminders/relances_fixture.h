#pragma once
// What the reminder screens' tests stand on: an embedded backend with the
// reminder functions, the signed-in member and one conversation; a shown
// root window with its navigator and messenger (messages collected); a
// hand-driven clock; and finders for the sheets and dialogs.
#include "core/data/data_fixture.h"
#include "services/reminder_functions.h"
#include "support/horloge_manuelle.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/reminders/reminder_form.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

namespace kovra::test {

class RelancesFixture : public EmbeddedDataTest
{
protected:
    static inline const QString kConv = QStringLiteral("243810000001");
    // Thursday 8 October 2026, 10:00 local time.
    static inline const QDateTime kDebut = QDateTime(QDate(2026, 10, 8), QTime(10, 0));

    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        registerReminderFunctions(*backend_);
        horloge = std::make_unique<HorlogeManuelle>(kDebut.toMSecsSinceEpoch());
        membre(QStringLiteral("agent"));
        serverSet(QStringLiteral("tenants/t1/conversations/") + kConv,
                  backend::Map{{"contactName", backend::Value("Boulangerie du Centre")}, {"phone", backend::Value(kConv)}});
        racine_ = std::make_unique<QWidget>();
        ecran_ = new QWidget;
        navigateur_ = new Navigateur(ecran_);
        messager_ = new MessagerAuPremierPlan(navigateur_, racine_.get());
        racine_->resize(900, 700);
        racine_->show();
        Navigateur::setRacine(navigateur_);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (!f)
                return;
            messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
            if (auto *d = f->findChild<QLabel *>(QStringLiteral("detailMessage")))
                details.append(d->text());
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
        EmbeddedDataTest::TearDown();
    }

    void membre(const QString &role)
    {
        serverSet(QStringLiteral("tenants/t1/users/") + uid_,
                  backend::Map{{"displayName", backend::Value("Grâce")}, {"role", backend::Value(role)}});
        role_ = role;
    }

    AppUser utilisateur() const
    {
        return AppUser::fromMap(uid_, QVariantMap{{"role", role_}, {"tenantId", "t1"}, {"displayName", "Grâce"}});
    }

    ServicesRelances services(std::optional<Tenant> tenant = std::nullopt)
    {
        ServicesRelances s;
        s.user = utilisateur();
        s.tenantId = QStringLiteral("t1");
        s.tenant = std::move(tenant);
        s.tenantDonne = true;
        s.horloge = horloge.get();
        return s;
    }

    // A reminder document written by the server.
    void relance(const QString &id, backend::Map champs)
    {
        champs.insert_or_assign(QStringLiteral("conversationId"), backend::Value(kConv));
        if (!champs.count(QStringLiteral("dueAt")))
            champs.insert_or_assign(QStringLiteral("dueAt"), backend::Value(backend::Timestamp::fromDateTime(kDebut)));
        serverSet(QStringLiteral("tenants/t1/reminders/") + id, champs);
    }

    std::optional<backend::Map> doc(const QString &id)
    {
        const auto d = await(backend_->documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/reminders/") + id).take()));
        return d ? std::optional<backend::Map>(d->fields) : std::nullopt;
    }

    QWidget *ecran() const { return ecran_; }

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

    bool ditMessage(const QString &texte) { return waitUntil([&] { return messages.contains(texte); }); }

    std::unique_ptr<HorlogeManuelle> horloge;
    QStringList messages;
    QStringList details; // the second lines of the messages that have one
    QString role_;

private:
    std::unique_ptr<QWidget> racine_;
    QWidget *ecran_ = nullptr;
    Navigateur *navigateur_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
};

} // namespace kovra::test
