#pragma once
// The live counts behind the home shell's tab badges, and the desktop notice
// of a new internal mail item. The shell calls brancher() at each build with
// the signed-in user and the workspace's e-mail module; the watches restart
// only when their key changes (workspace, user, ticket scope; workspace,
// user, company-inbox flag), so rebuilds cost nothing. The shell reads
// badgeFor() with the inbox's "unread" and "pending" counters and redraws on
// changed().
//
// - "chat": the inbox's unread counter;
// - "rappels": open tickets (ticket_badge) when tickets are on, else the
//   inbox's pending counter;
// - "emails" and "messagerie": internal unread + company inbox unread (when
//   the user counts it) + the unread of each active assigned company box.
#include "models/app_user.h"
#include "utils/subscription.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <optional>

namespace kovra {

struct BoiteMail;

class CompteursOnglets : public QObject
{
    Q_OBJECT
public:
    explicit CompteursOnglets(QObject *parent = nullptr);
    ~CompteursOnglets() override;

    // Restarts the watches whose key changed (their counts read 0 until the
    // new watch delivers); the restart itself runs from the event loop.
    void brancher(const std::optional<AppUser> &user, bool moduleEmail);
    // Stops every watch.
    void arreter();

    int badgeFor(const QString &tabKey, int unread, int pending) const;
    int nbMessagerie() const;

    // Whether the user counts the company inbox: the e-mail module is on and
    // he is an administrator, has "canEmailClient", or a role other than
    // "technicien", "commercial" and "presence".
    static bool compteBoiteEntreprise(const AppUser &user, bool moduleEmail);

    const QString &cleTickets() const { return cleTickets_; }
    const QString &cleCourrier() const { return cleCourrier_; }
    int tickets() const { return tickets_; }
    int interneNonLus() const { return interneNonLus_; }
    int entrepriseNonLus() const { return entrepriseNonLus_; }
    const QHash<QString, int> &boites() const { return comptesBoites_; }

Q_SIGNALS:
    void changed();

private:
    void brancherBadgeTickets(const std::optional<AppUser> &user);
    void brancherCourrier(const std::optional<AppUser> &user, bool boiteEntreprise);
    void couperBoites();
    void surBoites(const QString &tenantId, const QList<BoiteMail> &boites);
    void mettre(int &champ, int valeur);

    QString cleTickets_;
    QString cleCourrier_;
    int tickets_ = 0;
    int interneNonLus_ = 0;
    int entrepriseNonLus_ = 0;
    QHash<QString, int> comptesBoites_;
    std::map<QString, Subscription> veillesBoites_;
    std::optional<QString> dernierInterne_;

    Subscription veilleTickets_;
    Subscription veilleInterne_;
    Subscription veilleDernierInterne_;
    Subscription veilleEntreprise_;
    Subscription veilleAttribuees_;
    quint64 generation_ = 0;
};

} // namespace kovra
