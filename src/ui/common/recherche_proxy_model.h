#pragma once
// A list model filtered by a search query with the rule of the search field
// (KovraSearchField::correspond): a row is kept when the query, lower-cased
// and with its accents folded, is found in one of the row's texts. The
// texts of a row are, by default, the display texts of all its columns; a
// list says which roles hold its searchable texts when they are elsewhere.
//
//   auto *proxy = new RechercheProxyModel(this);
//   proxy->setSourceModel(modeleClients);
//   proxy->setRolesRecherche({RoleNom, RoleTelephone, RoleVille});
//   vue->setModel(proxy);
//   auto *champ = new KovraSearchField([proxy](const QString &t) { proxy->setRequete(t); },
//                                      QStringLiteral("Nom, téléphone, ville…"));
#include <QList>
#include <QSortFilterProxyModel>

namespace kovra {

class RechercheProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit RechercheProxyModel(QObject *parent = nullptr);

    const QString &requete() const { return requete_; }
    // The query as typed; an empty (or blank) query keeps every row.
    void setRequete(const QString &requete);
    // Roles read from every column of a row; empty: Qt::DisplayRole.
    void setRolesRecherche(QList<int> roles);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString requete_;
    QString requeteNormalisee_;
    QList<int> roles_;
};

} // namespace kovra
