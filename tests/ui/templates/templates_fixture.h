#pragma once
// What the template sending screens' tests stand on: the inbox fixture (a
// real local store, embedded backend, signed-in member) with a shown root
// window holding the navigator and the messenger (messages and error
// dialogs collected), a fake functions host answering as the template
// functions do and recording what each receives, and a hand-driven clock.
#include "ui/inbox/inbox_fixture.h"
#include "support/horloge_manuelle.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/templates/send_template_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <deque>

namespace kovra::test {

class TemplatesFixture : public InboxFixture
{
protected:
    using Reponse = std::function<QJsonObject(const QVariantMap &data)>;

    void SetUp() override
    {
        InboxFixture::SetUp();
        horloge = std::make_unique<HorlogeManuelle>();
        servicesAvant_ = ServicesEnvoiModele::application();
        ServicesEnvoiModele::application().horloge = horloge.get();
        racine_ = std::make_unique<QWidget>();
        ecran_ = new QWidget;
        navigateur_ = new Navigateur(ecran_);
        messager_ = new MessagerAuPremierPlan(navigateur_, racine_.get());
        racine_->resize(900, 800);
        racine_->show();
        Navigateur::setRacine(navigateur_);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (f)
                messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
        });
    }

    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        ServicesEnvoiModele::application() = servicesAvant_;
        Navigateur::setRacine(nullptr);
        racine_.reset();
        pumpEvents(20);
        InboxFixture::TearDown();
    }

    // The function answers `reponse` to each call (after the queued
    // answers of `ensuite`, taken first); it throws when the answer holds
    // "_echec" (its text is the message).
    void fonction(const QString &nom, Reponse reponse)
    {
        reponses_[nom] = std::move(reponse);
        if (backend_->functions().isRegistered(nom))
            return;
        backend_->functions().registerFunction(
            nom, [this, nom](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                const QVariantMap d = data.toObject().toVariantMap();
                recus[nom].append(d);
                QJsonObject r;
                if (!ensuite[nom].empty()) {
                    r = ensuite[nom].front();
                    ensuite[nom].pop_front();
                } else {
                    r = reponses_[nom](d);
                }
                if (r.contains(QStringLiteral("_echec")))
                    throw backend::FunctionError(QStringLiteral("unavailable"), r.value("_echec").toString());
                co_return QJsonValue(r);
            });
    }
    void fonction(const QString &nom, QJsonObject reponse)
    {
        fonction(nom, [reponse](const QVariantMap &) { return reponse; });
    }

    static QJsonObject modele(const QString &nom, const QString &statut, const QString &corps)
    {
        return QJsonObject{{"name", nom},
                           {"language", "fr"},
                           {"status", statut},
                           {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", corps}}}}};
    }

    // The text of the error dialog now shown, or empty.
    QString dialogueErreur() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                if (auto *t = d->findChild<QLabel *>(QStringLiteral("texteErreur")))
                    return t->text();
        return {};
    }
    void fermerDialogues()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        pumpEvents(10);
    }

    bool ditMessage(const QString &texte) { return waitUntil([&] { return messages.contains(texte); }); }
    QWidget *ecran() const { return ecran_; }

    std::unique_ptr<HorlogeManuelle> horloge;
    QStringList messages;
    QHash<QString, QList<QVariantMap>> recus;
    QHash<QString, std::deque<QJsonObject>> ensuite;

private:
    QHash<QString, Reponse> reponses_;
    ServicesEnvoiModele servicesAvant_;
    std::unique_ptr<QWidget> racine_;
    QWidget *ecran_ = nullptr;
    Navigateur *navigateur_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
};

} // namespace kovra::test
