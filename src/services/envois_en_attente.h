#pragma once
// The files added on this device and still to be uploaded, started for the
// signed-in workspace once the outbox runs: the catalogue photos and the
// staff files (photos and CVs of workers). Each queue is kept in the
// preferences (a JSON list naming the local copy of each file) by the screen
// that adds files to it; here it is read, counted, and sent when the
// network is there: at start, and each time the network comes back.
//
// Everything runs on the application's event loop; one sending pass at a
// time per queue, and a pass asked for during another runs after it.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QCoroTask>
#include <QString>

namespace kovra {

class EnvoisEnAttente : public QObject
{
    Q_OBJECT
public:
    // For a non-empty workspace: remembers it, publishes what waits, listens
    // once for the network's return, and starts a sending pass.
    void demarrer(const QString &tenantId);
    const QString &tenantId() const { return tenantId_; }
    int enAttente() const { return enAttente_; }

    // One sending pass over the queue (nothing offline or without a
    // workspace); a call during a pass brings one more pass after it.
    QCoro::Task<void> envoyer();

Q_SIGNALS:
    void enAttenteChanged(int n);

protected:
    // The stored entries of the current workspace whose local file exists.
    virtual QList<QJsonObject> entrees() const = 0;
    // Uploads one entry and records it on its document, then removes it;
    // failures are thrown (the entry stays for the next pass).
    virtual QCoro::Task<void> envoyerUne(QJsonObject entree) = 0;
    virtual QString tag() const = 0;
    // Recounts and publishes.
    virtual void publier();

    static QList<QJsonObject> lireListe(const QString &cle);
    static void ecrireListe(const QString &cle, const QList<QJsonObject> &liste);
    // The bytes uploaded at `chemin` of the storage; answers the download
    // address.
    static QCoro::Task<QString> televerser(QString chemin, QByteArray octets, QString type, int delaiMs);

    QString tenantId_;
    int enAttente_ = 0;

private:
    bool ecoute_ = false;
    bool enCours_ = false;
    bool encore_ = false;
};

// The catalogue photos waiting on the device ("photos_en_attente_" + the
// workspace): uploaded into the workspace's "catalogue" folder, then set as
// the item's photoUrl.
class PhotosEnAttente : public EnvoisEnAttente
{
    Q_OBJECT
public:
    static PhotosEnAttente &instance();
    static QString cle(const QString &tenantId);

    // Item identifier -> local file of its waiting photo (files that exist).
    const QMap<QString, QString> &parArticle() const { return parArticle_; }

Q_SIGNALS:
    void parArticleChanged();

protected:
    QList<QJsonObject> entrees() const override;
    QCoro::Task<void> envoyerUne(QJsonObject entree) override;
    QString tag() const override { return QStringLiteral("PHOTOS"); }
    void publier() override;

private:
    QMap<QString, QString> parArticle_;
};

// The staff files waiting on the device ("rh_fichiers_en_attente", entries
// of every workspace): a worker's photo or CV, uploaded to his folder and
// recorded on his document.
class FichiersTravailleur : public EnvoisEnAttente
{
    Q_OBJECT
public:
    static FichiersTravailleur &instance();
    static inline const QString kCle = QStringLiteral("rh_fichiers_en_attente");

protected:
    QList<QJsonObject> entrees() const override;
    QCoro::Task<void> envoyerUne(QJsonObject entree) override;
    QString tag() const override { return QStringLiteral("RH FICHIERS"); }
};

} // namespace kovra
