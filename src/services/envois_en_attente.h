#pragma once
// A queue of files added on this device and still to be uploaded, started
// for the signed-in workspace once the outbox runs. The staff files keep no
// queue on the device yet: that service remembers the workspace it was
// started for and publishes a count of zero.
#include <QHash>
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

protected:
    void publier(int n);

Q_SIGNALS:
    void enAttenteChanged(int n);

private:
    QString tenantId_;
    int enAttente_ = 0;
};

// The catalogue photos waiting on the device: item id → local file, only
// files that still exist. The count is the number of photos waiting; the
// item thumbnails follow the map so that a photo taken offline shows at once.
// The catalogue editor adds a photo when it is taken and removes it once
// uploaded.
class PhotosEnAttente : public EnvoisEnAttente
{
    Q_OBJECT
public:
    static PhotosEnAttente &instance();

    QHash<QString, QString> fichiers() const;
    void ajouter(const QString &itemId, const QString &chemin);
    void retirer(const QString &itemId);

Q_SIGNALS:
    void fichiersChanges();

private:
    QHash<QString, QString> fichiers_;
};

// The staff-file documents waiting on the device.
class FichiersTravailleur : public EnvoisEnAttente
{
    Q_OBJECT
public:
    static FichiersTravailleur &instance();
};

} // namespace kovra
