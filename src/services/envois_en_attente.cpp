#include "services/envois_en_attente.h"

#include <QFileInfo>

namespace kovra {

void EnvoisEnAttente::demarrer(const QString &tenantId)
{
    if (tenantId.isEmpty())
        return;
    tenantId_ = tenantId;
    Q_EMIT enAttenteChanged(enAttente_);
}

void EnvoisEnAttente::publier(int n)
{
    enAttente_ = n;
    Q_EMIT enAttenteChanged(enAttente_);
}

QHash<QString, QString> PhotosEnAttente::fichiers() const
{
    QHash<QString, QString> existants;
    for (auto i = fichiers_.cbegin(); i != fichiers_.cend(); ++i)
        if (QFileInfo::exists(i.value()))
            existants.insert(i.key(), i.value());
    return existants;
}

void PhotosEnAttente::ajouter(const QString &itemId, const QString &chemin)
{
    if (itemId.isEmpty() || chemin.isEmpty())
        return;
    fichiers_.insert(itemId, chemin);
    publier(int(fichiers_.size()));
    Q_EMIT fichiersChanges();
}

void PhotosEnAttente::retirer(const QString &itemId)
{
    if (fichiers_.remove(itemId) == 0)
        return;
    publier(int(fichiers_.size()));
    Q_EMIT fichiersChanges();
}

PhotosEnAttente &PhotosEnAttente::instance()
{
    static PhotosEnAttente *service = new PhotosEnAttente;
    return *service;
}

FichiersTravailleur &FichiersTravailleur::instance()
{
    static FichiersTravailleur *service = new FichiersTravailleur;
    return *service;
}

} // namespace kovra
