#include "ui/common/forms/fermeture.h"

#include "ui/common/attente_fermeture.h"
#include "ui/common/navigateur.h"

#include <QCoroSignal>
#include <QDialog>
#include <QVBoxLayout>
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

QCoro::Task<void> montrerPage(QWidget *context, QWidget *page)
{
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (Navigateur *navigateur = Navigateur::de(context)) {
        navigateur->pousser(page);
        auto relais = std::make_unique<Relais>();
        Relais *r = relais.get();
        QObject::connect(page, &QObject::destroyed, r, [r] { Q_EMIT r->fin(0); });
        co_await qCoro(r, &Relais::fin);
        co_return;
    }
    QPointer<QDialog> cadre = new QDialog(context ? context->window() : nullptr);
    cadre->setAttribute(Qt::WA_DeleteOnClose);
    cadre->setWindowTitle(page->windowTitle());
    auto *l = new QVBoxLayout(cadre);
    l->setContentsMargins(0, 0, 0, 0);
    page->setParent(cadre);
    l->addWidget(page);
    // The page's own close() closes the window around it.
    QObject::connect(page, &QObject::destroyed, cadre, [cadre] {
        if (cadre)
            cadre->accept();
    });
    if (context)
        cadre->setGeometry(context->window()->geometry());
    else
        cadre->resize(1100, 760);
    cadre->open();
    co_await attendreFermeture(cadre);
}

} // namespace kovra

#include "fermeture.moc"
