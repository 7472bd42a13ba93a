#pragma once
// The link between this device and the embedded backend's server side.
//
// Online: everything answers. Offline: every server call fails at once with
// "unavailable" (or the service's own network code). Frozen: the document
// channel hangs (calls neither answer nor fail until the link changes) while
// plain HTTPS (server functions, file downloads, sign-in) still answers —
// the state a stalled live connection leaves a real client in.
#include <QObject>

namespace kovra::backend {

class NetworkLink : public QObject
{
    Q_OBJECT
public:
    enum class State { Online, Offline, Frozen };
    Q_ENUM(State)

    explicit NetworkLink(QObject *parent = nullptr) : QObject(parent) {}

    State state() const { return state_; }
    bool documentsReachable() const { return state_ == State::Online; }
    bool httpsReachable() const { return state_ != State::Offline; }

    void setState(State s)
    {
        if (s == state_)
            return;
        state_ = s;
        Q_EMIT stateChanged(s);
    }

Q_SIGNALS:
    void stateChanged(kovra::backend::NetworkLink::State state);

private:
    State state_ = State::Online;
};

} // namespace kovra::backend
