#include "ui/conversation/medias/video_player_screen.h"

#include "platform/plugins/external_links.h"
#include "platform/plugins/file_cache.h"
#include "platform/plugins/partage.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/form_icons.h"
#include "ui/common/icones.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/medias/anneau_telechargement.h"
#include "ui/utils/size_duration_format.h"
#include "ui/conversation/medias/page_media.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("VIDEO");

QString vitesseTexte(double v)
{
    return QLocale(QLocale::French).toString(v, 'g', 3) + QStringLiteral("×");
}

} // namespace

VideoPlayerScreen::VideoPlayerScreen(const QString &adresse, QWidget *parent, FileCache *cache)
    : QDialog(parent)
    , adresse_(adresse)
    , cache_(cache ? *cache : FileCache::instance())
{
    setWindowTitle(QStringLiteral("Vidéo"));
    setStyleSheet(QStringLiteral("QLabel { color: white; } QToolButton { color: white; background: transparent; "
                                 "border: none; }"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(8, 8, 8, 8);

    auto *haut = new QHBoxLayout();
    auto *retour = new QToolButton(this);
    retour->setIcon(formIcon(FormIcon::ChevronGauche, 24, Qt::white));
    retour->setIconSize({24, 24});
    retour->setToolTip(QStringLiteral("Retour"));
    retour->setAutoRaise(true);
    connect(retour, &QToolButton::clicked, this, &QDialog::reject);
    haut->addWidget(retour);
    haut->addStretch();
    auto *plus = new QToolButton(this);
    plus->setIcon(Icones::icone(QStringLiteral("more_vert"), Qt::white));
    plus->setIconSize({24, 24});
    plus->setAutoRaise(true);
    plus->setToolTip(QStringLiteral("Options"));
    plus->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(plus);
    menu_->setToolTipsVisible(true);
    actionEnregistrer_ = menu_->addAction(Icones::icone(QStringLiteral("download")), QStringLiteral("Enregistrer"));
    actionEnregistrer_->setToolTip(QStringLiteral("Choisir où la ranger"));
    actionPartager_ = menu_->addAction(Icones::icone(QStringLiteral("share")), QStringLiteral("Partager"));
    menu_->addAction(Icones::icone(QStringLiteral("open_in_new")), QStringLiteral("Ouvrir en externe"), this,
                     [this] { ExternalLinks::open(QUrl(adresse_)); });
    connect(actionEnregistrer_, &QAction::triggered, this,
            [this] { async::fireAndForget(enregistrer(), kTag); });
    connect(actionPartager_, &QAction::triggered, this, [this] { async::fireAndForget(partager(), kTag); });
    plus->setMenu(menu_);
    haut->addWidget(plus);
    colonne->addLayout(haut);

    auto *centre = new QWidget(this);
    pile_ = new QStackedLayout(centre);
    auto *attente = new QWidget(centre);
    auto *attenteLigne = new QVBoxLayout(attente);
    anneau_ = new AnneauTelechargement(40, attente);
    attenteLigne->addWidget(anneau_, 0, Qt::AlignCenter);
    pile_->addWidget(attente);
    video_ = new QVideoWidget(centre);
    pile_->addWidget(video_);
    pageErreur_ = new QWidget(centre);
    auto *erreurColonne = new QVBoxLayout(pageErreur_);
    erreurColonne->setContentsMargins(24, 24, 24, 24);
    erreurColonne->addStretch();
    texteErreur_ = new QLabel(pageErreur_);
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    texteErreur_->setStyleSheet(QStringLiteral("color: #BDBDBD; font-size: 15px;"));
    erreurColonne->addWidget(texteErreur_);
    erreurColonne->addSpacing(16);
    auto *externe = new QPushButton(Icones::icone(QStringLiteral("play_arrow"), Qt::white),
                                    QStringLiteral("Ouvrir avec le lecteur de l'appareil"), pageErreur_);
    externe->setProperty("kovraRole", QStringLiteral("raised"));
    connect(externe, &QPushButton::clicked, this,
            [this] { async::fireAndForget(ouvrirAvecLAppareil(), kTag); });
    erreurColonne->addWidget(externe, 0, Qt::AlignCenter);
    erreurColonne->addStretch();
    pile_->addWidget(pageErreur_);
    colonne->addWidget(centre, 1);

    commandes_ = new QWidget(this);
    auto *ligne = new QHBoxLayout(commandes_);
    ligne->setContentsMargins(4, 0, 4, 0);
    lecturePause_ = new QToolButton(commandes_);
    lecturePause_->setAutoRaise(true);
    lecturePause_->setIconSize({28, 28});
    lecturePause_->setIcon(Icones::icone(QStringLiteral("play_arrow"), Qt::white));
    ligne->addWidget(lecturePause_);
    barre_ = new QSlider(Qt::Horizontal, commandes_);
    const QString rouge = KovraTheme::css(KovraTheme::kDefaultBrand);
    barre_->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; background: #616161; }"
                                         "QSlider::sub-page:horizontal { background: %1; }"
                                         "QSlider::handle:horizontal { background: %1; width: 14px; margin: -5px 0;"
                                         " border-radius: 7px; }")
                              .arg(rouge));
    ligne->addWidget(barre_, 1);
    temps_ = new QLabel(QStringLiteral("0:00 / 0:00"), commandes_);
    ligne->addWidget(temps_);
    vitesse_ = new QToolButton(commandes_);
    vitesse_->setText(vitesseTexte(1.0));
    vitesse_->setStyleSheet(QStringLiteral("color: white;"));
    vitesse_->setAutoRaise(true);
    vitesse_->setPopupMode(QToolButton::InstantPopup);
    auto *vitesses = new QMenu(vitesse_);
    for (double v : kVitesses) {
        vitesses->addAction(vitesseTexte(v), this, [this, v] {
            lecteur_->setPlaybackRate(v);
            vitesse_->setText(vitesseTexte(v));
        });
    }
    vitesse_->setMenu(vitesses);
    ligne->addWidget(vitesse_);
    commandes_->setEnabled(false);
    colonne->addWidget(commandes_);

    lecteur_ = new QMediaPlayer(this);
    sortie_ = new QAudioOutput(this);
    lecteur_->setAudioOutput(sortie_);
    lecteur_->setVideoOutput(video_);
    connect(lecteur_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus statut) {
        if (!pret_ && (statut == QMediaPlayer::LoadedMedia || statut == QMediaPlayer::BufferedMedia))
            surPret();
        else if (statut == QMediaPlayer::InvalidMedia)
            surErreur(lecteur_->errorString().isEmpty() ? QStringLiteral("format non pris en charge")
                                                        : lecteur_->errorString());
    });
    connect(lecteur_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &texte) { surErreur(texte); });
    connect(lecteur_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState etat) {
        lecturePause_->setIcon(Icones::icone(
            etat == QMediaPlayer::PlayingState ? QStringLiteral("pause") : QStringLiteral("play_arrow"), Qt::white));
    });
    const auto majTemps = [this] {
        temps_->setText(formatDuration(std::chrono::milliseconds(lecteur_->position())) + QStringLiteral(" / ") +
                        formatDuration(std::chrono::milliseconds(lecteur_->duration())));
    };
    connect(lecteur_, &QMediaPlayer::durationChanged, this, [this, majTemps](qint64 duree) {
        barre_->setRange(0, int(duree));
        majTemps();
    });
    connect(lecteur_, &QMediaPlayer::positionChanged, this, [this, majTemps](qint64 position) {
        if (!barre_->isSliderDown())
            barre_->setValue(int(position));
        majTemps();
    });
    connect(barre_, &QSlider::sliderMoved, lecteur_, [this](int position) { lecteur_->setPosition(position); });
    connect(lecturePause_, &QToolButton::clicked, this, [this] {
        if (lecteur_->playbackState() == QMediaPlayer::PlayingState)
            lecteur_->pause();
        else
            lecteur_->play();
    });

    // Only the first outcome counts: the file, or the cache's failure, after
    // which the video plays from its address.
    suivi_ = cache_.suivre(QUrl(adresse_), [this](const EtatTelechargement &e) {
        if (fichierRecu_)
            return;
        if (e.fichier) {
            fichierRecu_ = true;
            lire(QUrl::fromLocalFile(*e.fichier));
        } else if (e.erreur) {
            fichierRecu_ = true;
            lire(QUrl(adresse_));
        } else {
            progression_ = e.fraction();
            anneau_->setFraction(progression_);
        }
    });
}

