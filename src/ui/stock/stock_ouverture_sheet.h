#pragma once
// The opening-stock sheet, as far as the catalogue import needs it until the
// stock screens exist: it says that the imported quantities are kept on the
// items and that posting them as a branch's opening inventory is done from
// the Stock screen, posts nothing, and answers 0 (nothing posted).
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace kovra {

class StockOuvertureSheet
{
public:
    static inline const QString kTitre = QStringLiteral("Poser le stock d'ouverture");

    // The number of items posted (always 0 here).
    static QCoro::Task<int> ouvrir(QPointer<QWidget> contexte, QString tenantId);
};

} // namespace kovra
