#pragma once
// The form of one internal link, new or edited, shown in a sheet by the
// links screen: title, description, address, how it opens, and which agents
// may use it (administrators always may). Saving checks the title and the
// address, writes through the repository and emits enregistre(); a failure
// stays on the form with its reason. Its heading ("Nouveau lien", "Modifier
// le lien") is the sheet's header.
#include "data/liens_internes_repository.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kovra {

class FicheLien : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeuilRecherche = 9;

    FicheLien(LiensInternesRepository depot, std::optional<LienInterne> lien, QList<CompteEspace> comptes,
              QString majPar, QWidget *parent = nullptr);

    // Tests and the sheet: the fields.
    QLineEdit *champTitre() const { return titre_; }
    QPlainTextEdit *champDescription() const { return description_; }
    QLineEdit *champLien() const { return url_; }
    QLineEdit *champRecherche() const { return recherche_; }
    QPushButton *boutonEnregistrer() const { return enregistrer_; }
    QString erreur() const;
    QString ouverture() const;
    void setOuverture(const QString &ouverture);
    const QStringList &coches() const { return coches_; }
    void cocher(const QString &uid, bool coche);
    // The names of the accounts listed now (after the search).
    QStringList comptesAffiches() const;
    QString compteurCoches() const;

    void enregistrerMaintenant();

Q_SIGNALS:
    void enregistre();

private:
    void remplirComptes();
    void montrerErreur(const QString &texte);
    void majAide();

    LiensInternesRepository depot_;
    std::optional<LienInterne> lien_;
    QList<CompteEspace> agents_;
    QString majPar_;
    QStringList coches_;

    QLineEdit *titre_ = nullptr;
    QPlainTextEdit *description_ = nullptr;
    QLineEdit *url_ = nullptr;
    QRadioButton *ici_ = nullptr;
    QRadioButton *systeme_ = nullptr;
    QLabel *aideOuverture_ = nullptr;
    QLabel *compteur_ = nullptr;
    QLineEdit *recherche_ = nullptr;
    QWidget *liste_ = nullptr;
    QVBoxLayout *listeLayout_ = nullptr;
    QLabel *erreur_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
    bool enCours_ = false;
};

} // namespace kovra