VideoPlayerScreen::~VideoPlayerScreen()
{
    suivi_.cancel();
    lecteur_->stop();
}

VideoPlayerScreen *VideoPlayerScreen::open(QWidget *context, const QString &adresse)
{
    auto *page = new VideoPlayerScreen(adresse, context ? context->window() : nullptr);
    ouvrirPageMedia(page, context);
    return page;
}

void VideoPlayerScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void VideoPlayerScreen::lire(const QUrl &source)
{
    anneau_->setFraction(std::nullopt);
    lecteur_->setSource(source);
}

void VideoPlayerScreen::surPret()
{
    pret_ = true;
    pile_->setCurrentWidget(video_);
    commandes_->setEnabled(true);
    lecteur_->play();
}

void VideoPlayerScreen::surErreur(const QString &texte)
{
    if (erreur_)
        return;
    log::line(kTag, QStringLiteral("Lecture vidéo impossible (") + adresse_ + QStringLiteral(") : ") + texte);
    // The player's own words are for the log; the agent reads French.
    erreur_ = QStringLiteral("Impossible de lire la vidéo ici.");
    texteErreur_->setText(*erreur_);
    pile_->setCurrentWidget(pageErreur_);
    commandes_->hide();
}

QCoro::Task<void> VideoPlayerScreen::ouvrirAvecLAppareil()
{
    const QString adresse = adresse_;
    FileCache &cache = cache_;
    bool ouvert = false;
    try {
        QCoro::Task<QString> t = cache.fichier(QUrl(adresse));
        const QString chemin = co_await std::move(t);
        ouvert = ExternalLinks::open(QUrl::fromLocalFile(chemin));
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("fichier vidéo indisponible : ") + QString::fromUtf8(e.what()));
    }
    // Nothing took the local file: the address, for the browser or a player.
    if (!ouvert)
        ExternalLinks::open(QUrl(adresse));
}

