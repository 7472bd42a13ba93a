#include "ui/common/bandeau_plafond.h"

#include "services/texte_erreur.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/typo.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace kovra {

BandeauPlafond::BandeauPlafond(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bandeauPlafond"));
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 6, 8, 6);
    ligne->setSpacing(8);
    icone_ = new QLabel(this);
    ligne->addWidget(icone_, 0, Qt::AlignVCenter);
    texte_ = new QLabel(this);
    texte_->setObjectName(QStringLiteral("texteBandeauPlafond"));
    texte_->setWordWrap(true);
    texte_->setFont(policeDeTaille(texte_->font(), 12.5));
    ligne->addWidget(texte_, 1);
    chargerPlus_ = new QPushButton(QStringLiteral("Charger plus"), this);
    chargerPlus_->setObjectName(QStringLiteral("chargerPlus"));
    chargerPlus_->setProperty("kovraRole", QStringLiteral("text"));
    chargerPlus_->hide();
    connect(chargerPlus_, &QPushButton::clicked, this, [this] {
        if (donnees_.chargerPlus)
            donnees_.chargerPlus();
    });
    ligne->addWidget(chargerPlus_);
    anneau_ = new IndicateurProgression(18, this);
    anneau_->hide();
    ligne->addWidget(anneau_);
    appliquerCouleurs();
    rafraichir();
}

QString BandeauPlafond::nombre(qint64 n)
{
    const bool negatif = n < 0;
    QString chiffres = QString::number(negatif ? -n : n);
    for (qsizetype i = chiffres.size() - 3; i > 0; i -= 3)
        chiffres.insert(i, QChar(0x202F));
    return negatif ? QLatin1Char('-') + chiffres : chiffres;
}

QString BandeauPlafond::texte(qint64 affiches, std::optional<qint64> total, const QString &message)
{
    QString t = nombre(affiches) + QStringLiteral(" premiers affichés");
    if (total && *total > affiches)
        t += QStringLiteral(" sur ") + nombre(*total);
    return t + QStringLiteral(". ") + message;
}

QString BandeauPlafond::texte() const
{
    return texte_->text();
}

void BandeauPlafond::configurer(Donnees donnees)
{
    donnees_ = std::move(donnees);
    if (!donnees_.total) {
        cleComptee_.reset();
        total_.reset();
        totalEchoue_ = false;
        ++comptage_;
    } else if (cleComptee_ != donnees_.cle) {
        cleComptee_ = donnees_.cle;
        total_.reset();
        totalEchoue_ = false;
        const quint64 generation = ++comptage_;
        async::fireAndForget(compter(generation, donnees_.total), QStringLiteral("LISTE"));
    }
    rafraichir();
}

QCoro::Task<void> BandeauPlafond::compter(quint64 generation, std::function<QCoro::Task<std::optional<qint64>>()> total)
{
    QPointer<BandeauPlafond> self = this;
    std::optional<qint64> resultat;
    bool echec = false;
    try {
        resultat = co_await total();
    } catch (...) {
        echec = true;
        log::failure(QStringLiteral("LISTE"), QStringLiteral("comptage du total"), texteErreur(std::current_exception()));
    }
    if (!self || self->comptage_ != generation)
        co_return;
    self->total_ = resultat;
    self->totalEchoue_ = echec || !resultat;
    self->rafraichir();
}

void BandeauPlafond::setChargement(bool enCours)
{
    chargement_ = enCours;
    rafraichir();
}

void BandeauPlafond::rafraichir()
{
    texte_->setText(texte(donnees_.affiches, total_, donnees_.message));
    const bool avecChargement = bool(donnees_.chargerPlus);
    chargerPlus_->setVisible(avecChargement && !chargement_);
    anneau_->setVisible(avecChargement && chargement_);
}

void BandeauPlafond::appliquerCouleurs()
{
    const ThemeColors &theme = KovraTheme::current();
    // The tertiary container of the scheme: a soft hue apart from the brand.
    const QColor fond = theme.dark ? QColor(0x3B, 0x4A, 0x5C) : QColor(0xDC, 0xE8, 0xF5);
    const QColor encre = theme.dark ? QColor(0xD6, 0xE4, 0xF7) : QColor(0x0F, 0x2A, 0x44);
    setStyleSheet(QStringLiteral("QWidget#bandeauPlafond { background-color: %1; }"
                                 "QLabel#texteBandeauPlafond { color: %2; }"
                                 "QPushButton#chargerPlus { color: %2; }")
                      .arg(KovraTheme::css(fond), KovraTheme::css(encre)));
    icone_->setPixmap(Icones::pixmap(QStringLiteral("info_outline"), 18, encre, devicePixelRatioF()));
}

void BandeauPlafond::changeEvent(QEvent *event)
{
    // Its own style sheet changes its palette too: one pass per theme change.
    if (event->type() == QEvent::PaletteChange && !enCouleurs_) {
        enCouleurs_ = true;
        appliquerCouleurs();
        enCouleurs_ = false;
    }
    QWidget::changeEvent(event);
}

} // namespace kovra
