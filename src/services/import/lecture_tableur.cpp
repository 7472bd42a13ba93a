#include "services/import/lecture_tableur.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <zip.h>

#include <memory>

namespace kovra::import {

namespace {

const QString kPasUnClasseur = QStringLiteral(
    "Ce fichier n'est pas un classeur Excel (.xlsx) lisible. Enregistrez-le au format .xlsx ou .csv, puis réessayez.");

QString classeurAbime(const QString &detail)
{
    return QStringLiteral("Le classeur est endommagé et ne peut pas être lu (%1). "
                          "Ouvrez-le dans votre tableur, enregistrez-le de nouveau au format .xlsx, puis réessayez.")
        .arg(detail);
}

// ---------------------------------------------------------------------------
// CSV

bool estSeparateur(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('\t');
}

} // namespace

QString sansGuillemets(QStringView champ)
{
    const QStringView t = champ.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2).trimmed().toString();
    return t.toString();
}

Tableau lireCsv(const QByteArray &octets, const Avancement &avancement)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texte = utf8.decode(octets);
    Tableau lignes;
    QStringList ligne;
    qsizetype debutChamp = 0;
    const qsizetype n = texte.size();
    const qsizetype pas = std::max<qsizetype>(n / 100, 1 << 16);
    qsizetype prochainAvis = pas;
    const QStringView vue(texte);
    auto finirChamp = [&](qsizetype fin) { ligne.append(sansGuillemets(vue.mid(debutChamp, fin - debutChamp))); };
    qsizetype i = 0;
    for (; i < n; ++i) {
        const QChar c = texte.at(i);
        if (estSeparateur(c)) {
            finirChamp(i);
            debutChamp = i + 1;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            finirChamp(i);
            lignes.append(std::move(ligne));
            ligne = {};
            if (c == QLatin1Char('\r') && i + 1 < n && texte.at(i + 1) == QLatin1Char('\n'))
                ++i;
            debutChamp = i + 1;
            if (avancement && i >= prochainAvis) {
                avancement(int(i * 1000 / n));
                prochainAvis = i + pas;
            }
        }
    }
    if (debutChamp < n || !ligne.isEmpty()) {
        finirChamp(n);
        lignes.append(std::move(ligne));
    }
    if (avancement)
        avancement(1000);
    return lignes;
}

// ---------------------------------------------------------------------------
// XLSX

namespace {

struct FermerArchive
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, FermerArchive>;

struct FermerEntree
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

class Classeur
{
public:
    Classeur(const QByteArray &octets, const LimitesClasseur &limites)
        : limites_(limites)
    {
        zip_error_t erreur;
        zip_error_init(&erreur);
        zip_source_t *source = zip_source_buffer_create(octets.constData(), zip_uint64_t(octets.size()), 0, &erreur);
        if (!source) {
            zip_error_fini(&erreur);
            throw FichierIlisible(kPasUnClasseur);
        }
        zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &erreur);
        if (!archive) {
            zip_source_free(source);
            zip_error_fini(&erreur);
            throw FichierIlisible(kPasUnClasseur);
        }
        zip_error_fini(&erreur);
        archive_.reset(archive);
    }

    bool contient(const QString &nom) const
    {
        return zip_name_locate(archive_.get(), nom.toUtf8().constData(), 0) >= 0;
    }

    // The part unpacked, or an empty array when absent.
    QByteArray partie(const QString &nom) const
    {
        const QByteArray nomUtf8 = nom.toUtf8();
        const zip_int64_t index = zip_name_locate(archive_.get(), nomUtf8.constData(), 0);
        if (index < 0)
            return {};
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive_.get(), zip_uint64_t(index), 0, &info) != 0)
            throw FichierIlisible(classeurAbime(nom));
        if ((info.valid & ZIP_STAT_SIZE) && info.size > zip_uint64_t(limites_.octetsParPartie))
            throw FichierIlisible(QStringLiteral("Le classeur est trop volumineux pour être importé (partie %1).").arg(nom));
        std::unique_ptr<zip_file_t, FermerEntree> entree(zip_fopen_index(archive_.get(), zip_uint64_t(index), 0));
        if (!entree)
            throw FichierIlisible(classeurAbime(nom));
        QByteArray out;
        out.reserve(qsizetype(std::min<zip_uint64_t>(info.size, zip_uint64_t(limites_.octetsParPartie))));
        char tampon[1 << 16];
        for (;;) {
            const zip_int64_t lu = zip_fread(entree.get(), tampon, sizeof tampon);
            if (lu < 0)
                throw FichierIlisible(classeurAbime(nom));
            if (lu == 0)
                break;
            if (out.size() + lu > limites_.octetsParPartie)
                throw FichierIlisible(
                    QStringLiteral("Le classeur est trop volumineux pour être importé (partie %1).").arg(nom));
            out.append(tampon, qsizetype(lu));
        }
        return out;
    }