void VideoPlayerScreen::setOccupe(bool occupe)
{
    occupe_ = occupe;
    actionEnregistrer_->setEnabled(!occupe);
    actionPartager_->setEnabled(!occupe);
}

QRect VideoPlayerScreen::ancre() const
{
    return QRect(mapTo(window(), QPoint(0, 0)), size());
}

QCoro::Task<void> VideoPlayerScreen::partager()
{
    if (occupe_)
        co_return;
    setOccupe(true);
    QPointer<VideoPlayerScreen> self(this);
    const QString adresse = adresse_;
    FileCache &cache = cache_;
    const std::optional<QRect> ancrage = isVisible() ? std::optional<QRect>(ancre()) : std::nullopt;
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral("Préparation du partage…"), 4000));
    bool partage = false;
    try {
        const QString chemin = co_await cache.fichier(QUrl(adresse));
        partage = Partage::partager(
            {DemandePartage::Fichier{chemin, QStringLiteral("video/mp4"), QStringLiteral("video.mp4")}, {}, ancrage});
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("partage du fichier impossible : ") + QString::fromUtf8(e.what()));
    }
    if (!partage)
        partage = Partage::partager({std::nullopt, adresse, ancrage});
    if (!partage)
        co_await afficherErreurRacine(QStringLiteral("Partage indisponible sur cet appareil."));
    if (self)
        self->setOccupe(false);
}

QCoro::Task<void> VideoPlayerScreen::enregistrer()
{
    if (occupe_)
        co_return;
    setOccupe(true);
    QPointer<VideoPlayerScreen> self(this);
    const QString adresse = adresse_;
    FileCache &cache = cache_;
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral("Préparation du fichier…"), 3000));
    bool echec = false;
    try {
        QCoro::Task<QByteArray> lecture = cache.octets(QUrl(adresse));
        const QByteArray octets = co_await std::move(lecture);
        QCoro::Task<ResultatRangement> rangement =
            rangerFichier(self, octets, nomDeFichierDepuisUrl(adresse, QStringLiteral("video.mp4")));
        const ResultatRangement r = co_await std::move(rangement);
        if (self)
            annoncerRangement(self, r, QStringLiteral("Vidéo"));
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("enregistrement impossible : ") + QString::fromUtf8(e.what()));
        echec = true;
    }
    if (echec) {
        QCoro::Task<void> t = afficherErreurRacine(QStringLiteral("Enregistrement impossible : vidéo introuvable."));
        co_await std::move(t);
    }
    if (self)
        self->setOccupe(false);
}

} // namespace kovra
