#include "ui/templates/contenu_formulaire_modele.h"

namespace kovra {

namespace {

QString texte(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// The buttons of every BUTTONS component, as rows of the form.
QList<BoutonModele> reprendreLesBoutons(const QList<QVariantMap> &composants)
{
    QList<BoutonModele> boutons;
    for (const QVariantMap &c : composants) {
        if (c.value(QStringLiteral("type")).toString().toUpper() != QLatin1String("BUTTONS"))
            continue;
        for (const QVariant &v : c.value(QStringLiteral("buttons")).toList()) {
            if (v.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap b = v.toMap();
            BoutonModele bouton;
            bouton.texte = texte(b.value(QStringLiteral("text")));
            const QString type = b.value(QStringLiteral("type")).toString().toUpper();
            if (type == QLatin1String("URL")) {
                bouton.valeur = texte(b.value(QStringLiteral("url")));
                bouton.type = bouton.valeur.contains(QLatin1String("{{1}}")) ? QStringLiteral("urlDynamic")
                                                                             : QStringLiteral("url");
                const QVariantList exemples = b.value(QStringLiteral("example")).toList();
                if (!exemples.isEmpty())
                    bouton.exemple = texte(exemples.first());
            } else if (type == QLatin1String("PHONE_NUMBER")) {
                bouton.type = QStringLiteral("phone");
                bouton.valeur = texte(b.value(QStringLiteral("phone_number")));
            } else if (type == QLatin1String("COPY_CODE")) {
                bouton.type = QStringLiteral("copyCode");
                bouton.valeur = texte(b.value(QStringLiteral("example")));
            } else {
                bouton.type = QStringLiteral("quickReply");
            }
            boutons.append(bouton);
        }
    }
    return boutons;
}

void reprendreLesExemples(const QList<QVariantMap> &composants, ContenuFormulaireModele &contenu)
{
    for (const QVariantMap &c : composants) {
        const QVariant exemple = c.value(QStringLiteral("example"));
        if (exemple.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap e = exemple.toMap();
        const QString type = c.value(QStringLiteral("type")).toString().toUpper();
        if (type == QLatin1String("BODY")) {
            const QVariantList lignes = e.value(QStringLiteral("body_text")).toList();
            if (!lignes.isEmpty() && lignes.first().typeId() == QMetaType::QVariantList) {
                QStringList valeurs;
                for (const QVariant &v : lignes.first().toList())
                    valeurs.append(texte(v));
                if (!valeurs.isEmpty())
                    contenu.exemplesCorps = valeurs.join(QStringLiteral(", "));
            }
        } else if (type == QLatin1String("HEADER")) {
            const QVariantList valeurs = e.value(QStringLiteral("header_text")).toList();
            if (!valeurs.isEmpty())
                contenu.exempleEntete = texte(valeurs.first());
        }
    }
}

} // namespace

ContenuFormulaireModele ContenuFormulaireModele::prerempli(const std::optional<WhatsAppTemplate> &existant,
                                                           const std::optional<WhatsAppTemplate> &copie)
{
    ContenuFormulaireModele contenu;
    const std::optional<WhatsAppTemplate> &source = existant ? existant : copie;
    if (!source)
        return contenu;
    contenu.edition = existant.has_value();
    if (contenu.edition)
        contenu.nom = source->name;
    contenu.langue = source->language;
    contenu.categorie = source->category;
    contenu.corps = source->bodyText();
    contenu.piedDePage = source->footerText().value_or(QString());
    if (const auto entete = source->headerText()) {
        contenu.typeEntete = QStringLiteral("text");
        contenu.texteEntete = *entete;
    } else {
        const QString format = source->headerFormat();
        if (format == QLatin1String("IMAGE"))
            contenu.typeEntete = QStringLiteral("image");
        else if (format == QLatin1String("VIDEO"))
            contenu.typeEntete = QStringLiteral("video");
        else if (format == QLatin1String("DOCUMENT"))
            contenu.typeEntete = QStringLiteral("document");
        else if (format == QLatin1String("LOCATION"))
            contenu.typeEntete = QStringLiteral("location");
    }
    contenu.boutons = reprendreLesBoutons(source->components);
    reprendreLesExemples(source->components, contenu);
    return contenu;
}

ModeleAValider ContenuFormulaireModele::aValider() const
{
    ModeleAValider m;
    m.nom = nom;
    m.langue = langue;
    m.categorie = categorie;
    m.typeEntete = typeEntete;
    m.texteEntete = texteEntete;
    m.exempleEntete = exempleEntete;
    m.aUnEchantillon = echantillon.has_value();
    m.corps = corps;
    m.exemplesCorps = exemplesCorps.split(QLatin1Char(','));
    m.piedDePage = piedDePage;
    m.boutons = boutons;
    m.typeOtp = typeOtp;
    m.paquet = paquet;
    m.empreinte = empreinte;
    bool ok = false;
    const int minutes = expiration.trimmed().toInt(&ok);
    if (ok)
        m.expirationMinutes = minutes;
    m.edition = edition;
    return m;
}

void ContenuFormulaireModele::choisirEntete(const QString &type)
{
    typeEntete = type.isEmpty() ? QStringLiteral("none") : type;
    echantillon.reset();
}

QString mimePourExtension(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (e == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (e == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (e == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

QString extensionDe(const QString &nomFichier)
{
    const qsizetype point = nomFichier.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? nomFichier : nomFichier.mid(point + 1);
}

} // namespace kovra
