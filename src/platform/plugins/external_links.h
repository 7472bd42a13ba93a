#pragma once
// Opening an address ("https:", "mailto:", "tel:") in the system's own
// application: the browser, the e-mail program, the dialler. The answer says
// whether the system took it. Tests replace the system with a handler of
// their own.
#include <QUrl>
#include <functional>

namespace kovra {

class ExternalLinks
{
public:
    using Handler = std::function<bool(const QUrl &)>;

    // False for an invalid or empty address, or when the system refuses.
    static bool open(const QUrl &url);

    // Replaces the system; an empty handler restores it.
    static void setHandler(Handler handler);
};

} // namespace kovra
