#include "ui/conversation/actions/feuille_action_client.h"

#include "data/collaboration_repository.h"
#include "models/action_client.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "utils/async.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace kovra {

namespace {

QString styleChips()
{
    const ThemeColors &c = KovraTheme::current();
    return QStringLiteral("QPushButton[chip=\"true\"] { border: 1px solid %1; border-radius: 14px; padding: 4px 12px;"
                          " background: transparent; color: %2; }"
                          "QPushButton[chip=\"true\"]:checked { background: %3; color: %4; border-color: %3; }")
        .arg(KovraTheme::css(c.outline), KovraTheme::css(c.onSurface), KovraTheme::css(c.primaryContainer),
             KovraTheme::css(c.onPrimaryContainer));
}

QLabel *legende(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return l;
}

// The sheet's state and widgets; lives as long as the sheet's content.
class FeuilleAction : public QWidget
{
public:
    FeuilleAction(KovraSheet &sheet, QString tenantId, QString conversationId, QString authorUid, QString authorName)
        : tenantId_(std::move(tenantId)), conversationId_(std::move(conversationId)),
          authorUid_(std::move(authorUid)), authorName_(std::move(authorName))
    {
        setObjectName(QStringLiteral("feuilleActionClient"));
        setStyleSheet(styleChips());
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(16, 4, 16, 16);
        v->setSpacing(8);
        auto *titre = new QLabel(QStringLiteral("Consigner une action"));
        titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
        v->addWidget(titre);

        v->addWidget(legende(QStringLiteral("Action")));
        auto *actions = new QHBoxLayout;
        for (const ChoixAction &a : actionsClient()) {
            QPushButton *b = chip(a.libelle, QStringLiteral("action_") + a.cle);
            chipsAction_.append({a.cle, b});
            connect(b, &QPushButton::clicked, this, [this, cle = a.cle] {
                action_ = cle;
                rafraichir();
            });
            actions->addWidget(b);
        }
        actions->addStretch(1);
        v->addLayout(actions);

        v->addWidget(legende(QStringLiteral("Résultat")));
        auto *resultats = new QHBoxLayout;
        for (const ChoixAction &r : resultatsAction()) {
            QPushButton *b = chip(r.libelle, QStringLiteral("resultat_") + r.cle);
            chipsResultat_.append({r.cle, b});
            connect(b, &QPushButton::clicked, this, [this, cle = r.cle] {
                resultat_ = resultat_ == cle ? QString() : cle;
                rafraichir();
            });
            resultats->addWidget(b);
        }
        resultats->addStretch(1);
        v->addLayout(resultats);

        note_ = new ChampTexteLong(QStringLiteral("Note"), {}, 2, 5, 600);
        note_->setObjectName(QStringLiteral("noteAction"));
        v->addWidget(note_);

        auto *rangee = new QHBoxLayout;
        date_ = new QPushButton;
        date_->setObjectName(QStringLiteral("boutonDate"));
        date_->setProperty("kovraRole", QStringLiteral("text"));
        date_->setIcon(Icones::icone(QStringLiteral("event"), KovraTheme::current().primary));
        connect(date_, &QPushButton::clicked, this, [this] { async::fireAndForget(choisirDate(this), QStringLiteral("ACTION CLIENT")); });
        rangee->addWidget(date_);
        retirer_ = new QToolButton;
        retirer_->setObjectName(QStringLiteral("retirerDate"));
        retirer_->setToolTip(QStringLiteral("Retirer la date"));
        retirer_->setAutoRaise(true);
        retirer_->setIcon(Icones::icone(QStringLiteral("close"), KovraTheme::current().onSurfaceVariant));
        connect(retirer_, &QToolButton::clicked, this, [this] {
            rappel_.reset();
            rafraichir();
        });
        rangee->addWidget(retirer_);
        rangee->addStretch(1);
        v->addLayout(rangee);

        auto *enregistrer = new QPushButton(QStringLiteral("Enregistrer"));
        enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
        enregistrer->setProperty("kovraRole", QStringLiteral("raised"));
        enregistrer->setMinimumHeight(40);
        connect(enregistrer, &QPushButton::clicked, &sheet, [this, &sheet] { sheet.fermer(enregistrerNote()); });
        v->addWidget(enregistrer);
        rafraichir();
    }

private:
    static QPushButton *chip(const QString &texte, const QString &objet)
    {
        auto *b = new QPushButton(texte);
        b->setObjectName(objet);
        b->setProperty("chip", true);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    }

