#include "models/template_rules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kovra {

namespace {

// Built once: the check runs on every keystroke of the composer.
const QRegularExpression &reAccolades()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
    return re;
}

const QRegularExpression &reVariable()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*(\\d+)\\s*\\}\\}"));
    return re;
}

const QRegularExpression &reNomValide()
{
    static const QRegularExpression re(QStringLiteral("^[a-z0-9_]+$"));
    return re;
}

const QRegularExpression &reNumerote()
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\d+\\s*$"));
    return re;
}

// Characters as a reader counts them: an emoji outside the basic plane is
// one, not the two UTF-16 units QString::size() gives.
qsizetype longueur(const QString &texte)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte.at(i).isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

bool aUnSautDeLigne(const QString &texte)
{
    return texte.contains(QLatin1Char('\n')) || texte.contains(QLatin1Char('\r'));
}

// A marker's number as digits without leading zeros, so that numbers of any
// size compare exactly: by length, then by digits.
QString numeroNormalise(QStringView chiffres)
{
    qsizetype debut = 0;
    while (debut + 1 < chiffres.size() && chiffres.at(debut) == QLatin1Char('0'))
        ++debut;
    return chiffres.mid(debut).toString();
}

bool numeroAvant(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

struct Marqueur
{
    qsizetype debut;
    qsizetype fin;
    QString numero;
};

QList<Marqueur> marqueurs(const QString &texte)
{
    QList<Marqueur> liste;
    auto it = reVariable().globalMatch(texte);
    while (it.hasNext()) {
        const auto m = it.next();
        liste.append({m.capturedStart(0), m.capturedEnd(0), numeroNormalise(m.capturedView(1))});
    }
    return liste;
}

QStringList variablesNonNumerotees(const QString &texte)
{
    QStringList mal;
    auto it = reAccolades().globalMatch(texte);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!reNumerote().match(m.capturedView(1)).hasMatch())
            mal.append(m.captured(0));
    }
    return mal;
}

class Constat
{
public:
    void bloquant(const QString &champ, const QString &message) { liste_.append({champ, message, true}); }
    void avertissement(const QString &champ, const QString &message) { liste_.append({champ, message, false}); }
    void selon(bool estBloquant, const QString &champ, const QString &message)
    {
        liste_.append({champ, message, estBloquant});
    }
    QList<ProblemeModele> liste() && { return std::move(liste_); }

private:
    QList<ProblemeModele> liste_;
};

QString tropLong(qsizetype n, int max)
{
    return QStringLiteral("Trop long : %1 caractères pour %2 au maximum.").arg(n).arg(max);
}

void signalerNonNumerotees(Constat &constat, const QString &champ, const QString &texte, bool edition)
{
    const QStringList mal = variablesNonNumerotees(texte);
    if (mal.isEmpty())
        return;
    constat.selon(!edition, champ,
                  QStringLiteral("Variable mal écrite : ") + mal.mid(0, 3).join(QStringLiteral(", "))
                      + QStringLiteral(". Écrivez les variables {{1}}, {{2}}, {{3}}… (chiffres seulement, sans "
                                       "lettre ni caractère spécial)."));
}

void verifierEntete(Constat &constat, const ModeleAValider &m)
{
    static const QString champ = QStringLiteral("En-tête");
    const QString texte = m.texteEntete.trimmed();
    if (m.typeEntete == QLatin1String("text")) {
        if (texte.isEmpty()) {
            constat.bloquant(champ, QStringLiteral("En-tête texte choisi mais laissé vide : retirez-le ou "
                                                   "remplissez-le."));
        } else {
            const qsizetype n = longueur(texte);
            if (n > 60)
                constat.bloquant(champ, tropLong(n, 60));
            if (aUnSautDeLigne(texte))
                constat.bloquant(champ, QStringLiteral("L'en-tête doit tenir sur une seule ligne."));
            signalerNonNumerotees(constat, champ, texte, m.edition);
            const QList<Marqueur> vars = marqueurs(texte);
            if (vars.size() > 1) {
                constat.bloquant(champ, QStringLiteral("Une seule variable est admise dans l'en-tête (%1 trouvées).")
                                            .arg(vars.size()));
            } else if (vars.size() == 1) {
                if (vars.first().numero != QLatin1String("1"))
                    constat.bloquant(champ, QStringLiteral("La variable de l'en-tête doit s'écrire {{1}}."));
                if (m.exempleEntete.trimmed().isEmpty())
                    constat.bloquant(champ, QStringLiteral("Meta exige un exemple pour la variable de l'en-tête."));
            }
        }
    }
    const bool media = m.typeEntete == QLatin1String("image") || m.typeEntete == QLatin1String("video")
                       || m.typeEntete == QLatin1String("document");
    if (media && !m.aUnEchantillon && !m.edition)
        constat.bloquant(champ, QStringLiteral("Meta exige un échantillon du média pour approuver le modèle."));
}

