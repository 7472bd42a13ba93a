#pragma once
// A photo over the whole window, on black, fitted to it and zoomable
// (ImageZoomable); the back arrow or Escape closes it. The photo comes
// through the shared media cache. The "Options" menu saves a copy where the
// user chooses, shares it, or opens its address in the browser. Any screen
// (the thread's bubbles, the e-mail boxes, the staff chat) opens it with
// `open(context, address)`.
#include <QCoroTask>
#include <QDialog>

class QLabel;
class QMenu;

namespace kovra {

class FileCache;
class ImageZoomable;

class ImageViewerScreen : public QDialog
{
    Q_OBJECT
public:
    // `cache`: the process's media cache when null.
    explicit ImageViewerScreen(const QString &adresse, QWidget *parent = nullptr, FileCache *cache = nullptr);

    // Shows the viewer over `context`'s window and returns at once.
    static ImageViewerScreen *open(QWidget *context, const QString &adresse);

    const QString &adresse() const { return adresse_; }
    bool imageChargee() const;
    QString message() const;
    ImageZoomable *image() const { return image_; }
    QMenu *menu() const { return menu_; }

    // The menu's entries.
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> partager();
    void ouvrirDansLeNavigateur();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString adresse_;
    FileCache &cache_;
    ImageZoomable *image_ = nullptr;
    QLabel *message_ = nullptr;
    QMenu *menu_ = nullptr;
};

} // namespace kovra
