#include "ui/conversation/composants/audio_recorder_sheet.h"

#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/utils/size_duration_format.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

namespace kovra {

namespace {

const QColor kAccent = QColor::fromRgb(0xE4, 0x32, 0x2B);

// Made outside the coroutine: g++ 12 mishandles a lambda built inside one.
SheetBuilder constructeur(std::shared_ptr<std::optional<RecordedAudio>> resultat, ServicesEnregistreur services)
{
    return [resultat, services](KovraSheet &sheet) -> QWidget * {
        return new AudioRecorderSheet(&sheet, resultat, services);
    };
}

// The recorder stops, then goes (the sheet may be gone by then).
QCoro::Task<void> arreterPuisLiberer(std::shared_ptr<EnregistreurVocal> micro)
{
    auto arret = micro->arreter();
    co_await std::move(arret);
}

} // namespace

ServicesEnregistreur ServicesEnregistreur::completes() const
{
    ServicesEnregistreur s = *this;
    if (!s.enregistreur)
        s.enregistreur = creerEnregistreurVocal;
    if (!s.horloge)
        s.horloge = &Horloge::systeme();
    return s;
}

QString AudioRecorderSheet::cheminPour(qint64 maintenantMs)
{
    return QDir::temp().filePath(QStringLiteral("adwelcome_%1.m4a").arg(maintenantMs));
}

QCoro::Task<std::optional<RecordedAudio>> AudioRecorderSheet::record(QWidget *contexte, ServicesEnregistreur services)
{
    auto resultat = std::make_shared<std::optional<RecordedAudio>>();
    SheetOptions options;
    options.isDismissible = false;
    options.enableDrag = false;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, constructeur(resultat, services.completes()), options);
    co_await std::move(feuille);
    co_return *resultat;
}

AudioRecorderSheet::AudioRecorderSheet(KovraSheet *sheet, std::shared_ptr<std::optional<RecordedAudio>> resultat,
                                       ServicesEnregistreur services, QWidget *parent)
    : QWidget(parent), sheet_(sheet), resultat_(std::move(resultat)), services_(services.completes())
{
    setObjectName(QStringLiteral("enregistreurVocal"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 20);
    colonne->setSpacing(14);
    auto *titre = new QLabel(kTitre);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPixelSize(16);
    titre->setFont(gras);
    colonne->addWidget(titre, 0, Qt::AlignHCenter);
    icone_ = new QLabel;
    icone_->setFixedSize(56, 56);
    colonne->addWidget(icone_, 0, Qt::AlignHCenter);
    temps_ = new QLabel;
    temps_->setObjectName(QStringLiteral("tempsEnregistrement"));
    QFont leger = temps_->font();
    leger.setPixelSize(26);
    leger.setWeight(QFont::Light);
    temps_->setFont(leger);
    colonne->addWidget(temps_, 0, Qt::AlignHCenter);
    auto *rangee = new QHBoxLayout;
    rangee->addStretch(1);
    annuler_ = new QPushButton(QStringLiteral("Annuler"));
    annuler_->setObjectName(QStringLiteral("annulerVocal"));
    annuler_->setProperty("kovraRole", QStringLiteral("text"));
    principal_ = new QPushButton;
    principal_->setObjectName(QStringLiteral("principalVocal"));
    principal_->setProperty("kovraRole", QStringLiteral("raised"));
    rangee->addWidget(annuler_);
    rangee->addWidget(principal_);
    rangee->addStretch(1);
    colonne->addLayout(rangee);

    connect(annuler_, &QPushButton::clicked, this, &AudioRecorderSheet::annuler);
    connect(principal_, &QPushButton::clicked, this, [this] {
        if (enregistre_)
            async::fireAndForget(terminer(), QStringLiteral("VOCAL"));
        else
            demarrer();
    });
    actualiser();
}

AudioRecorderSheet::~AudioRecorderSheet()
{
    // Closing in any way stops the ticks and releases the microphone (the
    // recorded file stays in the temporary folder).
    tic_.cancel();
}

void AudioRecorderSheet::actualiser()
{
    icone_->setPixmap(Icones::pixmap(enregistre_ ? QStringLiteral("mic") : QStringLiteral("mic_none"), 56,
                                     enregistre_ ? kAccent : QColor(Qt::gray), devicePixelRatioF()));
    temps_->setText(formatDuration(std::chrono::seconds(ecoule_)));
    principal_->setText(enregistre_ ? QStringLiteral("Terminer") : QStringLiteral("Démarrer"));
    principal_->setIcon(occupe_ ? QIcon()
                                : Icones::icone(enregistre_ ? QStringLiteral("stop")
                                                            : QStringLiteral("fiber_manual_record"),
                                                Qt::white));
    principal_->setEnabled(!occupe_);
    annuler_->setEnabled(!occupe_);
    Q_EMIT etatChange();
}

void AudioRecorderSheet::armer()
{
    tic_ = services_.horloge->apres(1000, [this] {
        ++ecoule_;
        actualiser();
        armer();
    });
}

void AudioRecorderSheet::demarrer()
{
    if (enregistre_ || occupe_)
        return;
    if (!micro_)
        micro_ = services_.enregistreur();
    if (!micro_ || !micro_->autorise()) {
        async::fireAndForget(afficherErreur(this, kMicroRefuse), QStringLiteral("VOCAL"));
        return;
    }
    const QString chemin = cheminPour(services_.horloge->maintenantMs());
    if (!micro_->microPresent() || !micro_->demarrer(chemin)) {
        async::fireAndForget(afficherErreur(this, QStringLiteral("Aucun micro utilisable sur cet ordinateur.")),
                             QStringLiteral("VOCAL"));
        return;
    }
    chemin_ = chemin;
    ecoule_ = 0;
    tic_.cancel();
    armer();
    enregistre_ = true;
    actualiser();
}

QCoro::Task<void> AudioRecorderSheet::terminer()
{
    QPointer<AudioRecorderSheet> self(this);
    if (!enregistre_ || occupe_ || !micro_)
        co_return;
    occupe_ = true;
    tic_.cancel();
    actualiser();
    auto arret = micro_->arreter();
    const std::optional<QString> donne = co_await std::move(arret);
    if (!self)
        co_return;
    enregistre_ = false;
    const std::optional<QString> chemin = donne ? donne : chemin_;
    if (!chemin) {
        occupe_ = false;
        actualiser();
        co_return;
    }
    QFile f(*chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        // Nothing to give back: the user is told and may record again.
        log::line(QStringLiteral("VOCAL"), QStringLiteral("vocal illisible : ") + *chemin);
        occupe_ = false;
        actualiser();
        co_await afficherErreur(self.data(), QStringLiteral("Le vocal enregistré est illisible : recommencez."));
        co_return;
    }
    *resultat_ = RecordedAudio{f.readAll(), ecoule_ * 1000, QStringLiteral("audio/mp4")};
    if (sheet_)
        sheet_->fermer(true);
}

void AudioRecorderSheet::annuler()
{
    tic_.cancel();
    if (micro_ && enregistre_)
        async::fireAndForget(arreterPuisLiberer(std::shared_ptr<EnregistreurVocal>(std::move(micro_))),
                             QStringLiteral("VOCAL"));
    enregistre_ = false;
    if (sheet_)
        sheet_->fermer();
}

} // namespace kovra
