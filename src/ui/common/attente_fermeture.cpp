#include "ui/common/attente_fermeture.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>
#include <memory>

namespace kovra {

namespace {

// Outlives the dialog it listens to: the awaiting coroutine owns it, so the
// resumption (queued by QCoro) still finds its sender when the dialog has
// deleted itself in the meantime.
class Porteur : public QObject
{
    Q_OBJECT
public:
    void donner(int code)
    {
        if (donne_)
            return;
        donne_ = true;
        code_ = code;
        Q_EMIT fin();
    }
    bool donne() const { return donne_; }
    int code() const { return code_; }

Q_SIGNALS:
    void fin();

private:
    bool donne_ = false;
    int code_ = QDialog::Rejected;
};

} // namespace

QCoro::Task<int> attendreFermeture(QDialog *d)
{
    if (!d)
        co_return int(QDialog::Rejected);
    auto porteur = std::make_shared<Porteur>();
    QObject::connect(d, &QDialog::finished, porteur.get(), [p = porteur.get()](int code) { p->donner(code); });
    QObject::connect(d, &QObject::destroyed, porteur.get(), [p = porteur.get()] { p->donner(QDialog::Rejected); });
    if (!porteur->donne())
        co_await qCoro(porteur.get(), &Porteur::fin);
    co_return porteur->code();
}

} // namespace kovra

#include "attente_fermeture.moc"
