#pragma once
// The customer cards of the work queues (handoffs, AI-muted conversations):
// one list model of group headers and cards, one delegate that lays out and
// paints a card (avatar, title, pill, request, information line, the three
// round contact buttons and the card's own action), and the view that turns
// clicks into the zone touched. A card whose conversation is busy shows a
// turning ring in place of its action until the screen clears it.
//
// A screen turns its records into CarteClient values (what to show, already
// worded) and listens to ListeCartes::zoneTouchee.
#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

namespace kovra {

struct CarteClient
{
    QString cle; // the conversation's identifier
    QString initiales;   // in the avatar, unless
    QString iconeAvatar; // a glyph is given
    QColor couleurAvatar;
    QString titre;
    int lignesTitre = 2;
    QString sousTitre;
    int lignesSousTitre = 2;
    QString pastille;
    QColor couleurPastille;
    bool alerte = false;     // an exclamation mark before the pill's text
    bool enPastille = true;  // false: plain text in the hint colour
    QString demande;         // three lines at most
    QString infos;
    bool appelPossible = false;
    bool emailPossible = false;
    QString action;
    QString iconeAction;
    QColor couleurAction;
    bool actionPleine = true; // false: a text button
    QColor bordure;           // invalid: the divider colour
};

struct LigneCartes
{
    bool entete = false;
    // A group header: its icon, title (with its count) and colour.
    QString icone;
    QString titre;
    QColor couleur;
    CarteClient carte;
};

enum class ZoneCarte { Aucune, Carte, Whatsapp, Appel, Email, Action };

class ModeleCartes : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setLignes(QList<LigneCartes> lignes);
    const QList<LigneCartes> &lignes() const { return lignes_; }
    const LigneCartes &ligne(int row) const { return lignes_.at(row); }
    int nombreCartes() const;

    // The conversations whose change is under way.
    void setOccupes(const QSet<QString> &occupes);
    bool occupe(const QString &cle) const { return occupes_.contains(cle); }
    bool aDesOccupes() const { return !occupes_.isEmpty(); }

private:
    QList<LigneCartes> lignes_;
    QSet<QString> occupes_;
};

class DelegueCartes : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kLargeurMax = 760;
    static constexpr int kHauteurEntete = 44;
    static constexpr int kBouton = 36;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The zone under `point` of the row drawn in `rangee`.
    ZoneCarte zoneA(const QRect &rangee, const LigneCartes &ligne, bool occupe, const QFont &police,
                    const QPoint &point) const;
    QRect rectZone(const QRect &rangee, const LigneCartes &ligne, const QFont &police, ZoneCarte zone) const;
    // The tooltip of a zone: the button's name, " — non renseigné" when inactive.
    static QString infobulle(ZoneCarte zone, const CarteClient &carte);

    void avancerAnneau() { angle_ = (angle_ + 30) % 360; }

private:
    int angle_ = 0;
    mutable QHash<QString, int> hauteurs_;
};

class ListeCartes : public QListView
{
    Q_OBJECT
public:
    explicit ListeCartes(QWidget *parent = nullptr);

    ModeleCartes *modele() const { return modele_; }
    DelegueCartes *delegue() const { return delegue_; }
    // The zone of a card's row (tests and keyboard-free checks).
    QRect zoneDe(int row, ZoneCarte zone) const;
    // Replaces the rows, keeping the reading position.
    void remplacer(QList<LigneCartes> lignes);
    void setOccupes(const QSet<QString> &occupes);

Q_SIGNALS:
    // An active zone was clicked; Carte for the card outside its buttons.
    void zoneTouchee(const QString &cle, ZoneCarte zone);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ZoneCarte zoneSous(const QPoint &point, int *row) const;
    bool active(ZoneCarte zone, const CarteClient &carte, bool occupe) const;

    ModeleCartes *modele_ = nullptr;
    DelegueCartes *delegue_ = nullptr;
    QTimer anneau_;
    int rangPresse_ = -1;
    ZoneCarte zonePressee_ = ZoneCarte::Aucune;
};

} // namespace kovra
