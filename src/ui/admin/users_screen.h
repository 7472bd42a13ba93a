#pragma once
// The screen on which an administrator manages the workspace's staff
// accounts: every account of tenants/<t>/users followed live (the viewer's
// own first when the collection has no document of his), searched by name,
// e-mail or role key, narrowed by the state tiles "Actifs", "Accès coupé",
// "Supprimés" (administrators: tenants/<t>/comptesSupprimes, followed live
// too) and "Tous", each with its count. A row opens the edit form; its menu
// runs the account actions; "Nouveau compte" opens the create form. The
// screen writes nothing; the two streams open once per screen.
#include "models/compte_equipe.h"
#include "ui/admin/formulaires_compte.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QWidget>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace kovra {

class KovraSearchField;

class ModeleComptes : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setComptes(QList<CompteEquipe> comptes, QString uidVue);
    const QList<CompteEquipe> &comptes() const { return comptes_; }
    const QString &uidVue() const { return uidVue_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CompteEquipe> comptes_;
    QString uidVue_;
};

class ModeleSupprimes : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setSupprimes(QList<CompteSupprime> supprimes);
    const QList<CompteSupprime> &supprimes() const { return supprimes_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CompteSupprime> supprimes_;
};

class UsersScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UsersScreen(ContexteComptes contexte = ContexteComptes::session(), QWidget *parent = nullptr);
    ~UsersScreen() override;

    // What the screen shows now (tests and the screenshots read them).
    const QString &tuile() const { return tuile_; }
    void choisirTuile(const QString &tuile);
    void chercher(const QString &texte);
    ModeleComptes *modeleComptes() const { return comptes_; }
    ModeleSupprimes *modeleSupprimes() const { return supprimes_; }
    QListView *listeComptes() const { return listeComptes_; }
    QString texteVide() const;
    // "Actifs (2)"... in display order.
    QStringList libellesTuiles() const;
    bool suitLesSupprimes() const { return fluxSupprimes_.active(); }
    // The account actions and forms for a row (the delegate's buttons).
    void modifier(int ligne);
    void ouvrirMenu(int ligne, const QPoint &global);
    void creer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ouvrirFlux();
    void surComptes(const QList<CompteEquipe> &comptes);
    void surSupprimes(const QList<CompteSupprime> &supprimes);
    void reconstruire();

    ContexteComptes contexte_;
    std::optional<AppUser> viewer_;
    QString q_;
    QString tuile_ = kTuileActifs;
    std::optional<QList<CompteEquipe>> recus_;
    QList<CompteSupprime> supprimesRecus_;
    Subscription fluxComptes_;
    Subscription fluxSupprimes_;

    KovraSearchField *recherche_ = nullptr;
    QWidget *tuiles_ = nullptr;
    QList<QPushButton *> boutonsTuiles_;
    QStackedWidget *pages_ = nullptr;
    QWidget *attente_ = nullptr;
    QLabel *vide_ = nullptr;
    QListView *listeComptes_ = nullptr;
    QListView *listeSupprimes_ = nullptr;
    ModeleComptes *comptes_ = nullptr;
    ModeleSupprimes *supprimes_ = nullptr;
    QPushButton *nouveau_ = nullptr;
};

} // namespace kovra
