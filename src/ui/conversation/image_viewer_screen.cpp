#include "ui/conversation/image_viewer_screen.h"

#include "ui/common/forms/form_icons.h"
#include "ui/conversation/medias/image_zoomable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

ImageViewerScreen::ImageViewerScreen(const QString &adresse, QWidget *parent)
    : QDialog(parent)
    , adresse_(adresse)
{
    setWindowTitle(QStringLiteral("Photo"));
    setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(8, 8, 8, 8);
    auto *ligne = new QHBoxLayout();
    auto *retour = new QToolButton(this);
    retour->setIcon(formIcon(FormIcon::ChevronGauche, 24, Qt::white));
    retour->setIconSize({24, 24});
    retour->setToolTip(QStringLiteral("Retour"));
    retour->setAutoRaise(true);
    ligne->addWidget(retour);
    ligne->addStretch();
    colonne->addLayout(ligne);
    image_ = new ImageZoomable(adresse_, this);
    colonne->addWidget(image_, 1);
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("color: white;"));
    message_->hide();
    colonne->addWidget(message_);
    connect(retour, &QToolButton::clicked, this, &QDialog::reject);
    connect(image_, &ImageZoomable::etatChange, this, [this](ImageZoomable::Etat etat) {
        if (etat == ImageZoomable::Etat::echec) {
            message_->setText(QStringLiteral("Impossible d'afficher la photo. Vérifiez le réseau."));
            message_->show();
        }
    });
}

ImageViewerScreen *ImageViewerScreen::open(QWidget *context, const QString &adresse)
{
    auto *page = new ImageViewerScreen(adresse, context ? context->window() : nullptr);
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (context)
        page->setGeometry(context->window()->geometry());
    else
        page->resize(900, 700);
    page->QDialog::open();
    return page;
}

QString ImageViewerScreen::message() const
{
    return message_->isHidden() ? QString() : message_->text();
}

bool ImageViewerScreen::imageChargee() const
{
    return image_->etat() == ImageZoomable::Etat::affichee;
}

void ImageViewerScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

} // namespace kovra
