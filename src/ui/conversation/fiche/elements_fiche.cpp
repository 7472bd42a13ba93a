#include "ui/conversation/fiche/elements_fiche.h"

#include "theme/kovra_theme.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/typo.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QTimer>

namespace kovra {

QColor couleurIndice()
{
    return KovraTheme::current().onSurfaceVariant;
}

LigneFiche::LigneFiche(const QString &libelle, const QString &valeur, const OptionsLigne &options, QWidget *parent)
    : QWidget(parent), libelle_(libelle), valeur_(valeur.trimmed()), copiable_(options.copiable)
{
    setObjectName(QStringLiteral("ligneFiche"));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 3, 0, 3);
    ligne->setSpacing(10);
    auto *gauche = new QLabel(libelle, this);
    gauche->setObjectName(QStringLiteral("libelle"));
    gauche->setFixedWidth(options.largeurLibelle);
    gauche->setWordWrap(true);
    gauche->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gauche->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
    gauche->setFont(policeDeTaille(font(), 13));
    ligne->addWidget(gauche, 0, Qt::AlignTop);
    valeurLabel_ = new QLabel(valeur_, this);
    valeurLabel_->setObjectName(QStringLiteral("valeur"));
    valeurLabel_->setWordWrap(true);
    valeurLabel_->setTextFormat(Qt::PlainText);
    valeurLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont f = policeDeTaille(font(), 13.5);
    if (options.couleur || options.gras)
        f.setWeight(options.gras ? QFont::Bold : QFont::DemiBold);
    else
        f.setWeight(QFont::Medium);
    valeurLabel_->setFont(f);
    if (options.couleur)
        valeurLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(*options.couleur)));
    ligne->addWidget(valeurLabel_, 1);
    if (copiable_) {
        setToolTip(QStringLiteral("Appui long pour copier"));
        appui_ = new QTimer(this);
        appui_->setSingleShot(true);
        appui_->setInterval(kAppuiLongMs);
        connect(appui_, &QTimer::timeout, this, &LigneFiche::copier);
    }
}

void LigneFiche::copier()
{
    if (!copiable_)
        return;
    QApplication::clipboard()->setText(valeur_);
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(libelle_ + QStringLiteral(" copié"), 2000));
}

void LigneFiche::mousePressEvent(QMouseEvent *event)
{
    if (appui_ && event->button() == Qt::LeftButton)
        appui_->start();
    QWidget::mousePressEvent(event);
}

void LigneFiche::mouseReleaseEvent(QMouseEvent *event)
{
    if (appui_)
        appui_->stop();
    QWidget::mouseReleaseEvent(event);
}

LigneFiche *ligneFiche(const QString &libelle, const QString &valeur, const OptionsLigne &options)
{
    if (valeur.trimmed().isEmpty())
        return nullptr;
    return new LigneFiche(libelle, valeur, options);
}

Interrupteur::Interrupteur(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("interrupteur"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Interrupteur::sizeHint() const
{
    return QSize(44, 26);
}

void Interrupteur::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = KovraTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF piste = QRectF(rect()).adjusted(2, 4, -2, -4);
    QColor fond = isChecked() ? c.primary : c.outline;
    if (!isEnabled())
        fond.setAlphaF(0.38f);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawRoundedRect(piste, piste.height() / 2, piste.height() / 2);
    const qreal d = piste.height() - 4;
    const qreal x = isChecked() ? piste.right() - d - 2 : piste.left() + 2;
    p.setBrush(isChecked() ? c.onPrimary : c.surface);
    p.drawEllipse(QRectF(x, piste.top() + 2, d, d));
}

LigneInterrupteur::LigneInterrupteur(const QString &titre, const QString &sousTitre, bool actif, bool titreGras,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ligneInterrupteur"));
    setCursor(Qt::PointingHandCursor);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 4, 0, 4);
    ligne->setSpacing(12);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(1);
    titre_ = new QLabel(titre, this);
    titre_->setObjectName(QStringLiteral("titre"));
    titre_->setWordWrap(true);
    titre_->setFont(policeDeTaille(font(), 14.5, titreGras ? QFont::DemiBold : QFont::Normal));
    textes->addWidget(titre_);
    sousTitre_ = new QLabel(sousTitre, this);
    sousTitre_->setObjectName(QStringLiteral("sousTitre"));
    sousTitre_->setWordWrap(true);
    sousTitre_->setFont(policeDeTaille(font(), 12.5));
    sousTitre_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
    sousTitre_->setVisible(!sousTitre.isEmpty());
    textes->addWidget(sousTitre_);
    ligne->addLayout(textes, 1);
    interrupteur_ = new Interrupteur(this);
    interrupteur_->setChecked(actif);
    ligne->addWidget(interrupteur_, 0, Qt::AlignVCenter);
    connect(interrupteur_, &QAbstractButton::toggled, this, &LigneInterrupteur::bascule);
}

bool LigneInterrupteur::actif() const
{
    return interrupteur_->isChecked();
}

void LigneInterrupteur::setSousTitre(const QString &texte)
{
    sousTitre_->setText(texte);
    sousTitre_->setVisible(!texte.isEmpty());
}

void LigneInterrupteur::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && interrupteur_->isEnabled())
        interrupteur_->toggle();
    QWidget::mouseReleaseEvent(event);
}

LigneCliquable::LigneCliquable(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void LigneCliquable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void LigneCliquable::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

QComboBox *listeDeroulante(const QString &nom)
{
    auto *c = new QComboBox;
    c->setObjectName(nom);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(12);
    return c;
}

QLabel *titreSectionFiche(const QString &titre)
{
    auto *l = new QLabel(titre.toUpper());
    l->setObjectName(QStringLiteral("titreSection"));
    QFont f = policeDeTaille(l->font(), 11.5, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
    l->setContentsMargins(0, 14, 0, 4);
    l->setWordWrap(true);
    return l;
}

QLabel *noteFiche(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setObjectName(QStringLiteral("noteFiche"));
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), 12));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
    return l;
}

QLabel *boiteOmbree(const QString &texte)
{
    const ThemeColors &c = KovraTheme::current();
    auto *l = new QLabel(texte);
    l->setObjectName(QStringLiteral("boiteOmbree"));
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 10px 12px; }")
                         .arg(KovraTheme::css(c.inputFill), KovraTheme::css(c.onSurface)));
    return l;
}

} // namespace kovra
