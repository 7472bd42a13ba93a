#include "ui/common/sheet_header.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/texte_limite.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

PoigneeSheet::PoigneeSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("poigneeSheet"));
    setFixedHeight(kHauteur);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PoigneeSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = KovraTheme::current().onSurfaceVariant;
    c.setAlphaF(0.4f);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF((width() - 32) / 2.0, (height() - 4) / 2.0, 32, 4), 2, 2);
}

SheetHeader::SheetHeader(QString titre, QString sousTitre, QList<QWidget *> actions, QMargins marges, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new PoigneeSheet(this));

    auto *ligne = new QHBoxLayout;
    ligne->setContentsMargins(marges);
    ligne->setSpacing(4);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    if (!titre.isEmpty()) {
        titre_ = new TexteLimite(titre, 2, this);
        titre_->setObjectName(QStringLiteral("titreSheet"));
        titre_->setGras(true);
        titre_->setTaillePixels(18);
        textes->addWidget(titre_);
    }
    if (!sousTitre.isEmpty()) {
        sousTitre_ = new TexteLimite(sousTitre, 2, this);
        sousTitre_->setObjectName(QStringLiteral("sousTitreSheet"));
        sousTitre_->setTaillePixels(13);
        textes->addWidget(sousTitre_);
    }
    ligne->addLayout(textes, 1);
    for (QWidget *action : actions) {
        action->setParent(this);
        ligne->addWidget(action, 0, Qt::AlignTop);
    }
    fermer_ = new QToolButton(this);
    fermer_->setObjectName(QStringLiteral("fermerSheetHeader"));
    fermer_->setAutoRaise(true);
    fermer_->setToolTip(QStringLiteral("Fermer"));
    fermer_->setAccessibleName(QStringLiteral("Fermer"));
    fermer_->setIconSize(QSize(22, 22));
    fermer_->setFixedSize(36, 36);
    fermer_->setCursor(Qt::PointingHandCursor);
    connect(fermer_, &QToolButton::clicked, this, [this] { KovraSheet::fermerDepuis(this); });
    ligne->addWidget(fermer_, 0, Qt::AlignTop);
    colonne->addLayout(ligne);
    appliquerCouleurs();
}

void SheetHeader::appliquerCouleurs()
{
    const ThemeColors &theme = KovraTheme::current();
    fermer_->setIcon(Icones::icone(QStringLiteral("close"), theme.onSurfaceVariant));
    if (titre_)
        titre_->setCouleur(theme.onSurface);
    if (sousTitre_)
        sousTitre_->setCouleur(theme.onSurfaceVariant);
}

void SheetHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        appliquerCouleurs();
    QWidget::changeEvent(event);
}

} // namespace kovra
