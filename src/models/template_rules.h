#pragma once
// The rules Meta applies when it reviews a WhatsApp message template, run
// before the template is submitted. The composer's form builds a
// ModeleAValider on every change and shows what validerModele finds; a
// blocking problem stops the submission, a warning only says the template is
// at risk. Pure: no clock, file or network, and the patterns are built once,
// since the check runs on every keystroke.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kovra {

// One button as the form holds it. `type` is "quickReply", "url",
// "urlDynamic", "phone" or "copyCode"; `valeur` the address, number or code;
// `exemple` the full example address of a "urlDynamic" link.
struct BoutonModele
{
    QString type;
    QString texte;
    QString valeur;
    QString exemple;
};

struct ModeleAValider
{
    QString nom;
    QString langue;
    QString categorie; // "UTILITY", "MARKETING", "AUTHENTICATION" (any case)
    QString typeEntete = QStringLiteral("none"); // none, text, image, video, document, location
    QString texteEntete;
    QString exempleEntete;
    bool aUnEchantillon = false;
    QString corps;
    QStringList exemplesCorps;
    QString piedDePage;
    QList<BoutonModele> boutons;
    QString typeOtp = QStringLiteral("copyCode"); // copyCode, oneTap, zeroTap
    QString paquet;
    QString empreinte;
    std::optional<int> expirationMinutes;
    // An existing template: its name and language are fixed, its sample is
    // not asked again, and a malformed variable is only a warning.
    bool edition = false;
};

struct ProblemeModele
{
    QString champ;   // the part concerned, as the user reads it ("Corps", "Bouton 2"...)
    QString message;
    bool bloquant = true;

    // "champ : message", as the error dialog shows the first blocking one.
    QString toString() const;
    friend bool operator==(const ProblemeModele &, const ProblemeModele &) = default;
};

// Every problem of the template, in the order of the rules; empty when it
// follows them all.
QList<ProblemeModele> validerModele(const ModeleAValider &modele);

// True when at least one problem is blocking.
bool aUnBloquant(const QList<ProblemeModele> &problemes);

} // namespace kovra
