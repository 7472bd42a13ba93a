#pragma once
// Showing one local file (a PDF, an image, a document) to the user. Its
// least form: the file is handed to the system's own viewer for its type;
// the in-app viewer with print and save comes with the mail screens.
#include <QString>

class QWidget;

namespace kovra {

class AttachmentViewerScreen
{
public:
    // False when the system could not open the file.
    static bool open(QWidget *context, const QString &chemin, const QString &nom, const QString &typeMime);
};

} // namespace kovra
