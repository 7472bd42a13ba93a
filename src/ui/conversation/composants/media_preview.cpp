#include "ui/conversation/composants/media_preview.h"

#include "platform/plugins/external_links.h"
#include "platform/plugins/file_cache.h"
#include "ui/common/icones.h"
#include "ui/conversation/composer/audio_message.h"
#include "ui/conversation/image_viewer_screen.h"
#include "ui/conversation/medias/video_player_screen.h"
#include "ui/email/attachment_viewer_screen.h"
#include "ui/utils/size_duration_format.h"
#include "utils/async.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kAccent = QColor::fromRgb(0xE4, 0x32, 0x2B);
constexpr int kHauteurDocument = 64;

QCoro::Task<QString> fichierDuCache(QUrl url)
{
    auto lecture = FileCache::instance().fichier(url);
    co_return co_await std::move(lecture);
}

QColor accentA(qreal opacite)
{
    QColor c = kAccent;
    c.setAlphaF(opacite);
    return c;
}

} // namespace

ServicesApercu ServicesApercu::completes() const
{
    ServicesApercu s = *this;
    if (!s.fichier)
        s.fichier = fichierDuCache;
    if (!s.visionneuse)
        s.visionneuse = [](QWidget *w, QString chemin, QString nom, QString mime) {
            return AttachmentViewerScreen::open(w, chemin, nom, mime);
        };
    if (!s.ouvrirExterne)
        s.ouvrirExterne = [](QUrl u) { return ExternalLinks::open(u); };
    if (!s.ouvrirImage)
        s.ouvrirImage = [](QWidget *w, QString u) { ImageViewerScreen::open(w, u); };
    if (!s.ouvrirVideo)
        s.ouvrirVideo = [](QWidget *w, QString u) { VideoPlayerScreen::open(w, u); };
    return s;
}

