// The WhatsApp media rules: kinds and limits by type, the format check, the
// size check with its two messages, and the order of the combined check.
#include "models/media_limits.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

constexpr qint64 kMo = 1024 * 1024;

const QString kDocumentPossible =
    QStringLiteral(". Vous pouvez l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le client la recevra en pièce jointe.");

TEST(MediaLimitsTest, KindAndLimitFollowTheType)
{
    const struct
    {
        const char *type;
        qint64 limite;
        const char *nom;
    } cases[] = {
        {"image/webp", 512000, "autocollant"},
        {"image/x-webp", 512000, "autocollant"},
        {"image/png", 5242880, "image"},
        {"image/gif", 5242880, "image"},
        {"IMAGE/JPEG", 5242880, "image"},
        {"  image/png ", 5242880, "image"},
        {"video/mp4", 16777216, "vidéo"},
        {"video/quicktime", 16777216, "vidéo"},
        {"audio/ogg", 16777216, "fichier audio"},
        {"application/pdf", 104857600, "document"},
        {"application/zip", 104857600, "document"},
        {"text/webp", 104857600, "document"},
        {"", 104857600, "document"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(LimitesMedia::pour(QString::fromUtf8(c.type)), c.limite);
        EXPECT_EQ(LimitesMedia::nom(QString::fromUtf8(c.type)), QString::fromUtf8(c.nom));
    }
    EXPECT_EQ(LimitesMedia::pour(QString()), 104857600);
    EXPECT_EQ(LimitesMedia::nom(QString()), QStringLiteral("document"));
}

TEST(MediaLimitsTest, FormatCheck)
{
    const QString inconnu =
        QStringLiteral("Type de fichier inconnu. Choisissez une image JPG ou PNG, ou une vidéo MP4.");
    const QString webp =
        QStringLiteral("Le WebP n'est accepté que pour les autocollants. Enregistrez l'image en JPG ou en PNG.");
    const QString image = QStringLiteral("Format d'image refusé par WhatsApp. Seuls le JPG et le PNG passent.");
    const QString video =
        QStringLiteral("Format vidéo refusé par WhatsApp. Convertissez le fichier en MP4 (vidéo H.264, son AAC).");
    const QString audio = QStringLiteral("Format audio refusé par WhatsApp.");
    const struct
    {
        const char *type;
        QString refus; // empty: accepted
    } cases[] = {
        {"", inconnu},
        {"   ", inconnu},
        {"image/jpeg", {}},
        {"image/png", {}},
        {"  IMAGE/PNG  ", {}},
        {"image/webp", webp},
        {" Image/WebP", webp},
        {"image/gif", image},
        {"image/jpg", image},
        {"video/mp4", {}},
        {"video/3gpp", {}},
        {"VIDEO/MP4 ", {}},
        {"video/quicktime", video},
        {"video/webm", video},
        {"audio/aac", {}},
        {"audio/mp4", {}},
        {"audio/mpeg", {}},
        {"audio/amr", {}},
        {"audio/ogg", {}},
        {"audio/wav", audio},
        {"audio/ogg; codecs=opus", audio},
        {"application/pdf", {}},
        {"application/zip", {}},
        {"text/plain", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const VerdictTaille v = verifierFormat(QString::fromUtf8(c.type));
        EXPECT_EQ(v.ok, c.refus.isEmpty());
        EXPECT_EQ(v.message, c.refus);
        EXPECT_FALSE(v.enDocument);
    }
    EXPECT_EQ(verifierFormat(QString()).message, inconnu);
}

TEST(MediaLimitsTest, SizeInMoHasOneDecimalAndAPoint)
{
    const struct
    {
        qint64 octets;
        const char *texte;
    } cases[] = {
        {0, "0.0"},
        {5 * kMo, "5.0"},
        {5 * kMo + 1, "5.0"},
        {120 * kMo, "120.0"},
        {600000, "0.6"},
        {kMo + kMo / 2, "1.5"},
        {2055209, "2.0"}, // 1.96 Mo: rounded, not cut
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.octets);
        EXPECT_EQ(detail::mo(c.octets), QString::fromLatin1(c.texte));
    }
}

TEST(MediaLimitsTest, SizeCheck)
{
    const struct
    {
        const char *label;
        qint64 octets;
        const char *type;
        bool ok;
        bool enDocument;
        QString message;
    } cases[] = {
        {"image à la limite", 5242880, "image/png", true, false, {}},
        {"image d'un octet de trop", 5242881, "image/png", false, true,
         QStringLiteral("Cette image fait 5.0 Mo : WhatsApp n'accepte que 5 Mo pour une image") + kDocumentPossible},
        {"vidéo à la limite", 16777216, "video/mp4", true, false, {}},
        {"vidéo de 20 Mo", 20 * kMo, "video/mp4", false, true,
         QStringLiteral("Cette vidéo fait 20.0 Mo : WhatsApp n'accepte que 16 Mo pour une vidéo") + kDocumentPossible},
        {"audio de 17 Mo", 17 * kMo, "audio/mpeg", false, true,
         QStringLiteral("Cette fichier audio fait 17.0 Mo : WhatsApp n'accepte que 16 Mo pour une fichier audio") +
             kDocumentPossible},
        {"image de 100 Mo tout juste", 100 * kMo, "image/jpeg", false, true,
         QStringLiteral("Cette image fait 100.0 Mo : WhatsApp n'accepte que 5 Mo pour une image") + kDocumentPossible},
        {"vidéo de 120 Mo", 125829120, "video/mp4", false, false,
         QStringLiteral("Ce fichier fait 120.0 Mo. WhatsApp n'accepte que 16 Mo, quel que soit le type.")},
        {"PDF à la limite", 104857600, "application/pdf", true, false, {}},
        {"PDF de 101 Mo", 101 * kMo, "application/pdf", false, false,
         QStringLiteral("Ce fichier fait 101.0 Mo. WhatsApp n'accepte que 100 Mo, quel que soit le type.")},
        {"sans type, 101 Mo", 101 * kMo, "", false, false,
         QStringLiteral("Ce fichier fait 101.0 Mo. WhatsApp n'accepte que 100 Mo, quel que soit le type.")},
        {"autocollant à la limite", 512000, "image/webp", true, false, {}},
        {"autocollant trop lourd", 600000, "image/webp", false, true,
         QStringLiteral("Cet autocollant fait 0.6 Mo : WhatsApp n'accepte que 500 Ko pour un autocollant. Vous "
                        "pouvez l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le client le recevra en pièce jointe.")},
        {"autocollant de 120 Mo", 125829120, "image/webp", false, false,
         QStringLiteral("Ce fichier fait 120.0 Mo. WhatsApp n'accepte que 500 Ko, quel que soit le type.")},
        {"type en capitales entouré de blancs", 6 * kMo, " IMAGE/PNG ", false, true,
         QStringLiteral("Cette image fait 6.0 Mo : WhatsApp n'accepte que 5 Mo pour une image") + kDocumentPossible},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const VerdictTaille v = verifierTaille(c.octets, QString::fromUtf8(c.type));
        EXPECT_EQ(v.ok, c.ok);
        EXPECT_EQ(v.enDocument, c.enDocument);
        EXPECT_EQ(v.message, c.message);
    }
}

TEST(MediaLimitsTest, MediaCheckJudgesTheFormatBeforeTheSize)
{
    // A refused format wins, whatever the size.
    const VerdictTaille gif = verifierMedia(1, QStringLiteral("image/gif"));
    EXPECT_FALSE(gif.ok);
    EXPECT_EQ(gif.message, verifierFormat(QStringLiteral("image/gif")).message);
    EXPECT_EQ(verifierMedia(200 * kMo, QStringLiteral("video/webm")), verifierFormat(QStringLiteral("video/webm")));
    EXPECT_EQ(verifierMedia(10, QString()), verifierFormat(QString()));

    // An accepted format goes on to the size of its kind.
    EXPECT_EQ(verifierMedia(5242880, QStringLiteral("image/png")), VerdictTaille::accepte());
    EXPECT_EQ(verifierMedia(5242881, QStringLiteral("image/png")), verifierTaille(5242881, QStringLiteral("image/png")));
    EXPECT_TRUE(verifierMedia(5242881, QStringLiteral("image/png")).enDocument);
    EXPECT_TRUE(verifierMedia(99 * kMo, QStringLiteral("application/zip")).ok);
    const VerdictTaille zip = verifierMedia(101 * kMo, QStringLiteral("application/zip"));
    EXPECT_FALSE(zip.ok);
    EXPECT_FALSE(zip.enDocument);
    EXPECT_TRUE(zip.message.contains(QStringLiteral("n'accepte que 100 Mo")));
}

} // namespace
