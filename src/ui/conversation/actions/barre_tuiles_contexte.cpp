#include "ui/conversation/actions/barre_tuiles_contexte.h"

#include "data/contexte_conversation_sources.h"
#include "models/special_workspaces.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/conversation/actions/elements_actions.h"
#include "utils/async.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kovra {

namespace {

constexpr int kMargeX = 10;
constexpr int kMargeY = 6;
constexpr int kEspaceX = 5;
constexpr int kEspaceY = 3;
constexpr int kLargeurMax = 160;
constexpr int kIcone = 11;
constexpr int kPaddingX = 6;
constexpr int kPaddingY = 2;

QFont policeTuile(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

BarreTuilesContexte::Sources BarreTuilesContexte::sourcesDe(const QString &tenantId, const QString &conversationId)
{
    Sources s;
    if (tenantId.isEmpty())
        return s;
    s.etapesGagnantes = [tenantId](std::function<void(QSet<QString>)> f) {
        return watchEtapesGagnantes(tenantId, std::move(f));
    };
    s.vendeur = [tenantId, conversationId](std::function<void(std::optional<QString>)> f) {
        return watchVendeur(tenantId, conversationId, std::move(f));
    };
    if (ticketsActifs(tenantId))
        s.ticketsOuverts = [tenantId, conversationId](std::function<void(int)> f) {
            return watchTicketsOuverts(tenantId, conversationId, std::move(f), [](const backend::BackendError &) {});
        };
    return s;
}

BarreTuilesContexte::BarreTuilesContexte(Conversation conversation, QString tenantId, QWidget *parent,
                                         std::optional<Sources> sources)
    : QWidget(parent), conversation_(std::move(conversation)), tenantId_(std::move(tenantId))
{
    setObjectName(QStringLiteral("barreTuilesContexte"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const Sources s = sources ? *sources : sourcesDe(tenantId_, conversation_.id);
    if (!tenantId_.isEmpty()) {
        QPointer<BarreTuilesContexte> self(this);
        if (s.etapesGagnantes)
            abonnements_.add(s.etapesGagnantes([self](QSet<QString> v) {
                if (self) {
                    self->etapesGagnantes_ = std::move(v);
                    self->mettreAJour();
                }
            }));
        if (s.vendeur)
            abonnements_.add(s.vendeur([self](std::optional<QString> v) {
                if (self && v != self->vendeur_) {
                    self->vendeur_ = std::move(v);
                    self->mettreAJour();
                }
            }));
        if (s.contrats)
            abonnements_.add(s.contrats([self](EtatContrat v) {
                if (self && self->contrat_ != v) {
                    self->contrat_ = v;
                    self->mettreAJour();
                }
            }));
        if (s.ticketsOuverts && ticketsActifs(tenantId_))
            abonnements_.add(s.ticketsOuverts([self](int n) {
                if (self && n != self->ticketsOuverts_) {
                    self->ticketsOuverts_ = n;
                    self->mettreAJour();
                }
            }));
    }
    setVisible(!tuiles().isEmpty());
    ajusterHauteur();
}

BarreTuilesContexte::~BarreTuilesContexte() = default;

void BarreTuilesContexte::ajusterHauteur()
{
    // The rows depend on the width: the height follows each change of
    // either, so that the strip never covers what lies under it.
    const int h = heightForWidth(width());
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
}

void BarreTuilesContexte::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ajusterHauteur();
}

void BarreTuilesContexte::setConversation(Conversation conversation)
{
    if (conversation == conversation_)
        return;
    conversation_ = std::move(conversation);
    mettreAJour();
}

QList<MiniTile> BarreTuilesContexte::tuiles() const
{
    QPointer<const BarreTuilesContexte> self(this);
    return conversationMiniTiles(conversation_, etapesGagnantes_, vendeur_, contrat_, ticketsOuverts_, [self] {
        if (self)
            const_cast<BarreTuilesContexte *>(self.data())->ouvrirTickets();
    });
}

void BarreTuilesContexte::mettreAJour()
{
    ++redessins_;
    setVisible(!tuiles().isEmpty());
    ajusterHauteur();
    update();
}

void BarreTuilesContexte::ouvrirTickets()
{
    if (surTickets_) {
        surTickets_();
        return;
    }
    async::fireAndForget(feuilleAVenir(this, QStringLiteral("🗂 Historique des tickets"), QStringLiteral("Tickets")),
                         QStringLiteral("TUILES"));
}

QList<QRect> BarreTuilesContexte::disposer(int largeur, const QList<MiniTile> &tuiles) const
{
    const QFontMetrics fm(policeTuile(font()), this);
    const int hauteur = fm.height() + 2 * kPaddingY;
    const int utile = std::max(40, largeur - 2 * kMargeX);
    QList<QRect> out;
    int x = 0;
    int y = 0;
    for (const MiniTile &t : tuiles) {
        const int icone = t.icone.isEmpty() ? 0 : kIcone + 2;
        // A little room over the advance: painted text is measured in real
        // numbers and would be cut at the exact integer width.
        const int l = std::min(kLargeurMax, 2 * kPaddingX + icone + fm.horizontalAdvance(t.label) + 2);
        if (x > 0 && x + l > utile) {
            x = 0;
            y += hauteur + kEspaceY;
        }
        out.append(QRect(kMargeX + x, kMargeY + y, std::min(l, utile), hauteur));
        x += l + kEspaceX;
    }
    return out;
}

QList<QRect> BarreTuilesContexte::rectangles() const
{
    return disposer(width(), tuiles());
}

int BarreTuilesContexte::heightForWidth(int largeur) const
{
    const QList<QRect> r = disposer(largeur, tuiles());
    if (r.isEmpty())
        return 0;
    return r.last().bottom() + 1 + kMargeY;
}

void BarreTuilesContexte::paintEvent(QPaintEvent *)
{
    const QList<MiniTile> t = tuiles();
    if (t.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = KovraTheme::current().primary;
    fond.setAlphaF(0.05);
    p.fillRect(rect(), fond);
    const QList<QRect> rects = disposer(width(), t);
    const QFont police = policeTuile(font());
    p.setFont(police);
    const QFontMetrics fm = p.fontMetrics();
    for (int i = 0; i < t.size(); ++i) {
        const QRect r = rects[i];
        QColor teinte = t[i].couleur;
        teinte.setAlphaF(0.12);
        QPainterPath chemin;
        chemin.addRoundedRect(QRectF(r), 6, 6);
        p.fillPath(chemin, teinte);
        int x = r.left() + kPaddingX;
        if (!t[i].icone.isEmpty()) {
            const QPixmap icone = Icones::pixmap(t[i].icone, kIcone, t[i].couleur, devicePixelRatioF());
            p.drawPixmap(x, r.top() + (r.height() - kIcone) / 2, icone);
            x += kIcone + 2;
        }
        p.setPen(t[i].couleur);
        const QRect zone(x, r.top(), r.right() - kPaddingX - x + 1, r.height());
        p.drawText(zone, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(t[i].label, Qt::ElideRight, zone.width()));
    }
}

void BarreTuilesContexte::mouseMoveEvent(QMouseEvent *event)
{
    const QList<MiniTile> t = tuiles();
    const QList<QRect> r = disposer(width(), t);
    bool main = false;
    for (int i = 0; i < t.size(); ++i)
        main = main || (t[i].surAppui && r[i].contains(event->position().toPoint()));
    setCursor(main ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BarreTuilesContexte::mouseReleaseEvent(QMouseEvent *event)
{
    const QList<MiniTile> t = tuiles();
    const QList<QRect> r = disposer(width(), t);
    for (int i = 0; i < t.size(); ++i)
        if (t[i].surAppui && r[i].contains(event->position().toPoint())) {
            t[i].surAppui();
            return;
        }
    QWidget::mouseReleaseEvent(event);
}

} // namespace kovra
