#pragma once
// The cards of the campaigns history: one list model of campaigns, one
// delegate that paints a card and the view that reports a touched card.
// A card reads, top to bottom: the channel's icon, the title on up to two
// lines, the launch moment and a chevron; the audience and its author; the
// figures as coloured chips that wrap (those of the channel, the failures
// when there are some, the read rate once something was delivered); and,
// while recipients are left, "En cours — …".
//
// What a card says is pure (`texteCarte`) and so is where each piece goes
// (`DelegueCampagne::plan`), so that tests read a card without painting it
// and the height of a row follows its chips at the list's width.
#include "models/campaign.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <optional>

namespace kovra {

// One figure of a card: the number (with its suffix) over the label.
struct PuceCampagne
{
    QString libelle;
    QString nombre;
    QColor couleur;

    bool operator==(const PuceCampagne &) const = default;
};

// What one card says, already worded.
struct TexteCarteCampagne
{
    bool whatsapp = false;
    QString titre;
    QString date;     // "05/03 09h07", empty without a launch time
    QString audience; // "Audience : Clients · par Awa"
    QList<PuceCampagne> puces;
    QString enCours;  // "En cours — 120 destinataire(s) restant(s).", empty when none are left
};

TexteCarteCampagne texteCarte(const Campaign &c);

// `read` × 100 ÷ `delivered`, to the nearest whole number, halves away from
// zero; none below one delivery.
std::optional<qint64> tauxLecture(const Campaign &c);

class ModeleCampagnes : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setCampagnes(QList<Campaign> campagnes);
    const QList<Campaign> &campagnes() const { return campagnes_; }

private:
    QList<Campaign> campagnes_;
};

class DelegueCampagne : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kLargeurMax = 760;
    static constexpr int kEcart = 10;

    // Where each piece of a card goes in its row.
    struct Plan
    {
        QRect carte;
        QRect icone;
        QStringList lignesTitre; // one or two, the last cut with an ellipsis
        QRect titre;
        QRect date;
        QRect chevron;
        QRect audience;
        QList<QRect> puces;
        QRect enCours;
        int hauteurRangee = 0;
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card inside a row `rangee` (its height is not read).
    static QRect rectCarte(const QRect &rangee);
    static Plan plan(const TexteCarteCampagne &t, const QRect &rangee, const QFont &base);
    static QFont policeTitre(const QFont &base);
    static QFont policeTexte(const QFont &base);
    static QFont policeNombre(const QFont &base);
    static QFont policeLibelle(const QFont &base);
};

class ListeCampagnes : public QListView
{
    Q_OBJECT
public:
    explicit ListeCampagnes(QWidget *parent = nullptr);

    ModeleCampagnes *modele() const { return modele_; }
    // Replaces the campaigns, keeping the reading position.
    void remplacer(QList<Campaign> campagnes);
    // The card of a row in the viewport (tests).
    QRect rectDe(int row) const;
    // Room left under the last card (a floating button over the list).
    void setMargeBas(int pixels) { setViewportMargins(0, 6, 0, pixels); }

Q_SIGNALS:
    void campagneTouchee(const Campaign &campagne);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ModeleCampagnes *modele_ = nullptr;
};

} // namespace kovra
