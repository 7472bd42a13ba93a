#include "models/registre_donnees.h"

#include <QDateTime>
#include <QLocale>

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

qint64 millis(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toMSecsSinceEpoch();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

QList<QVariantMap> cartes(const QVariant &v)
{
    QList<QVariantMap> out;
    for (const QVariant &e : v.toList())
        if (e.typeId() == QMetaType::QVariantMap)
            out.append(e.toMap());
    return out;
}

} // namespace

const ChoixRegistre &registre::naturesDemande()
{
    static const ChoixRegistre natures = {
        {QStringLiteral("acces"), QStringLiteral("Accès à ses données")},
        {QStringLiteral("rectification"), QStringLiteral("Rectification")},
        {QStringLiteral("effacement"), QStringLiteral("Effacement")},
        {QStringLiteral("suppression_compte"), QStringLiteral("Suppression du compte")},
        {QStringLiteral("opposition"), QStringLiteral("Opposition au traitement")},
        {QStringLiteral("retrait_consentement"), QStringLiteral("Retrait du consentement")},
        {QStringLiteral("limitation"), QStringLiteral("Limitation du traitement")},
        {QStringLiteral("portabilite"), QStringLiteral("Portabilité")},
    };
    return natures;
}

const ChoixRegistre &registre::naturesIncident()
{
    static const ChoixRegistre natures = {
        {QStringLiteral("perte_appareil"), QStringLiteral("Perte ou vol d’un appareil")},
        {QStringLiteral("mot_de_passe"), QStringLiteral("Mot de passe ou accès divulgué")},
        {QStringLiteral("acces_inconnu"), QStringLiteral("Accès ou opération non effectué par moi")},
        {QStringLiteral("mauvais_destinataire"), QStringLiteral("Information envoyée au mauvais destinataire")},
        {QStringLiteral("autre"), QStringLiteral("Autre anomalie")},
    };
    return natures;
}

const ChoixRegistre &registre::informations()
{
    static const ChoixRegistre choix = {
        {QStringLiteral("non"), QStringLiteral("Ni autorité ni personnes informées")},
        {QStringLiteral("autorite"), QStringLiteral("Autorité informée")},
        {QStringLiteral("les_deux"), QStringLiteral("Autorité et personnes informées")},
    };
    return choix;
}

QString registre::dateFr(qint64 ms)
{
    if (ms <= 0)
        return {};
    return QLocale(QLocale::French, QLocale::France)
        .toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date(), QStringLiteral("d MMM yyyy"));
}

DemandeDonnees DemandeDonnees::fromMap(const QVariantMap &m)
{
    DemandeDonnees d;
    d.id = texte(m, QStringLiteral("id"));
    d.client = texte(m, QStringLiteral("client"));
    d.natureLibelle = texte(m, QStringLiteral("natureLibelle"));
    d.statut = texte(m, QStringLiteral("statut"));
    d.statutLibelle = texte(m, QStringLiteral("statutLibelle"));
    const QVariant jours = m.value(QStringLiteral("joursRestants"));
    bool ok = false;
    const int n = jours.toInt(&ok);
    if (jours.isValid() && !jours.isNull() && ok)
        d.joursRestants = n;
    d.recueLe = millis(m.value(QStringLiteral("recueLe")));
    d.details = texte(m, QStringLiteral("details"));
    d.verification = texte(m, QStringLiteral("verification"));
    d.decision = texte(m, QStringLiteral("decision"));
    d.motif = texte(m, QStringLiteral("motif"));
    return d;
}

QStringList DemandeDonnees::actions() const
{
    if (!joursRestants)
        return {};
    QStringList out;
    out.append(statut == QLatin1String("recue") ? QStringLiteral("verifiee") : QStringLiteral("executee"));
    out.append(QStringLiteral("refusee"));
    if (statut != QLatin1String("prolongee"))
        out.append(QStringLiteral("prolongee"));
    return out;
}

IncidentDonnees IncidentDonnees::fromMap(const QVariantMap &m)
{
    IncidentDonnees i;
    i.id = texte(m, QStringLiteral("id"));
    i.statut = texte(m, QStringLiteral("statut"));
    i.natureLibelle = texte(m, QStringLiteral("natureLibelle"));
    i.parNom = texte(m, QStringLiteral("parNom"));
    i.constatLe = millis(m.value(QStringLiteral("constatLe")));
    if (i.constatLe == 0)
        i.constatLe = millis(m.value(QStringLiteral("le")));
    i.description = texte(m, QStringLiteral("description"));
    i.mesures = texte(m, QStringLiteral("mesures"));
    return i;
}

RegistresDonnees RegistresDonnees::fromMap(const QVariantMap &m)
{
    RegistresDonnees r;
    for (const QVariantMap &d : cartes(m.value(QStringLiteral("demandes"))))
        r.demandes.append(DemandeDonnees::fromMap(d));
    for (const QVariantMap &i : cartes(m.value(QStringLiteral("incidents"))))
        r.incidents.append(IncidentDonnees::fromMap(i));
    r.instruit = m.value(QStringLiteral("instruit")).toBool();
    r.direction = m.value(QStringLiteral("direction")).toBool();
    r.referentUid = texte(m, QStringLiteral("referentUid"));
    return r;
}

const QList<ActionDemande> &ActionDemande::toutes()
{
    static const QList<ActionDemande> actions = {
        {QStringLiteral("verifiee"), QStringLiteral("Identité vérifiée"), QStringLiteral("Identité vérifiée"),
         QStringLiteral("verification"), QStringLiteral("Comment l’identité a été vérifiée")},
        {QStringLiteral("executee"), QStringLiteral("Exécutée"), QStringLiteral("Exécutée"), QStringLiteral("decision"),
         QStringLiteral("La décision exécutée")},
        {QStringLiteral("refusee"), QStringLiteral("Refusée"), QStringLiteral("Refusée"), QStringLiteral("motif"),
         QStringLiteral("Le motif")},
        {QStringLiteral("prolongee"), QStringLiteral("Prolonger"), QStringLiteral("Prolonger le délai"),
         QStringLiteral("motif"), QStringLiteral("Le motif")},
    };
    return actions;
}

std::optional<ActionDemande> ActionDemande::pour(const QString &statut)
{
    for (const ActionDemande &a : toutes())
        if (a.statut == statut)
            return a;
    return std::nullopt;
}

} // namespace kovra