private:
    LimitesClasseur limites_;
    Archive archive_;
};

// An absent part reads as empty and is no fault.
void verifier(const QXmlStreamReader &xml, const QString &partie)
{
    if (xml.hasError() && !(xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && xml.characterOffset() == 0))
        throw FichierIlisible(classeurAbime(partie));
}

// The target of a relationship, as a path inside the archive.
QString cheminCible(const QString &cible)
{
    if (cible.startsWith(QLatin1Char('/')))
        return cible.mid(1);
    QString c = cible;
    while (c.startsWith(QStringLiteral("../")))
        c = c.mid(3);
    return c.startsWith(QStringLiteral("xl/")) ? c : QStringLiteral("xl/") + c;
}

struct PartieFeuille
{
    QString partie;
    QString nom;
};

// The sheets' parts and names in the workbook's order.
QList<PartieFeuille> feuilles(const Classeur &classeur)
{
    const QString nomClasseur = QStringLiteral("xl/workbook.xml");
    const QByteArray classeurXml = classeur.partie(nomClasseur);
    if (classeurXml.isEmpty())
        throw FichierIlisible(kPasUnClasseur);

    QHash<QString, QString> cibles;
    {
        const QString nomLiens = QStringLiteral("xl/_rels/workbook.xml.rels");
        QXmlStreamReader xml(classeur.partie(nomLiens));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1StringView("Relationship"))
                cibles.insert(xml.attributes().value(QLatin1StringView("Id")).toString(),
                              cheminCible(xml.attributes().value(QLatin1StringView("Target")).toString()));
        }
        verifier(xml, nomLiens);
    }

    QList<PartieFeuille> parties;
    QXmlStreamReader xml(classeurXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1StringView("sheet"))
            continue;
        QString id;
        for (const QXmlStreamAttribute &a : xml.attributes())
            if (a.name() == QLatin1StringView("id"))
                id = a.value().toString();
        const QString cible = cibles.value(id);
        if (!cible.isEmpty() && classeur.contient(cible))
            parties.append({cible, xml.attributes().value(QLatin1StringView("name")).toString()});
    }
    verifier(xml, nomClasseur);
    if (parties.isEmpty()) {
        // A workbook written without relationships names its sheets by their usual paths.
        for (int i = 1; classeur.contient(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i)); ++i)
            parties.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), QStringLiteral("Feuille%1").arg(i)});
    }
    return parties;
}

// The text of an <si> or <is> element: its <t> runs, the phonetic runs left out.
QString texteRiche(QXmlStreamReader &xml)
{
    QString texte;
    int profondeurIgnoree = 0;
    int profondeur = 1;
    while (profondeur > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++profondeur;
            if (xml.name() == QLatin1StringView("rPh"))
                profondeurIgnoree = profondeur;
            else if (xml.name() == QLatin1StringView("t") && profondeurIgnoree == 0) {
                texte += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --profondeur; // the element's end was read with its text
            }
        } else if (xml.isEndElement()) {
            if (profondeur == profondeurIgnoree)
                profondeurIgnoree = 0;
            --profondeur;
        }
    }
    return texte;
}

QStringList chainesPartagees(const Classeur &classeur)
{
    const QString nom = QStringLiteral("xl/sharedStrings.xml");
    QStringList chaines;
    QXmlStreamReader xml(classeur.partie(nom));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1StringView("si"))
            chaines.append(texteRiche(xml));
    }
    verifier(xml, nom);
    return chaines;
}

// The column of a reference such as "AB12" (0 for A), or -1 when it has none.
int colonneDe(QStringView reference)
{
    int colonne = 0;
    int lettres = 0;
    for (QChar c : reference) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            colonne = colonne * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            colonne = colonne * 26 + (u - u'a' + 1);
        else
            break;
        if (++lettres > 3)
            return -2;
    }
    return lettres == 0 ? -1 : colonne - 1;
}

