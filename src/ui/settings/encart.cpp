#include "ui/settings/encart.h"

#include "ui/common/icones.h"
#include "ui/common/typo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kovra {

namespace {

QColor teinte(QColor c, qreal opacite)
{
    c.setAlphaF(opacite);
    return c;
}

} // namespace

Encart::Encart(QColor couleur, QString icone, QString texte, bool bordure, QWidget *parent)
    : QFrame(parent)
    , couleur_(std::move(couleur))
    , icone_(std::move(icone))
    , bordure_(bordure)
{
    setObjectName(QStringLiteral("encart"));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 10, 12, 10);
    ligne->setSpacing(10);
    icon_ = new QLabel;
    icon_->setFixedSize(20, 20);
    ligne->addWidget(icon_, 0, Qt::AlignTop);
    colonne_ = new QVBoxLayout;
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(6);
    texte_ = new QLabel(texte);
    texte_->setObjectName(QStringLiteral("encartTexte"));
    texte_->setWordWrap(true);
    texte_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texte_->setFont(policeDeTaille(font(), 13.5));
    colonne_->addWidget(texte_);
    ligne->addLayout(colonne_, 1);
    appliquerCouleurs();
}

void Encart::setTexte(const QString &texte) { texte_->setText(texte); }
QString Encart::texte() const { return texte_->text(); }

void Encart::ajouter(QWidget *contenu) { colonne_->addWidget(contenu); }

void Encart::appliquerCouleurs()
{
    icon_->setPixmap(Icones::pixmap(icone_, 20, couleur_, devicePixelRatioF()));
    QPalette p = texte_->palette();
    // The red and the orange read on both themes; the text keeps the theme's
    // ink for the other colours, which are too dark on a dark surface.
    p.setColor(QPalette::WindowText, couleur_ == kRouge ? couleur_ : palette().color(QPalette::WindowText));
    texte_->setPalette(p);
}

void Encart::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        appliquerCouleurs();
}

void Encart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(teinte(couleur_, 0.10));
    p.setPen(bordure_ ? QPen(teinte(couleur_, 0.55), 1) : Qt::NoPen);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

Compteur::Compteur(int nombre, QString libelle, QColor couleur, QWidget *parent)
    : QWidget(parent)
    , couleur_(std::move(couleur))
{
    setObjectName(QStringLiteral("compteur"));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 6, 12, 6);
    libelle_ = new QLabel(QStringLiteral("<b>%1</b> %2").arg(nombre).arg(libelle.toHtmlEscaped()));
    libelle_->setTextFormat(Qt::RichText);
    QPalette p = libelle_->palette();
    p.setColor(QPalette::WindowText, couleur_);
    libelle_->setPalette(p);
    libelle_->setFont(policeDeTaille(font(), 13.5));
    ligne->addWidget(libelle_);
}

QString Compteur::texte() const
{
    QTextDocument d;
    d.setHtml(libelle_->text());
    return d.toPlainText();
}

void Compteur::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(teinte(couleur_, 0.10));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace kovra
