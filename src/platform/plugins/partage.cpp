#include "platform/plugins/partage.h"

#include "utils/log.h"

namespace kovra {

namespace {

Partage::Handler &handler()
{
    static Partage::Handler instance;
    return instance;
}

} // namespace

bool Partage::partager(const DemandePartage &demande)
{
    if (!demande.fichier && demande.texte.isEmpty())
        return false;
    if (handler())
        return handler()(demande);
    log::line(QStringLiteral("PARTAGE"), QStringLiteral("aucun partage système sur ce poste"));
    return false;
}

void Partage::setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace kovra
