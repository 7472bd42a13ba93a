#include "ui/handoffs/contact_client.h"

#include "platform/plugins/external_links.h"
#include "services/notification_service.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/navigateur.h"
#include "ui/flottantes/fenetres_discussion.h"
#include "utils/async.h"

#include <QPointer>
#include <QUrlQuery>

namespace kovra {

namespace {

void erreur(QWidget *contexte, const QString &texte)
{
    async::fireAndForget(afficherErreur(QPointer<QWidget>(contexte), texte), QStringLiteral("CONTACT"));
}

} // namespace

QString chiffresTelephone(const QString &telephone)
{
    QString out;
    for (QChar c : telephone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

QUrl lienWhatsapp(const QString &chiffres)
{
    return QUrl(QStringLiteral("https://wa.me/") + chiffresTelephone(chiffres));
}

QUrl lienAppel(const QString &telephone)
{
    return QUrl(QStringLiteral("tel:+") + chiffresTelephone(telephone));
}

QUrl lienEmail(const QString &adresse, const QString &sujet)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(adresse.trimmed());
    if (!sujet.isEmpty()) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("subject"), sujet);
        url.setQuery(q);
    }
    return url;
}

QString telephoneAffiche(const QString &telephone)
{
    // A number stored with its "+" is not given a second one.
    return telephone.startsWith(u'+') ? telephone : QStringLiteral("+") + telephone;
}

bool ouvrirLienClient(QWidget *contexte, const QUrl &lien)
{
    if (ExternalLinks::open(lien))
        return true;
    erreur(contexte, QStringLiteral("aucune application pour ouvrir ce lien"));
    return false;
}

void ouvrirDiscussionClient(QWidget *contexte, const QString &conversationId)
{
    if (conversationId.isEmpty())
        return;
    if (Navigateur *n = Navigateur::de(contexte))
        n->retourALaRacine();
    NotificationService::instance().setConversationAOuvrir(conversationId);
}

void ouvrirDiscussionFlottante(QWidget *contexte, const QString &conversationId, const QString &nom,
                               const QString &entreprise, const QString &telephone)
{
    if (conversationId.isEmpty())
        return;
    if (FenetresDiscussion::instance().ouvrir(conversationId, nom.isEmpty() ? entreprise : nom, telephone))
        return;
    ouvrirDiscussionClient(contexte, conversationId);
}

void ecrireEmailClient(QWidget *contexte, const QString &email, const QString &, const QString &, const QString &sujet)
{
    if (email.trimmed().isEmpty())
        return;
    if (!ExternalLinks::open(lienEmail(email, sujet)))
        erreur(contexte, QStringLiteral("aucune application de messagerie sur cet appareil"));
}

} // namespace kovra
