#pragma once
// A photo over the whole window, on black, fitted to it; "Retour" or Escape
// closes it. The least form of the conversation's media viewer: no zoom,
// saving or sharing yet. The photo comes through the shared file cache.
#include <QDialog>
#include <QImage>

class QLabel;

namespace kovra {

class ImageViewerScreen : public QDialog
{
    Q_OBJECT
public:
    ImageViewerScreen(const QString &adresse, QWidget *parent = nullptr);

    // Shows the viewer over `context`'s window and returns at once.
    static ImageViewerScreen *open(QWidget *context, const QString &adresse);

    const QString &adresse() const { return adresse_; }
    bool imageChargee() const { return !image_.isNull(); }
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void charger();

    QString adresse_;
    QImage image_;
    QLabel *message_ = nullptr;
};

} // namespace kovra
