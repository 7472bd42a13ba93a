#include "services/import/catalog_import.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <xlsxwriter.h>

#include <cmath>

namespace kovra::import {

namespace {

struct CleColonne
{
    const char *cle;
    QStringList mots;
};

// In priority order: a header cell goes to the first free key one of whose
// words its folded text contains.
const QList<CleColonne> &clesColonnes()
{
    static const QList<CleColonne> cles = {
        {"nature", {"type", "nature", "produit ou service"}},
        {"categorie", {"categorie", "famille", "rayon", "groupe", "category"}},
        {"barcode", {"code barre", "codebarre", "barcode", "ean", "code-barre"}},
        {"idProduit", {"reference", "code produit", "code article", "sku", "ref", "code"}},
        {"name", {"nom", "libelle", "designation", "article", "intitule", "name", "description"}},
        {"pa", {"prix achat", "prix d achat", "cout", "revient", "achat", "pa"}},
        {"pv", {"prix vente", "prix de vente", "prix", "tarif", "montant", "pv"}},
        {"devise", {"devise", "monnaie", "currency"}},
        {"tva", {"tva", "taxe", "vat"}},
        {"seuilAlerte", {"stock minimum", "stock mini", "seuil", "quantite minimum", "minimum", "mini", "alerte"}},
        {"expiration",
         {"date expiration", "date de peremption", "date peremption", "peremption", "expiration", "expire", "dlc",
          "dluo"}},
        {"qte", {"stock", "quantite", "qte", "qty"}},
        {"active", {"actif", "active", "statut", "disponible"}},
    };
    return cles;
}

QChar sansAccent(QChar c)
{
    static const QString avec = QStringLiteral("àáâãäåçèéêëìíîïñòóôõöùúûüýÿ");
    static const QString sans = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyy");
    const qsizetype i = avec.indexOf(c);
    return i >= 0 ? sans.at(i) : c;
}

using EnTete = QHash<QString, int>;

std::optional<EnTete> enTete(const QStringList &ligne)
{
    EnTete carte;
    for (int i = 0; i < ligne.size(); ++i) {
        const QString plie = foldText(ligne.at(i));
        if (plie.isEmpty())
            continue;
        for (const CleColonne &c : clesColonnes()) {
            const QString cle = QString::fromLatin1(c.cle);
            if (carte.contains(cle))
                continue;
            bool trouve = false;
            for (const QString &mot : c.mots)
                if (plie.contains(mot)) {
                    trouve = true;
                    break;
                }
            if (trouve) {
                carte.insert(cle, i);
                break;
            }
        }
    }
    if (carte.contains(QStringLiteral("name")) && (carte.contains(QStringLiteral("pv")) || carte.size() >= 3))
        return carte;
    return std::nullopt;
}

bool actifDe(const QString &texte)
{
    const QString t = foldText(texte);
    if (t.isEmpty())
        return true;
    return !(t.startsWith(QLatin1String("non")) || t.startsWith(QLatin1String("no")) ||
             t.startsWith(QLatin1String("inactif")) || t.startsWith(QLatin1String("desactive")) ||
             t.startsWith(QLatin1String("false")) || t == QLatin1String("0"));
}

std::optional<QString> deviseDe(const QString &texte)
{
    const QString t = foldText(texte);
    if (t.isEmpty() || t.contains(QLatin1String("usd")) || t.contains(QLatin1String("dollar")) || t == QLatin1String("us"))
        return QStringLiteral("USD");
    if (t.contains(QLatin1String("cdf")) || t.contains(QLatin1String("franc")) || t == QLatin1String("fc") ||
        t == QLatin1String("cd"))
        return QStringLiteral("CDF");
    return std::nullopt;
}

std::optional<QString> natureDe(const QString &texte)
{
    const QString t = foldText(texte);
    if (t.isEmpty() || t == QLatin1String("p"))
        return QStringLiteral("produit");
    if (t == QLatin1String("s"))
        return QStringLiteral("service");
    static const QStringList services = {"service", "prestation", "main d oeuvre", "main d œuvre", "travaux",
                                         "intervention", "abonnement", "uvre"};
    static const QStringList produits = {"produit", "product", "bien", "marchandise", "materiel", "article"};
    const auto commencePar = [&t](const QStringList &mots) {
        for (const QString &m : mots)
            if (t == m || t.startsWith(m + QLatin1Char(' ')))
                return true;
        return false;
    };
    const auto contient = [&t](const QStringList &mots) {
        for (const QString &m : mots)
            if (t.contains(m))
                return true;
        return false;
    };
    if (commencePar(services))
        return QStringLiteral("service");
    if (commencePar(produits))
        return QStringLiteral("produit");
    if (contient(services))
        return QStringLiteral("service");
    if (contient(produits))
        return QStringLiteral("produit");
    return std::nullopt;
}

bool douzeChiffres(const QString &t)
{
    if (t.size() != 12)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::optional<QDate> valide(int annee, int mois, int jour)
{
    if (mois < 1 || mois > 12 || jour < 1 || jour > 31 || annee < 1900 || annee > 2199)
        return std::nullopt;
    const QDate d(annee, mois, jour);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QDate finDuMois(int annee, int mois)
{
    const QDate premier(annee, mois, 1);
    return premier.addMonths(1).addDays(-1);
}

} // namespace

QString foldText(const QString &texte)
{
    QString out;
    out.reserve(texte.size());
    for (QChar c : texte.toLower()) {
        c = sansAccent(c);
        out.append((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ? c : QChar(u' '));
    }
    return out.simplified();
}

std::optional<double> lireMontant(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const bool negatif = t.startsWith(QLatin1Char('-'));
    QString s;
    bool chiffre = false;
    for (QChar c : t) {
        if (c >= u'0' && c <= u'9') {
            s.append(c);
            chiffre = true;
        } else if (c == u'.' || c == u',') {
            s.append(c);
        }
    }
    if (!chiffre)
        return std::nullopt;
    const qsizetype point = s.lastIndexOf(QLatin1Char('.'));
    const qsizetype virgule = s.lastIndexOf(QLatin1Char(','));
    qsizetype separateur = -1;
    if (point >= 0 && virgule >= 0) {
        separateur = std::max(point, virgule);
    } else if (point >= 0 || virgule >= 0) {
        separateur = std::max(point, virgule);
        const QString avant = s.left(separateur);
        const bool milliers = !avant.contains(QLatin1Char('.')) && !avant.contains(QLatin1Char(',')) &&
                              s.size() - separateur - 1 == 3 && avant.size() <= 3;
        if (milliers)
            separateur = -1;
    }
    QString entier;
    QString decimales;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!s.at(i).isDigit())
            continue;
        (separateur >= 0 && i > separateur ? decimales : entier).append(s.at(i));
    }
    if (entier.isEmpty())
        entier = QStringLiteral("0");
    bool ok = false;
    const QString nombre = decimales.isEmpty() ? entier : entier + QLatin1Char('.') + decimales;
    const double v = nombre.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negatif ? -v : v;
}

std::optional<QDate> lireDateExcel(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression entier(QStringLiteral("^\\d+$"));
    if (entier.match(t).hasMatch()) {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        if (n >= 1900 && n <= 2199)
            return QDate(int(n), 12, 31);
        if (n >= 1000 && n <= 73000)
            return QDate(1899, 12, 30).addDays(n);
        return std::nullopt;
    }
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ].*)?$"));
    if (const QRegularExpressionMatch m = iso.match(t); m.hasMatch())
        return valide(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    static const QRegularExpression separateurs(QStringLiteral("[/\\-.\\s]+"));
    const QStringList parties = t.split(separateurs, Qt::SkipEmptyParts);
    QList<int> n;
    for (const QString &p : parties) {
        if (!entier.match(p).hasMatch() || p.size() > 6)
            return std::nullopt;
        n.append(p.toInt());
    }
    const auto siecle = [](int a) { return a < 100 ? a + 2000 : a; };
    if (n.size() == 2) {
        int mois = n[1] > 31 ? n[0] : n[1];
        int annee = n[1] > 31 ? n[1] : n[0];
        if (mois < 1 || mois > 12)
            return std::nullopt;
        annee = siecle(annee);
        if (annee < 1900 || annee > 2199)
            return std::nullopt;
        return finDuMois(annee, mois);
    }
    if (n.size() == 3) {
        const int a = n[0], b = n[1], c = n[2];
        if (a > 31)
            return valide(a, b, c);
        if (a > 12 && b <= 12)
            return valide(siecle(c), b, a);
        if (b > 12 && a <= 12)
            return valide(siecle(c), a, b);
        return valide(siecle(c), b, a);
    }
    return std::nullopt;
}

AnalyseCatalogue comprendreCatalogue(const Tableau &lignes)
{
    AnalyseCatalogue a;
    std::optional<EnTete> tete;
    int debut = 0;
    for (int i = 0; i < std::min<qsizetype>(20, lignes.size()); ++i) {
        tete = enTete(lignes.at(i));
        if (tete) {
            debut = i + 1;
            break;
        }
    }
    if (!tete) {
        a.messages.append(kSansEnTete);
        return a;
    }
    for (auto it = tete->cbegin(); it != tete->cend(); ++it)
        a.colonnes.insert(it.key());
    const auto cellule = [&tete](const QStringList &ligne, const char *cle) {
        const int i = tete->value(QString::fromLatin1(cle), -1);
        return i >= 0 && i < ligne.size() ? ligne.at(i).trimmed() : QString();
    };
    const bool avecType = tete->contains(QStringLiteral("nature"));
    for (int i = debut; i < lignes.size(); ++i) {
        const QStringList &ligne = lignes.at(i);
        const int n = i + 1;
        bool vide = true;
        for (const QString &c : ligne)
            if (!c.trimmed().isEmpty()) {
                vide = false;
                break;
            }
        if (vide)
            continue;
        const QString nom = cellule(ligne, "name");
        if (nom.isEmpty()) {
            a.messages.append(QStringLiteral("Ligne %1 : pas de nom, ligne ignorée.").arg(n));
            continue;
        }
        const QString celluleType = cellule(ligne, "nature");
        const std::optional<QString> nature = avecType ? natureDe(celluleType) : QStringLiteral("produit");
        if (!nature) {
            a.messages.append(QStringLiteral("Ligne %1 (%2) : type « %3 » inconnu. Écrivez « Produit » ou « Service ».")
                                  .arg(n)
                                  .arg(nom, celluleType));
            continue;
        }
        const QString celluleDevise = cellule(ligne, "devise");
        const std::optional<QString> devise = deviseDe(celluleDevise);
        if (!devise) {
            a.messages.append(QStringLiteral("Ligne %1 (%2) : devise « %3 » inconnue. Écrivez USD ou CDF.")
                                  .arg(n)
                                  .arg(nom, celluleDevise));
            continue;
        }
        LigneCatalogue l;
        l.numero = n;
        const QString categorie = cellule(ligne, "categorie");
        if (douzeChiffres(categorie))
            l.codeCategorie = categorie;
        else
            l.categorie = categorie;
        CatalogItem &item = l.article;
        item.nature = *nature;
        item.name = nom;
        item.idProduit = cellule(ligne, "idProduit");
        item.barcode = cellule(ligne, "barcode");
        item.devise = *devise;
        item.pa = lireMontant(cellule(ligne, "pa")).value_or(0);
        item.pv = lireMontant(cellule(ligne, "pv")).value_or(0);
        item.tvaPercent = lireMontant(cellule(ligne, "tva"));
        item.active = actifDe(cellule(ligne, "active"));
        if (item.isProduct()) {
            const double q = lireMontant(cellule(ligne, "qte")).value_or(0);
            item.qte = std::fabs(q) < 2e9 ? int(std::lround(q)) : 0;
            item.seuilAlerte = lireMontant(cellule(ligne, "seuilAlerte")).value_or(0);
            if (const std::optional<QDate> d = lireDateExcel(cellule(ligne, "expiration")))
                item.dateExpiration = QDateTime(*d, QTime(0, 0));
        }
        item.categoryName = l.categorie;
        a.lignes.append(std::move(l));
    }
    if (a.lignes.isEmpty() && a.messages.isEmpty())
        a.messages.append(kAucuneLigne);
    return a;
}

AnalyseCatalogue analyserCatalogue(const QByteArray &octets, const Avancement &avancement)
{
    Tableau lignes;
    for (const FeuilleLue &f : lireFeuillesXlsx(octets, avancement))
        if (!foldText(f.nom).contains(QLatin1String("mode d emploi")))
            lignes.append(f.lignes);
    return comprendreCatalogue(lignes);
}

PlanImport planifierImport(const AnalyseCatalogue &analyse, const QList<Categorie> &categories,
                           const QList<CatalogItem> &articles)
{
    PlanImport plan;
    plan.messages = analyse.messages;
    plan.colonnes = analyse.colonnes;
    plan.colonneTypeAbsente = analyse.colonneTypeAbsente();

    QSet<QString> idsConnus;
    QHash<QString, QString> idParNom;
    QHash<QString, QString> nomParId;
    int ordreMax = 0;
    for (const Categorie &c : categories) {
        idsConnus.insert(c.id);
        nomParId.insert(c.id, c.name);
        const QString plie = foldText(c.name);
        if (!plie.isEmpty() && !idParNom.contains(plie))
            idParNom.insert(plie, c.id);
        ordreMax = std::max(ordreMax, c.order);
    }
    const auto nouvelle = [&](const QString &id, const QString &nom) {
        idsConnus.insert(id);
        nomParId.insert(id, nom);
        plan.categoriesACreer.append(Categorie{id, nom, true, ++ordreMax});
    };
    const auto codePour = [&](const LigneCatalogue &l) -> QString {
        if (!l.codeCategorie.isEmpty()) {
            if (!idsConnus.contains(l.codeCategorie))
                nouvelle(l.codeCategorie, QStringLiteral("Catégorie ") + l.codeCategorie);
            return l.codeCategorie;
        }
        const QString nom = l.categorie.trimmed();
        if (nom.isEmpty())
            return {};
        const QString plie = foldText(nom);
        if (const auto it = idParNom.constFind(plie); it != idParNom.cend())
            return *it;
        QString code;
        do
            code = CatalogItem::newCode();
        while (idsConnus.contains(code));
        idParNom.insert(plie, code);
        nouvelle(code, nom);
        return code;
    };

    QHash<QString, qsizetype> parCode;
    QHash<QString, qsizetype> parReference;
    QHash<QString, qsizetype> parNom;
    for (qsizetype i = 0; i < articles.size(); ++i) {
        const CatalogItem &a = articles.at(i);
        if (const QString b = a.barcode.trimmed(); !b.isEmpty() && !parCode.contains(b))
            parCode.insert(b, i);
        if (const QString r = a.idProduit.trimmed(); !r.isEmpty() && !parReference.contains(r))
            parReference.insert(r, i);
        const QString n = a.nature + QLatin1Char('|') + foldText(a.name);
        if (!parNom.contains(n))
            parNom.insert(n, i);
    }

    const bool avecDevise = analyse.colonnes.contains(QStringLiteral("devise"));
    const bool avecActif = analyse.colonnes.contains(QStringLiteral("active"));
    const bool avecTva = analyse.colonnes.contains(QStringLiteral("tva"));
    QHash<QString, int> vues;
    for (const LigneCatalogue &l : analyse.lignes) {
        const CatalogItem &lu = l.article;
        const QString code = lu.barcode.trimmed();
        const QString reference = lu.idProduit.trimmed();
        const QString cleNom = lu.nature + QLatin1Char('|') + foldText(lu.name);
        const QString cle = !code.isEmpty()        ? QStringLiteral("b:") + code
                            : !reference.isEmpty() ? QStringLiteral("r:") + reference
                                                   : QStringLiteral("n:") + cleNom;
        if (const auto vue = vues.constFind(cle); vue != vues.cend()) {
            plan.messages.append(QStringLiteral("Ligne %1 (%2) : déjà présente ligne %3 du fichier, ignorée.")
                                     .arg(l.numero)
                                     .arg(lu.name)
                                     .arg(*vue));
            continue;
        }
        vues.insert(cle, l.numero);
        qsizetype existant = -1;
        if (!code.isEmpty())
            existant = parCode.value(code, -1);
        if (existant < 0 && !reference.isEmpty())
            existant = parReference.value(reference, -1);
        if (existant < 0)
            existant = parNom.value(cleNom, -1);
        const QString idCategorie = codePour(l);
        if (existant < 0) {
            CatalogItem n = lu;
            n.idCategorie = idCategorie;
            if (code.isEmpty())
                n.barcode = CatalogItem::newCode();
            if (reference.isEmpty())
                n.idProduit = CatalogItem::newCode();
            plan.aCreer.append(std::move(n));
            continue;
        }
        CatalogItem m = articles.at(existant);
        m.nature = lu.nature;
        m.name = lu.name;
        if (!idCategorie.isEmpty()) {
            m.idCategorie = idCategorie;
            m.categoryName = lu.categoryName;
        }
        if (!code.isEmpty())
            m.barcode = lu.barcode;
        if (!reference.isEmpty())
            m.idProduit = lu.idProduit;
        if (lu.pa != 0)
            m.pa = lu.pa;
        if (lu.pv != 0)
            m.pv = lu.pv;
        if (lu.isProduct() && lu.qte != 0)
            m.qte = lu.qte;
        if (lu.isProduct() && lu.seuilAlerte > 0)
            m.seuilAlerte = lu.seuilAlerte;
        if (lu.dateExpiration)
            m.dateExpiration = lu.dateExpiration;
        if (avecDevise)
            m.devise = lu.devise;
        if (avecActif)
            m.active = lu.active;
        if (avecTva)
            m.tvaPercent = lu.tvaPercent;
        plan.aMettreAJour.append(std::move(m));
    }
    const auto nommer = [&nomParId](QList<CatalogItem> &items) {
        for (CatalogItem &i : items)
            if (!i.idCategorie.isEmpty())
                if (const auto it = nomParId.constFind(i.idCategorie); it != nomParId.cend())
                    i.categoryName = *it;
    };
    nommer(plan.aCreer);
    nommer(plan.aMettreAJour);
    return plan;
}

namespace {

struct ColonneModele
{
    const char *titre;
    bool obligatoire;
    const char *consigne;
    const char *exemple;
};

const ColonneModele kColonnesModele[] = {
    {"Type", true, "Produit ou Service. Un PRODUIT a un stock qui se décrémente à la vente ; un SERVICE n'en a pas. Vide = Produit.", "Produit"},
    {"Nom", true, "Le libellé que verront vos agents et vos clients, sur les devis comme sur les factures.", "Terminal de paiement TPE-100"},
    {"Catégorie", false, "Le nom de la famille. Si elle n'existe pas encore chez vous, elle SERA CRÉÉE automatiquement. Écrivez toujours le même nom pour la même famille.", "Terminaux"},
    {"Prix de vente", false, "Ce que paie le client. Sans séparateur de milliers : écrivez 1500, pas 1.500.", "349.90"},
    {"Prix d'achat", false, "Votre coût de revient. Il ne figure sur AUCUN document remis au client — il ne sert qu'à calculer votre marge.", "260"},
    {"Devise", false, "USD ou CDF. Vide = USD.", "USD"},
    {"TVA %", false, "LAISSEZ VIDE pour appliquer le taux de votre entreprise. Écrivez 0 seulement si l'article est EXONÉRÉ : vide et zéro ne veulent pas dire la même chose.", ""},
    {"Stock", false, "Quantité en main, pour les produits uniquement. Indicatif : le stock qui fait foi se tient dans l'écran Stock.", "12"},
    {"Stock minimum", false, "En dessous de cette quantité, Kovra vous prévient. Vide = pas de surveillance pour cet article (un seuil général peut exister dans Réglages → Stock).", "5"},
    {"Date de péremption", false, "jj/mm/aaaa, ou mm/aaaa si seul le mois est imprimé sur la boîte — on prend alors le dernier jour du mois. Ne vaut que si vous suivez les dates (Réglages → Stock).", "31/12/2027"},
    {"Code-barres", false, "Si vous en avez un, mettez-le : c'est lui qui évite les doublons quand vous réimporterez le même fichier. Sinon Kovra en génère un.", ""},
    {"Référence", false, "Votre code article interne, s'il existe. Sinon Kovra en génère un.", "TPE-100"},
    {"Actif", false, "Oui ou Non. Vide = Oui. Un article inactif reste dans l'historique mais ne se propose plus à la vente.", "Oui"},
};

const char *const kExemples[4][13] = {
    {"Produit", "Terminal de paiement TPE-100", "Terminaux", "349.90", "260", "USD", "", "12", "5", "", "", "TPE-100", "Oui"},
    {"Produit", "Rouleau papier thermique 57mm", "Consommables", "1500", "900", "CDF", "16", "340", "50", "31/12/2027", "", "", "Oui"},
    {"Service", "Installation et paramétrage", "Prestations", "50", "0", "USD", "", "", "", "", "", "", "Oui"},
    {"Service", "Formation utilisateur (2 h)", "", "35", "", "USD", "0", "", "", "", "", "", "Oui"},
};

const char *const kConseils[] = {
    "Ne supprimez pas la première ligne : c'est elle qui nomme les colonnes.",
    "Vous pouvez déplacer les colonnes ou en retirer : Kovra les reconnaît par leur nom, pas par leur position.",
    "Réimporter le même fichier ne crée pas de doublon — les articles déjà connus sont mis à jour (rapprochement par code-barres, puis référence, puis nom).",
    "La photo d'un article ne s'importe pas depuis un tableur : elle s'ajoute depuis la fiche, dans Kovra. Un import ne l'efface jamais.",
    "Les catégories nommées ici et inconnues de votre catalogue seront créées automatiquement.",
};

} // namespace

QByteArray construireModeleCatalogue()
{
    const QString impossible = QStringLiteral("Le modèle de catalogue n'a pas pu être préparé.");
    QTemporaryDir dossier;
    if (!dossier.isValid())
        throw FichierIlisible(impossible);
    const QByteArray chemin = dossier.filePath(QStringLiteral("kovra_modele_catalogue.xlsx")).toLocal8Bit();
    const QByteArray dossierTemporaire = dossier.path().toLocal8Bit();
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(dossierTemporaire.constData());
    lxw_workbook *classeur = workbook_new_opt(chemin.constData(), &options);
    if (!classeur)
        throw FichierIlisible(impossible);
    bool ok = true;
    const auto ecrire = [&ok](lxw_worksheet *f, int r, int c, const char *texte, lxw_format *format) {
        if (worksheet_write_string(f, lxw_row_t(r), lxw_col_t(c), texte, format) != LXW_NO_ERROR)
            ok = false;
    };
    lxw_format *tete = workbook_add_format(classeur);
    format_set_bold(tete);
    format_set_font_color(tete, 0xFFFFFF);
    format_set_bg_color(tete, 0xE4322B);
    format_set_pattern(tete, LXW_PATTERN_SOLID);
    format_set_align(tete, LXW_ALIGN_CENTER);

    lxw_worksheet *produits = workbook_add_worksheet(classeur, "Produits & services");
    lxw_worksheet *aide = workbook_add_worksheet(classeur, "Mode d'emploi");
    ok = produits && aide;
    if (ok) {
        for (int c = 0; c < 13; ++c) {
            ecrire(produits, 0, c, kColonnesModele[c].titre, tete);
            worksheet_set_column(produits, lxw_col_t(c), lxw_col_t(c), c == 1 ? 32 : 16, nullptr);
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 13; ++c)
                ecrire(produits, r + 1, c, kExemples[r][c], nullptr);
        const char *const entetes[] = {"Colonne", "Obligatoire", "Ce qu'il faut y écrire", "Exemple"};
        const double largeurs[] = {18, 12, 90, 28};
        for (int c = 0; c < 4; ++c) {
            ecrire(aide, 0, c, entetes[c], tete);
            worksheet_set_column(aide, lxw_col_t(c), lxw_col_t(c), largeurs[c], nullptr);
        }
        for (int r = 0; r < 13; ++r) {
            ecrire(aide, r + 1, 0, kColonnesModele[r].titre, nullptr);
            ecrire(aide, r + 1, 1, kColonnesModele[r].obligatoire ? "Oui" : "Non", nullptr);
            ecrire(aide, r + 1, 2, kColonnesModele[r].consigne, nullptr);
            ecrire(aide, r + 1, 3, kColonnesModele[r].exemple, nullptr);
        }
        for (int r = 0; r < 5; ++r)
            ecrire(aide, 15 + r, 0, kConseils[r], nullptr);
    }
    if (workbook_close(classeur) != LXW_NO_ERROR || !ok)
        throw FichierIlisible(impossible);
    QFile fichier(QString::fromLocal8Bit(chemin));
    if (!fichier.open(QIODevice::ReadOnly))
        throw FichierIlisible(impossible);
    return fichier.readAll();
}

} // namespace kovra::import
