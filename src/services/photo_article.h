#pragma once
// Article pictures before they leave the device:
// - preparerPhotoArticle turns a picked photo into a JPEG of at most
//   512,000 bytes for upload: upright, transparency over white, longer side
//   at most 1280, then qualities 85, 78, 70, 60, and when none fits the
//   limit shrunk by 20 % (never under 320, at most 8 encodings); the last
//   try at quality 60 otherwise. The whole work runs on a short-lived
//   worker thread.
// - detourerLeFond makes a plain background transparent (scanned signatures
//   and stamps before they go onto documents): the mean colour of the four
//   corners, pixels within 30 of it transparent, a linear fade up to 60.
//   It never fails: anything unusable gives the input back.
#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <optional>

namespace kovra {

struct PhotoPreparee
{
    QByteArray jpeg;
    int largeur = 0;
    int hauteur = 0;
    int qualite = 0;
};

inline constexpr qsizetype kPhotoOctetsMax = 512000;

// Synchronous form (any thread); none when the bytes are not a picture.
std::optional<PhotoPreparee> preparerPhotoArticleMaintenant(const QByteArray &octets,
                                                             qsizetype octetsMax = kPhotoOctetsMax);
// The JPEG bytes, prepared on a worker thread.
QCoro::Task<std::optional<QByteArray>> preparerPhotoArticle(QByteArray octets);

// The picture reduced so that its longer side is at most `limite` (average
// interpolation); unchanged when already within it.
QImage reduireA(const QImage &image, int limite);

QByteArray detourerLeFond(const QByteArray &octets);

} // namespace kovra
