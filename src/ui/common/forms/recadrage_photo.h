#pragma once
// Framing a photo (the face on a worker record) in a square, returned as a
// JPEG. The page shows the photo in a square frame that the user pans and
// zooms (1 to 6 times), an oval guide for the face over it; "Valider" cuts
// the square on a short-lived worker thread, so a large camera photo never
// blocks the window.
//
//   if (auto jpeg = co_await recadrerPhoto(this, octets)) fiche.photo = *jpeg;
//
// Bytes that are not an image come back unchanged, without the page.
#include <QByteArray>
#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <QSize>
#include <QTransform>
#include <optional>

class QPushButton;

namespace kovra {

// What the worker cuts: the square of side `cote` at (x, y), in pixels of
// the image as decoded (orientation applied).
struct DemandeDeCoupe
{
    QByteArray octets;
    int x = 0;
    int y = 0;
    int cote = 0;
};

// The square under the frame: `transformation` maps the laid-out picture
// (its shorter side as long as the frame) to the frame.
DemandeDeCoupe demandeDeCoupe(const QByteArray &octets, QSize image, qreal coteCadre,
                              const QTransform &transformation);
// The JPEG (quality 95) of the square, pulled back inside the image; nothing
// when the bytes do not decode.
std::optional<QByteArray> couper(const DemandeDeCoupe &demande);
// The same on a worker thread of its own.
QCoro::Task<std::optional<QByteArray>> couperEnArrierePlan(DemandeDeCoupe demande);

// The picture at rest: centred, a portrait one a quarter of the way down its
// spare height (faces are in the upper part).
QTransform transformationCentree(QSizeF image, qreal coteCadre);

class PageRecadrage : public QDialog
{
    Q_OBJECT
public:
    static constexpr qreal kZoomMax = 6;

    PageRecadrage(QByteArray octets, QImage image, QWidget *parent = nullptr);

    // What the page closed with.
    const std::optional<QByteArray> &resultat() const { return resultat_; }

    qreal coteCadre() const;
    const QTransform &transformation() const;
    // Zooms by `facteur` around the frame's centre (kept between 1 and 6).
    void zoomer(qreal facteur);
    void deplacer(QPointF delta);
    bool occupe() const { return occupe_; }

    QPushButton *boutonAnnuler() const { return annuler_; }
    QPushButton *boutonValider() const { return valider_; }

private:
    class Cadre;
    QCoro::Task<void> valider();

    QByteArray octets_;
    QSize tailleImage_;
    Cadre *cadre_ = nullptr;
    QPushButton *annuler_ = nullptr;
    QPushButton *valider_ = nullptr;
    bool occupe_ = false;
    std::optional<QByteArray> resultat_;
};

QCoro::Task<std::optional<QByteArray>> recadrerPhoto(QWidget *parent, QByteArray octets);

} // namespace kovra
