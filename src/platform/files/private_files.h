#pragma once
// Keeps the application's data to the account that runs it: folders readable
// by their owner only (0700) and files too (0600), whatever the umask. The
// data folders hold the sign-in store, the device session, the local store,
// stored uploads and the preferences; any other local account must not read
// them. Called where data folders and files are created, and once at start
// over the existing ones.
//
// On Windows the user's profile already keeps these folders private: the
// calls succeed without changing anything.
#include <QString>

namespace kovra::platform {

// Creates the folder (and its missing parents) and makes it private. False
// when it cannot be created or its mode cannot be set.
bool makePrivateDir(const QString &path);

// Makes an existing file private; a missing file is left alone (true).
bool makePrivateFile(const QString &path);

// A SQLite file and its companions (-wal, -shm, -journal), those that exist.
void makePrivateDatabase(const QString &path);

// Every folder and file under root (root included) made private; symbolic
// links are not followed. Answers how many modes were changed.
int makePrivateTree(const QString &root);

// Whether the path is private (on Windows: always).
bool isPrivate(const QString &path);

} // namespace kovra::platform
