#pragma once
// The microphone behind the composer's voice notes: records AAC-LC into an
// .m4a file (128 kbit/s, 44.1 kHz, two channels) through Qt Multimedia.
// `EnregistreurVocal` is the interface the composer owns (one per composer,
// for its whole life); `creerEnregistreurVocal()` gives the system's form.
// A machine without an audio input says so (`microPresent()` false) and
// nothing is recorded.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace kovra {

class EnregistreurVocal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~EnregistreurVocal() override = default;

    // An audio input exists on this machine.
    virtual bool microPresent() const = 0;
    // The system lets the application use it (always true where the system
    // has no such permission).
    virtual bool autorise() const = 0;
    // Starts recording into `chemin`; false when the recorder cannot start.
    virtual bool demarrer(const QString &chemin) = 0;
    // Stops and gives the recorded file once it is complete (none when
    // nothing was recorded).
    virtual QCoro::Task<std::optional<QString>> arreter() = 0;
    virtual bool enregistre() const = 0;

Q_SIGNALS:
    // The recording broke off by itself (device lost, encoder failure).
    void interrompu(const QString &raison);
};

std::unique_ptr<EnregistreurVocal> creerEnregistreurVocal();

// The file of a new voice note in the system's temporary folder:
// "kovra_<ms since 1970>.m4a".
QString cheminNouveauVocal(qint64 maintenantMs);

} // namespace kovra