void verifierCorps(Constat &constat, const ModeleAValider &m)
{
    static const QString champ = QStringLiteral("Corps");
    const QString corps = m.corps.trimmed();
    if (corps.isEmpty()) {
        constat.bloquant(champ, QStringLiteral("Le corps du message est obligatoire."));
        return;
    }
    const qsizetype n = longueur(corps);
    if (n > 1024)
        constat.bloquant(champ, tropLong(n, 1024));
    signalerNonNumerotees(constat, champ, corps, m.edition);

    const QList<Marqueur> vars = marqueurs(corps);
    if (vars.isEmpty())
        return;
    if (vars.first().debut == 0)
        constat.bloquant(champ, QStringLiteral("Le message ne peut pas COMMENCER par une variable."));
    if (vars.last().fin == corps.size())
        constat.bloquant(champ, QStringLiteral("Le message ne peut pas SE TERMINER par une variable."));
    for (qsizetype i = 1; i < vars.size(); ++i) {
        const QStringView entre = QStringView(corps).mid(vars[i - 1].fin, vars[i].debut - vars[i - 1].fin);
        if (entre.trimmed().isEmpty()) {
            constat.bloquant(champ, QStringLiteral("Deux variables ne peuvent pas se suivre : mettez du texte "
                                                   "entre elles."));
            break;
        }
    }

    QStringList distincts;
    {
        QSet<QString> vus;
        for (const Marqueur &v : vars) {
            if (!vus.contains(v.numero)) {
                vus.insert(v.numero);
                distincts.append(v.numero);
            }
        }
    }
    std::sort(distincts.begin(), distincts.end(), numeroAvant);
    bool suite = true;
    for (qsizetype i = 0; i < distincts.size(); ++i) {
        if (distincts[i] != QString::number(i + 1)) {
            suite = false;
            break;
        }
    }
    if (!suite) {
        constat.bloquant(champ, QStringLiteral("Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : ")
                                    + distincts.join(QStringLiteral(", ")) + QStringLiteral(")."));
    }

    const qsizetype attendus = distincts.size();
    const qsizetype donnes = std::count_if(m.exemplesCorps.cbegin(), m.exemplesCorps.cend(),
                                           [](const QString &e) { return !e.trimmed().isEmpty(); });
    if (donnes < attendus) {
        constat.avertissement(champ, QStringLiteral("Meta exige un exemple par variable : %1 attendus, %2 donnés.")
                                         .arg(attendus)
                                         .arg(donnes));
    }

    QString fixe = corps;
    fixe.remove(reVariable());
    if (longueur(fixe.trimmed()) < 20 * attendus) {
        constat.avertissement(champ, QStringLiteral("Beaucoup de variables pour si peu de texte fixe : Meta refuse "
                                                    "souvent ces modèles."));
    }
}

void verifierPied(Constat &constat, const ModeleAValider &m)
{
    static const QString champ = QStringLiteral("Pied de page");
    const QString pied = m.piedDePage.trimmed();
    if (pied.isEmpty())
        return;
    const qsizetype n = longueur(pied);
    if (n > 60)
        constat.bloquant(champ, tropLong(n, 60));
    if (reVariable().match(pied).hasMatch())
        constat.bloquant(champ, QStringLiteral("Le pied de page n'accepte aucune variable."));
}

bool ignore(const BoutonModele &b)
{
    return b.texte.trimmed().isEmpty() && b.valeur.trimmed().isEmpty();
}

