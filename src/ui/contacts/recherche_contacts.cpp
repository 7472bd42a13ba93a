#include "ui/contacts/recherche_contacts.h"

#include "ui/common/kovra_search_field.h"

#include <QRegularExpression>
#include <QSet>

namespace kovra::contacts {

QStringList motsDe(const QString &requete)
{
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    return KovraSearchField::normalise(requete).split(blancs, Qt::SkipEmptyParts);
}

QString chiffresDe(const QString &requete)
{
    QString out;
    for (const QChar c : requete)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

QString texteRecherche(const Conversation &c)
{
    const ClientDetails &v = c.voravoda;
    return KovraSearchField::normalise(
        QStringList{c.contactName, c.phone, v.entreprise, v.email, v.idmClient}.join(QLatin1Char(' ')));
}

bool correspond(const QStringList &mots, const QString &chiffres, const Conversation &contact)
{
    if (mots.isEmpty())
        return false;
    if (chiffres.size() >= 4 && contact.phone.contains(chiffres))
        return true;
    const QString texte = texteRecherche(contact);
    for (const QString &mot : mots)
        if (!texte.contains(mot))
            return false;
    return true;
}

QList<Conversation> chercherLocalement(const QString &requete, const QList<Conversation> &charges)
{
    const QStringList mots = motsDe(requete);
    QList<Conversation> out;
    if (mots.isEmpty())
        return out;
    const QString chiffres = chiffresDe(requete);
    for (const Conversation &c : charges)
        if (correspond(mots, chiffres, c))
            out.append(c);
    return out;
}

QList<Conversation> fusionner(const QList<Conversation> &serveur, const QList<Conversation> &locaux)
{
    QList<Conversation> out;
    QSet<QString> vus;
    for (const QList<Conversation> *liste : {&serveur, &locaux})
        for (const Conversation &c : *liste)
            if (!vus.contains(c.id)) {
                vus.insert(c.id);
                out.append(c);
            }
    return out;
}

QString ligneCompte(bool avecRequete, bool enRecherche, int affiches, bool aEncore)
{
    if (avecRequete) {
        if (enRecherche)
            return QStringLiteral("Recherche…");
        if (affiches > kPlafondResultats)
            return QStringLiteral("%1 résultats — les %2 premiers affichés, précisez la recherche")
                .arg(affiches)
                .arg(kPlafondResultats);
        return QStringLiteral("%1 résultat(s)").arg(affiches);
    }
    QString out = QStringLiteral("%1 contact(s) chargé(s)").arg(affiches);
    if (aEncore)
        out += QStringLiteral(" — faites défiler pour la suite");
    return out;
}

} // namespace kovra::contacts
