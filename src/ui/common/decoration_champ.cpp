#include "ui/common/decoration_champ.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/texte_limite.h"
#include "ui/common/typo.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

ChampDecore::ChampDecore(QWidget *champ, const DecorationChamp &d, QWidget *parent) : QWidget(parent), champ_(champ)
{
    setObjectName(QStringLiteral("champDecore"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    label_ = new QLabel(d.label, this);
    label_->setObjectName(QStringLiteral("labelChamp"));
    label_->setFont(policeDeTaille(label_->font(), 13, QFont::DemiBold));
    label_->setBuddy(champ);
    // A field under a heading of its own takes no label: no empty line above its box.
    label_->setVisible(!d.label.isEmpty());
    colonne->addWidget(label_);

    boite_ = new QWidget(this);
    boite_->setObjectName(QStringLiteral("boiteChamp"));
    boite_->setAttribute(Qt::WA_StyledBackground);
    auto *ligne = new QHBoxLayout(boite_);
    ligne->setContentsMargins(14, 4, 14, 4);
    ligne->setSpacing(8);
    if (d.prefixe) {
        d.prefixe->setParent(boite_);
        ligne->addWidget(d.prefixe);
    }
    champ->setParent(boite_);
    ligne->addWidget(champ, 1);
    if (!d.suffixeTexte.isEmpty()) {
        auto *suffixe = new QLabel(d.suffixeTexte, boite_);
        suffixe->setObjectName(QStringLiteral("suffixeTexte"));
        ligne->addWidget(suffixe);
    }
    if (d.suffixe) {
        d.suffixe->setParent(boite_);
        ligne->addWidget(d.suffixe);
    }
    if (auto *liste = qobject_cast<QComboBox *>(champ)) {
        // The list draws no frame nor arrow of its own: the box's arrow opens it.
        fleche_ = new QToolButton(boite_);
        fleche_->setObjectName(QStringLiteral("flecheListe"));
        fleche_->setAutoRaise(true);
        fleche_->setFocusPolicy(Qt::NoFocus);
        fleche_->setCursor(Qt::PointingHandCursor);
        fleche_->setIconSize(QSize(22, 22));
        fleche_->setAccessibleName(QStringLiteral("Ouvrir la liste"));
        fleche_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px; }"));
        connect(fleche_, &QToolButton::clicked, liste, [liste] {
            if (liste->isEnabled())
                liste->showPopup();
        });
        ligne->addWidget(fleche_);
    }
    colonne->addWidget(boite_);

    if (!d.aide.isEmpty()) {
        auto *aide = new TexteLimite(d.aide, 4, this);
        aide->setObjectName(QStringLiteral("aideChamp"));
        aide->setTaillePixels(12);
        aide->setContentsMargins(14, 0, 14, 0);
        aide_ = aide;
        colonne->addWidget(aide);
    }
    if (!d.exemple.isEmpty()) {
        if (auto *l = qobject_cast<QLineEdit *>(champ))
            l->setPlaceholderText(d.exemple);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(champ))
            p->setPlaceholderText(d.exemple);
        else if (auto *t = qobject_cast<QTextEdit *>(champ))
            t->setPlaceholderText(d.exemple);
        else if (auto *c = qobject_cast<QComboBox *>(champ))
            c->setPlaceholderText(d.exemple);
    }
    if (champ->accessibleName().isEmpty())
        champ->setAccessibleName(d.label);
    champ->installEventFilter(this);
    appliquerStyle();
}

bool ChampDecore::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == champ_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focus_ = event->type() == QEvent::FocusIn;
        appliquerStyle();
    }
    if (watched == champ_ && fleche_ && event->type() == QEvent::EnabledChange)
        appliquerStyle();
    return QWidget::eventFilter(watched, event);
}

void ChampDecore::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        appliquerStyle();
    QWidget::changeEvent(event);
}

void ChampDecore::appliquerStyle()
{
    const ThemeColors &theme = KovraTheme::current();
    QColor choisie = theme.primary;
    choisie.setAlphaF(0.14);
    QColor inactif = theme.onSurface;
    inactif.setAlphaF(0.38);
    // The box draws the outline; the field inside draws none of its own. A
    // drop-down's list opens on the surface of the theme, the current line tinted.
    boite_->setStyleSheet(QStringLiteral("QWidget#boiteChamp { background-color: %1; border: %2px solid %3;"
                                         " border-radius: 10px; }"
                                         "QWidget#boiteChamp QLineEdit, QWidget#boiteChamp QPlainTextEdit,"
                                         " QWidget#boiteChamp QSpinBox, QWidget#boiteChamp QDoubleSpinBox,"
                                         " QWidget#boiteChamp QComboBox"
                                         " { background: transparent; border: none; padding: 6px 0px; }"
                                         "QWidget#boiteChamp QComboBox { color: %4; }"
                                         "QWidget#boiteChamp QComboBox:disabled { color: %7; }"
                                         "QWidget#boiteChamp QComboBox::drop-down { border: none; width: 0px; }"
                                         "QWidget#boiteChamp QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"
                                         "QWidget#boiteChamp QComboBox QAbstractItemView { background-color: %5; color: %4;"
                                         " border: 1px solid %3; outline: 0px; padding: 4px;"
                                         " selection-background-color: %6; selection-color: %4; }")
                              .arg(KovraTheme::css(theme.inputFill))
                              .arg(focus_ ? 2 : 1)
                              .arg(KovraTheme::css(focus_ ? theme.primary : theme.outline))
                              .arg(KovraTheme::css(theme.onSurface), KovraTheme::css(theme.surface),
                                   KovraTheme::css(choisie), KovraTheme::css(inactif)));
    if (fleche_) {
        QColor couleur = theme.onSurfaceVariant;
        if (!champ_->isEnabled())
            couleur.setAlphaF(0.38);
        fleche_->setIcon(Icones::icone(QStringLiteral("expand_more"), couleur));
        fleche_->setEnabled(champ_->isEnabled());
    }
    if (auto *aide = qobject_cast<TexteLimite *>(aide_))
        aide->setCouleur(theme.onSurfaceVariant);
}

ChampDecore *decorationChamp(QWidget *champ, const DecorationChamp &decoration)
{
    return new ChampDecore(champ, decoration);
}

} // namespace kovra
