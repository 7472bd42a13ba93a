#include "ui/common/forms/recadrage_photo.h"

#include "ui/common/forms/fermeture.h"
#include "utils/async.h"

#include <QBuffer>
#include <memory>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace kovra {

namespace {

QImage decoder(const QByteArray &octets)
{
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    lecteur.setAutoTransform(true); // EXIF orientation
    return lecteur.read();
}

QSizeF tailleAffichee(QSizeF image, qreal cote)
{
    const qreal court = std::min(image.width(), image.height());
    return image * (cote / court);
}

} // namespace

DemandeDeCoupe demandeDeCoupe(const QByteArray &octets, QSize image, qreal coteCadre, const QTransform &t)
{
    const qreal s = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    const qreal ratio = std::min(image.width(), image.height()) / coteCadre;
    DemandeDeCoupe d;
    d.octets = octets;
    d.x = int(std::lround(-t.dx() / s * ratio));
    d.y = int(std::lround(-t.dy() / s * ratio));
    d.cote = int(std::lround(coteCadre / s * ratio));
    return d;
}

std::optional<QByteArray> couper(const DemandeDeCoupe &demande)
{
    const QImage image = decoder(demande.octets);
    if (image.isNull())
        return std::nullopt;
    const int court = std::min(image.width(), image.height());
    const int cote = std::clamp(demande.cote, 1, court);
    const int x = std::clamp(demande.x, 0, image.width() - cote);
    const int y = std::clamp(demande.y, 0, image.height() - cote);
    QByteArray jpeg;
    QBuffer tampon(&jpeg);
    tampon.open(QIODevice::WriteOnly);
    if (!image.copy(x, y, cote, cote).convertToFormat(QImage::Format_RGB32).save(&tampon, "JPEG", 95))
        return std::nullopt;
    return jpeg;
}

QCoro::Task<std::optional<QByteArray>> couperEnArrierePlan(DemandeDeCoupe demande)
{
    auto promesse = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QFuture<std::optional<QByteArray>> futur = promesse->future();
    promesse->start();
    QThread *travail = QThread::create([promesse, demande = std::move(demande)] {
        std::optional<QByteArray> r;
        try {
            r = couper(demande);
        } catch (...) {
        }
        promesse->addResult(r);
        promesse->finish();
    });
    QObject::connect(travail, &QThread::finished, travail, &QObject::deleteLater);
    travail->start();
    co_return co_await futur;
}

QTransform transformationCentree(QSizeF image, qreal cote)
{
    const QSizeF t = tailleAffichee(image, cote);
    const qreal dx = -(t.width() - cote) / 2;
    const qreal dy = t.height() > t.width() ? -(t.height() - cote) / 4 : -(t.height() - cote) / 2;
    return QTransform::fromTranslate(dx, dy);
}

// The square frame: the picture under its pan-and-zoom, clipped, and the
// darkened surround of the oval guide.
class PageRecadrage::Cadre : public QWidget
{
public:
    Cadre(QImage image, QWidget *parent)
        : QWidget(parent)
        , image_(std::move(image))
    {
        setMinimumSize(120, 120);
        setCursor(Qt::OpenHandCursor);
    }

    qreal cote = 0;
    QTransform t;

    QRectF carre() const
    {
        return QRectF((width() - cote) / 2, (height() - cote) / 2, cote, cote);
    }

