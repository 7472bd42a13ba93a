#include "services/transferts.h"

#include "platform/backend/file_storage.h"

#include <algorithm>

namespace kovra {

using backend::UploadTask;

namespace {

QCoro::Task<void> dejaFini()
{
    co_return;
}

// The outcome is the task's own business (the uploader reads it); here only
// its end matters.
QCoro::Task<void> attendreFin(QCoro::Task<backend::StorageMetadata> fin)
{
    try {
        co_await std::move(fin);
    } catch (...) {
    }
}

EtatTransfert etatDe(UploadTask::State s)
{
    switch (s) {
    case UploadTask::State::Paused: return EtatTransfert::enPause;
    case UploadTask::State::Canceled: return EtatTransfert::annule;
    case UploadTask::State::Error: return EtatTransfert::echec;
    case UploadTask::State::Success: return EtatTransfert::termine;
    case UploadTask::State::Running: break;
    }
    return EtatTransfert::enCours;
}

bool estFinal(UploadTask::State s)
{
    return s == UploadTask::State::Success || s == UploadTask::State::Canceled || s == UploadTask::State::Error;
}

} // namespace

// --- Transfert ----------------------------------------------------------------

Transfert::Transfert(UploadTask *tache, qint64 total) : tache_(tache), total_(total) {}

Transfert::~Transfert()
{
    decrocher();
}

void Transfert::decrocher()
{
    for (const QMetaObject::Connection &c : abonnements_)
        QObject::disconnect(c);
    abonnements_.clear();
}

std::optional<double> Transfert::avancement() const
{
    if (total_ < 1)
        return std::nullopt;
    return std::clamp(double(envoyes_) / double(total_), 0.0, 1.0);
}

bool Transfert::pause()
{
    return tache_ && tache_->pause();
}

bool Transfert::reprendre()
{
    return tache_ && tache_->resume();
}

QCoro::Task<void> Transfert::annuler()
{
    UploadTask *tache = tache_.data();
    if (!tache)
        return dejaFini();
    tache->cancel();
    // result() keeps its own hold on the outcome: the task may be deleted
    // before it ends.
    return attendreFin(tache->result());
}

// --- Transferts ---------------------------------------------------------------

Transferts::Transferts(QObject *parent) : QObject(parent) {}

Transferts &Transferts::instance()
{
    static Transferts *registre = new Transferts;
    return *registre;
}

void Transferts::suivre(const QString &cle, UploadTask *tache, qint64 total)
{
    auto transfert = std::shared_ptr<Transfert>(new Transfert(tache, total));
    if (const std::shared_ptr<Transfert> ancien = transferts_.take(cle))
        ancien->decrocher();
    transferts_.insert(cle, transfert);
    Q_EMIT changed();

    if (!tache) {
        oublier(cle);
        return;
    }
    // The raw pointer only identifies the transfer: a late event of one that
    // was replaced under the same key must not touch its successor.
    const Transfert *id = transfert.get();
    transfert->abonnements_.push_back(
        connect(tache, &UploadTask::progress, this, [this, cle, id](qint64, qint64) { evenement(cle, id); }));
    transfert->abonnements_.push_back(connect(tache, &UploadTask::stateChanged, this,
                                              [this, cle, id](UploadTask::State) { evenement(cle, id); }));
    transfert->abonnements_.push_back(
        connect(tache, &QObject::destroyed, this, [this, cle, id](QObject *) { evenement(cle, id); }));
    // A task that ended before it was handed over has no event left to send.
    if (tache->isFinished())
        evenement(cle, id);
}

void Transferts::evenement(const QString &cle, const Transfert *id)
{
    const auto it = transferts_.constFind(cle);
    if (it == transferts_.constEnd() || it->get() != id)
        return;
    const std::shared_ptr<Transfert> transfert = *it;
    UploadTask *tache = transfert->tache_.data();
    if (!tache) {
        // Deleted by the storage: its events are over.
        oublier(cle);
        return;
    }
    transfert->envoyes_ = tache->bytesTransferred();
    if (tache->totalBytes() > 0)
        transfert->total_ = tache->totalBytes();
    const UploadTask::State etat = tache->state();
    transfert->etat_ = etatDe(etat);
    Q_EMIT changed();
    if (estFinal(etat))
        oublier(cle);
}

void Transferts::oublier(const QString &cle)
{
    const std::shared_ptr<Transfert> transfert = transferts_.take(cle);
    if (!transfert)
        return;
    transfert->decrocher();
    Q_EMIT changed();
}

void Transferts::reinitialiser()
{
    for (const std::shared_ptr<Transfert> &t : std::as_const(transferts_))
        t->decrocher();
    transferts_.clear();
}

} // namespace kovra
