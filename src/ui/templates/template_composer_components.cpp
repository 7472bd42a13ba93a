// The composer's pure steps: the components sent to Meta, the preview's
// values and the wording of failures.
#include "models/quick_reply.h"
#include "ui/templates/template_composer.h"

namespace kovra {

namespace {

const QString kExemple = QStringLiteral("exemple");
const QString kVariable = QStringLiteral("{{1}}");

bool estAuthentification(const ContenuFormulaireModele &c)
{
    return c.categorie == QLatin1String("AUTHENTICATION");
}

// The first `n` non-blank pieces of a comma-separated text, trimmed; the
// missing ones are "exemple".
QStringList exemples(const QString &texte, int n)
{
    QStringList valeurs;
    for (const QString &piece : texte.split(QLatin1Char(','))) {
        const QString v = piece.trimmed();
        if (!v.isEmpty())
            valeurs.append(v);
    }
    valeurs = valeurs.mid(0, n);
    while (valeurs.size() < n)
        valeurs.append(kExemple);
    return valeurs;
}

// The code expiry as a whole number, when it reads as one.
std::optional<int> minutes(const QString &expiration)
{
    bool ok = false;
    const int n = expiration.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString otpType(const QString &type)
{
    if (type == QLatin1String("oneTap"))
        return QStringLiteral("ONE_TAP");
    if (type == QLatin1String("zeroTap"))
        return QStringLiteral("ZERO_TAP");
    return QStringLiteral("COPY_CODE");
}

QVariantList composantsAuthentification(const ContenuFormulaireModele &c)
{
    QVariantList out;
    out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("BODY")},
                           {QStringLiteral("add_security_recommendation"), c.recommandationSecurite}});
    if (const std::optional<int> n = minutes(c.expiration); n && *n > 0)
        out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("FOOTER")},
                               {QStringLiteral("code_expiration_minutes"), *n}});
    QVariantMap code{{QStringLiteral("type"), QStringLiteral("OTP")}, {QStringLiteral("otp_type"), otpType(c.typeOtp)}};
    if (c.typeOtp == QLatin1String("oneTap") || c.typeOtp == QLatin1String("zeroTap")) {
        const QString paquet = c.paquet.trimmed();
        const QString empreinte = c.empreinte.trimmed();
        if (!paquet.isEmpty() && !empreinte.isEmpty()) {
            code.insert(QStringLiteral("package_name"), paquet);
            code.insert(QStringLiteral("signature_hash"), empreinte);
        }
        if (c.typeOtp == QLatin1String("zeroTap"))
            code.insert(QStringLiteral("zero_tap_terms_accepted"), true);
    }
    out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("BUTTONS")},
                           {QStringLiteral("buttons"), QVariantList{code}}});
    return out;
}

} // namespace

QVariantList TemplateComposerScreen::buildComponents(const ContenuFormulaireModele &c)
{
    if (estAuthentification(c))
        return composantsAuthentification(c);

    QVariantList out;
    const QString entete = c.texteEntete.trimmed();
    if (c.typeEntete == QLatin1String("text") && !entete.isEmpty()) {
        QVariantMap h{{QStringLiteral("type"), QStringLiteral("HEADER")},
                      {QStringLiteral("format"), QStringLiteral("TEXT")},
                      {QStringLiteral("text"), entete}};
        if (compterVariables(entete) >= 1) {
            const QString exemple = c.exempleEntete.trimmed();
            h.insert(QStringLiteral("example"),
                     QVariantMap{{QStringLiteral("header_text"), QVariantList{exemple.isEmpty() ? kExemple : exemple}}});
        }
        out.append(h);
    } else if (c.typeEntete == QLatin1String("location")) {
        out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("HEADER")},
                               {QStringLiteral("format"), QStringLiteral("LOCATION")}});
    }

    const QString corps = c.corps.trimmed();
    QVariantMap b{{QStringLiteral("type"), QStringLiteral("BODY")}, {QStringLiteral("text"), corps}};
    if (const int n = compterVariables(corps); n >= 1) {
        QVariantList valeurs;
        for (const QString &v : exemples(c.exemplesCorps, n))
            valeurs.append(v);
        b.insert(QStringLiteral("example"), QVariantMap{{QStringLiteral("body_text"), QVariantList{QVariant(valeurs)}}});
    }
    out.append(b);

    const QString pied = c.piedDePage.trimmed();
    if (!pied.isEmpty())
        out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("FOOTER")}, {QStringLiteral("text"), pied}});

    const QVariantList boutons = buttonComponents(c.boutons);
    if (!boutons.isEmpty())
        out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("BUTTONS")}, {QStringLiteral("buttons"), boutons}});
    return out;
}

