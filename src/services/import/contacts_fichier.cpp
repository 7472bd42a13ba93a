#include "services/import/contacts_fichier.h"

#include "utils/digits.h"

#include <QRegularExpression>
#include <QSet>

namespace kovra::import {

namespace {

using C = ContactImporte;

constexpr int kChiffresTelephone = 8;

int nombreDeChiffres(const QString &texte)
{
    int n = 0;
    for (QChar c : texte)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++n;
    return n;
}

bool contientUneLettre(const QString &texte)
{
    for (QChar c : texte) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0x00C0 && u <= 0x00FF))
            return true;
    }
    return false;
}

struct MotsDuChamp
{
    C::Champ champ;
    QStringList mots;
};

// Tried in this order: a cell takes the first key one of whose words it holds.
const QList<MotsDuChamp> &motsDesEntetes()
{
    static const QList<MotsDuChamp> table = {
        {C::Phone,
         {u"whatsapp"_qs, u"numero"_qs, u"numéro"_qs, u"phone"_qs, u"tel"_qs, u"téléphone"_qs, u"telephone"_qs,
          u"contact"_qs, u"gsm"_qs, u"mobile"_qs}},
        {C::Name, {u"nom"_qs, u"name"_qs, u"client"_qs, u"prenom"_qs, u"prénom"_qs, u"responsable"_qs}},
        {C::Entreprise,
         {u"entreprise"_qs, u"societe"_qs, u"société"_qs, u"company"_qs, u"raison"_qs, u"commerce"_qs, u"boutique"_qs,
          u"etablissement"_qs, u"établissement"_qs}},
        {C::TelAppel, {u"appel"_qs, u"fixe"_qs, u"tel2"_qs, u"autre numero"_qs, u"autre numéro"_qs}},
        {C::Email, {u"email"_qs, u"mail"_qs, u"e-mail"_qs, u"courriel"_qs}},
        {C::Adresse, {u"adresse"_qs, u"address"_qs, u"localisation"_qs, u"lieu"_qs, u"avenue"_qs, u"quartier"_qs}},
        {C::Secteur,
         {u"secteur"_qs, u"activite"_qs, u"activité"_qs, u"domaine"_qs, u"categorie"_qs, u"catégorie"_qs}},
        {C::Stage, {u"etape"_qs, u"étape"_qs, u"stage"_qs, u"pipeline"_qs}},
        {C::IdmClient, {u"idm"_qs, u"id client"_qs, u"id_client"_qs, u"idm_client"_qs}},
        {C::MontantAbonnement, {u"montant"_qs}},
        {C::FinAbonnement,
         {u"fin abonnement"_qs, u"fin_abonnement"_qs, u"abonnement"_qs, u"expiration"_qs, u"date fin"_qs}},
    };
    return table;
}

bool ligneVide(const QStringList &ligne)
{
    for (const QString &cellule : ligne)
        if (!cellule.trimmed().isEmpty())
            return false;
    return true;
}

using Colonnes = std::array<int, C::NombreDeChamps>;

Colonnes tableauDesColonnes(const QHash<int, int> &entete)
{
    Colonnes colonnes;
    for (int k = 0; k < C::NombreDeChamps; ++k)
        colonnes[k] = entete.value(k, -1);
    return colonnes;
}

std::optional<C> parEntete(const QStringList &ligne, const Colonnes &colonnes)
{
    auto cellule = [&](C::Champ champ) {
        const int col = colonnes[champ];
        return col >= 0 && col < ligne.size() ? ligne.at(col).trimmed() : QString();
    };
    const QString telephone = asciiDigits(cellule(C::Phone));
    if (telephone.size() < kChiffresTelephone)
        return std::nullopt;
    C contact;
    contact[C::Phone] = telephone;
    for (int k = C::Name; k < C::NombreDeChamps; ++k)
        contact.valeurs[k] = cellule(C::Champ(k));
    contact[C::FinAbonnement] = dateNormalisee(contact[C::FinAbonnement]);
    contact[C::MontantAbonnement].replace(QLatin1Char(','), QLatin1Char('.'));
    return contact;
}

