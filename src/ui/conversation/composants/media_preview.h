#pragma once
// A compact preview of an image, audio, video or document attached to a
// message being prepared (the automatic messages' form), with its open
// action: the image viewer, the voice-note player, the video player, and for
// a document the in-app viewer (PDF) or the system's program, the address
// itself when the file cannot be had. Any other kind shows nothing.
//
// What it reaches outside comes through `ServicesApercu` (the media cache,
// the viewers, the system's links); tests give their own.
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace kovra {

struct ServicesApercu
{
    // The local copy of an address (downloaded when missing); throws when it
    // cannot be had.
    std::function<QCoro::Task<QString>(QUrl)> fichier;
    // The in-app viewer of a PDF; false when it could not open.
    std::function<bool(QWidget *, QString chemin, QString nom, QString typeMime)> visionneuse;
    // The system's program for an address or a local file.
    std::function<bool(QUrl)> ouvrirExterne;
    std::function<void(QWidget *, QString)> ouvrirImage;
    std::function<void(QWidget *, QString)> ouvrirVideo;

    ServicesApercu completes() const;
};

class MediaPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHauteurImageMax = 180;
    static constexpr int kLargeurDecodage = 540;
    static constexpr int kHauteurVideo = 150;

    MediaPreview(QString type, QString url, QString nomFichier, std::optional<qint64> dureeMs = std::nullopt,
                 std::optional<qint64> tailleOctets = std::nullopt, ServicesApercu services = {},
                 QWidget *parent = nullptr);

    const QString &type() const { return type_; }
    // Shows something (one of the four kinds).
    bool affiche() const;
    // The chip's text: the size for an image; duration and size joined by
    // "  ·  " for a video; empty: no chip.
    QString texteBadge() const;
    QString nomAffiche() const;

    // What a tap does.
    void ouvrir();
    QCoro::Task<void> ouvrirDocument();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

Q_SIGNALS:
    // The document was handed over (to the viewer, the system, or by address).
    void documentOuvert(const QString &comment);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void chargerImage();
    void dessinerBadge(class QPainter &p, const QString &texte, const QPointF &basGauche) const;

    QString type_;
    QString url_;
    QString nom_;
    std::optional<qint64> dureeMs_;
    std::optional<qint64> taille_;
    ServicesApercu services_;
    QImage image_;
};

} // namespace kovra
