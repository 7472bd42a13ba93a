#pragma once
// What the home shell shows in its two sheets of tabs:
// - FeuillePlus, the "Plus" sheet of a narrow window: the tabs that do not
//   fit in the bottom bar in a grid (search field above when there are more
//   than ten), the current tab marked in red; a click answers the tab's
//   index, a long press (or a right click) on a shortcut answers -index-2 to
//   remove it, and "Raccourcis de la barre" answers -1;
// - SelecteurRaccourcis, the shortcut picker: the tabs the user may add after
//   the bar, ticked in the order chosen, at most `maximum`.
// Both search with sansAccent(): lower case, French accents folded.
#include <QAbstractListModel>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace kovra {

// Lower case, then é è ê ë -> e, à â ä -> a, î ï -> i, ô ö -> o, ù û ü -> u,
// ç -> c; nothing else changes.
QString sansAccent(const QString &texte);
// Whether `texte` holds the trimmed `requete`, both accent-free.
bool correspondSansAccent(const QString &texte, const QString &requete);

class FeuillePlus : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeuilRecherche = 10;
    static inline const QString kIndice = QStringLiteral("Rechercher un écran");
    static inline const QString kAucun = QStringLiteral("Aucun écran ne correspond.");

    struct Tuile
    {
        int index;          // the tab (0-59)
        QString icone;
        QString iconeChoisie;
        QString libelle;    // the bar label
        QString nomComplet; // the long name searched with it
        int badge = 0;
        bool raccourci = false; // may be removed with a long press
        bool courant = false;
    };

    // The grid's roles: Qt::UserRole the tab, kRoleBadge its count.
    static constexpr int kRoleBadge = Qt::UserRole + 1;

    explicit FeuillePlus(QList<Tuile> tuiles, QWidget *parent = nullptr);

    QLineEdit *recherche() const { return recherche_; }
    QListView *grille() const { return grille_; }
    // The tabs listed for the search text of now.
    QList<int> listes() const;
    void setRecherche(const QString &texte);
    // Columns for a width: 6 from 600 px, 5 from 440, else 4.
    static int colonnes(int largeur);

Q_SIGNALS:
    // The sheet's answer (see above).
    void choisi(int valeur);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filtrer();

    QList<Tuile> tuiles_;
    QLineEdit *recherche_ = nullptr;
    QLabel *aucun_ = nullptr;
    QListView *grille_ = nullptr;
    class ModeleTuiles *modele_ = nullptr;
    QTimer *appuiLong_ = nullptr;
    int appuiSur_ = -1;
};

class SelecteurRaccourcis : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitre = QStringLiteral("Raccourcis de la barre");
    static inline const QString kAucun = QStringLiteral("Aucun autre écran disponible.");

    struct Candidat
    {
        QString cle;
        QString icone;
        QString libelle;
        QString libelleLong;
        QString description;
    };

    SelecteurRaccourcis(QList<Candidat> candidats, QStringList selection, int maximum, QWidget *parent = nullptr);

    // A long list: the sheet takes 80 % of its window's height.
    static constexpr double kPartHauteur = 0.8;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

    const QStringList &selection() const { return selection_; }
    QString sousTitre() const;
    QLineEdit *recherche() const { return recherche_; }
    QListView *liste() const { return liste_; }
    // The candidates listed now, in catalogue order.
    QStringList listes() const;
    // Whether the candidate's box can be changed now.
    bool modifiable(const QString &cle) const;
    void basculer(const QString &cle);
    void setRecherche(const QString &texte);

Q_SIGNALS:
    // "Enregistrer": the selection; "Annuler": nothing.
    void termine(std::optional<QStringList> selection);

private:
    void filtrer();

    QList<Candidat> candidats_;
    QStringList selection_;
    int maximum_;
    QLabel *sousTitre_ = nullptr;
    QLineEdit *recherche_ = nullptr;
    QListView *liste_ = nullptr;
    class ModeleCandidats *modele_ = nullptr;
};

} // namespace kovra
