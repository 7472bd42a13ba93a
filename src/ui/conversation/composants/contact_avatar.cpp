#include "ui/conversation/composants/contact_avatar.h"

#include "platform/plugins/file_cache.h"
#include "ui/common/icones.h"
#include "utils/async.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <array>
#include <cmath>

namespace kovra {

namespace {

constexpr std::array<QRgb, 6> kPalette = {0xE4322B, 0x8E44AD, 0x2980B9, 0x16A085, 0xD35400, 0x2C3E50};

bool contientUneLettre(const QString &texte)
{
    for (const QChar c : texte)
        if (c.isLetter())
            return true;
    // Letters outside the basic plane come as surrogate pairs.
    for (int i = 0; i + 1 < texte.size(); ++i)
        if (texte.at(i).isHighSurrogate() && QChar::isLetter(QChar::surrogateToUcs4(texte.at(i), texte.at(i + 1))))
            return true;
    return false;
}

} // namespace

ContactAvatar::ContactAvatar(QString texte, QString photo, qreal rayon, QWidget *parent)
    : QWidget(parent), texte_(std::move(texte)), photo_(std::move(photo).trimmed()), rayon_(rayon)
{
    setObjectName(QStringLiteral("contactAvatar"));
    const int cote = int(std::ceil(rayon_ * 2));
    setFixedSize(cote, cote);
    setAccessibleName(texte_);
    charger();
}

QColor ContactAvatar::couleurPour(const QString &texte)
{
    quint64 somme = 0;
    for (const QChar c : texte)
        somme += c.unicode();
    return QColor::fromRgb(kPalette[somme % kPalette.size()]);
}

ContactAvatar::Forme ContactAvatar::forme() const
{
    if (!photo_.isEmpty())
        return Forme::Photo;
    return contientUneLettre(texte_) ? Forme::Initiales : Forme::Silhouette;
}

void ContactAvatar::setContenu(const QString &texte, const QString &photo)
{
    const QString p = photo.trimmed();
    if (texte == texte_ && p == photo_)
        return;
    const bool autrePhoto = p != photo_;
    texte_ = texte;
    photo_ = p;
    setAccessibleName(texte_);
    if (autrePhoto) {
        image_ = QImage();
        charger();
    }
    update();
}

QSize ContactAvatar::sizeHint() const
{
    return size();
}

void ContactAvatar::charger()
{
    const quint64 generation = ++generation_;
    if (photo_.isEmpty())
        return;
    auto tache = [](QPointer<ContactAvatar> self, QString adresse, quint64 generation) -> QCoro::Task<void> {
        QString chemin;
        try {
            chemin = co_await FileCache::instance().fichier(QUrl(adresse));
        } catch (const std::exception &) {
            co_return; // the pink disc stays
        }
        if (!self || self->generation_ != generation)
            co_return;
        QImageReader lecteur(chemin);
        lecteur.setAutoTransform(true);
        const QSize taille = lecteur.size();
        if (taille.isValid() && taille.width() > kLargeurPhotoMax)
            lecteur.setScaledSize(taille.scaled(kLargeurPhotoMax, taille.height(), Qt::KeepAspectRatio));
        const QImage image = lecteur.read();
        if (!image.isNull() && self) {
            self->image_ = image;
            self->update();
        }
    };
    async::fireAndForget(tache(this, photo_, generation), QStringLiteral("AVATAR"));
}

void ContactAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF cercle(0, 0, rayon_ * 2, rayon_ * 2);
    p.setPen(Qt::NoPen);
    switch (forme()) {
    case Forme::Photo: {
        p.setBrush(QColor::fromRgb(0xFC, 0xDA, 0xD7));
        p.drawEllipse(cercle);
        if (!image_.isNull()) {
            QPainterPath chemin;
            chemin.addEllipse(cercle);
            p.setClipPath(chemin);
            const QSizeF t = QSizeF(image_.size()).scaled(cercle.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(cercle.center() - QPointF(t.width() / 2, t.height() / 2), t), image_);
        }
        return;
    }
    case Forme::Initiales: {
        p.setBrush(couleurPour(texte_));
        p.drawEllipse(cercle);
        QFont police = font();
        police.setWeight(QFont::DemiBold);
        police.setPixelSize(std::max(1, int(std::lround(0.7 * rayon_))));
        p.setFont(police);
        p.setPen(Qt::white);
        p.drawText(cercle, Qt::AlignCenter, texte_);
        return;
    }
    case Forme::Silhouette: {
        p.setBrush(QColor::fromRgb(0xBD, 0xBD, 0xBD));
        p.drawEllipse(cercle);
        const qreal cote = 1.1 * rayon_;
        Icones::dessiner(p, QRectF(cercle.center() - QPointF(cote / 2, cote / 2), QSizeF(cote, cote)),
                         QStringLiteral("person"), Qt::white);
        return;
    }
    }
}

} // namespace kovra
