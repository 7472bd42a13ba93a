#include "platform/plugins/notifications/lecteur_son.h"

#include "utils/log.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>

namespace kovra {

namespace {

class LecteurMultimedia final : public LecteurSon
{
public:
    void jouer(const QUrl &source) override
    {
        if (!source.isValid() || source.isEmpty())
            return;
        if (!lecteur_) {
            lecteur_ = std::make_unique<QMediaPlayer>();
            sortie_ = std::make_unique<QAudioOutput>();
            lecteur_->setAudioOutput(sortie_.get());
            QObject::connect(lecteur_.get(), &QMediaPlayer::errorOccurred, lecteur_.get(),
                             [](QMediaPlayer::Error, const QString &texte) {
                                 log::failure(QStringLiteral("NOTIF"), QStringLiteral("son non joué"), texte);
                             });
        }
        lecteur_->stop();
        lecteur_->setSource(source);
        lecteur_->play();
    }

private:
    std::unique_ptr<QAudioOutput> sortie_;
    std::unique_ptr<QMediaPlayer> lecteur_;
};

void ecrire16(QByteArray &b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}

void ecrire32(QByteArray &b, quint32 v)
{
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}

} // namespace

std::unique_ptr<LecteurSon> LecteurSon::systeme()
{
    return std::make_unique<LecteurMultimedia>();
}

QByteArray LecteurSon::carillonWav()
{
    constexpr int kFrequence = 22050;
    // Two notes (E6 then A6), each fading out.
    const struct { double hz; double duree; } notes[] = {{1318.5, 0.12}, {1760.0, 0.22}};
    QByteArray pcm;
    for (const auto &note : notes) {
        const int n = int(note.duree * kFrequence);
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / kFrequence;
            const double enveloppe = std::exp(-t * 14.0) * std::min(1.0, i / 60.0);
            const double v = std::sin(2 * M_PI * note.hz * t) * enveloppe * 0.45;
            ecrire16(pcm, quint16(qint16(v * 32767)));
        }
    }
    QByteArray wav("RIFF");
    ecrire32(wav, quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    ecrire32(wav, 16);
    ecrire16(wav, 1); // PCM
    ecrire16(wav, 1); // mono
    ecrire32(wav, kFrequence);
    ecrire32(wav, kFrequence * 2);
    ecrire16(wav, 2);
    ecrire16(wav, 16);
    wav.append("data");
    ecrire32(wav, quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

QUrl LecteurSon::sonIntegre()
{
    static const QUrl url = [] {
        const QString dossier = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/sons");
        const QString chemin = dossier + QStringLiteral("/message-entrant.wav");
        const QByteArray wav = carillonWav();
        if (QFileInfo(chemin).size() != wav.size()) {
            QDir().mkpath(dossier);
            QSaveFile f(chemin);
            if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size() || !f.commit()) {
                log::failure(QStringLiteral("NOTIF"), QStringLiteral("son intégré non écrit"), f.errorString());
                return QUrl();
            }
        }
        return QUrl::fromLocalFile(chemin);
    }();
    return url;
}

} // namespace kovra
