#include "ui/email/attachment_viewer_screen.h"

#include "platform/plugins/external_links.h"
#include "utils/log.h"

#include <QFileInfo>
#include <QUrl>

namespace kovra {

bool AttachmentViewerScreen::open(QWidget *, const QString &chemin, const QString &nom, const QString &typeMime)
{
    if (!QFileInfo(chemin).isFile())
        return false;
    log::line(QStringLiteral("FICHIER"), QStringLiteral("ouverture de %1 (%2)").arg(nom, typeMime));
    return ExternalLinks::open(QUrl::fromLocalFile(chemin));
}

} // namespace kovra
