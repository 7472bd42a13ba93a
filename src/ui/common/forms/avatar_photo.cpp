#include "ui/common/forms/avatar_photo.h"

#include "platform/plugins/file_cache.h"
#include "ui/conversation/image_viewer_screen.h"
#include "utils/async.h"
#include "utils/graphemes.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <array>
#include <cmath>

namespace kovra {

namespace {

constexpr std::array<QRgb, 8> kPalette = {0xE4322B, 0x1E88E5, 0x43A047, 0x8E24AA,
                                          0xFB8C00, 0x00897B, 0x5E35B1, 0x6D4C41};

} // namespace

AvatarPhoto::AvatarPhoto(Options options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options))
{
    const int cote = int(std::ceil(options_.rayon * 2));
    setFixedSize(cote, cote);
    if (cliquable()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Photo de ") + options_.nom);
    } else {
        setAccessibleName(options_.nom);
    }
    charger();
}

QString AvatarPhoto::initiales(const QString &nom)
{
    return initialesDuNom(nom);
}

QColor AvatarPhoto::couleur(const QString &nom)
{
    quint64 h = 0;
    for (const QChar c : nom)
        h = (h * 31 + c.unicode()) % (quint64(1) << 31);
    return QColor::fromRgb(kPalette[h % kPalette.size()]);
}

QSize AvatarPhoto::sizeHint() const
{
    return size();
}

bool AvatarPhoto::cliquable() const
{
    return options_.ouvrable && !options_.photo.trimmed().isEmpty();
}

void AvatarPhoto::charger()
{
    const QString adresse = options_.photo.trimmed();
    if (adresse.isEmpty())
        return;
    auto tache = [](QPointer<AvatarPhoto> self, QString adresse, int largeur) -> QCoro::Task<void> {
        QString chemin;
        try {
            chemin = co_await FileCache::instance().fichier(QUrl(adresse));
        } catch (const std::exception &) {
            co_return; // the initials stay
        }
        if (!self)
            co_return;
        QImageReader lecteur(chemin);
        lecteur.setAutoTransform(true);
        const QSize taille = lecteur.size();
        // Kept in memory at six times the radius, as wide as it is ever drawn.
        if (taille.isValid() && taille.width() > largeur)
            lecteur.setScaledSize(taille.scaled(largeur, largeur, Qt::KeepAspectRatioByExpanding));
        const QImage image = lecteur.read();
        if (!image.isNull()) {
            self->photo_ = image;
            self->update();
        }
    };
    async::fireAndForget(tache(this, adresse, int(std::lround(options_.rayon * 6))), QStringLiteral("AVATAR"));
}

void AvatarPhoto::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF cercle(0, 0, options_.rayon * 2, options_.rayon * 2);
    if (!photo_.isNull()) {
        QPainterPath chemin;
        chemin.addEllipse(cercle);
        p.setClipPath(chemin);
        const QSizeF taille = QSizeF(photo_.size()).scaled(cercle.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(cercle.center() - QPointF(taille.width() / 2, taille.height() / 2), taille), photo_);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(couleur(options_.nom));
    p.drawEllipse(cercle);
    QFont police = font();
    police.setBold(true);
    police.setPixelSize(std::max(1, int(std::lround(0.72 * options_.rayon))));
    p.setFont(police);
    p.setPen(Qt::white);
    p.drawText(cercle, Qt::AlignCenter, initiales(options_.nom));
}

void AvatarPhoto::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ouvrir();
}

void AvatarPhoto::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ouvrir();
    else
        QWidget::keyPressEvent(event);
}

void AvatarPhoto::ouvrir()
{
    if (!cliquable())
        return;
    ImageViewerScreen::open(this, options_.photo.trimmed());
    Q_EMIT photoOuverte(options_.photo.trimmed());
}

} // namespace kovra
