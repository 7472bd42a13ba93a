#include "models/achat.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <QLocale>
#include <cmath>

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const char *cle)
{
    const QVariant v = m.value(QString::fromLatin1(cle));
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

// Missing reads as 0; present and not a number is a malformed answer.
double nombre(const QVariant &v, const QString &quoi)
{
    if (fields::isNull(v))
        return 0;
    if (!fields::isNumber(v))
        throw AchatsIllisibles(quoi);
    const double d = v.toDouble();
    if (!std::isfinite(d))
        throw AchatsIllisibles(quoi);
    return d;
}

double arrondi2(double v)
{
    return std::round(v * 100.0) / 100.0; // std::round: halves away from zero
}

} // namespace

AchatsIllisibles::AchatsIllisibles(const QString &quoi)
    : std::runtime_error(QStringLiteral("Historique d'achat illisible : %1.").arg(quoi).toStdString())
{
}

MontantsParDevise Achat::montantsDe(const QVariant &value)
{
    MontantsParDevise out;
    if (!fields::isMap(value))
        return out;
    const QVariantMap m = value.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out.insert(it.key(), nombre(it.value(), QStringLiteral("montant en %1").arg(it.key())));
    return out;
}

Achat Achat::fromMap(const QVariantMap &map)
{
    Achat a;
    a.id = texte(map, "id");
    a.numero = texte(map, "numero");
    const QVariant le = map.value(QStringLiteral("le"));
    a.le = QDateTime::fromMSecsSinceEpoch(qint64(nombre(le, QStringLiteral("date d'un achat"))));
    a.nature = texte(map, "nature");
    a.agent = texte(map, "agent");
    a.ville = texte(map, "ville");
    a.contact = texte(map, "contact");
    a.telephone = texte(map, "telephone");
    const QVariant provenance = map.value(QStringLiteral("provenance"));
    if (!fields::isNull(provenance)) {
        if (!fields::isMap(provenance))
            throw AchatsIllisibles(QStringLiteral("provenance d'un achat"));
        const QVariantMap p = provenance.toMap();
        a.publicite = fields::isTrue(p.value(QStringLiteral("publicite")));
        a.libelleProvenance = texte(p, "libelle");
    }
    a.totaux = montantsDe(map.value(QStringLiteral("totaux")));
    a.reste = montantsDe(map.value(QStringLiteral("reste")));
    const QVariant lignes = map.value(QStringLiteral("lignes"));
    if (!fields::isNull(lignes)) {
        if (!fields::isList(lignes))
            throw AchatsIllisibles(QStringLiteral("lignes d'un achat"));
        for (const QVariant &l : lignes.toList())
            if (fields::isMap(l))
                a.lignes.append(l.toMap());
    }
    return a;
}

bool Achat::correspond(const QString &query) const
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    for (const QString *t : {&numero, &agent, &ville, &libelleProvenance, &contact})
        if (t->toLower().contains(q))
            return true;
    for (const QVariantMap &l : lignes) {
        const QVariant nom = l.value(QStringLiteral("nom"));
        if (!fields::isNull(nom) && fields::textForm(nom).toLower().contains(q))
            return true;
    }
    return false;
}

HistoriqueAchats HistoriqueAchats::fromAnswer(const QVariantMap &answer)
{
    HistoriqueAchats h;
    const QVariant achats = answer.value(QStringLiteral("achats"));
    if (!fields::isNull(achats)) {
        if (!fields::isList(achats))
            throw AchatsIllisibles(QStringLiteral("liste des achats"));
        for (const QVariant &a : achats.toList())
            if (fields::isMap(a))
                h.achats.append(Achat::fromMap(a.toMap()));
    }
    const QVariant montants = answer.value(QStringLiteral("montants"));
    h.montants = !(montants.metaType().id() == QMetaType::Bool && !montants.toBool());
    const QVariant cles = answer.value(QStringLiteral("cles"));
    if (!fields::isNull(cles)) {
        if (!fields::isMap(cles))
            throw AchatsIllisibles(QStringLiteral("clés du client"));
        const QVariant fiches = cles.toMap().value(QStringLiteral("fiches"));
        if (!fields::isNull(fiches)) {
            if (!fields::isNumber(fiches))
                throw AchatsIllisibles(QStringLiteral("nombre de fiches"));
            h.fiches = fields::wholePart(fiches);
        }
    }
    return h;
}

QString montantsEnClair(const MontantsParDevise &montants)
{
    if (montants.isEmpty())
        return QStringLiteral("0");
    const QLocale fr(QLocale::French, QLocale::France);
    QStringList parts;
    for (const auto &[devise, montant] : montants)
        parts << fr.toString(montant, 'f', 2) + QLatin1Char(' ') + devise;
    return parts.join(QStringLiteral(" + "));
}

MontantsParDevise totalDesAchats(const QList<Achat> &achats)
{
    MontantsParDevise somme;
    for (const Achat &a : achats)
        for (const auto &[devise, montant] : a.totaux)
            somme[devise] += montant;
    MontantsParDevise out;
    for (const auto &[devise, montant] : somme)
        out.insert(devise, arrondi2(montant));
    return out;
}

QList<Achat> achatsDansLaPeriode(const QList<Achat> &achats, const QDate &du, const QDate &au)
{
    const QDateTime debut = du.startOfDay();
    const QDateTime fin = au.startOfDay().addSecs(24 * 3600);
    QList<Achat> out;
    for (const Achat &a : achats)
        if (a.le >= debut && a.le < fin)
            out.append(a);
    return out;
}

QString quantiteEnClair(double quantite)
{
    if (std::isfinite(quantite) && quantite == std::trunc(quantite) && std::fabs(quantite) < 1e15)
        return QString::number(qint64(quantite));
    return QString::number(quantite, 'g', 15);
}

} // namespace kovra
