#include "ui/conversation/fil/envoi_en_cours.h"

#include "services/transferts.h"
#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/icones.h"
#include "ui/utils/size_duration_format.h"
#include "utils/async.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kovra {

namespace {

constexpr int kAnneau = 46;
constexpr qreal kTrait = 2.6;
constexpr int kRayonCoins = 8;
constexpr int kLargeurVideo = 220;
constexpr int kHauteurVideo = 130;
constexpr int kHauteurSansPhoto = 160;
constexpr int kPhotoMinLargeur = 180;
constexpr int kPhotoMaxHauteur = 280;
constexpr int kHauteurLigne = 56;
const QColor kRouge(0xE4322B);
const QColor kGris(0x667781);
const QColor kGrisSombre(0x8696A0);

ApercuEnvoi apercuDe(MessageType t)
{
    switch (t) {
    case MessageType::image:
        return ApercuEnvoi::image;
    case MessageType::video:
        return ApercuEnvoi::video;
    default:
        return ApercuEnvoi::fichier;
    }
}

QColor avecAlpha(QColor c, qreal a)
{
    c.setAlphaF(float(a));
    return c;
}

} // namespace

bool montreEnvoiEnCours(const Message &m)
{
    return m.direction == MessageDirection::outgoing && m.type != MessageType::text &&
           m.mediaUrl.value_or(QString()).isEmpty() && m.status != MessageStatus::failed;
}

EtatEnvoi etatEnvoi(const Message &m, const Transfert *t)
{
    EtatEnvoi e;
    e.apercu = apercuDe(m.type);
    e.suivi = t != nullptr;
    e.enPause = t && t->etat() == EtatTransfert::enPause;
    if (e.enPause)
        e.avancement = t->avancement().value_or(0.0);
    else if (t)
        e.avancement = t->avancement();

    const qint64 total = t ? t->total() : m.mediaSize.value_or(0);
    const qint64 envoyes = t ? t->envoyes() : 0;
    // Nothing sent yet reads "0 o sur 17 o", not " sur 17 o".
    const auto formatEnvoyes = [](qint64 n) { return n < 1 ? QStringLiteral("0 o") : formatBytes(n); };
    if (!t)
        e.montant = total < 1 ? QStringLiteral("En attente du réseau") : formatBytes(total);
    else if (e.enPause)
        e.montant = QStringLiteral("En pause · ") + formatEnvoyes(envoyes) + QStringLiteral(" sur ") + formatBytes(total);
    else
        e.montant = formatEnvoyes(envoyes) + QStringLiteral(" sur ") + formatBytes(total);

    if (m.type == MessageType::audio)
        e.titre = QStringLiteral("Message vocal");
    else
        e.titre = m.text.isEmpty() ? QStringLiteral("Document") : m.text;

    const QString chemin = m.localPath.value_or(QString());
    if (e.apercu == ApercuEnvoi::image && !chemin.isEmpty() && QFileInfo::exists(chemin))
        e.photo = chemin;
    return e;
}

EtatEnvoi etatEnvoi(const Message &m)
{
    const std::shared_ptr<Transfert> t = Transferts::instance()[m.id];
    return etatEnvoi(m, t.get());
}

QSize tailleEnvoi(const EtatEnvoi &e, int largeurMax, const QSize &photo)
{
    switch (e.apercu) {
    case ApercuEnvoi::video:
        return {std::min(kLargeurVideo, std::max(largeurMax, kAnneau + 16)), kHauteurVideo};
    case ApercuEnvoi::image: {
        const int largeur = std::max(kPhotoMinLargeur, std::min(largeurMax, 260));
        if (e.photo.isEmpty() || photo.isEmpty())
            return {largeur, kHauteurSansPhoto};
        const int hauteur = int(std::lround(double(largeur) * photo.height() / std::max(1, photo.width())));
        return {largeur, std::clamp(hauteur, 120, kPhotoMaxHauteur)};
    }
    case ApercuEnvoi::fichier:
        break;
    }
    return {std::max(kAnneau + 120, std::min(largeurMax, 280)), kHauteurLigne};
}