void verifierBoutonsEnsemble(Constat &constat, const ModeleAValider &m)
{
    static const QString champ = QStringLiteral("Boutons");
    int total = 0, liens = 0, dynamiques = 0, appels = 0, rapides = 0, codes = 0;
    bool disperses = false;
    QSet<QString> typesVus;
    QString precedent;
    for (const BoutonModele &b : m.boutons) {
        if (ignore(b))
            continue;
        ++total;
        if (b.type == QLatin1String("url"))
            ++liens;
        else if (b.type == QLatin1String("urlDynamic"))
            ++liens, ++dynamiques;
        else if (b.type == QLatin1String("phone"))
            ++appels;
        else if (b.type == QLatin1String("quickReply"))
            ++rapides;
        else if (b.type == QLatin1String("copyCode"))
            ++codes;
        if (total > 1 && b.type != precedent && typesVus.contains(b.type))
            disperses = true;
        typesVus.insert(b.type);
        precedent = b.type;
    }
    if (total > 10)
        constat.bloquant(champ, QStringLiteral("%1 boutons pour 10 au maximum.").arg(total));
    if (liens > 2)
        constat.bloquant(champ, QStringLiteral("%1 boutons de lien pour 2 au maximum.").arg(liens));
    if (dynamiques > 1)
        constat.bloquant(champ, QStringLiteral("Un seul lien personnalisé par modèle."));
    if (appels > 1)
        constat.bloquant(champ, QStringLiteral("Un seul bouton d'appel par modèle."));
    if (rapides > 10)
        constat.bloquant(champ, QStringLiteral("Dix réponses rapides au maximum."));
    if (codes > 1)
        constat.bloquant(champ, QStringLiteral("Un seul bouton « copier un code » par modèle."));
    if (codes > 0 && m.categorie.toUpper() != QLatin1String("MARKETING"))
        constat.bloquant(champ, QStringLiteral("Le bouton « copier un code » n'existe que dans la catégorie Marketing."));
    if (disperses)
        constat.bloquant(champ, QStringLiteral("Les boutons d'un même type doivent se suivre : regroupez-les."));
}

void verifierBouton(Constat &constat, int position, const BoutonModele &b)
{
    if (ignore(b))
        return;
    const QString champ = QStringLiteral("Bouton %1").arg(position);
    const QString texte = b.texte.trimmed();
    const QString valeur = b.valeur.trimmed();
    const bool code = b.type == QLatin1String("copyCode");

    if (!code) {
        if (texte.isEmpty())
            constat.bloquant(champ, QStringLiteral("Le texte du bouton est obligatoire."));
        const qsizetype n = longueur(texte);
        if (n > 40) {
            constat.bloquant(champ, QStringLiteral("Texte trop long : %1 caractères pour 40 au maximum.").arg(n));
        } else if (n > 25) {
            constat.avertissement(champ, QStringLiteral("Texte long : %1 caractères. Meta en accepte 40, mais au-delà "
                                                        "de 25 certains écrans de WhatsApp peuvent le couper.")
                                             .arg(n));
        }
        if (aUnSautDeLigne(texte))
            constat.bloquant(champ, QStringLiteral("Le texte du bouton tient sur une ligne."));
    }

    if (b.type == QLatin1String("url") || b.type == QLatin1String("urlDynamic")) {
        if (valeur.isEmpty()) {
            constat.bloquant(champ, QStringLiteral("L'adresse du lien est obligatoire."));
        } else {
            if (!valeur.startsWith(QLatin1String("http://")) && !valeur.startsWith(QLatin1String("https://")))
                constat.bloquant(champ, QStringLiteral("L'adresse doit commencer par https://"));
            if (longueur(valeur) > 2000)
                constat.bloquant(champ, QStringLiteral("Adresse trop longue (max 2000)."));
        }
        const QList<Marqueur> vars = marqueurs(valeur);
        if (b.type == QLatin1String("url")) {
            if (!vars.isEmpty())
                constat.bloquant(champ, QStringLiteral("Cette adresse contient une variable : choisissez « Lien "
                                                       "personnalisé »."));
        } else {
            if (vars.size() > 1)
                constat.bloquant(champ, QStringLiteral("Un lien personnalisé n'accepte qu'une variable."));
            if (!vars.isEmpty() && vars.first().numero != QLatin1String("1"))
                constat.bloquant(champ, QStringLiteral("La variable du lien doit s'écrire {{1}}."));
            if (b.exemple.trimmed().isEmpty())
                constat.bloquant(champ, QStringLiteral("Meta exige un exemple d'adresse complète pour un lien "
                                                       "personnalisé."));
        }
    } else if (b.type == QLatin1String("phone")) {
        if (valeur.isEmpty()) {
            constat.bloquant(champ, QStringLiteral("Le numéro est obligatoire."));
        } else {
            if (!valeur.startsWith(QLatin1Char('+')))
                constat.bloquant(champ, QStringLiteral("Le numéro doit être au format international, avec le + "
                                                       "(ex. +243812345678)."));
            if (longueur(valeur) > 20)
                constat.bloquant(champ, QStringLiteral("Numéro trop long (max 20)."));
        }
    } else if (code) {
        if (valeur.isEmpty()) {
            constat.bloquant(champ, QStringLiteral("Le code à copier est obligatoire."));
        } else {
            const qsizetype n = longueur(valeur);
            if (n > 20)
                constat.bloquant(champ, QStringLiteral("Code trop long : %1 caractères pour 20 au maximum.").arg(n));
        }
    }
}

