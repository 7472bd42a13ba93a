#include "ui/common/forms/pdf_distant.h"

#include "platform/plugins/file_cache.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/fermeture.h"
#include "ui/email/attachment_viewer_screen.h"
#include "utils/log.h"

#include <QPointer>
#include <QWidget>

namespace kovra {

QString nomDuPdf(const QString &nom)
{
    return nom.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? nom : nom + QStringLiteral(".pdf");
}

QCoro::Task<void> ouvrirPdfDistant(QWidget *context, const QString &nom, const QString &adresse, FileCache *cache)
{
    QPointer<QWidget> ctx(context);
    FileCache &fichiers = cache ? *cache : FileCache::instance();
    QString chemin;
    bool echec = false;
    try {
        chemin = co_await fichiers.fichier(QUrl(adresse));
    } catch (const std::exception &e) {
        log::failure(QStringLiteral("PDF"), QStringLiteral("Téléchargement du document"), QString::fromUtf8(e.what()));
        echec = true;
    }
    // A coroutine cannot wait inside a handler.
    if (echec) {
        co_await afficherErreurRacine(QStringLiteral("Impossible d'ouvrir le document. Vérifiez le réseau."));
        co_return;
    }
    AttachmentViewerScreen::open(ctx, chemin, nomDuPdf(nom), QStringLiteral("application/pdf"));
}

} // namespace kovra
