#include "ui/stock/stock_ouverture_sheet.h"

#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/common/typo.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

QCoro::Task<int> StockOuvertureSheet::ouvrir(QPointer<QWidget> contexte, QString tenantId)
{
    Q_UNUSED(tenantId);
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false;
    auto feuille = showKovraSheet(contexte, [](KovraSheet &sheet) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("stockOuvertureSheet"));
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 20);
        v->addWidget(new SheetHeader(kTitre));
        auto *texte = new QLabel(QStringLiteral(
            "Les quantités importées sont enregistrées sur la fiche de chaque article. Leur pose comme stock "
            "d'ouverture d'une succursale (un inventaire daté) viendra avec les écrans de stock : rien n'a "
            "encore été posé en stock."));
        texte->setWordWrap(true);
        texte->setFont(policeDeTaille(texte->font(), 14));
        texte->setContentsMargins(20, 4, 20, 8);
        v->addWidget(texte);
        auto *compris = new QPushButton(QStringLiteral("Compris"));
        compris->setProperty("kovraRole", QStringLiteral("raised"));
        compris->setMinimumHeight(42);
        QObject::connect(compris, &QPushButton::clicked, &sheet, [&sheet] { sheet.fermer(0); });
        auto *h = new QHBoxLayout;
        h->setContentsMargins(20, 0, 20, 0);
        h->addStretch(1);
        h->addWidget(compris);
        v->addLayout(h);
        return w;
    }, options);
    co_await std::move(feuille);
    co_return 0;
}

} // namespace kovra
