#include "ui/templates/envoi_commun.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

DeuxSegments::DeuxSegments(QString valeurGauche, QString texteGauche, QString valeurDroite, QString texteDroite,
                           QWidget *parent)
    : QWidget(parent)
{
    const ThemeColors &c = KovraTheme::current();
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 2, 0, 2);
    ligne->setSpacing(0);
    groupe_ = new QButtonGroup(this);
    groupe_->setExclusive(true);
    const QString style =
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 7px 14px; background: transparent; color: %2; "
                       "border-top-%4-radius: 16px; border-bottom-%4-radius: 16px; } "
                       "QPushButton:checked { background: %3; color: %5; font-weight: 600; }");
    const struct
    {
        QString valeur;
        QString texte;
        const char *cote;
    } segments[] = {{valeurGauche, texteGauche, "left"}, {valeurDroite, texteDroite, "right"}};
    for (const auto &s : segments) {
        auto *b = new QPushButton(s.texte, this);
        b->setObjectName(QStringLiteral("segment_") + s.valeur);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("valeur", s.valeur);
        b->setStyleSheet(style.arg(KovraTheme::css(c.outline), KovraTheme::css(c.onSurface),
                                   KovraTheme::css(c.primaryContainer), QString::fromLatin1(s.cote),
                                   KovraTheme::css(c.onPrimaryContainer)));
        groupe_->addButton(b);
        ligne->addWidget(b, 1);
    }
    groupe_->buttons().first()->setChecked(true);
    connect(groupe_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton *b) { Q_EMIT choisi(b->property("valeur").toString()); });
}

QString DeuxSegments::valeur() const
{
    QAbstractButton *b = groupe_->checkedButton();
    return b ? b->property("valeur").toString() : QString();
}

void DeuxSegments::setValeur(const QString &valeur)
{
    if (QPushButton *b = segment(valeur))
        b->setChecked(true);
}

QPushButton *DeuxSegments::segment(const QString &valeur) const
{
    for (QAbstractButton *b : groupe_->buttons())
        if (b->property("valeur").toString() == valeur)
            return static_cast<QPushButton *>(b);
    return nullptr;
}

ListeOptions::ListeOptions(QString texteAucun, QString libelle, QWidget *parent)
    : QWidget(parent), texteAucun_(std::move(texteAucun))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    if (!libelle.isEmpty()) {
        auto *l = new QLabel(libelle);
        l->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                             .arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
        colonne->addWidget(l);
    }
    combo_ = new QComboBox;
    combo_->setMinimumHeight(36);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(12);
    if (!texteAucun_.isEmpty())
        combo_->addItem(texteAucun_);
    else
        combo_->setPlaceholderText(libelle);
    colonne->addWidget(combo_);
    connect(combo_, &QComboBox::activated, this, [this] { Q_EMIT change(choix()); });
}

void ListeOptions::setOptions(const QStringList &options)
{
    const std::optional<QString> avant = choix();
    options_ = options;
    const QSignalBlocker bloque(combo_);
    combo_->clear();
    if (!texteAucun_.isEmpty())
        combo_->addItem(texteAucun_);
    for (const QString &o : options_)
        combo_->addItem(o, o);
    setChoix(avant);
}

std::optional<QString> ListeOptions::choix() const
{
    const QVariant v = combo_->currentData();
    if (combo_->currentIndex() < 0 || !v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<int> ListeOptions::indexChoisi() const
{
    if (!choix())
        return std::nullopt;
    const int i = combo_->currentIndex() - (texteAucun_.isEmpty() ? 0 : 1);
    return i >= 0 && i < options_.size() ? std::optional<int>(i) : std::nullopt;
}

void ListeOptions::setChoix(const std::optional<QString> &choix)
{
    const QSignalBlocker bloque(combo_);
    if (!choix) {
        combo_->setCurrentIndex(texteAucun_.isEmpty() ? -1 : 0);
        return;
    }
    int i = combo_->findData(*choix);
    if (i < 0) {
        combo_->addItem(*choix, *choix);
        i = combo_->count() - 1;
    }
    combo_->setCurrentIndex(i);
}

QLabel *boiteCorpsModele(const QString &corps)
{
    const ThemeColors &c = KovraTheme::current();
    auto *l = new QLabel(corps);
    l->setObjectName(QStringLiteral("corpsModele"));
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QColor fond = c.onSurface;
    fond.setAlphaF(c.dark ? 0.10 : 0.06);
    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px;")
                         .arg(fond.name(QColor::HexArgb), KovraTheme::css(c.onSurface)));
    return l;
}

std::optional<QString> nomDeLExpediteur()
{
    const AuthController *a = ContexteSession::instance().auth();
    if (!a || !a->user())
        return std::nullopt;
    return a->user()->displayName();
}

QString uidDeLExpediteur()
{
    const AuthController *a = ContexteSession::instance().auth();
    return a && a->user() ? a->user()->uid() : QString();
}

} // namespace kovra
