#pragma once
// The one way to listen to a live source and to stop listening.
//
// Whoever starts listening (a document or query snapshot, a network watch,
// a local table) gets a Subscription. Destroying it, or calling cancel(),
// stops the deliveries; cancel() is idempotent and safe from inside the
// listener's own callback. Controllers keep theirs in a SubscriptionBag and
// clear it when they stop.
#include <functional>
#include <utility>
#include <vector>

namespace kovra {

class Subscription
{
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    Subscription(Subscription &&other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto c = std::exchange(cancel_, {}))
            c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

class SubscriptionBag
{
public:
    void add(Subscription s) { items_.push_back(std::move(s)); }
    void clear()
    {
        auto items = std::move(items_);
        items_.clear();
        for (auto &s : items)
            s.cancel();
    }
    bool empty() const { return items_.empty(); }
    ~SubscriptionBag() { clear(); }

private:
    std::vector<Subscription> items_;
};

} // namespace kovra
