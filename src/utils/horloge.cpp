#include "utils/horloge.h"

#include <QDateTime>
#include <QTimer>
#include <QPointer>

namespace kovra {

namespace {

class HorlogeSysteme final : public Horloge
{
public:
    qint64 maintenantMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    Subscription apres(int delaiMs, std::function<void()> fn) override
    {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QPointer<QTimer> garde(timer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
            timer->deleteLater();
            fn();
        });
        timer->start(qMax(0, delaiMs));
        return Subscription([garde] {
            if (garde) {
                garde->stop();
                garde->deleteLater();
            }
        });
    }
};

} // namespace

Horloge &Horloge::systeme()
{
    static HorlogeSysteme horloge;
    return horloge;
}

} // namespace kovra
