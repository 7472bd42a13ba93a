#include "ui/conversation/bulle/ressources_bulles.h"

#include "platform/plugins/audio/lecteur_audio.h"
#include "platform/plugins/file_cache.h"
#include "services/transferts.h"
#include "utils/log.h"
#include "utils/site_operateur.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("BULLES");
constexpr int kTourMs = 40;
// Decoded photos kept in memory, in pixels (about 60 photos of 540 x 400).
constexpr int kPixelsEnMemoire = 540 * 400 * 60;

QImage decoder(const QString &chemin, int largeurMax)
{
    QImageReader lecteur(chemin);
    lecteur.setAutoTransform(true);
    const QSize taille = lecteur.size();
    if (taille.isValid() && taille.width() > largeurMax)
        lecteur.setScaledSize(QSize(largeurMax, std::max(1, taille.height() * largeurMax / taille.width())));
    QImage image = lecteur.read();
    if (!image.isNull() && image.width() > largeurMax)
        image = image.scaledToWidth(largeurMax, Qt::SmoothTransformation);
    return image;
}

} // namespace

RessourcesBulles::RessourcesBulles(QObject *parent, FileCache *cache)
    : QObject(parent)
    , cache_(cache ? *cache : FileCache::instance())
    , images_(kPixelsEnMemoire)
{
    tour_.setInterval(kTourMs);
    connect(&tour_, &QTimer::timeout, this, [this] {
        if (!tourDemande_) {
            tour_.stop();
            return;
        }
        tourDemande_ = false;
        angle_ = (angle_ + 12) % 360;
        Q_EMIT change();
    });
    connect(&Transferts::instance(), &Transferts::changed, this, &RessourcesBulles::signaler);
}

RessourcesBulles::~RessourcesBulles()
{
    *vivant_ = false;
}

QByteArray RessourcesBulles::agentUtilisateur()
{
    return QByteArrayLiteral("QuorvanexVoravoda/2.0 (+") + SiteOperateur::load().site.toUtf8() + ')';
}

void RessourcesBulles::signaler()
{
    // Many reports in one turn of the event loop make one repaint.
    if (changeEnAttente_)
        return;
    changeEnAttente_ = true;
    QTimer::singleShot(0, this, [this] {
        changeEnAttente_ = false;
        Q_EMIT change();
    });
}

int RessourcesBulles::angleAttente()
{
    tourDemande_ = true;
    if (!tour_.isActive())
        tour_.start();
    return angle_;
}

std::optional<double> RessourcesBulles::proportion(const QString &url) const
{
    const auto it = proportions_.constFind(url);
    return it == proportions_.cend() ? std::nullopt : std::optional<double>(*it);
}

ImageBulle RessourcesBulles::image(const QString &url)
{
    return charger(url, false);
}

ImageBulle RessourcesBulles::tuile(const QString &url)
{
    return charger(url, true);
}

ImageBulle RessourcesBulles::charger(const QString &url, bool tuile)
{
    auto it = etats_.find(url);
    if (it != etats_.end()) {
        if (it->etat != ImageBulle::Etat::prete)
            return *it;
        if (QImage *img = images_.object(url)) {
            ImageBulle b = *it;
            b.image = *img;
            return b;
        }
        // Pushed out of memory: decoded again from the cache's file.
        etats_.erase(it);
    }
    etats_.insert(url, ImageBulle{});
    QPointer<RessourcesBulles> self(this);
    if (const QUrl local(url); local.isLocalFile()) {
        // A file of this computer (a photo being sent) is read where it is.
        QTimer::singleShot(0, this, [this, url, chemin = local.toLocalFile()] { decoderEnArriere(url, chemin); });
        return etats_.value(url);
    }
    const auto rapport = [self, url](const EtatTelechargement &e) {
        if (!self)
            return;
        ImageBulle &etat = self->etats_[url];
        if (e.erreur) {
            etat.etat = ImageBulle::Etat::echec;
            self->suivis_.erase(url);
            self->signaler();
            Q_EMIT self->mediaDimensionne(url);
            return;
        }
        if (!e.fichier) {
            etat.fraction = e.fraction();
            self->signaler();
            return;
        }
        self->decoderEnArriere(url, *e.fichier);
        self->suivis_.erase(url);
    };
    FileCache::EnTetes entetes;
    if (tuile)
        entetes.append({QByteArrayLiteral("User-Agent"), agentUtilisateur()});
    suivis_[url] = cache_.suivre(QUrl(url), rapport, entetes);
    return etats_.value(url);
}

