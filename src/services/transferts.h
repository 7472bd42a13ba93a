#pragma once
// The uploads under way in this process, keyed by what they send (a chat
// message's id, a mail attachment's id). The views that show a message being
// sent look its transfer up to draw the bytes sent and to pause, resume or
// cancel it; the uploaders register a task when they start it (suivre) and
// drop it once it is over (oublier).
//
// Everything runs on the application's event loop; `changed` is emitted
// synchronously after every change of the register or of a transfer.
#include "platform/backend/file_storage.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kovra {

enum class EtatTransfert {
    enCours, // running, and any state of the task not listed below
    enPause,
    termine,
    echec,
    annule,
};

class Transfert
{
public:
    Transfert(const Transfert &) = delete;
    Transfert &operator=(const Transfert &) = delete;
    ~Transfert();

    // The task, none once the storage has deleted it.
    backend::UploadTask *tache() const { return tache_.data(); }
    qint64 total() const { return total_; }
    qint64 envoyes() const { return envoyes_; }
    EtatTransfert etat() const { return etat_; }

    // Share of the bytes sent, from 0 to 1; none while the total is below one
    // byte (the view then shows an indeterminate ring).
    std::optional<double> avancement() const;

    // Whether the task took the request; its state follows with its next event.
    bool pause();
    bool reprendre();
    // Asks the task to cancel and completes once the task is over (cancelled,
    // or finished when it was too late to cancel). Safe when the transfer is
    // forgotten meanwhile.
    QCoro::Task<void> annuler();

private:
    friend class Transferts;
    explicit Transfert(backend::UploadTask *tache, qint64 total);
    void decrocher();

    QPointer<backend::UploadTask> tache_;
    std::vector<QMetaObject::Connection> abonnements_;
    qint64 total_ = 0;
    qint64 envoyes_ = 0;
    EtatTransfert etat_ = EtatTransfert::enCours;
};

class Transferts : public QObject
{
    Q_OBJECT
public:
    static Transferts &instance();

    // Records a new transfer under the key (replacing any other one there)
    // and follows the task's events until they end or `oublier`.
    void suivre(const QString &cle, backend::UploadTask *tache, qint64 total);
    // Drops the key's transfer and stops following it; emits only when there
    // was one.
    void oublier(const QString &cle);

    // The key's transfer, none when there is none.
    std::shared_ptr<Transfert> operator[](const QString &cle) const { return transferts_.value(cle); }
    bool contient(const QString &cle) const { return transferts_.contains(cle); }
    QStringList cles() const { return transferts_.keys(); }

    // Tests: forgets every transfer without emitting.
    void reinitialiser();

Q_SIGNALS:
    void changed();

private:
    explicit Transferts(QObject *parent = nullptr);
    void evenement(const QString &cle, const Transfert *transfert);

    QHash<QString, std::shared_ptr<Transfert>> transferts_;
};

} // namespace kovra
