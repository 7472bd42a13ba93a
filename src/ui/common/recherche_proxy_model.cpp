#include "ui/common/recherche_proxy_model.h"

#include "ui/common/kovra_search_field.h"

namespace kovra {

RechercheProxyModel::RechercheProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void RechercheProxyModel::setRequete(const QString &requete)
{
    const QString normalisee = KovraSearchField::normalise(requete);
    requete_ = requete;
    if (normalisee == requeteNormalisee_)
        return;
    requeteNormalisee_ = normalisee;
    invalidateRowsFilter();
}

void RechercheProxyModel::setRolesRecherche(QList<int> roles)
{
    roles_ = std::move(roles);
    invalidateRowsFilter();
}

bool RechercheProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (requeteNormalisee_.isEmpty())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return true;
    QStringList textes;
    const int colonnes = source->columnCount(sourceParent);
    static const QList<int> kAffichage{Qt::DisplayRole};
    const QList<int> &roles = roles_.isEmpty() ? kAffichage : roles_;
    for (int c = 0; c < colonnes; ++c) {
        const QModelIndex index = source->index(sourceRow, c, sourceParent);
        for (int role : roles) {
            const QVariant v = index.data(role);
            if (v.canConvert<QStringList>() && v.typeId() == QMetaType::QStringList)
                textes += v.toStringList();
            else
                textes << v.toString();
        }
    }
    return KovraSearchField::correspondNormalisee(requeteNormalisee_, textes);
}

} // namespace kovra
