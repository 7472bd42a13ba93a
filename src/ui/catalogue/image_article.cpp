#include "ui/catalogue/image_article.h"

#include "services/catalogue_image_cache.h"
#include "services/envois_en_attente.h"
#include "ui/conversation/image_viewer_screen.h"
#include "utils/async.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace kovra {

namespace {

QCoro::Task<void> charger(QPointer<ImageArticle> vue, QString adresse, int cotePx,
                          std::function<void(QImage)> surImage)
{
    try {
        QImage image = co_await CatalogueImageCache::instance().image(adresse, cotePx);
        if (vue)
            surImage(std::move(image));
    } catch (...) {
        // The no-picture view stays.
    }
}

} // namespace

ImageArticle::ImageArticle(QString photoUrl, QString itemId, int cote, int rayon, QWidget *sansImage, QWidget *parent)
    : QWidget(parent)
    , photoUrl_(photoUrl.trimmed())
    , itemId_(std::move(itemId))
    , cote_(cote)
    , rayon_(rayon)
    , sansImage_(sansImage)
{
    setFixedSize(cote_, cote_);
    if (sansImage_) {
        auto *couche = new QVBoxLayout(this);
        couche->setContentsMargins(0, 0, 0, 0);
        couche->addWidget(sansImage_);
    }
    if (!itemId_.isEmpty())
        connect(&PhotosEnAttente::instance(), &PhotosEnAttente::parArticleChanged, this, &ImageArticle::actualiser);
    actualiser();
}

bool ImageArticle::afficheSansImage() const
{
    return image_.isNull();
}

void ImageArticle::montrerSansImage()
{
    image_ = QImage();
    source_ = Source::Aucune;
    if (sansImage_)
        sansImage_->show();
    update();
}

void ImageArticle::actualiser()
{
    ++generation_;
    const int cotePx = int(std::lround(cote_ * devicePixelRatioF()));
    if (!itemId_.isEmpty()) {
        const QString local = PhotosEnAttente::instance().parArticle().value(itemId_);
        if (!local.isEmpty()) {
            QImageReader lecteur(local);
            lecteur.setAutoTransform(true);
            const QImage image = carreCouvert(lecteur.read(), cotePx);
            if (image.isNull()) {
                montrerSansImage();
                return;
            }
            image_ = image;
            source_ = Source::Locale;
            if (sansImage_)
                sansImage_->hide();
            update();
            return;
        }
    }
    if (photoUrl_.isEmpty()) {
        montrerSansImage();
        return;
    }
    chargerReseau();
}

void ImageArticle::chargerReseau()
{
    const int cotePx = int(std::lround(cote_ * devicePixelRatioF()));
    if (auto deja = CatalogueImageCache::instance().enMemoire(photoUrl_, cotePx)) {
        image_ = *deja;
        source_ = Source::Reseau;
        if (sansImage_)
            sansImage_->hide();
        update();
        return;
    }
    montrerSansImage();
    const quint64 generation = generation_;
    QPointer<ImageArticle> moi(this);
    async::fireAndForget(charger(moi, photoUrl_, cotePx,
                                 [moi, generation](QImage image) {
                                     if (!moi || moi->generation_ != generation)
                                         return;
                                     moi->image_ = std::move(image);
                                     moi->source_ = Source::Reseau;
                                     if (moi->sansImage_)
                                         moi->sansImage_->hide();
                                     moi->update();
                                 }),
                         QStringLiteral("CATALOGUE"));
}

void ImageArticle::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(rect()), rayon_, rayon_);
    p.setClipPath(forme);
    p.drawImage(QRectF(rect()), image_);
}

void ImageArticle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && source_ == Source::Reseau && !photoUrl_.isEmpty())
        ImageViewerScreen::open(this, photoUrl_);
    QWidget::mouseReleaseEvent(event);
}

} // namespace kovra
