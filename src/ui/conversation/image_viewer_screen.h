#pragma once
// A photo over the whole window, on black, fitted to it and zoomable
// (ImageZoomable); "Retour" or Escape closes it. The photo comes through the
// shared file cache.
#include <QDialog>

class QLabel;

namespace kovra {

class ImageZoomable;

class ImageViewerScreen : public QDialog
{
    Q_OBJECT
public:
    ImageViewerScreen(const QString &adresse, QWidget *parent = nullptr);

    // Shows the viewer over `context`'s window and returns at once.
    static ImageViewerScreen *open(QWidget *context, const QString &adresse);

    const QString &adresse() const { return adresse_; }
    bool imageChargee() const;
    QString message() const;
    ImageZoomable *image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString adresse_;
    ImageZoomable *image_ = nullptr;
    QLabel *message_ = nullptr;
};

} // namespace kovra