void verifierAuthentification(Constat &constat, const ModeleAValider &m)
{
    if (m.expirationMinutes && (*m.expirationMinutes < 1 || *m.expirationMinutes > 90)) {
        constat.bloquant(QStringLiteral("Expiration"),
                         QStringLiteral("L'expiration du code doit être comprise entre 1 et 90 minutes."));
    }
    if (m.typeOtp == QLatin1String("copyCode"))
        return;
    if (m.paquet.trimmed().isEmpty())
        constat.bloquant(QStringLiteral("Paquet Android"),
                         QStringLiteral("Le remplissage automatique exige le nom du paquet."));
    const QString empreinte = m.empreinte.trimmed();
    if (empreinte.isEmpty()) {
        constat.bloquant(QStringLiteral("Empreinte"),
                         QStringLiteral("Le remplissage automatique exige l'empreinte de signature."));
    } else if (longueur(empreinte) != 11) {
        constat.avertissement(QStringLiteral("Empreinte"),
                              QStringLiteral("L'empreinte de signature fait exactement 11 caractères."));
    }
}

} // namespace

QString ProblemeModele::toString() const
{
    return champ + QStringLiteral(" : ") + message;
}

QList<ProblemeModele> validerModele(const ModeleAValider &m)
{
    Constat constat;
    if (!m.edition) {
        const QString nom = m.nom.trimmed();
        if (nom.isEmpty())
            constat.bloquant(QStringLiteral("Nom"), QStringLiteral("Le nom du modèle est obligatoire."));
        const qsizetype n = longueur(nom);
        if (n > 512)
            constat.bloquant(QStringLiteral("Nom"), tropLong(n, 512));
        if (!nom.isEmpty() && !reNomValide().match(nom).hasMatch())
            constat.bloquant(QStringLiteral("Nom"), QStringLiteral("Seuls les minuscules, les chiffres et le tiret bas "
                                                                   "sont admis (pas d'espace, d'accent ni de "
                                                                   "majuscule)."));
        if (m.langue.trimmed().isEmpty())
            constat.bloquant(QStringLiteral("Langue"), QStringLiteral("La langue est obligatoire."));
    }

    if (m.categorie.toUpper() == QLatin1String("AUTHENTICATION")) {
        verifierAuthentification(constat, m);
        return std::move(constat).liste();
    }

    verifierEntete(constat, m);
    verifierCorps(constat, m);
    verifierPied(constat, m);
    verifierBoutonsEnsemble(constat, m);
    for (qsizetype i = 0; i < m.boutons.size(); ++i)
        verifierBouton(constat, int(i + 1), m.boutons.at(i));
    return std::move(constat).liste();
}

bool aUnBloquant(const QList<ProblemeModele> &problemes)
{
    return std::any_of(problemes.cbegin(), problemes.cend(), [](const ProblemeModele &p) { return p.bloquant; });
}

} // namespace kovra
