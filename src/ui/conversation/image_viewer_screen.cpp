#include "ui/conversation/image_viewer_screen.h"

#include "platform/plugins/external_links.h"
#include "platform/plugins/file_cache.h"
#include "platform/plugins/partage.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/form_icons.h"
#include "ui/common/icones.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/medias/image_zoomable.h"
#include "ui/conversation/medias/page_media.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("PHOTO");

} // namespace

ImageViewerScreen::ImageViewerScreen(const QString &adresse, QWidget *parent, FileCache *cache)
    : QDialog(parent)
    , adresse_(adresse)
    , cache_(cache ? *cache : FileCache::instance())
{
    setWindowTitle(QStringLiteral("Photo"));
    setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(8, 8, 8, 8);
    auto *ligne = new QHBoxLayout();
    auto *retour = new QToolButton(this);
    retour->setIcon(formIcon(FormIcon::ChevronGauche, 24, Qt::white));
    retour->setIconSize({24, 24});
    retour->setToolTip(QStringLiteral("Retour"));
    retour->setAutoRaise(true);
    ligne->addWidget(retour);
    ligne->addStretch();
    auto *options = new QToolButton(this);
    options->setObjectName(QStringLiteral("options"));
    options->setIcon(Icones::icone(QStringLiteral("more_vert"), Qt::white));
    options->setIconSize({24, 24});
    options->setAutoRaise(true);
    options->setToolTip(QStringLiteral("Options"));
    options->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(options);
    menu_->setToolTipsVisible(true);
    QAction *ranger = menu_->addAction(Icones::icone(QStringLiteral("download")), QStringLiteral("Enregistrer"));
    ranger->setToolTip(QStringLiteral("Choisir où le ranger"));
    connect(ranger, &QAction::triggered, this, [this] { async::fireAndForget(enregistrer(), kTag); });
    menu_->addAction(Icones::icone(QStringLiteral("share")), QStringLiteral("Partager"), this,
                     [this] { async::fireAndForget(partager(), kTag); });
    menu_->addAction(Icones::icone(QStringLiteral("open_in_browser")), QStringLiteral("Ouvrir dans le navigateur"),
                     this, &ImageViewerScreen::ouvrirDansLeNavigateur);
    options->setMenu(menu_);
    ligne->addWidget(options);
    colonne->addLayout(ligne);
    image_ = new ImageZoomable(adresse_, this, &cache_);
    colonne->addWidget(image_, 1);
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("color: white;"));
    message_->hide();
    colonne->addWidget(message_);
    connect(retour, &QToolButton::clicked, this, &QDialog::reject);
    connect(image_, &ImageZoomable::etatChange, this, [this](ImageZoomable::Etat etat) {
        if (etat == ImageZoomable::Etat::echec) {
            message_->setText(QStringLiteral("Impossible d'afficher la photo. Vérifiez le réseau."));
            message_->show();
        }
    });
}

ImageViewerScreen *ImageViewerScreen::open(QWidget *context, const QString &adresse)
{
    auto *page = new ImageViewerScreen(adresse, context ? context->window() : nullptr);
    ouvrirPageMedia(page, context);
    return page;
}

QString ImageViewerScreen::message() const
{
    return message_->isHidden() ? QString() : message_->text();
}

bool ImageViewerScreen::imageChargee() const
{
    return image_->etat() == ImageZoomable::Etat::affichee;
}

void ImageViewerScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void ImageViewerScreen::ouvrirDansLeNavigateur()
{
    ExternalLinks::open(QUrl(adresse_));
}

QCoro::Task<void> ImageViewerScreen::enregistrer()
{
    QPointer<ImageViewerScreen> self(this);
    const QString adresse = adresse_;
    FileCache &cache = cache_;
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral("Préparation du fichier…"), 2000));
    bool echec = false;
    try {
        QCoro::Task<QByteArray> lecture = cache.octets(QUrl(adresse));
        const QByteArray octets = co_await std::move(lecture);
        QCoro::Task<ResultatRangement> rangement =
            rangerFichier(self, octets, nomDeFichierDepuisUrl(adresse, QStringLiteral("image.jpg")));
        const ResultatRangement r = co_await std::move(rangement);
        if (self)
            annoncerRangement(self, r, QStringLiteral("Image"));
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("enregistrement impossible : ") + QString::fromUtf8(e.what()));
        echec = true;
    }
    if (echec) {
        QCoro::Task<void> t = afficherErreurRacine(QStringLiteral("Enregistrement impossible : image introuvable."));
        co_await std::move(t);
    }
}

QCoro::Task<void> ImageViewerScreen::partager()
{
    const QString adresse = adresse_;
    FileCache &cache = cache_;
    const std::optional<QRect> ancre =
        isVisible() ? std::optional<QRect>(QRect(mapTo(window(), QPoint(0, 0)), size())) : std::nullopt;
    bool partage = false;
    try {
        QCoro::Task<QString> t = cache.fichier(QUrl(adresse));
        const QString chemin = co_await std::move(t);
        partage = Partage::partager(
            {DemandePartage::Fichier{chemin, QStringLiteral("image/jpeg"), QStringLiteral("photo.jpg")}, {}, ancre});
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("partage du fichier impossible : ") + QString::fromUtf8(e.what()));
    }
    if (!partage)
        partage = Partage::partager({std::nullopt, adresse, ancre});
    if (!partage) {
        QCoro::Task<void> t = afficherErreurRacine(QStringLiteral("Partage indisponible sur cet appareil."));
        co_await std::move(t);
    }
}

} // namespace kovra
