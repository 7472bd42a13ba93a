#include "ui/common/connection_banner.h"

#include "services/firestore_health.h"
#include "services/network_service.h"
#include "utils/async.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace kovra {

namespace {

const QString kActionReessayer = QStringLiteral("Réessayer");

enum class Icone { NuageBarre, NuageSynchro, Echange, SignalCoupe };

Icone iconePour(ConnectionBanner::Etat etat)
{
    switch (etat) {
    case ConnectionBanner::Etat::Reconnexion: return Icone::NuageSynchro;
    case ConnectionBanner::Etat::Relais: return Icone::Echange;
    case ConnectionBanner::Etat::Bloque: return Icone::SignalCoupe;
    default: return Icone::NuageBarre;
    }
}

void dessinerNuage(QPainter &p, const QRectF &r)
{
    QPainterPath nuage;
    const qreal w = r.width();
    const qreal h = r.height();
    const QRectF base(r.left(), r.top() + h * 0.45, w, h * 0.45);
    nuage.addRoundedRect(base, h * 0.22, h * 0.22);
    nuage.addEllipse(QRectF(r.left() + w * 0.15, r.top() + h * 0.25, w * 0.4, h * 0.45));
    nuage.addEllipse(QRectF(r.left() + w * 0.38, r.top() + h * 0.1, w * 0.5, h * 0.6));
    p.drawPath(nuage.simplified());
}

void dessinerIcone(QPainter &p, Icone icone, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icone) {
    case Icone::NuageBarre:
        dessinerNuage(p, r);
        p.drawLine(r.topLeft() + QPointF(1, 1), r.bottomRight() - QPointF(1, 1));
        break;
    case Icone::NuageSynchro: {
        dessinerNuage(p, r);
        const QRectF arc = r.adjusted(r.width() * 0.3, r.height() * 0.5, -r.width() * 0.3, -r.height() * 0.1);
        p.drawArc(arc, 30 * 16, 300 * 16);
        break;
    }
    case Icone::Echange: {
        const qreal y1 = r.top() + r.height() * 0.32;
        const qreal y2 = r.top() + r.height() * 0.68;
        const qreal d = r.height() * 0.18;
        p.drawLine(QPointF(r.left(), y1), QPointF(r.right(), y1));
        p.drawLine(QPointF(r.right(), y1), QPointF(r.right() - d, y1 - d));
        p.drawLine(QPointF(r.left(), y2), QPointF(r.right(), y2));
        p.drawLine(QPointF(r.left(), y2), QPointF(r.left() + d, y2 + d));
        break;
    }
    case Icone::SignalCoupe: {
        const qreal largeur = r.width() / 7;
        for (int i = 0; i < 3; ++i) {
            const qreal hauteur = r.height() * (0.35 + 0.3 * i);
            p.fillRect(QRectF(r.left() + i * 2 * largeur, r.bottom() - hauteur, largeur, hauteur), Qt::white);
        }
        const QRectF croix(r.right() - r.width() * 0.3, r.top(), r.width() * 0.3, r.height() * 0.3);
        p.drawLine(croix.topLeft(), croix.bottomRight());
        p.drawLine(croix.topRight(), croix.bottomLeft());
        break;
    }
    }
    p.restore();
}

} // namespace

// The band itself: background, icon (or a busy ring), one line of text cut
// with an ellipsis, the underlined action right after it; a tap anywhere
// runs the action.
class ConnectionBannerBand : public QWidget
{
public:
    explicit ConnectionBannerBand(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        anneau_.setInterval(60);
        QObject::connect(&anneau_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

    void afficher(QColor couleur, Icone icone, QString texte, QString action, bool occupe)
    {
        couleur_ = couleur;
        icone_ = icone;
        texte_ = std::move(texte);
        action_ = std::move(action);
        occupe_ = occupe;
        setToolTip(texte_);
        setAccessibleName(action_.isEmpty() ? texte_ : texte_ + QStringLiteral(" — ") + action_);
        setCursor(action_.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        if (occupe_)
            anneau_.start();
        else
            anneau_.stop();
        update();
    }

    void setAction(std::function<void()> action) { surTap_ = std::move(action); }

    const QColor &couleur() const { return couleur_; }
    const QString &texte() const { return texte_; }
    const QString &action() const { return action_; }
    bool occupe() const { return occupe_; }

    QString texteAffiche() const
    {
        return fontMetrics().elidedText(texte_, Qt::ElideRight, std::max(largeurTexte(), 0));
    }

    QSize sizeHint() const override { return QSize(320, fontMetrics().height() + 2 * kMarge); }
    QSize minimumSizeHint() const override { return QSize(kMarge * 2 + kIcone, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), couleur_);
        const QRectF icone(kMarge, (height() - kIcone) / 2.0, kIcone, kIcone);
        if (occupe_) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::white, 2));
            p.drawArc(icone.adjusted(1, 1, -1, -1), -angle_ * 16, 270 * 16);
        } else {
            dessinerIcone(p, icone_, icone);
        }
        p.setPen(Qt::white);
        const QString affiche = texteAffiche();
        const int x = kMarge + kIcone + kEspace;
        const int ligne = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
        p.drawText(x, ligne, affiche);
        if (!action_.isEmpty()) {
            QFont souligne = font();
            souligne.setUnderline(true);
            souligne.setBold(true);
            p.setFont(souligne);
            p.drawText(x + fontMetrics().horizontalAdvance(affiche) + kEspace, ligne, action_);
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && surTap_)
            surTap_();
    }

