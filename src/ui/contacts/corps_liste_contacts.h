#pragma once
// What the paged contact lists (ContactsScreen, ClientsDirectoryScreen) lay
// out the same way under their search field, and how they decide what
// shows: the count line (its text, and a small ring while a page or a search
// runs), then one of four pages: the wait for the first page, the list, the
// empty text, or the error view (cloud, title, the error's text and
// "Réessayer", which emits reessayer()). Also the ring of the list's footer
// row while pages remain, the test of a scroll near the end, and the
// floating add button with its place.
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractItemView;
class QLabel;
class QModelIndex;
class QPushButton;
class QStackedLayout;

namespace kovra {

class IndicateurProgression;

class CorpsListeContacts : public QWidget
{
    Q_OBJECT
public:
    enum class Page { chargement, liste, vide, erreur };

    // What the screen knows at each redraw.
    struct Etat
    {
        bool rienCharge = false;   // the first page is still awaited
        bool enCours = false;      // a page or a search runs
        std::optional<QString> erreur;
        bool sansDonnees = false;  // nothing the error view would hide
        bool afficheeVide = false; // the list shown is empty
        QString ligneCompte;
        QString messageVide;
    };

    // `liste`: the list page (the body takes it); `titreErreur`: the error view's title.
    CorpsListeContacts(QWidget *liste, const QString &titreErreur, QWidget *parent = nullptr);

    // The page for a state: the wait until the first page, the error view only
    // when there is nothing to show, else the list or the empty text.
    static Page pageDe(const Etat &etat);
    void afficher(const Etat &etat);

    Page page() const;
    // "chargement", "liste", "vide" or "erreur".
    QString etat() const;
    QPushButton *boutonReessayer() const { return reessayer_; }

    // The ring on a list's footer row (set once per footer index).
    static void poserAnneauDePied(QAbstractItemView *vue, const QModelIndex &pied);
    // Whether `vue` is scrolled to within `marge` px of its end.
    static bool presDeLaFin(const QAbstractItemView *vue, int marge);
    // The floating add button of a list screen, laid over `ecran`, and its
    // place at the bottom right (at least `minimum` in size).
    static QPushButton *boutonAjout(const QString &texte, const QString &nom, QWidget *ecran);
    static void placerBoutonAjout(QPushButton *bouton, QSize minimum);

Q_SIGNALS:
    void reessayer();

private:
    QLabel *compte_ = nullptr;
    IndicateurProgression *anneauCompte_ = nullptr;
    QStackedLayout *pages_ = nullptr;
    QLabel *vide_ = nullptr;
    QLabel *texteErreur_ = nullptr;
    QPushButton *reessayer_ = nullptr;
};

} // namespace kovra
