#include "ui/conversation/image_viewer_screen.h"

#include "platform/plugins/file_cache.h"
#include "ui/common/forms/form_icons.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

ImageViewerScreen::ImageViewerScreen(const QString &adresse, QWidget *parent)
    : QDialog(parent)
    , adresse_(adresse)
{
    setWindowTitle(QStringLiteral("Photo"));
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
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("color: white;"));
    message_->hide();
    colonne->addWidget(message_, 1);
    connect(retour, &QToolButton::clicked, this, &QDialog::reject);
    charger();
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

void ImageViewerScreen::charger()
{
    auto tache = [](QPointer<ImageViewerScreen> self, QString adresse) -> QCoro::Task<void> {
        QImage image;
        try {
            QImageReader lecteur(co_await FileCache::instance().fichier(QUrl(adresse)));
            lecteur.setAutoTransform(true);
            image = lecteur.read();
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
        if (image.isNull()) {
            self->message_->setText(QStringLiteral("Impossible d'afficher la photo. Vérifiez le réseau."));
            self->message_->show();
        }
        self->image_ = image;
        self->update();
    };
    async::fireAndForget(tache(this, adresse_), QStringLiteral("PHOTO"));
}

void ImageViewerScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (image_.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect zone = rect().adjusted(16, 56, -16, -16);
    QSize taille = image_.size();
    if (taille.width() > zone.width() || taille.height() > zone.height())
        taille.scale(zone.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(zone.center() - QPoint(taille.width() / 2, taille.height() / 2), taille), image_);
}

} // namespace kovra
