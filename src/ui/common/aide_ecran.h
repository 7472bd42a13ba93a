#pragma once
// Each screen explains itself through one constant help record, shown in a
// dialog from a "Comment ça marche" entry of its menu:
//
//   const AideEcran kAideCaisse{
//       .titre = QStringLiteral("La caisse"),
//       .introduction = QStringLiteral("Ici, vous encaissez…"),
//       .etapes = {{QStringLiteral("Ouvrir la caisse"), QStringLiteral("Choisissez…")}},
//       .casTitre = QStringLiteral("Cas courants"),
//       .cas = {QStringLiteral("Un client paie en deux monnaies…")},
//       .bonASavoir = {QStringLiteral("La caisse se ferme seule à minuit.")},
//   };
//   barre->setActions({menuAide(kAideCaisse)});   // KovraAppBar: a "Plus" button with the one entry
//
// A screen with a menu of its own adds `entreeAide(menu)` to it and calls
// `ouvrirAide(this, kAide)` when that entry is chosen. `EncartAide` is the
// inline help box some forms show in their body.
#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "ui/common/icones.h"

class QAction;
class QDialog;
class QMenu;
class QToolButton;

namespace kovra {

struct EtapeAide
{
    QString titre;
    QString texte;
};

struct AideEcran
{
    QString titre;
    QString introduction;
    QList<EtapeAide> etapes;
    QString casTitre;
    QStringList cas;
    // The "Bon à savoir" section is left out when empty.
    QStringList bonASavoir;
};

inline const QString kValeurEntreeAide = QStringLiteral("aide");

// The menu entry "Comment ça marche" (data "aide"), added at the end of `menu`.
QAction *entreeAide(QMenu *menu);

// The "Plus" menu button of a screen whose only entry is its help: the
// "apps" icon when the screen sits in the home shell's bar, the three dots
// otherwise (decided once the button is placed in its screen).
QToolButton *menuAide(const AideEcran &aide, QWidget *parent = nullptr);

// The help dialog, opened (not waited for) over `parent`'s window; null
// without a window. `ouvrirAide` waits for it to close.
QDialog *ouvrirDialogueAide(QWidget *parent, const AideEcran &aide);
QCoro::Task<void> ouvrirAide(QPointer<QWidget> contexte, AideEcran aide);

// The inline help box: the icon in the accent colour, the title in bold
// when given, the text.
class EncartAide : public QFrame
{
    Q_OBJECT
public:
    EncartAide(QString texte, std::optional<QString> titre = std::nullopt, QString icone = QStringLiteral("info_outline"),
               QWidget *parent = nullptr);
    QWidget *titre() const { return titre_; }

private:
    QWidget *titre_ = nullptr;
};

} // namespace kovra