    void zoomer(qreal facteur, QPointF centre)
    {
        const qreal s = t.m11();
        const qreal cible = std::clamp(s * facteur, 1.0, kZoomMax);
        const qreal f = cible / s;
        // The point under `centre` stays where it is.
        t = QTransform(cible, 0, 0, cible, centre.x() - f * (centre.x() - t.dx()), centre.y() - f * (centre.y() - t.dy()));
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const qreal nouveau = std::min(width(), height()) - 32;
        if (std::fabs(nouveau - cote) > 0.5) {
            cote = std::max<qreal>(nouveau, 1);
            t = transformationCentree(image_.size(), cote);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF c = carre();
        p.save();
        p.setClipRect(c);
        p.translate(c.topLeft());
        p.setTransform(t, true);
        p.drawImage(QRectF(QPointF(0, 0), tailleAffichee(image_.size(), cote)), image_);
        p.restore();

        QPainterPath masque;
        masque.addRect(c);
        QPainterPath ovale;
        ovale.addEllipse(c.adjusted(2, 2, -2, -2));
        p.fillPath(masque.subtracted(ovale), QColor(0, 0, 0, 138));
        p.setPen(QPen(QColor(255, 255, 255, 179), 1.5));
        p.drawPath(ovale);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        dernier_ = e->position();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const QPointF d = e->position() - dernier_;
        dernier_ = e->position();
        t = QTransform(t.m11(), 0, 0, t.m22(), t.dx() + d.x(), t.dy() + d.y());
        update();
    }
    void mouseReleaseEvent(QMouseEvent *) override { setCursor(Qt::OpenHandCursor); }
    void wheelEvent(QWheelEvent *e) override
    {
        const qreal crans = e->angleDelta().y() / 120.0;
        zoomer(std::pow(1.15, crans), e->position() - carre().topLeft());
    }

private:
    QImage image_;
    QPointF dernier_;
};

PageRecadrage::PageRecadrage(QByteArray octets, QImage image, QWidget *parent)
    : QDialog(parent)
    , octets_(std::move(octets))
    , tailleImage_(image.size())
{
    setWindowTitle(QStringLiteral("Recadrer la photo"));
    setAutoFillBackground(true);
    QPalette noir = palette();
    noir.setColor(QPalette::Window, Qt::black);
    setPalette(noir);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 16);
    colonne->setSpacing(10);
    auto *titre = new QLabel(QStringLiteral("Recadrer la photo"), this);
    titre->setContentsMargins(16, 14, 16, 6);
    titre->setStyleSheet(QStringLiteral("color: white; font-size: 19px; font-weight: 600;"));
    colonne->addWidget(titre);
    cadre_ = new Cadre(std::move(image), this);
    colonne->addWidget(cadre_, 1);
    auto *aide = new QLabel(QStringLiteral("Déplacez et zoomez pour cadrer le visage"), this);
    aide->setAlignment(Qt::AlignCenter);
    aide->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    colonne->addWidget(aide);
    auto *boutons = new QHBoxLayout();
    boutons->setContentsMargins(16, 0, 16, 0);
    annuler_ = new QPushButton(QStringLiteral("Annuler"), this);
    annuler_->setProperty("kovraRole", QStringLiteral("outlined"));
    valider_ = new QPushButton(QStringLiteral("Valider"), this);
    valider_->setProperty("kovraRole", QStringLiteral("raised"));
    boutons->addWidget(annuler_, 1);
    boutons->addWidget(valider_, 1);
    colonne->addLayout(boutons);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(valider_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(valider(), QStringLiteral("PHOTO")); });
}

qreal PageRecadrage::coteCadre() const
{
    return cadre_->cote;
}

const QTransform &PageRecadrage::transformation() const
{
    return cadre_->t;
}

void PageRecadrage::zoomer(qreal facteur)
{
    cadre_->zoomer(facteur, QPointF(cadre_->cote / 2, cadre_->cote / 2));
}

void PageRecadrage::deplacer(QPointF delta)
{
    QTransform &t = cadre_->t;
    t = QTransform(t.m11(), 0, 0, t.m22(), t.dx() + delta.x(), t.dy() + delta.y());
    cadre_->update();
}

QCoro::Task<void> PageRecadrage::valider()
{
    if (occupe_ || cadre_->cote <= 0)
        co_return;
    occupe_ = true;
    annuler_->setEnabled(false);
    valider_->setEnabled(false);
    valider_->setText(QStringLiteral("Recadrage…"));
    QPointer<PageRecadrage> self(this);
    const DemandeDeCoupe demande = demandeDeCoupe(octets_, tailleImage_, cadre_->cote, cadre_->t);
    const std::optional<QByteArray> jpeg = co_await couperEnArrierePlan(demande);
    if (!self)
        co_return;
    resultat_ = jpeg ? *jpeg : octets_;
    accept();
}

QCoro::Task<std::optional<QByteArray>> recadrerPhoto(QWidget *parent, QByteArray octets)
{
    QPointer<QWidget> appelant(parent);
    const QImage image = decoder(octets);
    if (image.isNull())
        co_return octets;
    if (parent && !appelant)
        co_return std::nullopt;
    QPointer<PageRecadrage> page = new PageRecadrage(octets, image, parent ? parent->window() : nullptr);
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        page->setGeometry(parent->window()->geometry());
    else
        page->resize(720, 720);
    // The page deletes itself on closing, often before this coroutine
    // resumes: its result is taken as it closes.
    auto resultat = std::make_shared<std::optional<QByteArray>>();
    QObject::connect(page, &QDialog::finished, page, [resultat, p = page.data()] { *resultat = p->resultat(); });
    page->open();
    co_await attendreFermeture(page);
    co_return *resultat;
}

} // namespace kovra
