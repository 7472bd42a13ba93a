#pragma once
// The microphone diagnosis that support can ask for at launch
// (KOVRA_DIAG_MICRO=1): 6 s after the root view shows, two tests of the
// microphone, first with the constraints of calls, then without, each
// written to the log as one report ("[DIAG MICRO] <label> → OK" or
// "→ ÉCHEC", then its lines). Nothing is shown to the user, no setting
// changes, and no failure stops the application: a machine without a
// microphone gets the report "ÉCHEC : aucun microphone ...".
//
// The sound goes through MicroBoucle (the platform's audio input and a
// local loopback); tests give their own and zero delays.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

class MicroBoucle;

struct ResultatTestMicro
{
    QString detail;
    std::optional<double> energie;
    std::optional<double> niveauRecu;
    qint64 octetsEnvoyes = 0;
    bool ok = false;
};

struct DiagMicroTimings
{
    int attenteMs = 6000;
    int mesureMs = 4000;
};

QCoro::Task<ResultatTestMicro> testerMicro(QVariantMap contraintes, MicroBoucle &micro, int mesureMs = 4000);

// Nothing when `demande` is false. `micro` none: the system's.
QCoro::Task<void> diagMicroAuLancement(bool demande, MicroBoucle *micro = nullptr, DiagMicroTimings timings = {});

} // namespace kovra
