#pragma once
// Opening a PDF kept in file storage (a CV, a register document): fetched
// once through the shared file cache, then shown in the file viewer; a
// failed download shows the error dialog.
#include <QCoroTask>
#include <QString>

class QWidget;

namespace kovra {

class FileCache;

// "CV Mukendi" -> "CV Mukendi.pdf"; a name already ending in ".pdf" (any
// case) is kept.
QString nomDuPdf(const QString &nom);

QCoro::Task<void> ouvrirPdfDistant(QWidget *context, const QString &nom, const QString &adresse,
                                   FileCache *cache = nullptr);

} // namespace kovra
