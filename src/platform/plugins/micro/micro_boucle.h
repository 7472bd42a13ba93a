#pragma once
// The microphone as the launch diagnosis tests it (Qt Multimedia): the
// audio inputs of the machine, and one measure: the default input is opened
// with the constraints asked, its sound is sent for a while through a local
// loopback (a UDP socket pair on 127.0.0.1, the stand-in of two connected
// call peers), and what left and what arrived are measured. Throws
// std::runtime_error with a French text when there is no microphone or it
// cannot be opened. Tests give the diagnosis a form of their own.
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kovra {

struct EntreeAudio
{
    QString libelle;
    QString id;
};

struct MesureMicro
{
    int pistes = 0;
    QList<bool> activees;
    QString boucle; // how the sound travelled, for the report
    qint64 octetsEnvoyes = 0;
    std::optional<double> energie;    // at the source: sum of squared samples (full scale 1) times their duration
    std::optional<double> niveauRecu; // the same, computed on what arrived
};

class MicroBoucle
{
public:
    virtual ~MicroBoucle() = default;
    virtual QList<EntreeAudio> entrees() = 0;
    virtual QCoro::Task<MesureMicro> mesurer(QVariantMap contraintes, int dureeMs) = 0;

    static std::unique_ptr<MicroBoucle> systeme();
};

} // namespace kovra
