#pragma once
// A one-line label that cuts its text with an ellipsis to the width it is
// given, instead of growing the layout: titles, names, previews.
#include <QLabel>

namespace kovra {

class LibelleCoupe : public QLabel
{
    Q_OBJECT
public:
    explicit LibelleCoupe(const QString &texte = QString(), QWidget *parent = nullptr);

    // The text as drawn in the present width.
    QString texteAffiche() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kovra
