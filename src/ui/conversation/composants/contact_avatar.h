#pragma once
// The round avatar of a contact, shown by the conversation screen, the inbox
// rows, the follow-up list, the directories and the floating windows: the
// contact's photo when there is one (read through the file cache, kept at
// most 256 px wide), else the given initials in white on a colour drawn from
// them, else a neutral silhouette when they hold no letter ("?").
//
//   auto *a = new ContactAvatar(conversation.initials(), conversation.avatarUrl.value_or(""), 20);
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace kovra {

class ContactAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLargeurPhotoMax = 256;

    ContactAvatar(QString texte, QString photo, qreal rayon, QWidget *parent = nullptr);

    // The colour of a text: the sum of its UTF-16 code units picks one of six.
    static QColor couleurPour(const QString &texte);

    enum class Forme { Photo, Initiales, Silhouette };
    // What is painted now (the initials or the silhouette while a photo loads).
    Forme forme() const;
    const QString &texte() const { return texte_; }
    // Changes what is shown (a conversation renamed, a new photo).
    void setContenu(const QString &texte, const QString &photo);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void charger();

    QString texte_;
    QString photo_;
    qreal rayon_;
    QImage image_;
    quint64 generation_ = 0;
};

} // namespace kovra
