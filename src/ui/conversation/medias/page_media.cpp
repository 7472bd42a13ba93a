#include "ui/conversation/medias/page_media.h"

#include <QDialog>

namespace kovra {

void ouvrirPageMedia(QDialog *page, QWidget *context)
{
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (context)
        page->setGeometry(context->window()->geometry());
    else
        page->resize(900, 700);
    page->open();
}

} // namespace kovra
