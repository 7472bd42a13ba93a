#pragma once
// A live source that resubscribes by itself. The database's live queries
// break on network changes, on rights refusals while a sign-in is being
// restored and on quota errors; a ResilientStream hides that:
//
// - any number of listeners share one source subscription, opened with the
//   first listener and closed with the last (the last value is kept);
// - a listener that joins after a value was received gets that value first
//   (from the event loop, before any newer value), then every later one;
// - after a source error the source is opened again after 1, 2, 4, 8, then
//   16 s (120 s + 1.5 s per failure for quota errors); the first two
//   consecutive errors reach no listener, the third and later ones do, and
//   the stream never ends because of them;
// - a rights refusal first calls the surRefusServeur hook (a fresh identity
//   token) and waits for it; values served by the device's cache do not end
//   a run of failures (only an answer of the server does), so a refusal that
//   keeps coming back is retried less and less often;
// - an error that no retry can mend (a damaged or lost file, a revoked
//   session: estSansRemede) reaches every listener at once, is logged once,
//   and the source is not opened again while these listeners stay.
#include "platform/backend/backend_error.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kovra {

using StreamErrorCallback = std::function<void(const backend::BackendError &)>;

// The process-wide hook that renews the identity token after a rights
// refusal; empty until the sign-in controller installs it.
using SurRefusServeur = std::function<QCoro::Task<void>()>;
void setSurRefusServeur(SurRefusServeur hook);
const SurRefusServeur &surRefusServeur();

// Error classes, on the lower-cased text form of an error.
// A rights refusal: "permission-denied" or "permission_denied".
bool estRefus(const QString &errorText);
// A quota error: "resource-exhausted", "resource_exhausted" or "quota exceeded".
bool estQuotaDepasse(const QString &errorText);

// An error that retrying cannot mend: lost or damaged data ("data-loss", a
// malformed database file), a revoked identity token or a disabled account.
bool estSansRemede(const backend::BackendError &error);

// Wait before the next opening after the n-th consecutive failure, in ms:
// 2^(min(max(n,1),5)-1) s, or 120 s + 1.5 s * n for a quota error.
qint64 delaiResouscriptionMs(int echecs, bool quota);

namespace detail {
// The non-template steps of a stream's error path.
void journaliserEchec(int echecs, const backend::BackendError &error);
void journaliserAbandon(const backend::BackendError &error);
// Whether a value came from the server (not from the device's cache).
template <typename T>
bool vientDuServeur(const T &value)
{
    if constexpr (requires { value.metadata().fromCache; })
        return !value.metadata().fromCache;
    else
        return true;
}
int attenteMinuteur(qint64 delayMs);
// Runs the hook (when set) and calls `ensuite` once it has completed, its
// failure ignored; false (and `ensuite` not called) when no hook is set.
bool appelerSurRefus(std::function<void()> ensuite);
void plusTard(int ms, std::function<void()> fn);
} // namespace detail

template <typename T>
class ResilientStream
{
public:
    using Listener = std::function<void(const T &)>;
    // Opens a fresh source: delivers its values and errors to the callbacks
    // until the returned subscription is cancelled. May throw
    // BackendException (taken as a source error).
    using Opener = std::function<Subscription(Listener onNext, StreamErrorCallback onError)>;

    ResilientStream() = default;
    explicit ResilientStream(Opener ouvrir) : state_(std::make_shared<State>())
    {
        state_->ouvrir = std::move(ouvrir);
        state_->self = state_;
    }

    bool isValid() const { return state_ != nullptr; }

    // The subscription keeps the stream alive while it is active.
    Subscription listen(Listener onNext, StreamErrorCallback onError = {}) const
    {
        return State::listen(state_, std::move(onNext), std::move(onError));
    }

    // For tests and diagnostics.
    int listenerCount() const { return state_ ? int(state_->listeners.size()) : 0; }
    bool sourceOpen() const { return state_ && state_->sourceOpen; }
    int failureCount() const { return state_ ? state_->failures : 0; }

private:
    struct Entry
    {
        Listener onNext;
        StreamErrorCallback onError;
        bool replayPending = false;
    };

    struct State
    {
        Opener ouvrir;
        std::weak_ptr<State> self;
        std::map<quint64, Entry> listeners;
        quint64 nextListener = 1;
        Subscription source;
        bool sourceOpen = false;
        bool abandoned = false; // an error without remedy: no reopening while these listeners stay
        quint64 sourceGen = 0; // callbacks of an older opening are ignored
        quint64 timerGen = 0;  // a timer of an older arming does nothing
        int failures = 0;
        std::optional<T> last;

