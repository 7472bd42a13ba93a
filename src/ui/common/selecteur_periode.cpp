#include "ui/common/selecteur_periode.h"

#include "theme/kovra_theme.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace kovra {

SelecteurPeriode::SelecteurPeriode(SurChangement onChanged, QWidget *parent)
    : SelecteurPeriode(std::move(onChanged), Options{}, parent)
{
}

SelecteurPeriode::SelecteurPeriode(SurChangement onChanged, Options options, QWidget *parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), options_(std::move(options)), periode_(options_.initiale)
{
    setObjectName(QStringLiteral("selecteurPeriode"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *dehors = new QHBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    auto *defile = new QScrollArea(this);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    defile->viewport()->setAutoFillBackground(false);
    auto *rangee = new QWidget(defile);
    rangee->setAutoFillBackground(false);
    auto *ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 2, 0, 2);
    ligne->setSpacing(8);
    const ThemeColors &theme = KovraTheme::current();
    const QString style =
        QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px solid %2;"
                       " border-radius: 8px; padding: 6px 12px; }"
                       "QPushButton:checked { background-color: %3; color: %4; border-color: %3; font-weight: 600; }"
                       "QPushButton:hover:!checked { background-color: %5; }")
            .arg(KovraTheme::css(theme.onSurfaceVariant), KovraTheme::css(theme.outline),
                 KovraTheme::css(theme.primaryContainer), KovraTheme::css(theme.onPrimaryContainer),
                 KovraTheme::css(QColor(theme.primary.red(), theme.primary.green(), theme.primary.blue(), 20)));
    for (PeriodeTotaux p : kPeriodesTotaux) {
        auto *puce = new QPushButton(rangee);
        puce->setObjectName(QStringLiteral("pucePeriode%1").arg(int(p)));
        puce->setCheckable(true);
        puce->setAutoDefault(false);
        puce->setCursor(Qt::PointingHandCursor);
        puce->setStyleSheet(style);
        connect(puce, &QPushButton::clicked, this, [this, p] { choisir(p); });
        ligne->addWidget(puce);
        puces_.append(puce);
    }
    ligne->addStretch(1);
    defile->setWidget(rangee);
    defile->setFixedHeight(rangee->sizeHint().height() + defile->horizontalScrollBar()->sizeHint().height() / 2);
    dehors->addWidget(defile);
    rafraichirPuces();
}

QPushButton *SelecteurPeriode::puce(PeriodeTotaux periode) const
{
    return puces_.value(int(periode));
}

QDateTime SelecteurPeriode::maintenant() const
{
    return options_.maintenant ? options_.maintenant() : QDateTime::currentDateTime();
}

void SelecteurPeriode::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (premierePublication_)
        return;
    premierePublication_ = true;
    // Once laid out: the screen learns the initial period without any tap.
    QTimer::singleShot(0, this, [this] { publier(); });
}

void SelecteurPeriode::choisir(PeriodeTotaux periode)
{
    if (periode == PeriodeTotaux::Personnalisee) {
        rafraichirPuces();
        async::fireAndForget(choisirPlage(), QStringLiteral("PERIODE"));
        return;
    }
    periode_ = periode;
    rafraichirPuces();
    publier();
}

QCoro::Task<void> SelecteurPeriode::choisirPlage()
{
    if (calendrierOuvert_)
        co_return;
    calendrierOuvert_ = true;
    QPointer<SelecteurPeriode> self = this;
    const QDate aujourdhui = maintenant().date();
    const BornesCalendrier bornes{QDate(aujourdhui.year() - 2, 1, 1), aujourdhui};
    std::optional<PlageDates> initiale;
    if (premier_)
        initiale = PlageDates{*premier_, dernier_.value_or(*premier_)};
    const ChoisirPlage choix = options_.choisirPlage ? options_.choisirPlage : ChoisirPlage(&choisirPlageDates);
    const std::optional<PlageDates> plage = co_await choix(QPointer<QWidget>(this), bornes, initiale);
    if (!self)
        co_return;
    self->calendrierOuvert_ = false;
    if (!plage)
        co_return;
    self->premier_ = plage->premier;
    self->dernier_ = plage->dernier;
    self->periode_ = PeriodeTotaux::Personnalisee;
    self->rafraichirPuces();
    self->publier();
}

void SelecteurPeriode::rafraichirPuces()
{
    for (PeriodeTotaux p : kPeriodesTotaux) {
        QPushButton *b = puce(p);
        const bool courante = p == periode_;
        b->setChecked(courante);
        b->setText(p == PeriodeTotaux::Personnalisee && !courante ? libellePeriode(p, std::nullopt, std::nullopt)
                                                                  : libellePeriode(p, premier_, dernier_));
    }
}

void SelecteurPeriode::publier()
{
    const BornesPeriode b = bornesPeriode(periode_, premier_, dernier_, maintenant());
    if (onChanged_)
        onChanged_(b.debut, b.fin, libellePeriode(periode_, premier_, dernier_));
}

} // namespace kovra
