#include "ui/common/choix_plage_dates.h"

#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/common/attente_fermeture.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace kovra {

ChoixPlageDates::ChoixPlageDates(QDate min, QDate max, std::optional<PlageDates> initiale, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("choixPlageDates"));
    setWindowTitle(QStringLiteral("Choisir la période"));
    setWindowModality(Qt::ApplicationModal);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 18, 20, 14);
    colonne->setSpacing(10);
    resume_ = new QLabel(this);
    resume_->setObjectName(QStringLiteral("resumePlage"));
    QFont f = resume_->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setBold(true);
    resume_->setFont(f);
    colonne->addWidget(resume_);
    calendrier_ = new QCalendarWidget(this);
    calendrier_->setLocale(QLocale(QLocale::French, QLocale::France));
    calendrier_->setFirstDayOfWeek(Qt::Monday);
    calendrier_->setGridVisible(false);
    calendrier_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendrier_->setDateRange(min, max);
    colonne->addWidget(calendrier_);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(annuler);
    valider_ = new QPushButton(QStringLiteral("Valider"), this);
    valider_->setObjectName(QStringLiteral("validerPlage"));
    valider_->setProperty("kovraRole", QStringLiteral("text"));
    valider_->setAutoDefault(false);
    connect(valider_, &QPushButton::clicked, this, &QDialog::accept);
    boutons->addWidget(valider_);
    colonne->addLayout(boutons);
    connect(calendrier_, &QCalendarWidget::clicked, this, &ChoixPlageDates::cliquer);
    if (initiale && initiale->premier.isValid()) {
        premier_ = initiale->premier;
        if (initiale->dernier.isValid())
            dernier_ = initiale->dernier;
        calendrier_->setSelectedDate(initiale->premier);
    }
    surligner();
}

std::optional<PlageDates> ChoixPlageDates::plage() const
{
    if (!premier_)
        return std::nullopt;
    return PlageDates{*premier_, dernier_.value_or(*premier_)};
}

void ChoixPlageDates::cliquer(QDate jour)
{
    if (!premier_ || dernier_) {
        premier_ = jour;
        dernier_.reset();
    } else if (jour < *premier_) {
        dernier_ = premier_;
        premier_ = jour;
    } else {
        dernier_ = jour;
    }
    surligner();
}

void ChoixPlageDates::surligner()
{
    for (const QDate &d : std::as_const(surlignes_))
        calendrier_->setDateTextFormat(d, QTextCharFormat());
    surlignes_.clear();
    const std::optional<PlageDates> p = plage();
    valider_->setEnabled(p.has_value());
    if (!p) {
        resume_->setText(QStringLiteral("Choisissez le premier jour"));
        return;
    }
    const ThemeColors &theme = KovraTheme::current();
    QTextCharFormat format;
    format.setBackground(theme.primaryContainer);
    format.setForeground(theme.onPrimaryContainer);
    for (QDate d = p->premier; d <= p->dernier; d = d.addDays(1)) {
        calendrier_->setDateTextFormat(d, format);
        surlignes_.append(d);
    }
    const QLocale fr(QLocale::French, QLocale::France);
    const QString format1 = QStringLiteral("d MMM yyyy");
    resume_->setText(p->premier == p->dernier ? fr.toString(p->premier, format1)
                                              : fr.toString(p->premier, format1) + QStringLiteral(" – ") +
                                                    fr.toString(p->dernier, format1));
}

QCoro::Task<std::optional<PlageDates>> choisirPlageDates(QPointer<QWidget> contexte, BornesCalendrier bornes,
                                                         std::optional<PlageDates> initiale)
{
    return choisirPlageDatesTitree(std::move(contexte), bornes, std::move(initiale), QString());
}

QCoro::Task<std::optional<PlageDates>> choisirPlageDatesTitree(QPointer<QWidget> contexte, BornesCalendrier bornes,
                                                               std::optional<PlageDates> initiale, QString titre)
{
    QWidget *hote = contexte ? contexte.data() : Navigateur::racine();
    if (!hote)
        co_return std::nullopt;
    QPointer<ChoixPlageDates> dialogue = new ChoixPlageDates(bornes.min, bornes.max, initiale, hote->window());
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    if (!titre.isEmpty())
        dialogue->setWindowTitle(titre);
    dialogue->open();
    // The range is read as the dialog closes, before it goes away.
    auto plage = std::make_shared<std::optional<PlageDates>>();
    QObject::connect(dialogue, &QDialog::accepted, dialogue, [plage, d = dialogue.data()] { *plage = d->plage(); });
    const int code = co_await attendreFermeture(dialogue);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *plage;
}

} // namespace kovra
