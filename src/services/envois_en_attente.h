#pragma once
// A queue of files added on this device and still to be uploaded, started
// for the signed-in workspace once the outbox runs. The catalogue photos and
// the staff files keep no queue on the device yet: each service remembers
// the workspace it was started for and publishes a count of zero.
#include <QObject>
#include <QString>

namespace kovra {

class EnvoisEnAttente : public QObject
{
    Q_OBJECT
public:
    // For a non-empty workspace: remembers it and publishes the count.
    void demarrer(const QString &tenantId);
    const QString &tenantId() const { return tenantId_; }
    int enAttente() const { return enAttente_; }

Q_SIGNALS:
    void enAttenteChanged(int n);

private:
    QString tenantId_;
    int enAttente_ = 0;
};

// The catalogue photos waiting on the device.
class PhotosEnAttente : public EnvoisEnAttente
{
    Q_OBJECT
public:
    static PhotosEnAttente &instance();
};

// The staff-file documents waiting on the device.
class FichiersTravailleur : public EnvoisEnAttente
{
    Q_OBJECT
public:
    static FichiersTravailleur &instance();
};

} // namespace kovra
