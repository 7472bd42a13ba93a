#pragma once
// A titled card that groups fields of a long form: an optional icon (a name
// of ui/common/icones.h; empty: none) in the accent red on a light red square, the title in bold, an optional element
// at the end of the title line (a button, a status badge), an optional
// subtitle in small grey type, then the fields one under the other.
//
//   new SectionFormulaire(QStringLiteral("Coordonnées"), QStringLiteral("phone"),
//                         {champTelephone, champEmail}, QStringLiteral("Utilisées pour les relances"));
#include "ui/common/icones.h"

#include <QFrame>
#include <QList>
#include <optional>

class QVBoxLayout;

namespace kovra {

class TexteLimite;

class SectionFormulaire : public QFrame
{
    Q_OBJECT
public:
    static inline const QColor kRougeAccent = QColor(0xE4, 0x32, 0x2B);

    SectionFormulaire(QString titre, QString icone, QList<QWidget *> champs, QString sousTitre = {},
                      QWidget *finDeTitre = nullptr, int espacement = 16, QWidget *parent = nullptr);

    void ajouterChamp(QWidget *champ);
    QWidget *carte() const { return carte_; }
    QWidget *ligneTitre() const { return ligneTitre_; }
    QWidget *sousTitre() const { return sousTitre_; }
    const QList<QWidget *> &champs() const { return champs_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void appliquerCouleurs();

    QFrame *carte_ = nullptr;
    QWidget *ligneTitre_ = nullptr;
    QWidget *sousTitre_ = nullptr;
    QVBoxLayout *colonne_ = nullptr;
    QList<QWidget *> champs_;
    int espacement_;
};

} // namespace kovra
