#pragma once
// Removing a stored file that a record no longer needs (a quick reply's
// media, a message's attachment), by its download address. Files of the
// company media library are shared by many records and are never removed
// from here; addresses that are not the file storage's are left alone.
#include <QCoroTask>
#include <QString>

namespace kovra {

// Whether the address names a file of the media library (a "mediatheque"
// folder in its path, encoded or not).
bool estDansLaMediatheque(const QString &url);

// Deletes the file behind the download address; nothing for an empty
// address, a file of the media library or an address of another service.
// Failures are logged and never reach the caller.
QCoro::Task<void> deleteStorageByUrl(QString url);

} // namespace kovra
