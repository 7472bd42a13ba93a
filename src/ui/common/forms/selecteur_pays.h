#pragma once
// The country picker of the phone field: a search box (name, ISO code or
// dialling code) over the list of countries, the current one selected; a
// click on a row closes it with that country, "Annuler" with none.
#include "models/telephone.h"

#include <QAbstractListModel>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace kovra {

class PaysModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { IsoRole = Qt::UserRole + 1, IndicatifRole, DrapeauRole };

    using QAbstractListModel::QAbstractListModel;

    void setPays(QList<Pays> pays);
    const QList<Pays> &pays() const { return pays_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Pays> pays_;
};

class SelecteurPays : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kAucun = QStringLiteral("Aucun pays ne correspond.");

    SelecteurPays(const Pays &actuel, QWidget *parent = nullptr);

    // The country chosen, once the dialog is accepted.
    const std::optional<Pays> &choix() const { return choix_; }

    QLineEdit *recherche() const { return recherche_; }
    QListView *liste() const { return liste_; }
    const PaysModel &modele() const { return *modele_; }
    bool aucunResultat() const;

    // Closes the dialog with that country.
    void choisir(const Pays &pays);

private:
    void filtrer(const QString &requete);

    Pays actuel_;
    std::optional<Pays> choix_;
    QLineEdit *recherche_ = nullptr;
    QListView *liste_ = nullptr;
    PaysModel *modele_ = nullptr;
    QStackedWidget *pile_ = nullptr;
    QLabel *vide_ = nullptr;
};

} // namespace kovra
