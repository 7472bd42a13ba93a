#pragma once
// The media pages (photo, video) open as a dialog over the whole window they
// were asked from, or alone at 900 × 700, and are deleted once closed.
class QDialog;
class QWidget;

namespace kovra {

void ouvrirPageMedia(QDialog *page, QWidget *context);

} // namespace kovra
