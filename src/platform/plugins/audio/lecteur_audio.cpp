#include "platform/plugins/audio/lecteur_audio.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace kovra {

struct LecteurAudio::Prive
{
    QMediaPlayer lecteur;
    QAudioOutput sortie;
};

namespace {
LecteurAudio::Etat etatDe(QMediaPlayer::PlaybackState s)
{
    switch (s) {
    case QMediaPlayer::PlayingState:
        return LecteurAudio::Etat::Lecture;
    case QMediaPlayer::PausedState:
        return LecteurAudio::Etat::Pause;
    case QMediaPlayer::StoppedState:
        break;
    }
    return LecteurAudio::Etat::Arrete;
}
} // namespace

LecteurAudio::LecteurAudio(QObject *parent) : QObject(parent), d_(std::make_unique<Prive>())
{
    d_->lecteur.setAudioOutput(&d_->sortie);
    connect(&d_->lecteur, &QMediaPlayer::durationChanged, this, &LecteurAudio::dureeChangee);
    connect(&d_->lecteur, &QMediaPlayer::positionChanged, this, &LecteurAudio::positionChangee);
    connect(&d_->lecteur, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) { Q_EMIT etatChange(etatDe(s)); });
    connect(&d_->lecteur, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            Q_EMIT fin();
    });
    connect(&d_->lecteur, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &texte) { Q_EMIT erreur(texte); });
}

LecteurAudio::~LecteurAudio()
{
    // Stopping reports a state change: nobody must hear it from a player
    // that is going away.
    d_->lecteur.disconnect(this);
    blockSignals(true);
    d_->lecteur.stop();
}

void LecteurAudio::setSource(const QUrl &source)
{
    d_->lecteur.setSource(source);
}

QUrl LecteurAudio::source() const
{
    return d_->lecteur.source();
}

void LecteurAudio::lire()
{
    d_->lecteur.play();
}

void LecteurAudio::pause()
{
    d_->lecteur.pause();
}

void LecteurAudio::arreter()
{
    d_->lecteur.stop();
}

void LecteurAudio::chercher(qint64 positionMs)
{
    d_->lecteur.setPosition(positionMs);
}

LecteurAudio::Etat LecteurAudio::etat() const
{
    return etatDe(d_->lecteur.playbackState());
}

qint64 LecteurAudio::dureeMs() const
{
    return d_->lecteur.duration();
}

qint64 LecteurAudio::positionMs() const
{
    return d_->lecteur.position();
}

bool LecteurAudio::enErreur() const
{
    return d_->lecteur.error() != QMediaPlayer::NoError;
}

} // namespace kovra