std::optional<C> parPosition(const QStringList &ligne)
{
    int colTelephone = -1;
    for (int i = 0; i < ligne.size(); ++i) {
        if (nombreDeChiffres(ligne.at(i)) >= kChiffresTelephone) {
            colTelephone = i;
            break;
        }
    }
    if (colTelephone < 0)
        return std::nullopt;
    C contact;
    contact[C::Phone] = asciiDigits(ligne.at(colTelephone));
    for (int i = 0; i < ligne.size(); ++i) {
        if (i == colTelephone)
            continue;
        const QString cellule = ligne.at(i).trimmed();
        if (!cellule.isEmpty() && nombreDeChiffres(cellule) < kChiffresTelephone && contientUneLettre(cellule)) {
            contact[C::Name] = cellule;
            break;
        }
    }
    return contact;
}

} // namespace

const std::array<QString, C::NombreDeChamps> &ContactImporte::cles()
{
    static const std::array<QString, NombreDeChamps> k = {
        u"phone"_qs,    u"name"_qs,  u"entreprise"_qs, u"telAppel"_qs,      u"email"_qs,
        u"adresse"_qs,  u"secteur"_qs, u"stage"_qs,    u"idmClient"_qs,     u"finAbonnement"_qs,
        u"montantAbonnement"_qs};
    return k;
}

QVariantMap ContactImporte::toMap() const
{
    QVariantMap m;
    for (int k = 0; k < NombreDeChamps; ++k)
        m.insert(cles()[k], valeurs[k]);
    return m;
}

QHash<int, int> colonnesDeLEntete(const QStringList &ligne)
{
    QHash<int, int> colonnes;
    for (int col = 0; col < ligne.size(); ++col) {
        const QString cellule = ligne.at(col).trimmed().toLower();
        if (cellule.isEmpty())
            continue;
        if (nombreDeChiffres(cellule) >= kChiffresTelephone)
            return {};
        for (const MotsDuChamp &entree : motsDesEntetes()) {
            if (colonnes.contains(entree.champ))
                continue;
            const bool trouve = std::any_of(entree.mots.cbegin(), entree.mots.cend(),
                                            [&](const QString &mot) { return cellule.contains(mot); });
            if (trouve) {
                colonnes.insert(entree.champ, col);
                break;
            }
        }
    }
    if (!colonnes.contains(C::Phone))
        return {};
    return colonnes;
}

QString dateNormalisee(const QString &texte)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    static const QRegularExpression francaise(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return {};
    if (const auto m = iso.match(t); m.hasMatch())
        return m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3);
    if (const auto m = francaise.match(t); m.hasMatch())
        return m.captured(3) + QLatin1Char('-') + m.captured(2).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-') +
               m.captured(1).rightJustified(2, QLatin1Char('0'));
    return {};
}

QList<ContactImporte> contactsDuTableau(const Tableau &lignes)
{
    QList<C> contacts;
    contacts.reserve(lignes.size());
    QSet<QString> vus;
    vus.reserve(lignes.size());
    QHash<int, int> entete;
    Colonnes colonnes{};
    for (int numero = 0; numero < lignes.size(); ++numero) {
        const QStringList &ligne = lignes.at(numero);
        if (ligneVide(ligne))
            continue;
        if (entete.isEmpty() && numero <= 2) {
            entete = colonnesDeLEntete(ligne);
            if (!entete.isEmpty()) {
                colonnes = tableauDesColonnes(entete);
                continue;
            }
        }
        const std::optional<C> contact = entete.isEmpty() ? parPosition(ligne) : parEntete(ligne, colonnes);
        if (!contact)
            continue;
        const qsizetype avant = vus.size();
        vus.insert((*contact)[C::Phone]);
        if (vus.size() != avant)
            contacts.append(std::move(*contact));
    }
    return contacts;
}

QList<ContactImporte> contactsDuFichier(const QByteArray &octets, const QString &extension,
                                        const Avancement &avancement)
{
    const Tableau lignes = extension.trimmed().toLower() == QLatin1StringView("csv") ? lireCsv(octets, avancement)
                                                                                     : lireXlsx(octets, avancement);
    return contactsDuTableau(lignes);
}

} // namespace kovra::import
