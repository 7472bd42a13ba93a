#pragma once
// At every start, before anything is read: the application's folders are
// kept to the account that runs it (0700) and every file in them too (0600),
// whatever the umask they were made under: preferences, logs, the embedded
// backend's files, the local store and the private copies waiting to be
// sent. The preferences file is made private before its first write.
namespace kovra::app {

void protegerLesDonnees();

} // namespace kovra::app
