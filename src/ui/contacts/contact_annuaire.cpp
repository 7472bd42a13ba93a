#include "ui/contacts/contact_annuaire.h"

#include "utils/graphemes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

ContactAnnuaire ContactAnnuaire::fromMap(const QVariantMap &m)
{
    ContactAnnuaire c;
    c.id = texte(m, QStringLiteral("id"));
    c.nom = texte(m, QStringLiteral("contactName")).trimmed();
    const QVariant cle = m.value(QStringLiteral("contactNameLower"));
    c.cleNom = cle.isNull() || !cle.isValid() ? c.nom.toLower() : cle.toString().trimmed();
    c.telephone = texte(m, QStringLiteral("phone"));
    c.entreprise = texte(m, QStringLiteral("entreprise")).trimmed();
    c.email = texte(m, QStringLiteral("email")).trimmed();
    c.assigneA = texte(m, QStringLiteral("assignedTo")).trimmed();
    c.nomAssigne = texte(m, QStringLiteral("assignedToName")).trimmed();
    return c;
}

QVariantMap ContactAnnuaire::jsonFiche(const QString &texteJson)
{
    if (texteJson.isEmpty())
        return {};
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(texteJson.toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object().toVariantMap();
}

ContactAnnuaire ContactAnnuaire::depuisLigne(const db::ConversationRow &row)
{
    const ClientDetails fiche = ClientDetails::fromMap(jsonFiche(row.voravodaJson));
    ContactAnnuaire c;
    c.id = row.id;
    c.nom = row.contactName.trimmed();
    c.cleNom = c.nom.toLower();
    c.telephone = row.phone;
    c.entreprise = fiche.entreprise.trimmed();
    c.email = fiche.email.trimmed();
    c.assigneA = row.assignedTo.value_or(QString());
    c.nomAssigne = row.assignedToName.value_or(QString());
    return c;
}

QString ContactAnnuaire::initiales() const
{
    return initialesDuNom(nom);
}

QString ContactAnnuaire::titre() const
{
    if (!nom.isEmpty())
        return nom;
    if (!telephone.isEmpty())
        return QStringLiteral("+") + telephone;
    return id;
}

QString ContactAnnuaire::sousTitre() const
{
    if (!entreprise.isEmpty())
        return entreprise;
    if (!telephone.isEmpty())
        return QStringLiteral("+") + telephone;
    return email;
}

Conversation ContactAnnuaire::enConversation(const QDateTime &maintenant) const
{
    Conversation c;
    c.id = id;
    c.contactName = nom;
    c.phone = telephone;
    c.lastMessagePreview = QString();
    c.lastMessageTime = maintenant;
    c.unreadCount = 0;
    c.lastFromMe = false;
    c.assignedTo = assigneA;
    c.assignedToName = nomAssigne;
    c.status = QStringLiteral("open");
    c.voravoda = ClientDetails::fromMap({});
    c.voravoda.entreprise = entreprise;
    c.voravoda.telWhatsapp = telephone;
    c.voravoda.email = email;
    return c;
}

} // namespace kovra
