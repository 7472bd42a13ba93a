#pragma once
// The rows of the contacts tab, one model for both of its forms: the table
// of a wide window (Nom, Entreprise, WhatsApp, Téléphone, Étape de vente and
// the pencil) and the cards of a narrow one. ModeleContacts holds the shown
// contacts, the won stages (green chips) and whether the user may edit, plus
// one footer row for the cards while more pages may come. DelegueTableContacts
// paints the table's cells, DelegueCarteContact a whole card; both hold no
// state and say where their buttons lie, so the screen hit-tests a click.
#include "models/conversation.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStyledItemDelegate>

namespace kovra {

class ModeleContacts : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Colonne { Nom, Entreprise, WhatsApp, Telephone, Etape, Action, NombreColonnes };
    enum Role { IdRole = Qt::UserRole + 1, PiedRole };

    using QAbstractTableModel::QAbstractTableModel;

    void setContacts(QList<Conversation> contacts);
    const QList<Conversation> &contacts() const { return contacts_; }
    // A footer row after the contacts (the cards' progress ring).
    void setPied(bool pied);
    bool aUnPied() const { return pied_; }
    void setEtapesGagnees(QSet<QString> etapes);
    const QSet<QString> &etapesGagnees() const { return gagnees_; }
    void setModifiable(bool modifiable);
    bool modifiable() const { return modifiable_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of a cell as the table shows it ("—" for an empty value).
    static QString texteCellule(const Conversation &c, int colonne);
    // The stage chip's colour: green for a won stage, else red.
    static QColor couleurEtape(const QString &etape, const QSet<QString> &gagnees);

private:
    QList<Conversation> contacts_;
    QSet<QString> gagnees_;
    bool pied_ = false;
    bool modifiable_ = false;
};

// The stage chip, painted at (x, centre y); answers its width.
int dessinerPuceEtape(QPainter &p, const QFont &base, const QString &etape, const QColor &couleur, int x, int centreY,
                      int largeurMax);
// A round avatar with the initials on the colour of the name.
void dessinerInitiales(QPainter &p, const QRectF &cercle, const QString &initiales, const QString &nom,
                       const QFont &base);

class DelegueTableContacts : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kHauteurLigne = 52;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The pencil of the last column.
    static QRect zoneCrayon(const QRect &cellule);
};

class DelegueCarteContact : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The trailing buttons: purchase history, then the pencil (with the
    // right to edit).
    static QRect zoneHistorique(const QRect &carte, bool modifiable);
    static QRect zoneCrayon(const QRect &carte);
    // The lines under the name: company (and sector), number, stage.
    static int hauteur(const Conversation &c);
};

} // namespace kovra
