#pragma once
// The thumbnail of a catalogue item: the photo waiting on the device when
// there is one (PhotosEnAttente, followed live so that a photo taken offline
// shows at once and gives way to the network picture after its upload),
// else the item's photo address through CatalogueImageCache, else the
// no-picture view the caller gives. A square of the given side with rounded
// corners, decoded at the side × the device pixel ratio; a click opens the
// full-window viewer on the network picture.
//
//   auto *vignette = new ImageArticle(item.photoUrl, item.id, 40, 8, new IconeSansPhoto);
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace kovra {

class ImageArticle : public QWidget
{
    Q_OBJECT
public:
    ImageArticle(QString photoUrl, QString itemId, int cote, int rayon, QWidget *sansImage, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {cote_, cote_}; }
    // What is shown (tests): the local file, the network picture or nothing.
    enum class Source { Aucune, Locale, Reseau };
    Source source() const { return source_; }
    bool afficheSansImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void actualiser();
    void chargerReseau();
    void montrerSansImage();

    QString photoUrl_;
    QString itemId_;
    int cote_;
    int rayon_;
    QPointer<QWidget> sansImage_;
    QImage image_;
    Source source_ = Source::Aucune;
    quint64 generation_ = 0;
};

} // namespace kovra
