#pragma once
// The kind of a medium as the media library files it.
#include <QString>

namespace kovra {

// "image", "video" or "audio" when the MIME type, in lower case, begins with
// "image/", "video/" or "audio/"; "document" for anything else.
QString typeDeMime(const QString &mimeType);

} // namespace kovra
