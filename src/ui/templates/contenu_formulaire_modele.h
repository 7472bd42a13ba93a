#pragma once
// What the template composer's form holds, without its widgets: the values
// of every field and choice, the prefill from an edited template or from a
// copy, the template handed to the review rules, and the MIME type of a
// media sample. FormulaireModele keeps one up to date as the user types;
// the composer's frame reads it to build and submit the template.
#include "models/template_rules.h"
#include "models/whatsapp_template.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kovra {

// The media sample chosen for an image, video or document header.
struct EchantillonModele
{
    QByteArray octets;
    QString nom;
    QString mime;
};

struct ContenuFormulaireModele
{
    // Button types and header kinds are the names the review rules use:
    // "quickReply", "url", "urlDynamic", "phone", "copyCode"; "none",
    // "text", "image", "video", "document", "location".
    QString nom;
    QString langue = QStringLiteral("fr");
    QString raccourci;
    QString texteEntete;
    QString exempleEntete;
    QString corps;
    QString exemplesCorps; // comma-separated
    QString piedDePage;
    QString expiration = QStringLiteral("10");
    QString paquet;
    QString empreinte;
    QString titrePartage;
    QString usagePartage;
    QString categorie = QStringLiteral("UTILITY");
    QString typeEntete = QStringLiteral("none");
    QList<BoutonModele> boutons;
    std::optional<EchantillonModele> echantillon;
    bool autoriserChangementCategorie = true;
    bool recommandationSecurite = true;
    QString typeOtp = QStringLiteral("copyCode");
    bool proposerPartage = false;
    QString famillePartage = QStringLiteral("autre");
    bool edition = false;

    // The form as it opens: from `existant` (editing) when given, else from
    // `copie` (a new template with the copy's content but no name), else the
    // initial values.
    static ContenuFormulaireModele prerempli(const std::optional<WhatsAppTemplate> &existant,
                                             const std::optional<WhatsAppTemplate> &copie);

    bool estAuthentification() const { return categorie == QLatin1String("AUTHENTICATION"); }
    // The template as the review rules read it.
    ModeleAValider aValider() const;
    QList<ProblemeModele> problemes() const { return validerModele(aValider()); }
    // A new header kind forgets the sample chosen for the previous one.
    void choisirEntete(const QString &type);
};

// "image/jpeg" for "jpg" or "JPEG", "image/png", "video/mp4",
// "application/pdf", else "application/octet-stream".
QString mimePourExtension(const QString &extension);
// The text after the last "." of a file name (the whole name without one).
QString extensionDe(const QString &nomFichier);

} // namespace kovra
