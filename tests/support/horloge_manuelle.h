#pragma once
// A clock that moves only when a test says so: avancer() runs, in order of
// their due time (then of scheduling), every timer due within the step, at
// its own time, including the timers that those functions schedule.
#include "utils/horloge.h"

#include <map>
#include <memory>
#include <utility>

namespace kovra::test {

class HorlogeManuelle final : public Horloge
{
public:
    explicit HorlogeManuelle(qint64 departMs = 1'800'000'000'000) : maintenant_(departMs) {}

    qint64 maintenantMs() const override { return maintenant_; }

    Subscription apres(int delaiMs, std::function<void()> fn) override
    {
        const auto cle = std::make_pair(maintenant_ + qMax(0, delaiMs), suivant_++);
        attente_->emplace(cle, std::move(fn));
        std::weak_ptr<Attente> faible = attente_;
        return Subscription([faible, cle] {
            if (auto attente = faible.lock())
                attente->erase(cle);
        });
    }

    void avancer(qint64 ms)
    {
        const qint64 fin = maintenant_ + ms;
        while (!attente_->empty() && attente_->begin()->first.first <= fin) {
            auto it = attente_->begin();
            maintenant_ = it->first.first;
            std::function<void()> fn = std::move(it->second);
            attente_->erase(it);
            fn();
        }
        maintenant_ = fin;
    }

    // Timers not yet run.
    std::size_t enAttente() const { return attente_->size(); }

private:
    using Attente = std::map<std::pair<qint64, quint64>, std::function<void()>>;
    qint64 maintenant_;
    quint64 suivant_ = 0;
    std::shared_ptr<Attente> attente_ = std::make_shared<Attente>();
};

} // namespace kovra::test
