#include "ui/common/forms/fermeture.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>
#include <memory>

namespace kovra {

namespace {

class Relais : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fin(int resultat);
};

} // namespace

QCoro::Task<int> attendreFermeture(QDialog *dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    auto relais = std::make_unique<Relais>();
    Relais *r = relais.get();
    QObject::connect(dialog, &QDialog::finished, r, &Relais::fin);
    QObject::connect(dialog, &QObject::destroyed, r, [r] { Q_EMIT r->fin(QDialog::Rejected); });
    const int resultat = co_await qCoro(r, &Relais::fin);
    co_return resultat;
}

} // namespace kovra

#include "fermeture.moc"
