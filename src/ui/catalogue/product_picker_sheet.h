#pragma once
// The sheet in which a user searches the catalogue and picks one item (the
// sales follow-up, returns, the pay settings, the operations list...). It
// follows the catalogue live (CatalogRepository::watch, inactive items
// included, shown greyed), filters by the typed text (the item's search text
// holds the query, lower case) and, when asked, offers a first row
// "Tous les produits" that removes the filter. Choosing a row closes the
// sheet with the item's id and name; the cross or Escape gives nothing.
//
//   auto choix = co_await ProductPickerSheet::choisir(this, {.tenantId = t,
//                                                          .titre = QStringLiteral("Produit suivi")});
#include "models/catalogue/catalog_item.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QListView;
class QStackedWidget;
class QAbstractItemModel;

namespace kovra {

class KovraSearchField;
class ArticlesPickerModel;

struct ChoixProduit
{
    QString id;
    QString name;
    bool operator==(const ChoixProduit &) const = default;
};

struct OptionsPicker
{
    QString tenantId;
    QString titre;
    QString sousTitre;
    bool offrirTout = false;
    bool servicesAussi = true;
    std::optional<ChoixProduit> courant;
};

class ProductPickerSheet : public QWidget
{
    Q_OBJECT
public:
    // The roles of the list's rows.
    enum Role { NomRole = Qt::UserRole + 1, LigneRole, IconeRole, InactifRole, CourantRole, IdRole };

    // Follows the catalogue of options.tenantId (none when it is empty: the
    // list is then fed by afficherArticles).
    explicit ProductPickerSheet(OptionsPicker options, QWidget *parent = nullptr);
    ~ProductPickerSheet() override;

    // Opens the sheet over `contexte`'s window; the chosen item or nothing.
    static QCoro::Task<std::optional<ChoixProduit>> choisir(QWidget *contexte, OptionsPicker options);

    void afficherArticles(QList<CatalogItem> articles);
    // The current query (trimmed, lower case).
    const QString &requete() const { return requete_; }

    KovraSearchField *recherche() const { return recherche_; }
    QListView *liste() const { return liste_; }
    QLabel *messageVide() const { return vide_; }
    QAbstractItemModel *modele() const;
    bool enChargement() const;

Q_SIGNALS:
    void choisi(const kovra::ChoixProduit &choix);

private:
    void filtrer();
    void activer(const QModelIndex &index);

    OptionsPicker options_;
    QString requete_;
    std::optional<QList<CatalogItem>> articles_;
    KovraSearchField *recherche_ = nullptr;
    QStackedWidget *pile_ = nullptr;
    QListView *liste_ = nullptr;
    QLabel *vide_ = nullptr;
    ArticlesPickerModel *modele_ = nullptr;
    Subscription suivi_;
};

} // namespace kovra
