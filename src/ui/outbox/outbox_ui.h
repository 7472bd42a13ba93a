#pragma once
// What the sheets of queued pieces share: the French name, icon and order
// of each kind of piece, the cleaning of a server's reason, the signed-in
// user they act for, the catalogue names that describe the products of a
// piece, and the few drawing pieces (labels, tinted boxes, buttons) that
// give the three sheets one look.
#include "models/app_user.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class QFrame;
class QLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kovra::outbox_ui {

inline const QColor kRouge = QColor(0xE4, 0x32, 0x2B);
inline const QColor kOrange = QColor(0xEF, 0x6C, 0x00);
inline const QColor kOrangeFonce = QColor(0xBF, 0x36, 0x0C);
inline const QColor kVert = QColor(0x38, 0x8E, 0x3C);
inline const QColor kBleu = QColor(0x19, 0x76, 0xD2);

// The label and icon (a glyph name of Icones) of a kind of piece.
struct NaturePiece
{
    QString icone;
    QString libelle;
};
NaturePiece naturePiece(const QString &kind);
// The order of the kinds in the lists: sales, instalments, stock moves,
// customer records, punches, then the others.
int poidsPiece(const QString &kind);
// The kinds with a count above 0, in that order (equal weights keep the
// order of `comptes`).
QStringList genresAffiches(const QMap<QString, int> &comptes);

// A stored server error as the user reads it: the leading "[tag]" and
// "Exception:" removed, at most 220 characters; "Motif non enregistré."
// when there is none.
QString motifEnClair(const std::optional<QString> &lastError);

// The signed-in user of the session, none when nobody is signed in.
std::optional<AppUser> utilisateurConnecte();
// The signed-in user's workspace, empty when nobody is signed in.
QString espaceConnecte();
// Who acts, for the logs: "Name (uid)", or "inconnu".
QString auteurConnecte();

// Product identifier -> name of the workspace's active catalogue items;
// empty when it cannot be read.
using NomsProduits = QHash<QString, QString>;
QCoro::Task<NomsProduits> nomsDuCatalogue(QString tenantId);

// Drawing pieces.
QLabel *texte(const QString &texte, QWidget *parent = nullptr, qreal taille = 13.5, int poids = -1,
              const QColor &couleur = {});
QFrame *boiteTeintee(const QColor &teinte, QVBoxLayout **colonne, QWidget *parent = nullptr);
QPushButton *boutonPlein(const QString &libelle, const QColor &fond, QWidget *parent = nullptr);
QPushButton *boutonContour(const QString &libelle, const QColor &couleur, QWidget *parent = nullptr);
QColor couleurIndice();

// The texts a view shows, top to bottom (labels, then the lines of its
// buttons), leaving out what is hidden on purpose: what the user reads.
QStringList textesAffiches(const QWidget *vue);
// A scroll area as tall as its content (the sheet it sits in grows with
// it up to the window's height, then it scrolls).
QScrollArea *zoneAjustee(QWidget *interieur, QWidget *parent);
// Empties a layout that is rebuilt: its widgets leave the view at once.
void vider(QLayout *colonne);

} // namespace kovra::outbox_ui
