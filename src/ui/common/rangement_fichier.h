#pragma once
// Keeping a file on this computer where the user chooses: `rangerFichier`
// opens the save dialog ("Enregistrer le fichier", the suggested name filled
// in) without blocking the event loop and writes the bytes whole where the
// user chose; `annoncerRangement` then tells where the file went, with an
// "Ouvrir" action that shows its folder. Tests replace the dialog with a
// chooser of their own.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

namespace kovra {

struct BarreMessage;

struct ResultatRangement
{
    std::optional<QString> chemin;
    bool ok = false;
};

class EchecRangement : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The chosen path, none when the user cancelled.
using ChoixEmplacement = std::function<QCoro::Task<std::optional<QString>>(QWidget *contexte, QString nomSuggere)>;

// Throws EchecRangement when the file cannot be written.
QCoro::Task<ResultatRangement> rangerFichier(QWidget *contexte, QByteArray octets, QString nomSuggere);
// Replaces the save dialog; an empty chooser restores it.
void remplacerChoixEmplacement(ChoixEmplacement choix);

// The last path segment of the address when it has an extension and at most
// 80 characters, else `repli`.
QString nomDeFichierDepuisUrl(const QString &adresse, const QString &repli);

// "<quoi> enregistré dans <dossier>" for 5 s with "Ouvrir", or "<quoi>
// enregistré ✅" for 3 s when no folder can be read from the path; nothing
// when nothing was written.
std::optional<BarreMessage> barreRangement(const ResultatRangement &resultat,
                                           const QString &quoi = QStringLiteral("Fichier"));
// Shows barreRangement through the messenger of `contexte`.
void annoncerRangement(QWidget *contexte, const ResultatRangement &resultat,
                       const QString &quoi = QStringLiteral("Fichier"));

} // namespace kovra
