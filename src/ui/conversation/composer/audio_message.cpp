#include "ui/conversation/composer/audio_message.h"

#include "platform/plugins/audio/lecteur_audio.h"
#include "platform/plugins/file_cache.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/medias/anneau_telechargement.h"
#include "ui/utils/size_duration_format.h"
#include "utils/async.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

QCoro::Task<QString> fichierDuCache(QUrl url, std::function<void(qint64, qint64)> progression)
{
    FileCache &cache = FileCache::instance();
    // Copies: a lambda must not capture a coroutine's parameters (g++ 12).
    const QUrl cible = url;
    const std::function<void(qint64, qint64)> suivi = progression;
    QMetaObject::Connection lien = QObject::connect(
        &cache, &FileCache::progression, &cache, [cible, suivi](const QUrl &u, qint64 recus, qint64 total) {
            if (u == cible && suivi)
                suivi(recus, total);
        });
    std::exception_ptr echec;
    QString chemin;
    try {
        chemin = co_await cache.fichier(url);
    } catch (...) {
        echec = std::current_exception();
    }
    QObject::disconnect(lien);
    if (echec)
        std::rethrow_exception(echec);
    co_return chemin;
}

// The shared save dialog of the application, as every saved file goes.
QCoro::Task<bool> rangerParDialogue(QWidget *contexte, QString source, QString nom)
{
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        throw EchecRangement("lecture du vocal impossible");
    QByteArray octets = f.readAll();
    f.close();
    auto rangement = rangerFichier(contexte, std::move(octets), std::move(nom));
    const ResultatRangement resultat = co_await std::move(rangement);
    co_return resultat.ok;
}

void sansPartage(QWidget *, QString, QString, QString)
{
    throw std::runtime_error("aucun partage système");
}

void sansPartageTexte(QWidget *, QString)
{
    throw std::runtime_error("aucun partage système");
}

} // namespace

ServicesLecteurVocal ServicesLecteurVocal::completes() const
{
    ServicesLecteurVocal s = *this;
    if (!s.fichier)
        s.fichier = fichierDuCache;
    if (!s.ranger)
        s.ranger = rangerParDialogue;
    if (!s.partagerFichier)
        s.partagerFichier = sansPartage;
    if (!s.partagerTexte)
        s.partagerTexte = sansPartageTexte;
    if (!s.maintenant)
        s.maintenant = [] { return QDateTime::currentDateTime(); };
    return s;
}

AudioMessage::AudioMessage(QString url, QColor accent, qint64 tailleOctets, std::optional<qint64> dureeMs,
                           ServicesLecteurVocal services, QWidget *parent)
    : QWidget(parent), url_(std::move(url)), accent_(std::move(accent)), taille_(tailleOctets),
      services_(services.completes())
{
    if (dureeMs && *dureeMs > 0)
        dureeMs_ = *dureeMs;
    setFixedWidth(kLargeur);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(6);
    anneau_ = new AnneauTelechargement(26, this);
    anneau_->setFixedSize(34, 34);
    anneau_->setCouleur(KovraTheme::current().progress);
    ligne->addWidget(anneau_, 0, Qt::AlignVCenter);
    lecture_ = new QToolButton(this);
    lecture_->setAutoRaise(true);
    lecture_->setIconSize(QSize(34, 34));
    lecture_->setFixedSize(36, 36);
    lecture_->setCursor(Qt::PointingHandCursor);
    connect(lecture_, &QToolButton::clicked, this, &AudioMessage::basculer);
    ligne->addWidget(lecture_, 0, Qt::AlignVCenter);

    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    curseur_ = new QSlider(Qt::Horizontal, this);
    curseur_->setObjectName(QStringLiteral("curseurVocal"));
    connect(curseur_, &QSlider::sliderPressed, this, [this] { glisse_ = true; });
    connect(curseur_, &QSlider::sliderReleased, this, [this] {
        glisse_ = false;
        chercher(curseur_->value());
    });
    connect(curseur_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QTimer::singleShot(0, this, [this] { chercher(curseur_->value()); });
    });
    col->addWidget(curseur_);
    auto *bas = new QHBoxLayout;
    bas->setSpacing(0);
    meta_ = new QLabel(this);
    QFont petite = meta_->font();
    petite.setPixelSize(11);
    meta_->setFont(petite);
    meta_->setStyleSheet(QStringLiteral("color: %1;").arg(accent_.name()));
    meta_->setMinimumWidth(10);
    meta_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bas->addWidget(meta_, 1);
    enregistrer_ = new QToolButton(this);
    enregistrer_->setAutoRaise(true);
    enregistrer_->setIcon(Icones::icone(QStringLiteral("download"), accent_));
    enregistrer_->setIconSize(QSize(16, 16));
    enregistrer_->setToolTip(QStringLiteral("Enregistrer sur l'appareil"));
    connect(enregistrer_, &QToolButton::clicked, this,
            [this] { async::fireAndForget(enregistrerSurLAppareil(), QStringLiteral("VOCAL")); });
    bas->addWidget(enregistrer_);
    partager_ = new QToolButton(this);
    partager_->setAutoRaise(true);
    partager_->setIcon(Icones::icone(QStringLiteral("share"), accent_));
    partager_->setIconSize(QSize(16, 16));
    partager_->setToolTip(QStringLiteral("Partager"));
    connect(partager_, &QToolButton::clicked, this,
            [this] { async::fireAndForget(partager(), QStringLiteral("VOCAL")); });
    bas->addWidget(partager_);
    col->addLayout(bas);
    ligne->addLayout(col, 1);

    lecteur_ = new LecteurAudio(this);
    connect(lecteur_, &LecteurAudio::dureeChangee, this, [this](qint64 ms) {
        if (ms > 0) {
            dureeMs_ = ms;
            actualiser();
        }
    });
    connect(lecteur_, &LecteurAudio::positionChangee, this, [this](qint64 ms) {
        positionMs_ = ms;
        actualiser();
    });
    connect(lecteur_, &LecteurAudio::etatChange, this, [this](LecteurAudio::Etat e) {
        etat_ = e == LecteurAudio::Etat::Lecture ? Etat::Lecture
                : e == LecteurAudio::Etat::Pause ? Etat::Pause
                                                 : Etat::Arrete;
        actualiser();
    });
    connect(lecteur_, &LecteurAudio::fin, this, [this] {
        etat_ = Etat::Arrete;
        positionMs_ = 0;
        actualiser();
    });
    actualiser();
    async::fireAndForget(resoudreSource(), QStringLiteral("VOCAL"));
}

