#include "ui/ai/bouton_ia.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kovra {

BoutonIA::BoutonIA(OptionsBoutonIA options, QWidget *parent) : QPushButton(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("boutonIA"));
    setProperty("kovraRole", options_.plein ? QStringLiteral("raised") : QStringLiteral("text"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(options_.libelle);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 6, 14, 6);
    ligne->setSpacing(8);
    if (!options_.pleineLargeur)
        ligne->setSizeConstraint(QLayout::SetDefaultConstraint);
    icone_ = new QLabel(this);
    icone_->setFixedSize(options_.tailleIcone, options_.tailleIcone);
    roue_ = new IndicateurProgression(options_.tailleIcone, this);
    roue_->setCouleur(options_.plein ? QColor(Qt::white) : kAccent);
    roue_->hide();
    texte_ = new QLabel(this);
    texte_->setObjectName(QStringLiteral("libelleBoutonIA"));
    for (QWidget *w : std::initializer_list<QWidget *>{icone_, roue_, texte_})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (options_.pleineLargeur)
        ligne->addStretch(1);
    ligne->addWidget(icone_);
    ligne->addWidget(roue_);
    ligne->addWidget(texte_);
    if (options_.pleineLargeur)
        ligne->addStretch(1);
    setSizePolicy(options_.pleineLargeur ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (action_ && !enCours_)
            action_();
    });
    actualiser();
}

void BoutonIA::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    actualiser();
}

void BoutonIA::setEnCours(bool enCours)
{
    enCours_ = enCours;
    actualiser();
}

QString BoutonIA::libelleAffiche() const { return texte_->text(); }

bool BoutonIA::spinnerVisible() const { return !roue_->isHidden(); }

void BoutonIA::actualiser()
{
    setEnabled(action_ && !enCours_);
    texte_->setText(enCours_ && !options_.libelleEnCours.isEmpty() ? options_.libelleEnCours : options_.libelle);
    roue_->setVisible(enCours_);
    icone_->setVisible(!enCours_);
    const ThemeColors &c = KovraTheme::current();
    QColor encre = options_.plein ? c.onPrimary : kAccent;
    if (!isEnabled() && !enCours_)
        encre = c.onSurfaceVariant;
    icone_->setPixmap(Icones::pixmap(kIcone, options_.tailleIcone, encre, devicePixelRatioF()));
    texte_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(KovraTheme::css(encre)));
    updateGeometry();
}

QSize BoutonIA::sizeHint() const
{
    const QSize s = layout()->sizeHint();
    return {s.width(), qMax(s.height(), 36)};
}

QSize BoutonIA::minimumSizeHint() const { return sizeHint(); }

void BoutonIA::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && texte_)
        actualiser();
}

} // namespace kovra