QRect anneauEnvoi(const QRect &zone, const EtatEnvoi &e)
{
    if (e.apercu == ApercuEnvoi::fichier)
        return QRect(zone.left() + 4, zone.center().y() - kAnneau / 2, kAnneau, kAnneau);
    return QRect(zone.center().x() - kAnneau / 2, zone.center().y() - kAnneau / 2, kAnneau, kAnneau);
}

namespace {

QRect rectPause(const QRect &anneau)
{
    // At the ring's lower right, slightly outside it.
    return QRect(anneau.right() - 8, anneau.bottom() - 8, 20, 20);
}

} // namespace

CibleEnvoi cibleEnvoi(const QRect &zone, const EtatEnvoi &e, const QPoint &point)
{
    const QRect anneau = anneauEnvoi(zone, e);
    if (e.pausePossible() && rectPause(anneau).contains(point))
        return CibleEnvoi::pause;
    const QRect centre = anneau.adjusted(7, 7, -7, -7);
    if (centre.contains(point))
        return CibleEnvoi::centre;
    return CibleEnvoi::aucune;
}

int angleEnvoi()
{
    static QElapsedTimer horloge = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return int((horloge.elapsed() * 360 / 1000) % 360);
}

void dessinerEnvoi(QPainter &p, const QRect &zone, const EtatEnvoi &e, int angle, const QImage &photo)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &theme = KovraTheme::current();
    const bool surApercu = e.apercu != ApercuEnvoi::fichier;
    const QColor couleur = surApercu ? QColor(Qt::white) : kRouge;

    if (surApercu) {
        QPainterPath coins;
        coins.addRoundedRect(QRectF(zone), kRayonCoins, kRayonCoins);
        p.setClipPath(coins);
        if (e.apercu == ApercuEnvoi::video) {
            p.fillRect(zone, QColor(0x1B1F22));
        } else if (!photo.isNull()) {
            // Cropped to cover the frame.
            const QSize vise = photo.size().scaled(zone.size(), Qt::KeepAspectRatioByExpanding);
            const QRect source((vise.width() - zone.width()) / 2, (vise.height() - zone.height()) / 2,
                               zone.width(), zone.height());
            const QImage mise = photo.scaled(vise, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            p.drawImage(zone, mise, source);
        } else {
            p.fillRect(zone, theme.dark ? QColor(0x3B4A54) : QColor(0xB0BEC5));
            Icones::dessiner(p, QRectF(zone.center().x() - 20, zone.top() + 14, 40, 40), QStringLiteral("image"),
                             QColor(255, 255, 255, 200));
        }
        if (e.apercu == ApercuEnvoi::image)
            p.fillRect(zone, QColor(0, 0, 0, int(0.38 * 255)));
    }

    // The ring: a track of its own colour, then the fraction or a turning arc.
    const QRect anneau = anneauEnvoi(zone, e);
    const QRectF arc = QRectF(anneau).adjusted(kTrait / 2, kTrait / 2, -kTrait / 2, -kTrait / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(avecAlpha(couleur, 0.22), kTrait));
    p.drawEllipse(arc);
    p.setPen(QPen(couleur, kTrait, Qt::SolidLine, Qt::RoundCap));
    if (e.avancement) {
        const int etendue = int(std::lround(-std::clamp(*e.avancement, 0.0, 1.0) * 360 * 16));
        if (etendue != 0)
            p.drawArc(arc, 90 * 16, etendue);
    } else {
        p.drawArc(arc, (90 - angle) * 16, -100 * 16);
    }
    // The centre button: resume when paused, else cancel.
    const QRect centre = anneau.adjusted(9, 9, -9, -9);
    Icones::dessiner(p, QRectF(centre), e.enPause ? QStringLiteral("play_arrow") : QStringLiteral("close"), couleur);
    if (e.pausePossible()) {
        const QRect pause = rectPause(anneau).adjusted(3, 3, -3, -3);
        if (!surApercu) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.surface);
            p.drawEllipse(pause.adjusted(-1, -1, 1, 1));
        }
        Icones::dessiner(p, QRectF(pause), QStringLiteral("pause"), avecAlpha(couleur, 0.85));
    }

    QFont f = p.font();
    f.setPixelSize(12);
    if (surApercu) {
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        const QFontMetrics fm(f);
        const QRect texte(zone.left() + 8, zone.bottom() - 8 - fm.height(), zone.width() - 16, fm.height());
        p.setPen(QColor(0, 0, 0, 140));
        p.drawText(texte.translated(0, 1), Qt::AlignRight | Qt::AlignVCenter, e.montant);
        p.setPen(Qt::white);
        p.drawText(texte, Qt::AlignRight | Qt::AlignVCenter, e.montant);
    } else {
        const int x = anneau.right() + 10;
        const int largeur = std::max(0, zone.right() - x);
        QFont ft = f;
        ft.setPixelSize(14);
        ft.setWeight(QFont::Medium);
        p.setFont(ft);
        p.setPen(theme.onSurface);
        const QFontMetrics fmt(ft);
        p.drawText(QRect(x, zone.center().y() - fmt.height() - 1, largeur, fmt.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fmt.elidedText(e.titre, Qt::ElideRight, largeur));
        p.setFont(f);
        p.setPen(theme.dark ? kGrisSombre : kGris);
        const QFontMetrics fm(f);
        p.drawText(QRect(x, zone.center().y() + 2, largeur, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(e.montant, Qt::ElideRight, largeur));
    }
    p.restore();
}

void appuyerEnvoi(CibleEnvoi cible, const Message &m, std::function<void()> annuler)
{
    const std::shared_ptr<Transfert> t = Transferts::instance()[m.id];
    const bool enPause = t && t->etat() == EtatTransfert::enPause;
    if (cible == CibleEnvoi::pause) {
        if (t && !enPause)
            t->pause();
        return;
    }
    if (cible != CibleEnvoi::centre)
        return;
    if (enPause) {
        t->reprendre();
        return;
    }
    if (annuler) {
        annuler();
        return;
    }
    if (ChatController *chat = ContexteSession::instance().chat())
        async::fireAndForget(chat->annulerEnvoi(m.conversationId, m.id), QStringLiteral("ENVOI"));
}

// ---------------------------------------------------------------- Widget

EnvoiEnCours::EnvoiEnCours(Message message, std::function<void()> annuler, QWidget *parent)
    : QWidget(parent), message_(std::move(message)), annuler_(std::move(annuler)), rotation_(new QTimer(this))
{
    setObjectName(QStringLiteral("envoiEnCours"));
    setMouseTracking(true);
    rotation_->setInterval(40);
    connect(rotation_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&Transferts::instance(), &Transferts::changed, this, &EnvoiEnCours::actualiser);
    actualiser();
}

void EnvoiEnCours::setMessage(Message message)
{
    message_ = std::move(message);
    actualiser();
}

void EnvoiEnCours::actualiser()
{
    etat_ = etatEnvoi(message_);
    if (etat_.photo != photoLue_) {
        photoLue_ = etat_.photo;
        photo_ = photoLue_.isEmpty() ? QImage() : QImage(photoLue_);
    }
    if (etat_.avancement)
        rotation_->stop();
    else
        rotation_->start();
    updateGeometry();
    update();
}

QSize EnvoiEnCours::sizeHint() const
{
    return tailleEnvoi(etat_, 280, photo_.size());
}

void EnvoiEnCours::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    dessinerEnvoi(p, rect(), etat_, angleEnvoi(), photo_);
}

void EnvoiEnCours::mouseMoveEvent(QMouseEvent *event)
{
    const CibleEnvoi c = cibleEnvoi(rect(), etat_, event->position().toPoint());
    setCursor(c == CibleEnvoi::aucune ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setToolTip(c == CibleEnvoi::pause  ? QStringLiteral("Mettre en pause")
               : c == CibleEnvoi::aucune ? QString()
               : etat_.enPause          ? QStringLiteral("Reprendre l'envoi")
                                        : QStringLiteral("Annuler l'envoi"));
}

void EnvoiEnCours::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    appuyerEnvoi(cibleEnvoi(rect(), etat_, event->position().toPoint()), message_, annuler_);
}

} // namespace kovra
