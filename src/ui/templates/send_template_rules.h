#pragma once
// The rules of the send-template sheet that need no window: numbers read
// from an imported file, the batch size and age limits typed, and the texts
// of the count box and of the send button.
#include "services/import/lecture_tableur.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace kovra::envoi_modele {

inline const QString kFichierIlisible = QStringLiteral("Fichier illisible.");

// One number per row: the first cell keeping at least 8 digits once every
// other character is removed; each number once, in the order first met.
QStringList numerosDuTableau(const import::Tableau &tableau);
// "csv" (by the name's last extension, any case) is read as CSV, anything
// else as a workbook. Throws import::FichierIlisible when it cannot be read.
QStringList numerosDuFichier(const QString &nomFichier, const QByteArray &octets);
// The same on a worker thread, so that a big workbook leaves the window alive.
QCoro::Task<QStringList> numerosDuFichierEnArriere(QString nomFichier, QByteArray octets);

// The trimmed text as a whole number: unreadable or empty gives 300, then
// kept within 1 and 500.
int tailleLot(const QString &texte);
// The trimmed text as a whole decimal number of days; empty, unreadable or
// negative gives none.
std::optional<int> jours(const QString &texte);

// "Total : 40 · dont perdus : 2 · travailleurs exclus : 1 → envoi à 37".
QString ligneDetail(int affiches, int perdus, int travailleurs, int sansDate, bool ageActif, int net);

struct EtatBouton
{
    bool envoi = false;
    bool programmation = false;
    bool modeFichier = false;
    int affiches = 0; // the shown count
    int net = 0;
    bool momentChoisi = false;
    int restants = 0;
    int tailleLot = 300;
};
// The recipients of an immediate send: the shown count in file mode, net otherwise.
int destinataires(const EtatBouton &e);
bool boutonActif(const EtatBouton &e);
QString libelleBouton(const EtatBouton &e);

} // namespace kovra::envoi_modele
