#include "ui/notifications/cloche_notifications.h"

#include "db/app_database.h"
#include "services/boite_notifications.h"
#include "state/auth_controller.h"
#include "sync/sync_coordinator.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/icones.h"
#include "ui/common/navigateur.h"
#include "ui/inbox/follow_up_screen.h"
#include "ui/notifications/notifications_screen.h"
#include "utils/async.h"

#include <QDateTime>
#include <QPainter>
#include <QPointer>

namespace kovra {

namespace {

// Follow-ups of the workspace due by the end of today, from the local store.
QCoro::Task<int> relancesDuJour(QString tenantId)
{
    const qint64 finDuJour = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)).toMSecsSinceEpoch() - 1;
    return SyncCoordinator::instance().db().db().read([tenantId, finDuJour](db::Connection &c) {
        auto s = c.prepare("SELECT count(*) FROM conversations WHERE tenant_id = ? AND follow_up_active = 1 "
                           "AND follow_up_due_at IS NOT NULL AND follow_up_due_at <= ?");
        s.bindAll(tenantId, finDuJour);
        s.step();
        return int(s.int64(0));
    });
}

void pousserEcran(QPointer<ClocheNotifications> cloche, int relances, std::function<void()> ouvrirRelances)
{
    if (!cloche)
        return;
    if (Navigateur *n = Navigateur::de(cloche))
        n->pousser(new NotificationsScreen(relances, std::move(ouvrirRelances)));
}

QCoro::Task<void> ouvrir(QPointer<ClocheNotifications> cloche, QString tenantId, std::function<void()> ouvrirRelances)
{
    int relances = 0;
    try {
        if (!tenantId.isEmpty())
            relances = co_await relancesDuJour(tenantId);
    } catch (...) {
        // Without the local store the row shows no count.
    }
    pousserEcran(cloche, relances, std::move(ouvrirRelances));
}

} // namespace

ClocheNotifications::ClocheNotifications(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("clocheNotifications"));
    setToolTip(QStringLiteral("Notifications"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setFixedSize(40, 40);
    connect(this, &QToolButton::clicked, this, &ClocheNotifications::ouvrirNotifications);
    connect(&BoiteNotifications::instance(), &BoiteNotifications::nonLuesChange, this, &ClocheNotifications::actualiser);
    actualiser(BoiteNotifications::instance().nonLues());
}

QString ClocheNotifications::texteBadge(int compte)
{
    if (compte < 1)
        return {};
    return compte >= 100 ? QStringLiteral("99+") : QString::number(compte);
}

void ClocheNotifications::actualiser(int compte)
{
    compte_ = compte;
    setIcon(Icones::icone(compte >= 1 ? QStringLiteral("notifications_active") : QStringLiteral("notifications_none")));
    update();
}

void ClocheNotifications::ouvrirNotifications()
{
    std::function<void()> relances = ouvrirRelances_;
    if (!relances) {
        QPointer<ClocheNotifications> self(this);
        relances = [self] {
            if (!self)
                return;
            if (Navigateur *n = Navigateur::de(self))
                n->pousser(new FollowUpScreen());
        };
    }
    const AuthController *auth = ContexteSession::instance().auth();
    const QString tenantId = auth && auth->user() ? auth->user()->tenantId() : QString();
    async::fireAndForget(ouvrir(QPointer<ClocheNotifications>(this), tenantId, std::move(relances)),
                         QStringLiteral("NOTIF"));
}

void ClocheNotifications::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    const QString texte = texteBadge(compte_);
    if (texte.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    const int largeur = qMax(16, QFontMetrics(f).horizontalAdvance(texte) + 8);
    const QRectF pastille(width() - largeur - 2, 3, largeur, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(KovraTheme::current().error);
    p.drawRoundedRect(pastille, 8, 8);
    p.setPen(Qt::white);
    p.drawText(pastille, Qt::AlignCenter, texte);
}

} // namespace kovra