QVariantList TemplateComposerScreen::buttonComponents(const QList<BoutonModele> &boutons)
{
    QVariantList out;
    for (const BoutonModele &b : boutons) {
        const QString libelle = b.texte.trimmed();
        const QString valeur = b.valeur.trimmed();
        const bool code = b.type == QLatin1String("copyCode");
        // A copy-code button has no label at Meta.
        if (libelle.isEmpty() && !code)
            continue;
        if (b.type == QLatin1String("quickReply")) {
            out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("QUICK_REPLY")}, {QStringLiteral("text"), libelle}});
        } else if (valeur.isEmpty()) {
            continue;
        } else if (b.type == QLatin1String("url")) {
            out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("URL")},
                                   {QStringLiteral("text"), libelle},
                                   {QStringLiteral("url"), valeur}});
        } else if (b.type == QLatin1String("urlDynamic")) {
            QString adresse = valeur;
            if (!valeur.contains(kVariable))
                adresse += valeur.endsWith(QLatin1Char('/')) ? kVariable : QLatin1Char('/') + kVariable;
            QString exemple = b.exemple.trimmed();
            if (exemple.isEmpty())
                exemple = QString(adresse).replace(kVariable, kExemple);
            out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("URL")},
                                   {QStringLiteral("text"), libelle},
                                   {QStringLiteral("url"), adresse},
                                   {QStringLiteral("example"), QVariantList{exemple}}});
        } else if (b.type == QLatin1String("phone")) {
            out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("PHONE_NUMBER")},
                                   {QStringLiteral("text"), libelle},
                                   {QStringLiteral("phone_number"), valeur}});
        } else if (code) {
            out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("COPY_CODE")}, {QStringLiteral("example"), valeur}});
        }
    }
    return out;
}

TemplatePreview::Values TemplateComposerScreen::preview(const ContenuFormulaireModele &c)
{
    TemplatePreview::Values v;
    v.headerType = c.typeEntete;
    v.headerText = c.texteEntete;
    if (c.echantillon)
        v.sampleBytes = c.echantillon->octets;
    if (estAuthentification(c)) {
        v.body = QStringLiteral("123456 est votre code de vérification.");
        if (c.recommandationSecurite)
            v.security = QStringLiteral("Pour votre sécurité, ne le partagez pas.");
        if (minutes(c.expiration))
            v.footer = QStringLiteral("Ce code expire dans ") + c.expiration.trimmed() + QStringLiteral(" minutes.");
        v.buttons = {{QStringLiteral("quickReply"), kLibelleOtpAuto}};
        return v;
    }
    v.body = c.corps;
    const QString pied = c.piedDePage.trimmed();
    if (!pied.isEmpty())
        v.footer = pied;
    for (const BoutonModele &b : c.boutons) {
        const QString libelle = b.texte.trimmed();
        if (!libelle.isEmpty())
            v.buttons.append({b.type, libelle});
    }
    return v;
}

QString TemplateComposerScreen::enClair(const QString &erreur)
{
    if (erreur.contains(QLatin1String("storage/")) || erreur.contains(QLatin1String("Storage")))
        return QStringLiteral("L'échantillon n'a pas pu être déposé. Vérifiez le fichier et votre connexion, puis "
                              "réessayez.");
    if (erreur.contains(QLatin1String("unavailable")) || erreur.contains(QLatin1String("network"))
        || erreur.contains(QLatin1String("SocketException")))
        return QStringLiteral("Pas de connexion : le modèle n'est pas parti. Rien n'est perdu, réessayez une fois le "
                              "réseau revenu.");
    if (erreur.contains(QLatin1String("permission-denied")) || erreur.contains(QLatin1String("PERMISSION")))
        return QStringLiteral("Vous n'avez pas le droit de créer un modèle pour cette entreprise.");
    const qsizetype fin = erreur.indexOf(QLatin1String("] "));
    return fin >= 1 ? erreur.mid(fin + 2) : erreur;
}

QString TemplateComposerScreen::cheminEchantillon(const QString &tenantId, const QUuid &uuid,
                                                  const QString &nomFichier)
{
    const qsizetype point = nomFichier.lastIndexOf(QLatin1Char('.'));
    const QString extension = point < 0 ? QString() : nomFichier.mid(point);
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/template-samples/")
           + uuid.toString(QUuid::WithoutBraces) + extension;
}

} // namespace kovra