void RessourcesBulles::decoderEnArriere(const QString &url, const QString &chemin)
{
    QPointer<RessourcesBulles> self(this);
    QThreadPool::globalInstance()->start([self, url, chemin] {
        const QImage image = decoder(chemin, kLargeurDecodage);
        QMetaObject::invokeMethod(
            qApp,
            [self, url, image] {
                if (!self)
                    return;
                ImageBulle &etat = self->etats_[url];
                if (image.isNull()) {
                    log::line(kTag, QStringLiteral("image illisible : ") + url);
                    etat.etat = ImageBulle::Etat::echec;
                } else {
                    etat.etat = ImageBulle::Etat::prete;
                    self->images_.insert(url, new QImage(image), image.width() * image.height());
                    self->proportions_.insert(url, double(image.width()) / double(image.height()));
                }
                self->signaler();
                Q_EMIT self->mediaDimensionne(url);
            },
            Qt::QueuedConnection);
    });
}

AudioBulle RessourcesBulles::audio(const QString &url) const
{
    return url == audioUrl_ ? audio_ : AudioBulle{};
}

void RessourcesBulles::basculerAudio(const QString &url)
{
    if (!lecteur_) {
        lecteur_ = new LecteurAudio(this);
        connect(lecteur_, &LecteurAudio::dureeChangee, this, [this](qint64 ms) {
            audio_.dureeMs = ms;
            if (chercheEnAttente_ && ms > 0) {
                lecteur_->chercher(qint64(*chercheEnAttente_ * double(ms)));
                chercheEnAttente_.reset();
            }
            signaler();
        });
        connect(lecteur_, &LecteurAudio::positionChangee, this, [this](qint64 ms) {
            audio_.positionMs = ms;
            signaler();
        });
        connect(lecteur_, &LecteurAudio::etatChange, this, [this](LecteurAudio::Etat e) {
            audio_.lecture = e == LecteurAudio::Etat::Lecture;
            signaler();
        });
        connect(lecteur_, &LecteurAudio::fin, this, [this] {
            audio_.lecture = false;
            audio_.positionMs = 0;
            signaler();
        });
        connect(lecteur_, &LecteurAudio::erreur, this, [this](const QString &texte) {
            log::line(kTag, QStringLiteral("lecture du message vocal impossible : ") + texte);
            audio_.lecture = false;
            audio_.chargement = false;
            signaler();
        });
    }
    if (url == audioUrl_ && !audio_.chargement) {
        if (audio_.lecture)
            lecteur_->pause();
        else
            lecteur_->lire();
        return;
    }
    if (url == audioUrl_)
        return;
    lecteur_->arreter();
    audioUrl_ = url;
    audio_ = AudioBulle{};
    audio_.chargement = true;
    // The note plays from the cache's file, or from its address when the
    // cache cannot have it.
    suiviAudio_ = cache_.suivre(QUrl(url), [this, url](const EtatTelechargement &e) {
        if (url != audioUrl_ || !audio_.chargement)
            return;
        if (!e.fichier && !e.erreur) {
            audio_.fraction = e.fraction();
            signaler();
            return;
        }
        audio_.chargement = false;
        audio_.fraction.reset();
        lecteur_->setSource(e.fichier ? QUrl::fromLocalFile(*e.fichier) : QUrl(url));
        lecteur_->lire();
        signaler();
    });
    signaler();
}

void RessourcesBulles::chercherAudio(const QString &url, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (url != audioUrl_) {
        basculerAudio(url);
        chercheEnAttente_ = fraction;
        return;
    }
    if (audio_.dureeMs > 0 && lecteur_)
        lecteur_->chercher(qint64(fraction * double(audio_.dureeMs)));
    else
        chercheEnAttente_ = fraction;
}

void RessourcesBulles::setOccupe(const QString &cle, bool occupe)
{
    if (occupe)
        occupes_.insert(cle);
    else
        occupes_.remove(cle);
    signaler();
}

} // namespace kovra
