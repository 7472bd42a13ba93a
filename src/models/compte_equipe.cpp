#include "models/compte_equipe.h"

#include "models/droits_equipe.h"
#include "models/map_fields.h"

#include <algorithm>

namespace kovra {

namespace {

// A text key: its text, the text form of another kind, the fallback when missing.
QString texte(const QVariantMap &m, const QString &cle, const QString &defaut = {})
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return defaut;
    return fields::isText(v) ? v.toString() : fields::textForm(v);
}

bool contactRight(const QVariantMap &m, const QString &cle)
{
    if (m.contains(cle))
        return fields::isTrue(m.value(cle));
    const QVariant role = m.value(QStringLiteral("role"));
    return droitContactParDefaut(fields::isText(role) ? role.toString() : QStringLiteral("agent"), cle);
}

bool contient(const QString &texte, const QString &q)
{
    return texte.toLower().contains(q);
}

} // namespace

CompteEquipe CompteEquipe::depuisDocument(const QString &uid, const QVariantMap &m)
{
    CompteEquipe c;
    c.uid = uid;
    c.displayName = texte(m, QStringLiteral("displayName"), QStringLiteral("—"));
    c.email = texte(m, QStringLiteral("email"));
    c.role = texte(m, QStringLiteral("role"), QStringLiteral("agent"));
    c.actif = fields::isNotFalse(m.value(QStringLiteral("actif")));
    c.civility = texte(m, QStringLiteral("civility"));
    c.mineFirst = fields::isTrue(m.value(QStringLiteral("inboxMineFirst")));
    c.idSuc = texte(m, QStringLiteral("idSuc"));
    c.cityId = texte(m, QStringLiteral("cityId"));
    c.tabs = fields::tabKeys(m.value(QStringLiteral("tabs")));
    c.notifDiscussions = fields::optionalBool(m.value(QStringLiteral("notifDiscussions")));
    const QVariant role = m.value(QStringLiteral("role"));
    for (const QString &cle : clesDroitsBooleens()) {
        bool valeur = fields::isTrue(m.value(cle));
        if (cle == QLatin1String("canSeeCashTotals"))
            valeur = fields::isNotFalse(m.value(cle));
        else if (cle == QLatin1String("canEditContact") || cle == QLatin1String("canCreateContact")
                 || cle == QLatin1String("canSetStage"))
            valeur = contactRight(m, cle);
        else if (cle == QLatin1String("notifyOperations")) {
            const std::optional<bool> stocke = fields::optionalBool(m.value(cle));
            valeur = stocke ? *stocke : (fields::isText(role) && role.toString() == QLatin1String("tenant_admin"));
        }
        c.droits.insert(cle, valeur);
    }
    return c;
}

CompteEquipe CompteEquipe::minimal(const QString &uid, const QString &displayName, const QString &email,
                                   const QString &role)
{
    CompteEquipe c;
    c.uid = uid;
    c.displayName = displayName;
    c.email = email;
    c.role = role;
    c.droits = droitsNouveauCompte();
    return c;
}

CompteSupprime CompteSupprime::de(const QVariantMap &m)
{
    CompteSupprime s;
    s.displayName = texte(m, QStringLiteral("displayName"));
    s.email = texte(m, QStringLiteral("email"));
    s.role = texte(m, QStringLiteral("role"));
    s.parNom = texte(m, QStringLiteral("parNom"));
    const QVariant le = m.value(QStringLiteral("supprimeLe"));
    if (le.typeId() == QMetaType::QDateTime && le.toDateTime().isValid())
        s.supprimeLe = le.toDateTime().toLocalTime();
    return s;
}

QString CompteSupprime::ligneSuppression() const
{
    QString ligne = QStringLiteral("Supprimé");
    if (supprimeLe)
        ligne += QStringLiteral(" le ") + supprimeLe->toString(QStringLiteral("dd/MM/yyyy"));
    if (!parNom.isEmpty())
        ligne += QStringLiteral(" par ") + parNom;
    return ligne;
}

QString requeteComptes(const QString &texte)
{
    return texte.trimmed().toLower();
}

QList<CompteEquipe> chercherComptes(const QList<CompteEquipe> &comptes, const QString &q)
{
    if (q.isEmpty())
        return comptes;
    QList<CompteEquipe> out;
    for (const CompteEquipe &c : comptes)
        if (contient(c.displayName, q) || contient(c.email, q) || contient(c.role, q))
            out.append(c);
    return out;
}

QList<CompteSupprime> chercherSupprimes(const QList<CompteSupprime> &supprimes, const QString &q)
{
    if (q.isEmpty())
        return supprimes;
    QList<CompteSupprime> out;
    for (const CompteSupprime &s : supprimes)
        if (contient(s.displayName, q) || contient(s.email, q) || contient(s.role, q))
            out.append(s);
    return out;
}

QList<CompteEquipe> filtrerParTuile(const QList<CompteEquipe> &comptes, const QString &tuile)
{
    if (tuile != kTuileActifs && tuile != kTuileCoupes)
        return comptes;
    const bool actifs = tuile == kTuileActifs;
    QList<CompteEquipe> out;
    for (const CompteEquipe &c : comptes)
        if (c.actif == actifs)
            out.append(c);
    return out;
}

void trierSupprimes(QList<CompteSupprime> &supprimes)
{
    std::stable_sort(supprimes.begin(), supprimes.end(), [](const CompteSupprime &a, const CompteSupprime &b) {
        if (!a.supprimeLe || !b.supprimeLe)
            return a.supprimeLe.has_value() && !b.supprimeLe.has_value();
        return *a.supprimeLe > *b.supprimeLe;
    });
}

QString texteListeVide(const QString &tuile, const QString &q)
{
    if (!q.isEmpty())
        return QStringLiteral("Aucun compte ne correspond à « ") + q + QStringLiteral(" ».");
    if (tuile == kTuileActifs)
        return QStringLiteral("Aucun compte actif.");
    if (tuile == kTuileCoupes)
        return QStringLiteral("Aucun compte à l'accès coupé.");
    return QStringLiteral("Aucun compte pour le moment.");
}

QString texteSupprimesVide(const QString &q)
{
    if (!q.isEmpty())
        return QStringLiteral("Aucun compte supprimé ne correspond à « ") + q + QStringLiteral(" ».");
    return QStringLiteral("Aucun compte supprimé.");
}

} // namespace kovra
