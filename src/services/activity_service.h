#pragma once
// Tells the server that the application was opened by the signed-in user
// (server function "pingActivity", {"action": "ouverture", "platform": <os>}),
// at most once every 15 minutes per process. The home shell's start-up sends
// it; a failure is only logged, and still counts as a ping, so that a server
// that refuses is not asked again at every start of a shell.
#include "data/callable_client.h"

#include <QCoroTask>
#include <optional>

namespace kovra {

class Horloge;

class ActivityService
{
public:
    static inline const QString kFonction = QStringLiteral("pingActivity");
    static constexpr qint64 kIntervalleMs = 15 * 60 * 1000;

    static ActivityService &instance();

    // Never fails.
    QCoro::Task<void> ping();

    // The operating system's name as the server knows it: "windows", "macos"
    // or "linux".
    static QString plateforme();

    // Tests: the clock (the system's when null), the client, and forgetting
    // the last ping.
    void setHorloge(Horloge *horloge) { horloge_ = horloge; }
    void setClient(CallableClient client) { client_ = std::move(client); }
    void reinitialiser();
    const std::optional<qint64> &dernierPing() const { return dernierPing_; }

private:
    ActivityService() = default;

    CallableClient client_;
    Horloge *horloge_ = nullptr;
    std::optional<qint64> dernierPing_;
};

} // namespace kovra