MediaPreview::MediaPreview(QString type, QString url, QString nomFichier, std::optional<qint64> dureeMs,
                           std::optional<qint64> tailleOctets, ServicesApercu services, QWidget *parent)
    : QWidget(parent), type_(std::move(type)), url_(std::move(url)), nom_(std::move(nomFichier)), dureeMs_(dureeMs),
      taille_(tailleOctets), services_(services.completes())
{
    setObjectName(QStringLiteral("mediaPreview"));
    QSizePolicy politique(QSizePolicy::Expanding, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    if (!affiche()) {
        hide();
        return;
    }
    if (type_ != QLatin1String("audio"))
        setCursor(Qt::PointingHandCursor);
    if (type_ == QLatin1String("audio")) {
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(8, 8, 8, 8);
        colonne->addWidget(new AudioMessage(url_, palette().color(QPalette::WindowText), taille_.value_or(0), dureeMs_));
    } else if (type_ == QLatin1String("image")) {
        chargerImage();
    }
    setAccessibleName(nomAffiche());
}

bool MediaPreview::affiche() const
{
    return type_ == QLatin1String("image") || type_ == QLatin1String("audio") || type_ == QLatin1String("video") ||
           type_ == QLatin1String("document");
}

QString MediaPreview::texteBadge() const
{
    const QString taille = formatBytes(taille_);
    if (type_ != QLatin1String("video"))
        return taille;
    QStringList parts;
    for (const QString &t : {formatDurationMs(dureeMs_), taille})
        if (!t.isEmpty())
            parts.append(t);
    return parts.join(QStringLiteral("  ·  "));
}

QString MediaPreview::nomAffiche() const
{
    return nom_.isEmpty() ? QStringLiteral("Document") : nom_;
}

QSize MediaPreview::sizeHint() const
{
    return {320, heightForWidth(320)};
}

int MediaPreview::heightForWidth(int largeur) const
{
    if (!affiche())
        return 0;
    if (type_ == QLatin1String("image")) {
        if (image_.isNull())
            return kHauteurImageMax;
        return std::min(kHauteurImageMax, int(qreal(largeur) * image_.height() / std::max(1, image_.width())));
    }
    if (type_ == QLatin1String("video"))
        return kHauteurVideo;
    if (type_ == QLatin1String("document"))
        return kHauteurDocument;
    return layout() ? layout()->heightForWidth(largeur) : 60;
}

void MediaPreview::chargerImage()
{
    auto tache = [](QPointer<MediaPreview> self, std::function<QCoro::Task<QString>(QUrl)> fichier,
                    QString url) -> QCoro::Task<void> {
        QString chemin;
        try {
            auto lecture = fichier(QUrl(url));
            chemin = co_await std::move(lecture);
        } catch (...) {
            co_return;
        }
        if (!self)
            co_return;
        QImageReader lecteur(chemin);
        lecteur.setAutoTransform(true);
        const QSize t = lecteur.size();
        if (t.isValid() && t.width() > kLargeurDecodage)
            lecteur.setScaledSize(t.scaled(kLargeurDecodage, t.height(), Qt::KeepAspectRatio));
        const QImage image = lecteur.read();
        if (!image.isNull() && self) {
            self->image_ = image;
            self->updateGeometry();
            self->update();
        }
    };
    async::fireAndForget(tache(this, services_.fichier, url_), QStringLiteral("APERCU"));
}

void MediaPreview::dessinerBadge(QPainter &p, const QString &texte, const QPointF &basGauche) const
{
    QFont police = font();
    police.setPixelSize(11);
    p.setFont(police);
    const QFontMetricsF m(police);
    const QRectF r(basGauche.x(), basGauche.y() - m.height() - 4, m.horizontalAdvance(texte) + 12, m.height() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    p.drawRoundedRect(r, 6, 6);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, texte);
}

void MediaPreview::paintEvent(QPaintEvent *)
{
    if (!affiche())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF zone = rect();
    QPainterPath cadre;
    cadre.addRoundedRect(zone, 8, 8);
    if (type_ == QLatin1String("audio")) {
        p.fillPath(cadre, accentA(0.06));
        return;
    }
    if (type_ == QLatin1String("image")) {
        p.setClipPath(cadre);
        p.fillRect(zone, palette().color(QPalette::AlternateBase));
        if (!image_.isNull()) {
            const QSizeF t = QSizeF(image_.size()).scaled(zone.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(zone.center() - QPointF(t.width() / 2, t.height() / 2), t), image_);
        }
        if (const QString b = texteBadge(); !b.isEmpty())
            dessinerBadge(p, b, QPointF(6, zone.bottom() - 6));
        return;
    }
    if (type_ == QLatin1String("video")) {
        p.fillPath(cadre, QColor(0, 0, 0, int(0.87 * 255)));
        const QPointF c = zone.center();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(c, 28, 28);
        Icones::dessiner(p, QRectF(c - QPointF(17, 17), QSizeF(34, 34)), QStringLiteral("play_arrow"), Qt::white);
        if (const QString b = texteBadge(); !b.isEmpty())
            dessinerBadge(p, b, QPointF(6, zone.bottom() - 6));
        return;
    }
    // Document.
    p.fillPath(cadre, accentA(0.06));
    const QRectF icone(10, (zone.height() - 26) / 2, 26, 26);
    Icones::dessiner(p, icone, QStringLiteral("description"), kAccent);
    const qreal x = icone.right() + 10;
    const qreal largeur = zone.width() - x - 10;
    QFont titre = font();
    titre.setPixelSize(14);
    titre.setWeight(QFont::DemiBold);
    QFont petite = font();
    petite.setPixelSize(12);
    const QString taille = formatBytes(taille_);
    const QFontMetricsF mt(titre);
    // Two lines at most, the second cut with an ellipsis.
    QString texte = nomAffiche();
    QStringList lignes;
    QTextLayout mise(texte, titre);
    mise.beginLayout();
    for (QTextLine l = mise.createLine(); l.isValid() && lignes.size() < 2; l = mise.createLine()) {
        l.setLineWidth(largeur);
        lignes.append(texte.mid(l.textStart(), lignes.size() == 1 ? -1 : l.textLength()));
    }
    mise.endLayout();
    if (lignes.size() == 2)
        lignes[1] = mt.elidedText(lignes[1].trimmed(), Qt::ElideRight, largeur);
    const qreal hauteur = lignes.size() * mt.height() + (taille.isEmpty() ? 0 : QFontMetricsF(petite).height());
    qreal y = (zone.height() - hauteur) / 2;
    p.setFont(titre);
    p.setPen(palette().color(QPalette::WindowText));
    for (const QString &l : lignes) {
        p.drawText(QRectF(x, y, largeur, mt.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += mt.height();
    }
    if (!taille.isEmpty()) {
        p.setFont(petite);
        p.setPen(QColor::fromRgb(0x66, 0x77, 0x81));
        p.drawText(QRectF(x, y, largeur, QFontMetricsF(petite).height()), Qt::AlignLeft | Qt::AlignVCenter, taille);
    }
}

void MediaPreview::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ouvrir();
}

void MediaPreview::ouvrir()
{
    if (type_ == QLatin1String("image"))
        services_.ouvrirImage(this, url_);
    else if (type_ == QLatin1String("video"))
        services_.ouvrirVideo(this, url_);
    else if (type_ == QLatin1String("document"))
        async::fireAndForget(ouvrirDocument(), QStringLiteral("APERCU"));
}

QCoro::Task<void> MediaPreview::ouvrirDocument()
{
    QPointer<MediaPreview> self(this);
    const ServicesApercu services = services_;
    const QString url = url_;
    const QString nom = nom_;
    bool fait = false;
    try {
        auto lecture = services.fichier(QUrl(url));
        const QString chemin = co_await std::move(lecture);
        if (nom.toLower().endsWith(QLatin1String(".pdf")) && self) {
            fait = services.visionneuse(self.data(), chemin, nom.isEmpty() ? QStringLiteral("document.pdf") : nom,
                                        QStringLiteral("application/pdf"));
            if (fait && self)
                Q_EMIT self->documentOuvert(QStringLiteral("visionneuse"));
        } else {
            fait = services.ouvrirExterne(QUrl::fromLocalFile(chemin));
            if (fait && self)
                Q_EMIT self->documentOuvert(QStringLiteral("fichier"));
        }
    } catch (...) {
        fait = false;
    }
    if (fait)
        co_return;
    // The address itself, in whatever the system has; nothing more after.
    if (services.ouvrirExterne(QUrl(url)) && self)
        Q_EMIT self->documentOuvert(QStringLiteral("adresse"));
}

} // namespace kovra
