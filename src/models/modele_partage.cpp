#include "models/modele_partage.h"

#include "models/map_fields.h"
#include "models/number_fields.h"
#include "utils/graphemes.h"

namespace kovra {

namespace {

const QString kRecord = QStringLiteral("ModelePartage");

} // namespace

const QList<FamillePartage> &famillesPartage()
{
    static const QList<FamillePartage> familles{
        {QStringLiteral("facture"), QStringLiteral("Factures et reçus")},
        {QStringLiteral("abonnement"), QStringLiteral("Abonnements")},
        {QStringLiteral("relance"), QStringLiteral("Relances et impayés")},
        {QStringLiteral("accueil"), QStringLiteral("Accueil et bienvenue")},
        {QStringLiteral("autre"), QStringLiteral("Divers")},
    };
    return familles;
}

QString libelleFamille(const QString &cle)
{
    for (const FamillePartage &f : famillesPartage())
        if (f.cle == cle)
            return f.libelle;
    return cle;
}

ModelePartage ModelePartage::fromMap(const QString &id, const QVariantMap &m)
{
    ModelePartage p;
    p.id = id;
    p.titre = fields::text(m, QStringLiteral("titre"), kRecord);
    p.usage = fields::text(m, QStringLiteral("usage"), kRecord);
    p.categorie = fields::text(m, QStringLiteral("categorie"), kRecord, QStringLiteral("UTILITY"));
    p.langue = fields::text(m, QStringLiteral("langue"), kRecord, QStringLiteral("fr"));
    p.famille = fields::text(m, QStringLiteral("famille"), kRecord, QStringLiteral("autre"));
    const QVariant composants = m.value(QStringLiteral("composants"));
    if (!fields::isNull(composants)) {
        if (!fields::isList(composants))
            throw RecordTypeError(kRecord, QStringLiteral("composants"), QStringLiteral("liste"));
        for (const QVariant &c : composants.toList()) {
            if (!fields::isMap(c))
                throw RecordTypeError(kRecord, QStringLiteral("composants"), QStringLiteral("liste de tables"));
            p.composants.append(c.toMap());
        }
    }
    const QVariant ordre = m.value(QStringLiteral("ordre"));
    if (!fields::isNull(ordre)) {
        if (!fields::isNumber(ordre))
            throw RecordTypeError(kRecord, QStringLiteral("ordre"), QStringLiteral("nombre"));
        p.ordre = fields::wholePart(ordre);
    }
    return p;
}

QVariantMap ModelePartage::toMap() const
{
    QVariantList liste;
    for (const QVariantMap &c : composants)
        liste.append(c);
    return {
        {QStringLiteral("titre"), titre},         {QStringLiteral("usage"), usage},
        {QStringLiteral("categorie"), categorie}, {QStringLiteral("langue"), langue},
        {QStringLiteral("composants"), liste},    {QStringLiteral("famille"), famille},
        {QStringLiteral("ordre"), ordre},
    };
}

WhatsAppTemplate ModelePartage::modele() const
{
    WhatsAppTemplate t;
    t.name = id;
    t.status = QStringLiteral("APPROVED");
    t.category = categorie;
    t.language = langue;
    t.components = composants;
    return t;
}

QString ModelePartage::apercu() const
{
    const QString texte = modele().bodyText().replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    const QString debut = premiersCaracteres(texte, 110);
    return debut.size() == texte.size() ? texte : debut + QStringLiteral("…");
}

} // namespace kovra
