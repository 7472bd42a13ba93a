#include "services/envois_en_attente.h"

namespace kovra {

void EnvoisEnAttente::demarrer(const QString &tenantId)
{
    if (tenantId.isEmpty())
        return;
    tenantId_ = tenantId;
    Q_EMIT enAttenteChanged(enAttente_);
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
