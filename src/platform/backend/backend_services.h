#pragma once
// The backend the application works with — the "default app": sign-in,
// documents, file storage, the link state and where server functions live.
// Installed once at start-up (embedded or hosted); repositories and services
// read it through current().
#include <QString>

namespace kovra::backend {

class Auth;
class Firestore;
class FileStorage;
class NetworkLink;

struct BackendServices
{
    Auth *auth = nullptr;
    Firestore *firestore = nullptr;
    FileStorage *storage = nullptr;
    NetworkLink *link = nullptr;     // embedded only: the simulated link (nullptr when hosted)
    QString functionsBaseUrl;        // "<base>/<function name>" is a server function
    // Why the server functions cannot be reached at all (French); nothing is
    // sent anywhere while it is set.
    QString functionsFault;

    bool isReady() const { return auth && firestore && storage; }

    static const BackendServices &current();
    static void install(const BackendServices &services);
    static void clear();
};

} // namespace kovra::backend
