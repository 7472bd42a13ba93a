#pragma once
// One audio file or address played and paused, with its duration and
// position reported and a seek, over the system's player (Qt Multimedia).
// Held by the voice-note player of a message bubble, released with it. The
// source stays held at the end of playback, so it can be played again.
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

namespace kovra {

class LecteurAudio : public QObject
{
    Q_OBJECT
public:
    enum class Etat { Arrete, Lecture, Pause };

    explicit LecteurAudio(QObject *parent = nullptr);
    ~LecteurAudio() override;

    void setSource(const QUrl &source);
    QUrl source() const;
    void lire();
    void pause();
    void arreter();
    void chercher(qint64 positionMs);

    Etat etat() const;
    qint64 dureeMs() const;
    qint64 positionMs() const;
    // A source could be read (a media with a duration), an error otherwise.
    bool enErreur() const;

Q_SIGNALS:
    void dureeChangee(qint64 ms);
    void positionChangee(qint64 ms);
    void etatChange(LecteurAudio::Etat etat);
    void fin();
    void erreur(const QString &texte);

private:
    struct Prive;
    std::unique_ptr<Prive> d_;
};

} // namespace kovra
