#pragma once
// The player of the incoming-message sound (Qt Multimedia): one shared
// player, a new sound stops the one playing. The built-in sound is a short
// two-note chime written once as a WAV file into the cache folder, so that
// a device without a custom sound still hears its messages. A machine
// without an audio output plays nothing and nothing fails.
#include <QString>
#include <QUrl>
#include <memory>

namespace kovra {

class LecteurSon
{
public:
    virtual ~LecteurSon() = default;
    virtual void jouer(const QUrl &source) = 0;

    static std::unique_ptr<LecteurSon> systeme();
    // The built-in chime (written at first use); empty when it cannot be written.
    static QUrl sonIntegre();
    // The WAV bytes of the built-in chime (16-bit mono PCM).
    static QByteArray carillonWav();
};

} // namespace kovra
