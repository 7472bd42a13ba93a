#include "models/media_limits.h"

#include <QStringList>
#include <QtMath>

namespace kovra {

namespace {

constexpr double kOctetsParMo = 1048576.0;

QString normalise(const QString &mimeType)
{
    return mimeType.trimmed().toLower();
}

bool estAutocollant(const QString &type)
{
    return type.startsWith(QLatin1String("image/")) && type.contains(QLatin1String("webp"));
}

bool estParmi(const QString &type, std::initializer_list<const char *> acceptes)
{
    for (const char *a : acceptes) {
        if (type == QLatin1String(a))
            return true;
    }
    return false;
}

VerdictTaille refus(QString message, bool enDocument = false)
{
    VerdictTaille v;
    v.ok = false;
    v.message = std::move(message);
    v.enDocument = enDocument;
    return v;
}

} // namespace

qint64 LimitesMedia::pour(const QString &mimeType)
{
    const QString type = normalise(mimeType);
    if (estAutocollant(type))
        return kAutocollant;
    if (type.startsWith(QLatin1String("image/")))
        return kImage;
    if (type.startsWith(QLatin1String("video/")))
        return kVideo;
    if (type.startsWith(QLatin1String("audio/")))
        return kAudio;
    return kDocument;
}

QString LimitesMedia::nom(const QString &mimeType)
{
    const QString type = normalise(mimeType);
    if (estAutocollant(type))
        return QStringLiteral("autocollant");
    if (type.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (type.startsWith(QLatin1String("video/")))
        return QStringLiteral("vidéo");
    if (type.startsWith(QLatin1String("audio/")))
        return QStringLiteral("fichier audio");
    return QStringLiteral("document");
}

VerdictTaille verifierFormat(const QString &mimeType)
{
    const QString type = normalise(mimeType);
    if (type.isEmpty())
        return refus(QStringLiteral("Type de fichier inconnu. Choisissez une image JPG ou PNG, ou une vidéo MP4."));
    if (type.startsWith(QLatin1String("image/"))) {
        if (estParmi(type, {"image/jpeg", "image/png"}))
            return VerdictTaille::accepte();
        if (type == QLatin1String("image/webp"))
            return refus(QStringLiteral(
                "Le WebP n'est accepté que pour les autocollants. Enregistrez l'image en JPG ou en PNG."));
        return refus(QStringLiteral("Format d'image refusé par WhatsApp. Seuls le JPG et le PNG passent."));
    }
    if (type.startsWith(QLatin1String("video/"))) {
        if (estParmi(type, {"video/mp4", "video/3gpp"}))
            return VerdictTaille::accepte();
        return refus(QStringLiteral(
            "Format vidéo refusé par WhatsApp. Convertissez le fichier en MP4 (vidéo H.264, son AAC)."));
    }
    if (type.startsWith(QLatin1String("audio/"))) {
        if (estParmi(type, {"audio/aac", "audio/mp4", "audio/mpeg", "audio/amr", "audio/ogg"}))
            return VerdictTaille::accepte();
        return refus(QStringLiteral("Format audio refusé par WhatsApp."));
    }
    return VerdictTaille::accepte();
}

VerdictTaille verifierTaille(qint64 tailleOctets, const QString &mimeType)
{
    const qint64 limite = LimitesMedia::pour(mimeType);
    if (tailleOctets <= limite)
        return VerdictTaille::accepte();
    const bool enDocument = limite != LimitesMedia::kDocument && tailleOctets <= LimitesMedia::kDocument;
    const QString taille = detail::mo(tailleOctets);
    // The sticker limit is below one Mo: written in Mo it would read "0 Mo".
    const bool autocollant = limite == LimitesMedia::kAutocollant;
    const QString limiteTexte = autocollant ? QStringLiteral("500 Ko")
                                            : QString::number(qRound64(double(limite) / kOctetsParMo)) +
                                                  QStringLiteral(" Mo");
    if (!enDocument) {
        return refus(QStringLiteral("Ce fichier fait ") + taille + QStringLiteral(" Mo. WhatsApp n'accepte que ") +
                     limiteTexte + QStringLiteral(", quel que soit le type."));
    }
    if (autocollant) {
        return refus(QStringLiteral("Cet autocollant fait ") + taille +
                         QStringLiteral(" Mo : WhatsApp n'accepte que 500 Ko pour un autocollant. Vous pouvez "
                                        "l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le client le recevra en pièce "
                                        "jointe."),
                     true);
    }
    const QString nom = LimitesMedia::nom(mimeType);
    return refus(QStringLiteral("Cette ") + nom + QStringLiteral(" fait ") + taille +
                     QStringLiteral(" Mo : WhatsApp n'accepte que ") + limiteTexte + QStringLiteral(" pour une ") +
                     nom +
                     QStringLiteral(". Vous pouvez l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le client la recevra en "
                                    "pièce jointe."),
                 true);
}

VerdictTaille verifierMedia(qint64 tailleOctets, const QString &mimeType)
{
    VerdictTaille format = verifierFormat(mimeType);
    if (!format.ok)
        return format;
    return verifierTaille(tailleOctets, mimeType);
}

namespace detail {

QString mo(qint64 tailleOctets)
{
    return QString::number(double(tailleOctets) / kOctetsParMo, 'f', 1);
}

} // namespace detail

} // namespace kovra
