#include "models/telephone.h"

#include "utils/digits.h"

#include <QStringView>
#include <algorithm>
#include <array>

namespace kovra {

namespace {

struct Ligne
{
    const char *iso;
    const char *indicatif;
    const char *nom;
    qint64 min;
    qint64 max;
    bool gardeZero;
};

// clang-format off
constexpr std::array kTable = std::to_array<Ligne>({
    {"CD", "243", "RD Congo", 9, 9, false},
    {"CG", "242", "Congo-Brazzaville", 9, 9, true},
    {"AO", "244", "Angola", 9, 9, false},
    {"ZM", "260", "Zambie", 9, 9, false},
    {"TZ", "255", "Tanzanie", 9, 9, false},
    {"UG", "256", "Ouganda", 9, 9, false},
    {"RW", "250", "Rwanda", 9, 9, false},
    {"BI", "257", "Burundi", 8, 8, false},
    {"SS", "211", "Soudan du Sud", 9, 9, false},
    {"CF", "236", "Centrafrique", 8, 8, false},
    {"ZA", "27", "Afrique du Sud", 9, 9, false},
    {"DZ", "213", "Algérie", 8, 9, false},
    {"BJ", "229", "Bénin", 8, 10, false},
    {"BW", "267", "Botswana", 7, 8, false},
    {"BF", "226", "Burkina Faso", 8, 8, false},
    {"CM", "237", "Cameroun", 9, 9, false},
    {"CV", "238", "Cap-Vert", 7, 7, false},
    {"KM", "269", "Comores", 7, 7, false},
    {"CI", "225", "Côte d'Ivoire", 10, 10, true},
    {"DJ", "253", "Djibouti", 8, 8, false},
    {"EG", "20", "Égypte", 9, 10, false},
    {"ER", "291", "Érythrée", 7, 7, false},
    {"SZ", "268", "Eswatini", 8, 8, false},
    {"ET", "251", "Éthiopie", 9, 9, false},
    {"GA", "241", "Gabon", 7, 9, false},
    {"GM", "220", "Gambie", 7, 7, false},
    {"GH", "233", "Ghana", 9, 9, false},
    {"GN", "224", "Guinée", 8, 9, false},
    {"GQ", "240", "Guinée équatoriale", 9, 9, false},
    {"GW", "245", "Guinée-Bissau", 7, 9, false},
    {"KE", "254", "Kenya", 9, 10, false},
    {"LS", "266", "Lesotho", 8, 8, false},
    {"LR", "231", "Liberia", 7, 9, false},
    {"LY", "218", "Libye", 8, 10, false},
    {"MG", "261", "Madagascar", 9, 9, false},
    {"MW", "265", "Malawi", 7, 9, false},
    {"ML", "223", "Mali", 8, 8, false},
    {"MA", "212", "Maroc", 9, 9, false},
    {"MU", "230", "Maurice", 7, 8, false},
    {"MR", "222", "Mauritanie", 8, 8, false},
    {"YT", "262", "Mayotte", 6, 12, false},
    {"MZ", "258", "Mozambique", 8, 9, false},
    {"NA", "264", "Namibie", 7, 9, false},
    {"NE", "227", "Niger", 8, 8, false},
    {"NG", "234", "Nigeria", 8, 10, false},
    {"RE", "262", "La Réunion", 9, 9, false},
    {"ST", "239", "Sao Tomé-et-Principe", 7, 7, false},
    {"SN", "221", "Sénégal", 9, 9, false},
    {"SC", "248", "Seychelles", 7, 7, false},
    {"SL", "232", "Sierra Leone", 8, 8, false},
    {"SO", "252", "Somalie", 7, 9, false},
    {"SD", "249", "Soudan", 9, 9, false},
    {"TD", "235", "Tchad", 8, 8, false},
    {"TG", "228", "Togo", 8, 8, false},
    {"TN", "216", "Tunisie", 8, 8, false},
    {"ZW", "263", "Zimbabwe", 9, 9, false},
    {"SH", "290", "Sainte-Hélène", 4, 5, false},
    {"EH", "212", "Sahara occidental", 9, 9, false},
    {"AF", "93", "Afghanistan", 9, 9, false},
    {"AL", "355", "Albanie", 8, 9, false},
    {"DE", "49", "Allemagne", 6, 13, false},
    {"AD", "376", "Andorre", 6, 9, false},
    {"AG", "1268", "Antigua-et-Barbuda", 7, 7, false},
    {"SA", "966", "Arabie saoudite", 9, 9, false},
    {"AR", "54", "Argentine", 10, 11, false},
    {"AM", "374", "Arménie", 8, 8, false},
    {"AW", "297", "Aruba", 7, 7, false},
    {"AU", "61", "Australie", 9, 9, false},
    {"AT", "43", "Autriche", 6, 13, false},
    {"AZ", "994", "Azerbaïdjan", 9, 9, false},
    {"BS", "1242", "Bahamas", 7, 7, false},
    {"BH", "973", "Bahreïn", 8, 8, false},
    {"BD", "880", "Bangladesh", 8, 10, false},
    {"BB", "1246", "Barbade", 7, 7, false},
    {"BE", "32", "Belgique", 8, 9, false},
    {"BZ", "501", "Belize", 7, 7, false},
    {"BT", "975", "Bhoutan", 7, 8, false},
    {"BY", "375", "Biélorussie", 9, 9, false},
    {"MM", "95", "Birmanie", 7, 10, false},
    {"BO", "591", "Bolivie", 8, 8, false},
    {"BA", "387", "Bosnie-Herzégovine", 8, 9, false},
    {"BR", "55", "Brésil", 10, 11, false},
    {"BN", "673", "Brunei", 7, 7, false},
    {"BG", "359", "Bulgarie", 8, 9, false},
    {"KH", "855", "Cambodge", 8, 9, false},
    {"CA", "1", "Canada", 10, 10, false},
    {"CL", "56", "Chili", 9, 9, false},
    {"CN", "86", "Chine", 10, 11, false},
    {"CY", "357", "Chypre", 8, 8, false},
    {"CO", "57", "Colombie", 10, 10, false},
    {"KP", "850", "Corée du Nord", 8, 10, false},
    {"KR", "82", "Corée du Sud", 9, 10, false},
    {"CR", "506", "Costa Rica", 8, 8, false},
    {"HR", "385", "Croatie", 8, 9, false},
    {"CU", "53", "Cuba", 8, 8, false},
    {"DK", "45", "Danemark", 8, 8, false},
    {"DM", "1767", "Dominique", 7, 7, false},
    {"AE", "971", "Émirats arabes unis", 8, 9, false},
    {"EC", "593", "Équateur", 8, 9, false},
    {"ES", "34", "Espagne", 9, 9, false},
    {"EE", "372", "Estonie", 7, 8, false},
    {"US", "1", "États-Unis", 10, 10, false},
    {"FJ", "679", "Fidji", 7, 7, false},
    {"FI", "358", "Finlande", 6, 11, false},
    {"FR", "33", "France", 9, 9, false},
    {"GE", "995", "Géorgie", 9, 9, false},
    {"GR", "30", "Grèce", 10, 10, false},
    {"GD", "1473", "Grenade", 7, 7, false},
    {"GL", "299", "Groenland", 6, 6, false},
    {"GP", "590", "Guadeloupe", 9, 9, false},
    {"GU", "1671", "Guam", 7, 7, false},
    {"GT", "502", "Guatemala", 8, 8, false},
    {"GY", "592", "Guyana", 7, 7, false},
    {"GF", "594", "Guyane", 9, 9, false},
    {"HT", "509", "Haïti", 8, 8, false},
    {"HN", "504", "Honduras", 8, 8, false},
    {"HK", "852", "Hong Kong", 8, 8, false},
    {"HU", "36", "Hongrie", 8, 9, false},
    {"IN", "91", "Inde", 10, 10, false},
    {"ID", "62", "Indonésie", 8, 12, false},
    {"IQ", "964", "Irak", 10, 10, false},
    {"IR", "98", "Iran", 10, 10, false},
    {"IE", "353", "Irlande", 7, 9, false},
    {"IS", "354", "Islande", 7, 7, false},
    {"IL", "972", "Israël", 8, 9, false},
    {"IT", "39", "Italie", 6, 11, true},
    {"JM", "1876", "Jamaïque", 7, 7, false},
    {"JP", "81", "Japon", 9, 10, false},
    {"JO", "962", "Jordanie", 8, 9, false},
    {"KZ", "7", "Kazakhstan", 10, 10, false},
    {"KG", "996", "Kirghizistan", 9, 9, false},
    {"KI", "686", "Kiribati", 5, 8, false},
    {"XK", "383", "Kosovo", 8, 9, false},
    {"KW", "965", "Koweït", 8, 8, false},
    {"LA", "856", "Laos", 8, 10, false},
    {"LV", "371", "Lettonie", 8, 8, false},
    {"LB", "961", "Liban", 7, 8, false},
    {"LI", "423", "Liechtenstein", 7, 9, false},
    {"LT", "370", "Lituanie", 8, 8, false},
    {"LU", "352", "Luxembourg", 6, 11, false},
    {"MO", "853", "Macao", 8, 8, false},
    {"MK", "389", "Macédoine du Nord", 8, 8, false},
    {"MY", "60", "Malaisie", 9, 10, false},
    {"MV", "960", "Maldives", 7, 7, false},
    {"MT", "356", "Malte", 8, 8, false},
    {"MQ", "596", "Martinique", 9, 9, false},
    {"MX", "52", "Mexique", 10, 10, false},
    {"FM", "691", "Micronésie", 7, 7, false},
    {"MD", "373", "Moldavie", 8, 8, false},
    {"MC", "377", "Monaco", 8, 9, false},
    {"MN", "976", "Mongolie", 8, 8, false},
    {"ME", "382", "Monténégro", 8, 8, false},
    {"NP", "977", "Népal", 8, 10, false},
    {"NI", "505", "Nicaragua", 8, 8, false},
    {"NO", "47", "Norvège", 8, 8, false},
    {"NC", "687", "Nouvelle-Calédonie", 6, 6, false},
    {"NZ", "64", "Nouvelle-Zélande", 8, 10, false},
    {"OM", "968", "Oman", 8, 8, false},
    {"UZ", "998", "Ouzbékistan", 9, 9, false},
    {"PK", "92", "Pakistan", 10, 10, false},
    {"PW", "680", "Palaos", 7, 7, false},
    {"PS", "970", "Palestine", 8, 9, false},
    {"PA", "507", "Panama", 7, 8, false},
    {"PG", "675", "Papouasie-Nouvelle-Guinée", 7, 8, false},
    {"PY", "595", "Paraguay", 9, 9, false},
    {"NL", "31", "Pays-Bas", 9, 9, false},
    {"PE", "51", "Pérou", 8, 9, false},
    {"PH", "63", "Philippines", 9, 10, false},
    {"PL", "48", "Pologne", 9, 9, false},
    {"PF", "689", "Polynésie française", 6, 8, false},
    {"PR", "1787", "Porto Rico", 7, 7, false},
    {"PT", "351", "Portugal", 9, 9, false},
    {"QA", "974", "Qatar", 7, 8, false},
    {"DO", "1809", "République dominicaine", 7, 7, false},
    {"CZ", "420", "Tchéquie", 9, 9, false},
    {"RO", "40", "Roumanie", 9, 9, false},
    {"GB", "44", "Royaume-Uni", 9, 10, false},
    {"RU", "7", "Russie", 10, 10, false},
    {"KN", "1869", "Saint-Christophe-et-Niévès", 7, 7, false},
    {"LC", "1758", "Sainte-Lucie", 7, 7, false},
    {"SM", "378", "Saint-Marin", 6, 10, true},
    {"PM", "508", "Saint-Pierre-et-Miquelon", 6, 6, false},
    {"VC", "1784", "Saint-Vincent-et-les-Grenadines", 7, 7, false},
    {"SB", "677", "Salomon", 5, 7, false},
    {"SV", "503", "Salvador", 8, 8, false},
    {"WS", "685", "Samoa", 5, 7, false},
    {"RS", "381", "Serbie", 8, 9, false},
    {"SG", "65", "Singapour", 8, 8, false},
    {"SK", "421", "Slovaquie", 9, 9, false},
    {"SI", "386", "Slovénie", 8, 8, false},
    {"LK", "94", "Sri Lanka", 9, 9, false},
    {"SE", "46", "Suède", 7, 9, false},
    {"CH", "41", "Suisse", 9, 9, false},
    {"SR", "597", "Suriname", 6, 7, false},
    {"SY", "963", "Syrie", 8, 9, false},
    {"TJ", "992", "Tadjikistan", 9, 9, false},
    {"TW", "886", "Taïwan", 8, 9, false},
    {"TH", "66", "Thaïlande", 8, 9, false},
    {"TL", "670", "Timor oriental", 7, 8, false},
    {"TO", "676", "Tonga", 5, 7, false},
    {"TT", "1868", "Trinité-et-Tobago", 7, 7, false},
    {"TM", "993", "Turkménistan", 8, 8, false},
    {"TR", "90", "Turquie", 10, 10, false},
    {"TV", "688", "Tuvalu", 5, 6, false},
    {"UA", "380", "Ukraine", 9, 9, false},
    {"UY", "598", "Uruguay", 8, 8, false},
    {"VU", "678", "Vanuatu", 5, 7, false},
    {"VA", "379", "Vatican", 6, 10, true},
    {"VE", "58", "Venezuela", 10, 10, false},
    {"VN", "84", "Viêt Nam", 9, 10, false},
    {"WF", "681", "Wallis-et-Futuna", 6, 6, false},
    {"YE", "967", "Yémen", 7, 9, false},
});
// clang-format on

QList<Pays> construireTable()
{
    QList<Pays> table;
    table.reserve(qsizetype(kTable.size()));
    for (const Ligne &l : kTable)
        table.append(Pays{QString::fromLatin1(l.iso), QString::fromUtf8(l.nom), QString::fromLatin1(l.indicatif),
                          l.min, l.max, l.gardeZero});
    return table;
}

// Each of these shares its code with another country and wins the split.
bool prioritaire(const QString &iso)
{
    return iso == u"US" || iso == u"RU" || iso == u"RE" || iso == u"MA";
}

// Longer codes first, so that "1868" wins over "1"; among equal lengths the
// priority countries, then table order.
const QList<Pays> &parIndicatif()
{
    static const QList<Pays> tri = [] {
        QList<Pays> t = tousLesPays();
        std::stable_sort(t.begin(), t.end(), [](const Pays &a, const Pays &b) {
            if (a.indicatif.size() != b.indicatif.size())
                return a.indicatif.size() > b.indicatif.size();
            return prioritaire(a.iso) && !prioritaire(b.iso);
        });
        return t;
    }();
    return tri;
}

QString plier(const QString &texte)
{
    static const QString source = QStringLiteral(
        "àâäáãåçéèêëíìîïñóòôöõúùûüýÿœæÀÂÄÁÃÅÇÉÈÊËÍÌÎÏÑÓÒÔÖÕÚÙÛÜÝŒÆ");
    static const QString cible = QStringLiteral(
        "aaaaaaceeeeiiiinooooouuuuyyoaAAAAAACEEEEIIIINOOOOOUUUUYOA");
    QString resultat;
    resultat.reserve(texte.size());
    for (const QChar c : texte) {
        const qsizetype i = source.indexOf(c);
        resultat.append(i >= 0 ? cible.at(i) : c);
    }
    return resultat.toLower();
}

} // namespace

QString Pays::drapeau() const
{
    QString flag;
    for (const QChar c : iso.toUpper()) {
        const char32_t symbole = char32_t(c.unicode()) + 127397;
        flag.append(QString::fromUcs4(&symbole, 1));
    }
    return flag;
}

QString Pays::texte() const
{
    return iso + QStringLiteral(" +") + indicatif;
}

QString NumeroDecoupe::texte() const
{
    return QStringLiteral("+") + pays.indicatif + QLatin1Char(' ') + national;
}

const QList<Pays> &tousLesPays()
{
    static const QList<Pays> table = construireTable();
    return table;
}

const Pays &paysParDefaut()
{
    return tousLesPays().front();
}

const Pays *paysParIso(const QString &iso)
{
    const QString cle = iso.trimmed().toUpper();
    for (const Pays &p : tousLesPays()) {
        if (p.iso == cle)
            return &p;
    }
    return nullptr;
}

NumeroDecoupe decouperTelephone(const QString &texte)
{
    const QString t = texte.trimmed();
    QString chiffres = asciiDigits(t);
    bool international = t.startsWith(QLatin1Char('+'));
    if (!international && chiffres.startsWith(QStringLiteral("00"))) {
        chiffres.remove(0, 2);
        international = true;
    }
    if (chiffres.isEmpty())
        return {paysParDefaut(), QString()};

    const bool assezLong = international || chiffres.size() >= 10;
    if (international || !chiffres.startsWith(QLatin1Char('0'))) {
        if (assezLong && chiffres.startsWith(QStringLiteral("243")))
            return {paysParDefaut(), chiffres.mid(3)};
        if (assezLong) {
            for (const Pays &p : parIndicatif()) {
                if (p.indicatif.size() < chiffres.size() && chiffres.startsWith(p.indicatif))
                    return {p, chiffres.mid(p.indicatif.size())};
            }
        }
    }
    return {paysParDefaut(), chiffres};
}

QString sansZeroInitial(const QString &national, const Pays &pays)
{
    if (pays.gardeZero)
        return national;
    qsizetype i = 0;
    while (i < national.size() && national.at(i) == QLatin1Char('0'))
        ++i;
    return national.mid(i);
}

QString composerTelephone(const Pays &pays, const QString &national, FormatTelephone format)
{
    const QString chiffres = sansZeroInitial(asciiDigits(national), pays);
    if (chiffres.isEmpty())
        return QString();
    const QString numero = pays.indicatif + chiffres;
    return format == FormatTelephone::Plus ? QStringLiteral("+") + numero : numero;
}

QString erreurLongueur(const Pays &pays, const QString &national)
{
    const qint64 n = sansZeroInitial(asciiDigits(national), pays).size();
    if (n == 0)
        return QString();
    const bool longueurUnique = pays.minChiffres == pays.maxChiffres;
    if (n < pays.minChiffres) {
        return longueurUnique ? QStringLiteral("Numéro trop court : %1 chiffres attendus après +%2")
                                    .arg(pays.minChiffres)
                                    .arg(pays.indicatif)
                              : QStringLiteral("Numéro trop court pour ") + pays.nom;
    }
    if (n > pays.maxChiffres) {
        return longueurUnique ? QStringLiteral("Numéro trop long : %1 chiffres attendus après +%2")
                                    .arg(pays.maxChiffres)
                                    .arg(pays.indicatif)
                              : QStringLiteral("Numéro trop long pour ") + pays.nom;
    }
    return QString();
}

QList<Pays> chercherPays(const QString &requete)
{
    const QString q = requete.trimmed();
    if (q.isEmpty())
        return tousLesPays();

    const bool queChiffres = std::all_of(q.begin(), q.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char(' ');
    });
    const QString chiffres = asciiDigits(q);
    QList<Pays> trouves;
    if (queChiffres && !chiffres.isEmpty()) {
        for (const Pays &p : tousLesPays()) {
            if (p.indicatif.startsWith(chiffres))
                trouves.append(p);
        }
        return trouves;
    }
    const QString plie = plier(q);
    for (const Pays &p : tousLesPays()) {
        if (plier(p.nom).contains(plie) || p.iso.toLower() == plie)
            trouves.append(p);
    }
    return trouves;
}

} // namespace kovra