private:
    static constexpr int kMarge = 8;
    static constexpr int kIcone = 16;
    static constexpr int kEspace = 8;

    int largeurTexte() const
    {
        int reste = width() - kMarge * 2 - kIcone - kEspace;
        if (!action_.isEmpty()) {
            QFont souligne = font();
            souligne.setUnderline(true);
            souligne.setBold(true);
            reste -= QFontMetrics(souligne).horizontalAdvance(action_) + kEspace;
        }
        return reste;
    }

    QColor couleur_;
    Icone icone_ = Icone::NuageBarre;
    QString texte_;
    QString action_;
    bool occupe_ = false;
    int angle_ = 0;
    QTimer anneau_;
    std::function<void()> surTap_;
};

// ---------------------------------------------------------------------------

ConnectionBanner::ConnectionBanner(QWidget *child, QWidget *parent) : QWidget(parent), child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bandeau_ = new ConnectionBannerBand(this);
    bandeau_->setAction([this] { declencherAction(); });
    layout->addWidget(bandeau_);
    if (child_)
        layout->addWidget(child_, 1);

    NetworkService &reseau = NetworkService::instance();
    connect(&reseau, &NetworkService::enLigneChanged, this, [this] { mettreAJour(); });
    connect(&reseau, &NetworkService::recyclageEnCoursChanged, this, [this] { mettreAJour(); });
    connect(&FirestoreHealth::instance(), &FirestoreHealth::joignableChanged, this, [this] { mettreAJour(); });
    bandeau_->hide();
    mettreAJour();
}

ConnectionBanner::Etat ConnectionBanner::etatPour(const Entrees &e)
{
    if (e.sessionNonConfirmee)
        return Etat::SessionNonConfirmee;
    if (e.recyclageEnCours)
        return Etat::Reconnexion;
    if (!e.enLigne)
        return Etat::HorsLigne;
    if (e.joignable == false)
        return e.relaisActif ? Etat::Relais : Etat::Bloque;
    return Etat::Aucun;
}

QString ConnectionBanner::texte(Etat etat)
{
    switch (etat) {
    case Etat::Aucun: return {};
    case Etat::SessionNonConfirmee:
    case Etat::HorsLigne: return QStringLiteral("Hors ligne — tout part au retour du réseau");
    case Etat::Reconnexion: return QStringLiteral("Reconnexion…");
    case Etat::Relais: return QStringLiteral("Réseau limité — messages envoyés et reçus par relais");
    case Etat::Bloque: return QStringLiteral("Ce réseau bloque Kovra — essayez les données mobiles");
    }
    return {};
}

QColor ConnectionBanner::couleur(Etat etat)
{
    switch (etat) {
    case Etat::Aucun: return {};
    case Etat::SessionNonConfirmee:
    case Etat::HorsLigne: return QColor(0xEF, 0x6C, 0x00);   // orange
    case Etat::Reconnexion: return QColor(0x54, 0x6E, 0x7A); // blue-grey
    case Etat::Relais: return QColor(0xD8, 0x43, 0x15);      // deep orange
    case Etat::Bloque: return QColor(0xC6, 0x28, 0x28);      // red
    }
    return {};
}

void ConnectionBanner::setSessionNonConfirmee(bool nonConfirmee)
{
    if (nonConfirmee == sessionNonConfirmee_)
        return;
    sessionNonConfirmee_ = nonConfirmee;
    mettreAJour();
}

void ConnectionBanner::setRelaisActif(bool actif)
{
    if (actif == relaisActif_)
        return;
    relaisActif_ = actif;
    mettreAJour();
}

void ConnectionBanner::mettreAJour()
{
    const NetworkService &reseau = NetworkService::instance();
    Entrees entrees;
    entrees.sessionNonConfirmee = sessionNonConfirmee_;
    entrees.enLigne = reseau.enLigne();
    entrees.recyclageEnCours = reseau.recyclageEnCours();
    entrees.joignable = FirestoreHealth::instance().joignable();
    entrees.relaisActif = relaisActif_;
    const Etat etat = etatPour(entrees);
    if (etat == etat_ && (etat == Etat::Aucun) == bandeau_->isHidden())
        return;
    etat_ = etat;
    if (etat == Etat::Aucun) {
        bandeau_->afficher({}, Icone::NuageBarre, {}, {}, false);
        bandeau_->hide();
    } else {
        const bool reconnexion = etat == Etat::Reconnexion;
        bandeau_->afficher(couleur(etat), iconePour(etat), texte(etat), reconnexion ? QString() : kActionReessayer,
                           reconnexion);
        bandeau_->show();
    }
    Q_EMIT etatChanged(etat);
}

void ConnectionBanner::declencherAction()
{
    switch (etat_) {
    case Etat::Aucun:
    case Etat::Reconnexion: return;
    case Etat::SessionNonConfirmee:
        async::fireAndForget(NetworkService::instance().recycle(true), QStringLiteral("RESEAU"));
        return;
    default: async::fireAndForget(NetworkService::instance().recycle(false), QStringLiteral("RESEAU")); return;
    }
}

bool ConnectionBanner::bandeauVisible() const { return !bandeau_->isHidden(); }
QString ConnectionBanner::texte() const { return bandeau_->texte(); }
QString ConnectionBanner::texteAction() const { return bandeau_->action(); }
QString ConnectionBanner::texteAffiche() const { return bandeau_->texteAffiche(); }
bool ConnectionBanner::occupe() const { return bandeau_->occupe(); }
QColor ConnectionBanner::couleur() const { return bandeau_->couleur(); }

} // namespace kovra