AudioMessage::~AudioMessage()
{
    // The player goes first, while the parts it updates still exist.
    lecteur_->disconnect(this);
    delete lecteur_;
}

QString AudioMessage::horloge(qint64 ms)
{
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg((s / 60) % 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString AudioMessage::nomParDefaut(const QDateTime &quand)
{
    return QStringLiteral("vocal-") + quand.toString(QStringLiteral("yyyy-MM-dd-HHmm")) + QStringLiteral(".ogg");
}

QString AudioMessage::ligneMeta() const
{
    QString ligne = dureeMs_ == 0 ? QStringLiteral("🎤 Message vocal")
                                  : horloge(positionMs_) + QStringLiteral(" / ") + horloge(dureeMs_);
    const QString taille = formatBytes(taille_ > 0 ? std::optional<qint64>(taille_) : std::nullopt);
    if (!taille.isEmpty())
        ligne += QStringLiteral("  ·  ") + taille;
    return ligne;
}

void AudioMessage::actualiser()
{
    anneau_->setVisible(!source_);
    anneau_->setFraction(progression_);
    lecture_->setVisible(source_.has_value());
    lecture_->setIcon(Icones::icone(etat_ == Etat::Lecture ? QStringLiteral("pause_circle")
                                                           : QStringLiteral("play_circle"),
                                    accent_));
    lecture_->setToolTip(etat_ == Etat::Lecture ? QStringLiteral("Pause") : QStringLiteral("Écouter"));
    curseur_->setEnabled(dureeMs_ > 0);
    curseur_->setRange(0, int(qMax<qint64>(1, dureeMs_)));
    if (!glisse_)
        curseur_->setValue(int(qBound<qint64>(0, positionMs_, qMax<qint64>(1, dureeMs_))));
    meta_->setText(QFontMetrics(meta_->font()).elidedText(ligneMeta(), Qt::ElideRight, qMax(20, meta_->width())));
    meta_->setToolTip(ligneMeta());
    Q_EMIT etatChange();
}

QCoro::Task<void> AudioMessage::resoudreSource()
{
    QPointer<AudioMessage> self(this);
    const QUrl url(url_);
    auto progression = [self](qint64 recus, qint64 total) {
        if (!self)
            return;
        self->progression_ = total > 0 && total >= recus ? std::optional<double>(double(recus) / double(total))
                                                         : std::nullopt;
        self->actualiser();
    };
    std::optional<QString> local;
    try {
        local = co_await services_.fichier(url, progression);
    } catch (...) {
        // Played from the network instead.
    }
    if (!self)
        co_return;
    source_ = local ? QUrl::fromLocalFile(*local) : url;
    progression_.reset();
    lecteur_->setSource(*source_);
    actualiser();
}

void AudioMessage::basculer()
{
    if (!source_)
        return;
    if (etat_ == Etat::Lecture) {
        lecteur_->pause();
        return;
    }
    // The source again: a player that reached the end starts over.
    if (lecteur_->source() != *source_)
        lecteur_->setSource(*source_);
    lecteur_->lire();
}

void AudioMessage::chercher(qint64 ms)
{
    if (dureeMs_ <= 0)
        return;
    positionMs_ = qBound<qint64>(0, ms, dureeMs_);
    lecteur_->chercher(positionMs_);
    actualiser();
}

QCoro::Task<void> AudioMessage::enregistrerSurLAppareil()
{
    QPointer<AudioMessage> self(this);
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral("Préparation du fichier…"), 2000));
    const QString nomUrl = QFileInfo(QUrl(url_).path()).fileName();
    const QString nom = nomUrl.contains(QLatin1Char('.')) ? nomUrl : nomParDefaut(services_.maintenant());
    bool echec = false;
    bool range = false;
    try {
        const QString chemin = co_await services_.fichier(QUrl(url_), {});
        range = co_await services_.ranger(self.data(), chemin, nom);
    } catch (...) {
        echec = true;
    }
    if (echec) {
        co_await afficherErreurRacine(QStringLiteral("Enregistrement impossible : fichier introuvable."));
        co_return;
    }
    if (range && self)
        MessagerAuPremierPlan::afficher(self, BarreMessage::succes(QStringLiteral("Vocal enregistré.")));
}

QCoro::Task<void> AudioMessage::partager()
{
    QPointer<AudioMessage> self(this);
    bool partage = false;
    try {
        const QString chemin = co_await services_.fichier(QUrl(url_), {});
        services_.partagerFichier(self.data(), chemin, QStringLiteral("audio/ogg"), QStringLiteral("audio.ogg"));
        partage = true;
    } catch (...) {
    }
    if (!partage) {
        try {
            services_.partagerTexte(self.data(), url_);
            partage = true;
        } catch (...) {
        }
    }
    if (!partage)
        co_await afficherErreurRacine(QStringLiteral("Partage indisponible sur cet appareil."));
}

} // namespace kovra
