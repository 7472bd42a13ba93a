#include "ui/common/forms/pdf_distant.h"

#include "platform/backend/embedded/http_server.h"
#include "platform/plugins/external_links.h"
#include "platform/plugins/file_cache.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(PdfDistant, NameOfTheFile)
{
    EXPECT_EQ(nomDuPdf(QStringLiteral("CV Mukendi")), QStringLiteral("CV Mukendi.pdf"));
    EXPECT_EQ(nomDuPdf(QStringLiteral("Registre.PDF")), QStringLiteral("Registre.PDF"));
    EXPECT_EQ(nomDuPdf(QStringLiteral("contrat.pdf")), QStringLiteral("contrat.pdf"));
    EXPECT_EQ(nomDuPdf(QStringLiteral("note.pdf.txt")), QStringLiteral("note.pdf.txt.pdf"));
}

TEST(PdfDistant, TheDownloadedFileGoesToTheViewer)
{
    backend::HttpServer serveur;
    ASSERT_TRUE(serveur.listen(0).ok());
    serveur.route("GET", QStringLiteral("/cv.pdf"), [](const backend::HttpRequest &, backend::HttpResponder &r) {
        r.respond(200, QByteArrayLiteral("%PDF-1.4\n%%EOF\n"), "application/pdf");
    });
    QStringList ouverts;
    ExternalLinks::setHandler([&](const QUrl &url) {
        ouverts.append(url.toLocalFile());
        return true;
    });
    QTemporaryDir dossier;
    FileCache cache(dossier.path());
    QWidget ecran;
    test::await(ouvrirPdfDistant(&ecran, QStringLiteral("CV"), serveur.baseUrl() + QStringLiteral("/cv.pdf"), &cache));
    ExternalLinks::setHandler({});
    ASSERT_EQ(ouverts.size(), 1);
    EXPECT_TRUE(ouverts.front().startsWith(dossier.path()));
}

} // namespace