    void rafraichir()
    {
        for (const auto &[cle, b] : chipsAction_)
            b->setChecked(cle == action_);
        for (const auto &[cle, b] : chipsResultat_)
            b->setChecked(cle == resultat_);
        date_->setText(rappel_ ? QStringLiteral("Rappeler le ") + dateRappel(*rappel_) : QStringLiteral("Rappeler le…"));
        retirer_->setVisible(rappel_.has_value());
    }

    static QCoro::Task<void> choisirDate(QPointer<FeuilleAction> self)
    {
        const QDateTime maintenant = QDateTime::currentDateTime();
        const QDate propose = self->rappel_.value_or(maintenant.addSecs(24 * 3600).date());
        auto *d = new ChoixDateRappel(propose, maintenant.date(), maintenant.addDays(365).date(), self->window());
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto choisie = std::make_shared<std::optional<QDate>>();
        QObject::connect(d, &QDialog::accepted, d, [d, choisie] { *choisie = d->date(); });
        d->open();
        auto fermeture = attendreFermeture(d);
        co_await std::move(fermeture);
        if (self && *choisie) {
            self->rappel_ = *choisie;
            self->rafraichir();
        }
    }

    QString enregistrerNote()
    {
        const QString resume = texteActionClient(action_, note_->texte(), rappel_, resultat_);
        async::fireAndForget(CollaborationRepository(tenantId_).addNote(conversationId_, authorName_, authorUid_, resume)
                                 .then([](const backend::DocumentRef &) {}),
                             QStringLiteral("ACTION CLIENT"));
        return resume;
    }

    QString tenantId_, conversationId_, authorUid_, authorName_;
    QString action_ = QStringLiteral("appel");
    QString resultat_;
    std::optional<QDate> rappel_;
    QList<std::pair<QString, QPushButton *>> chipsAction_;
    QList<std::pair<QString, QPushButton *>> chipsResultat_;
    ChampTexteLong *note_ = nullptr;
    QPushButton *date_ = nullptr;
    QToolButton *retirer_ = nullptr;
};

} // namespace

ChoixDateRappel::ChoixDateRappel(QDate propose, QDate premier, QDate dernier, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("choixDateRappel"));
    setWindowTitle(QStringLiteral("Rappeler le…"));
    setWindowModality(Qt::WindowModal);
    auto *v = new QVBoxLayout(this);
    calendrier_ = new QCalendarWidget;
    calendrier_->setLocale(QLocale(QLocale::French, QLocale::France));
    calendrier_->setMinimumDate(premier);
    calendrier_->setMaximumDate(dernier);
    calendrier_->setSelectedDate(propose);
    calendrier_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    v->addWidget(calendrier_);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *choisir = new QPushButton(QStringLiteral("Choisir"));
    choisir->setObjectName(QStringLiteral("boutonChoisir"));
    choisir->setProperty("kovraRole", QStringLiteral("raised"));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(choisir, &QPushButton::clicked, this, &QDialog::accept);
    boutons->addWidget(annuler);
    boutons->addWidget(choisir);
    v->addLayout(boutons);
}

QDate ChoixDateRappel::date() const
{
    return calendrier_->selectedDate();
}

QCoro::Task<std::optional<QString>> consignerActionClient(QPointer<QWidget> contexte, QString authorName,
                                                          QString authorUid, QString conversationId, QString tenantId)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.closeButton = false;
    auto feuille = showKovraSheet(
        contexte.data(),
        [=](KovraSheet &sheet) -> QWidget * { return new FeuilleAction(sheet, tenantId, conversationId, authorUid, authorName); },
        options);
    const std::optional<QVariant> r = co_await std::move(feuille);
    if (!r)
        co_return std::nullopt;
    co_return r->toString();
}

} // namespace kovra
