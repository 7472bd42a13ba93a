#include "ui/conversation/actions/dialogue_suppression_client.h"

#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/libelle_coupe.h"
#include "ui/conversation/actions/elements_actions.h"
#include "utils/async.h"

#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kTablesMontrees = 12;

QCoro::Task<void> lireInventaire(QPointer<DialogueSuppressionClient> dialogue,
                                 DialogueSuppressionClient::LectureInventaire lecture, QString conversationId,
                                 std::function<void(std::optional<ClientDataCount>, QString)> fin)
{
    std::optional<ClientDataCount> compte;
    QString erreur;
    try {
        auto appel = lecture(conversationId);
        compte = co_await std::move(appel);
    } catch (const CallableException &e) {
        erreur = e.message();
    } catch (const std::exception &e) {
        erreur = messageErreur(e);
    } catch (...) {
        erreur = QStringLiteral("erreur inconnue");
    }
    if (dialogue && dialogue->result() == 0 && dialogue->isVisible())
        fin(std::move(compte), std::move(erreur));
}

QLabel *ligne(const QString &texte, bool rouge = false)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    if (rouge)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::kDefaultBrand)));
    return l;
}

} // namespace

DialogueSuppressionClient::DialogueSuppressionClient(QString contactName, QString idm, QString conversationId,
                                                     QWidget *parent, LectureInventaire inventaire)
    : QDialog(parent), contactName_(std::move(contactName)), idm_(std::move(idm))
{
    setObjectName(QStringLiteral("dialogueSuppressionClient"));
    setWindowTitle(QStringLiteral("Supprimer le client"));
    setMinimumWidth(480);
    resize(540, 620);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(24, 20, 24, 16);
    auto *titre = new QLabel(QStringLiteral("Supprimer le client"));
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    racine->addWidget(titre);

    auto *defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setMinimumHeight(380);
    auto *corps = new QWidget;
    auto *v = new QVBoxLayout(corps);
    v->setContentsMargins(0, 8, 14, 8);
    v->setSpacing(10);
    v->addWidget(ligne(QStringLiteral("Supprimer définitivement %1 ? La conversation et tous ses messages seront effacés.")
                           .arg(contactName_)));
    inventaire_ = new QWidget;
    inventaire_->setObjectName(QStringLiteral("inventaire"));
    inventaireLayout_ = new QVBoxLayout(inventaire_);
    inventaireLayout_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(inventaire_);
    if (!idm_.isEmpty()) {
        purge_ = new QCheckBox(QStringLiteral("🗑️ Supprimer aussi toutes ses données dans ZOMT et le CRM (définitif)"));
        purge_->setObjectName(QStringLiteral("casePurge"));
        purge_->setChecked(true);
        v->addWidget(purge_);
        connect(purge_, &QCheckBox::toggled, this, &DialogueSuppressionClient::redessiner);
    } else {
        auto *sans = texteIndice(QStringLiteral("Aucun compte ZOMT rattaché — seule la conversation Kovra sera supprimée."));
        sans->setObjectName(QStringLiteral("sansCompteZomt"));
        v->addWidget(sans);
    }
    notify_ = new QCheckBox(QStringLiteral("✉️ Prévenir le client (e-mail + WhatsApp)"));
    notify_->setObjectName(QStringLiteral("caseNotify"));
    notify_->setChecked(true);
    v->addWidget(notify_);
    avertissement_ = texteIndice(QStringLiteral("Toutes les tables sont concernées : ventes, abonnements, stock, factures, "
                                                "utilisateurs. Il n'y a pas de corbeille et aucune restauration n'est possible."));
    avertissement_->setObjectName(QStringLiteral("avertissementTables"));
    v->addWidget(avertissement_);
    v->addWidget(ligne(QStringLiteral("Tapez SUPPRIMER pour confirmer.")));
    champ_ = new QLineEdit;
    champ_->setObjectName(QStringLiteral("champConfirmation"));
    champ_->setPlaceholderText(QStringLiteral("SUPPRIMER"));
    connect(champ_, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Capital letters as typed, like a keyboard set to capitals.
        if (t != t.toUpper()) {
            const int pos = champ_->cursorPosition();
            champ_->setText(t.toUpper());
            champ_->setCursorPosition(pos);
            return;
        }
        redessiner();
    });
    v->addWidget(champ_);
    v->addStretch(1);
    defile->setWidget(corps);
    racine->addWidget(defile, 1);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    annuler_ = new QPushButton(QStringLiteral("Annuler"));
    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("kovraRole", QStringLiteral("text"));
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(annuler_);
    supprimer_ = boutonRouge(QStringLiteral("Supprimer"));
    supprimer_->setObjectName(QStringLiteral("boutonSupprimer"));
    connect(supprimer_, &QPushButton::clicked, this, [this] {
        if (!arme())
            return;
        resultat_ = ChoixSuppression{notify_->isChecked(), purge_ && purge_->isChecked()};
        accept();
    });
    boutons->addWidget(supprimer_);
    racine->addLayout(boutons);

    redessiner();
    remplirInventaire();
    champ_->setFocus();

    LectureInventaire lecture = inventaire ? std::move(inventaire) : LectureInventaire([](QString id) {
        return ContactRepository().countClientData(std::move(id));
    });
    QPointer<DialogueSuppressionClient> self(this);
    // Started once the dialog shows: a result for a dialog never shown or
    // already closed is dropped.
    QMetaObject::invokeMethod(
        this,
        [self, lecture, conversationId] {
            async::fireAndForget(lireInventaire(self, lecture, conversationId,
                                                [self](std::optional<ClientDataCount> c, QString e) {
                                                    if (self)
                                                        self->surInventaire(std::move(c), std::move(e));
                                                }),
                                 QStringLiteral("SUPPRESSION"));
        },
        Qt::QueuedConnection);
}