        static Subscription listen(const std::shared_ptr<State> &state, Listener onNext, StreamErrorCallback onError)
        {
            if (!state)
                return {};
            const quint64 id = state->nextListener++;
            state->listeners.emplace(id, Entry{std::move(onNext), std::move(onError), state->last.has_value()});
            if (state->last) {
                std::weak_ptr<State> weak = state;
                detail::plusTard(0, [weak, id] {
                    if (auto s = weak.lock())
                        s->flushReplay(id);
                });
            }
            if (!state->sourceOpen && !state->abandoned)
                state->open();
            return Subscription([state, id] { state->remove(id); });
        }

        void flushReplay(quint64 id)
        {
            auto it = listeners.find(id);
            if (it == listeners.end() || !it->second.replayPending || !last)
                return;
            it->second.replayPending = false;
            Listener fn = it->second.onNext;
            const T value = *last;
            if (fn)
                fn(value);
        }

        void remove(quint64 id)
        {
            if (listeners.erase(id) == 0 || !listeners.empty())
                return;
            ++timerGen;
            failures = 0;
            abandoned = false;
            closeSource();
        }

        void closeSource()
        {
            ++sourceGen;
            sourceOpen = false;
            Subscription old = std::move(source);
            old.cancel();
        }

        void open()
        {
            const quint64 gen = ++sourceGen;
            sourceOpen = true;
            std::weak_ptr<State> weak = self;
            Listener valeurs = [weak, gen](const T &value) {
                if (auto s = weak.lock())
                    s->onValue(gen, value);
            };
            StreamErrorCallback erreurs = [weak, gen](const backend::BackendError &error) {
                if (auto s = weak.lock())
                    s->onError(gen, error);
            };
            Subscription sub;
            std::optional<backend::BackendError> thrown;
            try {
                sub = ouvrir(std::move(valeurs), std::move(erreurs));
            } catch (const backend::BackendException &e) {
                thrown = e.error();
            } catch (const std::exception &e) {
                thrown = backend::BackendError{backend::ErrorDomain::Firestore, QString::fromLatin1(backend::code::Unknown),
                                               QString::fromUtf8(e.what())};
            }
            if (gen != sourceGen) {
                // Failed (or closed) while opening.
                sub.cancel();
                return;
            }
            source = std::move(sub);
            if (thrown)
                onError(gen, *thrown);
        }

        void onValue(quint64 gen, const T &value)
        {
            if (gen != sourceGen || !sourceOpen)
                return;
            if (detail::vientDuServeur(value))
                failures = 0;
            auto keepAlive = self.lock();
            // Late listeners first get the value they joined on.
            for (quint64 id : ids())
                flushReplay(id);
            last = value;
            for (quint64 id : ids()) {
                auto it = listeners.find(id);
                if (it == listeners.end())
                    continue;
                Listener fn = it->second.onNext;
                if (fn)
                    fn(value);
            }
        }

        void onError(quint64 gen, const backend::BackendError &error)
        {
            if (gen != sourceGen || !sourceOpen)
                return;
            auto keepAlive = self.lock();
            closeSource();
            if (listeners.empty())
                return;
            const int n = ++failures;
            const bool sansRemede = estSansRemede(error);
            if (sansRemede) {
                abandoned = true;
                detail::journaliserAbandon(error);
            } else {
                detail::journaliserEchec(n, error);
            }
            if (n >= 3 || sansRemede) {
                for (quint64 id : ids()) {
                    auto it = listeners.find(id);
                    if (it == listeners.end())
                        continue;
                    StreamErrorCallback fn = it->second.onError;
                    if (fn)
                        fn(error);
                }
                if (listeners.empty() || sansRemede)
                    return;
            }
            const QString text = error.toString();
            const bool quota = estQuotaDepasse(text);
            if (estRefus(text)) {
                std::weak_ptr<State> weak = self;
                const bool hooked = detail::appelerSurRefus([weak, n, quota] {
                    auto s = weak.lock();
                    if (s && !s->listeners.empty())
                        s->arm(n, quota);
                });
                if (hooked)
                    return;
            }
            arm(n, quota);
        }

        void arm(int n, bool quota)
        {
            const quint64 gen = ++timerGen;
            std::weak_ptr<State> weak = self;
            detail::plusTard(detail::attenteMinuteur(delaiResouscriptionMs(n, quota)), [weak, gen] {
                auto s = weak.lock();
                if (!s || gen != s->timerGen || s->listeners.empty() || s->sourceOpen)
                    return;
                s->open();
            });
        }

        std::vector<quint64> ids() const
        {
            std::vector<quint64> out;
            out.reserve(listeners.size());
            for (const auto &[id, entry] : listeners)
                out.push_back(id);
            return out;
        }
    };

    std::shared_ptr<State> state_;
};

template <typename T>
ResilientStream<T> resilientStream(typename ResilientStream<T>::Opener ouvrir)
{
    return ResilientStream<T>(std::move(ouvrir));
}

} // namespace kovra
