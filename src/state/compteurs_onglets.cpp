#include "state/compteurs_onglets.h"

#include "data/courrier_repositories.h"
#include "data/ticket_badge.h"
#include "services/notification_service.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

namespace kovra {

namespace {

const QString kEnveloppe = QString(QChar(0x2709)) + QChar(0xFE0F);

QString joindre(const QStringList &parts)
{
    return parts.join(QLatin1Char('|'));
}

} // namespace

CompteursOnglets::CompteursOnglets(QObject *parent) : QObject(parent) {}

CompteursOnglets::~CompteursOnglets()
{
    arreter();
}

bool CompteursOnglets::compteBoiteEntreprise(const AppUser &user, bool moduleEmail)
{
    if (!moduleEmail)
        return false;
    const QString &role = user.role();
    return user.isAdmin() || user.canEmailClient()
           || (role != QLatin1String("technicien") && role != QLatin1String("commercial")
               && role != QLatin1String("presence"));
}

void CompteursOnglets::brancher(const std::optional<AppUser> &user, bool moduleEmail)
{
    QString cleTickets;
    if (user && ticketsActifs(user->tenantId()))
        cleTickets = joindre({user->tenantId(), user->uid(), badgeTicketsTotal(*user) ? QStringLiteral("true")
                                                                                         : QStringLiteral("false")});
    const bool boiteEntreprise = user && compteBoiteEntreprise(*user, moduleEmail);
    const QString cleCourrier =
        user ? joindre({user->tenantId(), user->uid(), boiteEntreprise ? QStringLiteral("true") : QStringLiteral("false")})
             : QString();

    QPointer<CompteursOnglets> moi(this);
    if (cleCourrier != cleCourrier_) {
        cleCourrier_ = cleCourrier;
        interneNonLus_ = 0;
        QTimer::singleShot(0, this, [moi, user, boiteEntreprise] {
            if (moi)
                moi->brancherCourrier(user, boiteEntreprise);
        });
    }
    if (cleTickets != cleTickets_) {
        cleTickets_ = cleTickets;
        tickets_ = 0;
        QTimer::singleShot(0, this, [moi, user] {
            if (moi)
                moi->brancherBadgeTickets(user);
        });
    }
}

void CompteursOnglets::arreter()
{
    ++generation_;
    veilleTickets_.cancel();
    veilleInterne_.cancel();
    veilleDernierInterne_.cancel();
    veilleEntreprise_.cancel();
    couperBoites();
}

void CompteursOnglets::mettre(int &champ, int valeur)
{
    if (champ == valeur)
        return;
    champ = valeur;
    Q_EMIT changed();
}

void CompteursOnglets::brancherBadgeTickets(const std::optional<AppUser> &user)
{
    veilleTickets_.cancel();
    if (!user || !ticketsActifs(user->tenantId()))
        return;
    QPointer<CompteursOnglets> moi(this);
    veilleTickets_ = watchBadgeTickets(user->tenantId(), *user, [moi](int n) {
        if (moi)
            moi->mettre(moi->tickets_, n);
    });
}

void CompteursOnglets::couperBoites()
{
    veilleAttribuees_.cancel();
    veillesBoites_.clear();
    comptesBoites_.clear();
}

void CompteursOnglets::brancherCourrier(const std::optional<AppUser> &user, bool boiteEntreprise)
{
    veilleInterne_.cancel();
    veilleDernierInterne_.cancel();
    veilleEntreprise_.cancel();
    entrepriseNonLus_ = 0;
    couperBoites();
    Q_EMIT changed();
    if (!user)
        return;
    const QString tenantId = user->tenantId();
    QPointer<CompteursOnglets> moi(this);

    veilleAttribuees_ = BoitesMailRepository(tenantId).watchAttribuees(
        user->uid(), [moi, tenantId](const QList<BoiteMail> &boites) {
            if (moi)
                moi->surBoites(tenantId, boites);
        });

    const CourrierRepository courrier(tenantId, user->uid());
    veilleInterne_ = courrier.watchNonLus([moi](int n) {
        if (moi)
            moi->mettre(moi->interneNonLus_, n);
    });
    if (boiteEntreprise) {
        veilleEntreprise_ = EmailInboxRepository(tenantId).watchNonLus([moi](int n) {
            if (moi)
                moi->mettre(moi->entrepriseNonLus_, n);
        });
    }

    dernierInterne_.reset();
    veilleDernierInterne_ = courrier.watchDernierNonLu([moi](const std::optional<Courrier> &item) {
        if (!moi || !item)
            return;
        if (moi->dernierInterne_ && item->id != *moi->dernierInterne_ && !item->lu) {
            const QString titre = item->mentionne
                                      ? QString(QStringLiteral("@ ") + item->deNom + QStringLiteral(" vous a mentionné"))
                                      : QString(kEnveloppe + QLatin1Char(' ') + item->deNom);
            const QString corps = item->sujet.isEmpty() ? item->extrait : item->sujet;
            NotificationService::instance().notifyDesktopCourrier(corps, item->id, titre);
        }
        moi->dernierInterne_ = item->id;
    });
}

void CompteursOnglets::surBoites(const QString &tenantId, const QList<BoiteMail> &boites)
{
    QSet<QString> actives;
    for (const BoiteMail &b : boites)
        if (b.active)
            actives.insert(b.id);
    for (auto it = veillesBoites_.begin(); it != veillesBoites_.end();) {
        if (!actives.contains(it->first)) {
            comptesBoites_.remove(it->first);
            it = veillesBoites_.erase(it);
        } else {
            ++it;
        }
    }
    QPointer<CompteursOnglets> moi(this);
    for (const QString &id : std::as_const(actives)) {
        if (veillesBoites_.count(id))
            continue;
        veillesBoites_.emplace(id, BoitesMailRepository(tenantId).watchNonLus(id, [moi, id](int n) {
            if (!moi || !moi->veillesBoites_.count(id))
                return;
            if (moi->comptesBoites_.value(id, -1) != n) {
                moi->comptesBoites_.insert(id, n);
                Q_EMIT moi->changed();
            }
        }));
    }
    Q_EMIT changed();
}

int CompteursOnglets::nbMessagerie() const
{
    int n = interneNonLus_ + entrepriseNonLus_;
    for (int c : comptesBoites_)
        n += c;
    return n;
}

int CompteursOnglets::badgeFor(const QString &tabKey, int unread, int pending) const
{
    if (tabKey == QLatin1String("chat"))
        return unread;
    if (tabKey == QLatin1String("emails") || tabKey == QLatin1String("messagerie"))
        return nbMessagerie();
    if (tabKey == QLatin1String("rappels"))
        return cleTickets_.isEmpty() ? pending : tickets_;
    return 0;
}

} // namespace kovra