QString DialogueSuppressionClient::fr(const QString &texte)
{
    QDate d = QDate::fromString(texte.trimmed(), Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(texte.trimmed(), Qt::ISODateWithMs).date();
    if (!d.isValid())
        return texte;
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year());
}

bool DialogueSuppressionClient::arme() const
{
    return champ_->text().trimmed().toUpper() == QLatin1String("SUPPRIMER");
}

void DialogueSuppressionClient::surInventaire(std::optional<ClientDataCount> compte, QString erreur)
{
    chargement_ = false;
    compte_ = std::move(compte);
    erreur_ = std::move(erreur);
    remplirInventaire();
    Q_EMIT inventaireCharge();
}

void DialogueSuppressionClient::redessiner()
{
    const bool purge = purge_ && purge_->isChecked();
    avertissement_->setVisible(purge);
    supprimer_->setText(purge ? QStringLiteral("Tout supprimer") : QStringLiteral("Supprimer"));
    supprimer_->setEnabled(arme());
}

void DialogueSuppressionClient::remplirInventaire()
{
    while (QLayoutItem *item = inventaireLayout_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (chargement_) {
        auto *rangee = new QWidget;
        auto *h = new QHBoxLayout(rangee);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new IndicateurProgression(16));
        h->addWidget(texteIndice(QStringLiteral("Inventaire des données…")), 1);
        inventaireLayout_->addWidget(rangee);
        return;
    }
    if (!erreur_.isEmpty()) {
        auto *l = ligne(QStringLiteral("Inventaire indisponible : ") + erreur_, true);
        l->setObjectName(QStringLiteral("inventaireErreur"));
        inventaireLayout_->addWidget(l);
        return;
    }
    if (!compte_)
        return;
    const ClientDataCount &c = *compte_;
    auto *boite = new QFrame;
    boite->setObjectName(QStringLiteral("boiteInventaire"));
    QColor fond = KovraTheme::current().primary;
    fond.setAlphaF(0.07);
    boite->setStyleSheet(QStringLiteral("QFrame#boiteInventaire { background: %1; border-radius: 10px; }")
                             .arg(fond.name(QColor::HexArgb)));
    auto *v = new QVBoxLayout(boite);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(4);
    auto *tete = new QLabel(QStringLiteral("Ce qui sera effacé"));
    tete->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(tete);
    v->addWidget(ligne(QStringLiteral("• Kovra : la conversation et %1 message(s)").arg(c.messages)));
    if (!c.idm.isEmpty()) {
        if (!c.datefin.isEmpty())
            v->addWidget(ligne(QStringLiteral("• Abonnement en cours jusqu'au ") + fr(c.datefin)));
        if (!c.error.isEmpty())
            v->addWidget(ligne(QStringLiteral("• Base dudire injoignable : ") + c.error, true));
        else if (c.deleted > 0)
            v->addWidget(ligne(QStringLiteral("• dudire.abonnement : %1 ligne(s)").arg(c.deleted)));
        if (!c.tables.isEmpty() || c.deleted != 0) {
            v->addWidget(ligne(QStringLiteral("%1 enregistrement(s) MySQL, dans %2 table(s) :").arg(c.total).arg(c.tables.size())));
            for (int i = 0; i < std::min<int>(kTablesMontrees, int(c.tables.size())); ++i) {
                auto *r = new QWidget;
                r->setObjectName(QStringLiteral("table"));
                auto *h = new QHBoxLayout(r);
                h->setContentsMargins(8, 0, 0, 0);
                h->addWidget(new LibelleCoupe(c.tables[i].table), 1);
                auto *n = new QLabel(QString::number(c.tables[i].rows));
                n->setStyleSheet(QStringLiteral("font-weight: 600;"));
                h->addWidget(n);
                v->addWidget(r);
            }
            if (c.tables.size() > kTablesMontrees)
                v->addWidget(ligne(QStringLiteral("… et %1 autre(s) table(s).").arg(c.tables.size() - kTablesMontrees)));
        } else {
            v->addWidget(ligne(QStringLiteral("Aucune donnée MySQL rattachée à l'idm %1.").arg(c.idm)));
        }
    }
    inventaireLayout_->addWidget(boite);
}

} // namespace kovra