// `avisPartiel` receives the part of the sheet read (0 to 1000) now and then.
void lireFeuille(const Classeur &classeur, const QString &nom, const QStringList &partagees,
                 const LimitesClasseur &limites, Tableau &lignes, const Avancement &avisPartiel)
{
    const QByteArray octets = classeur.partie(nom);
    QXmlStreamReader xml(octets);
    const qint64 pas = std::max<qint64>(octets.size() / 50, 1 << 16);
    qint64 prochainAvis = pas;
    qint64 numeroPrecedent = 0; // 1-based number of the last row read
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1StringView("row"))
            continue;
        bool numeroLu = false;
        const qint64 numero = xml.attributes().value(QLatin1StringView("r")).toLongLong(&numeroLu);
        if (numeroLu && numero > numeroPrecedent + 1) {
            // Rows left out of the file are blank: they count in the numbering
            // only near the top, where a header may be looked for, so a
            // crafted far-away row number adds at most three blank rows.
            const qint64 manquantes = std::min<qint64>(numero - numeroPrecedent - 1, 3);
            for (qint64 k = 0; k < manquantes; ++k)
                lignes.append(QStringList{});
        }
        numeroPrecedent = numeroLu ? std::max(numero, numeroPrecedent + 1) : numeroPrecedent + 1;

        QStringList ligne;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1StringView("row"))
                break;
            if (!xml.isStartElement() || xml.name() != QLatin1StringView("c"))
                continue;
            const QXmlStreamAttributes attributs = xml.attributes();
            const QStringView type = attributs.value(QLatin1StringView("t"));
            int colonne = colonneDe(attributs.value(QLatin1StringView("r")));
            if (colonne == -1)
                colonne = int(ligne.size());
            if (colonne < 0 || colonne >= limites.colonnes)
                throw FichierIlisible(classeurAbime(nom));
            QString valeur;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1StringView("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1StringView("v"))
                    valeur = xml.readElementText();
                else if (xml.name() == QLatin1StringView("is"))
                    valeur = texteRiche(xml);
            }
            if (type == QLatin1StringView("s")) {
                bool ok = false;
                const int index = valeur.toInt(&ok);
                valeur = ok && index >= 0 && index < partagees.size() ? partagees.at(index) : QString();
            }
            while (ligne.size() < colonne)
                ligne.append(QString());
            if (ligne.size() == colonne)
                ligne.append(valeur.trimmed());
            else
                ligne[colonne] = valeur.trimmed();
        }
        lignes.append(std::move(ligne));
        if (avisPartiel && xml.characterOffset() >= prochainAvis) {
            avisPartiel(int(std::min<qint64>(1000, xml.characterOffset() * 1000 / std::max<qint64>(octets.size(), 1))));
            prochainAvis = xml.characterOffset() + pas;
        }
    }
    verifier(xml, nom);
}

} // namespace

QList<FeuilleLue> lireFeuillesXlsx(const QByteArray &octets, const Avancement &avancement,
                                   const LimitesClasseur &limites)
{
    if (octets.size() < 4 || !octets.startsWith("PK"))
        throw FichierIlisible(kPasUnClasseur);
    const Classeur classeur(octets, limites);
    if (!classeur.contient(QStringLiteral("xl/workbook.xml")))
        throw FichierIlisible(kPasUnClasseur);
    const QList<PartieFeuille> parties = feuilles(classeur);
    if (avancement)
        avancement(50);
    const QStringList partagees = chainesPartagees(classeur);
    if (avancement)
        avancement(150);
    QList<FeuilleLue> lues;
    for (int i = 0; i < parties.size(); ++i) {
        const Avancement avisPartiel = avancement ? Avancement([&](int partiel) {
            avancement(150 + int((850LL * i + 850LL * partiel / 1000) / parties.size()));
        })
                                                  : Avancement();
        FeuilleLue feuille{parties.at(i).nom, {}};
        lireFeuille(classeur, parties.at(i).partie, partagees, limites, feuille.lignes, avisPartiel);
        lues.append(std::move(feuille));
        if (avancement)
            avancement(150 + int(850LL * (i + 1) / parties.size()));
    }
    if (avancement)
        avancement(1000);
    return lues;
}

Tableau lireXlsx(const QByteArray &octets, const Avancement &avancement, const LimitesClasseur &limites)
{
    Tableau lignes;
    for (FeuilleLue &f : lireFeuillesXlsx(octets, avancement, limites))
        lignes.append(std::move(f.lignes));
    return lignes;
}

} // namespace kovra::import
