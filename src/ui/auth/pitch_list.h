#pragma once
// The four selling points of the product: beside the sign-in form on wide
// windows (white, on the brand background) and, compact and in the theme's
// colours, inside the help sheet.
#include "ui/auth/auth_icons.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace kovra {

class PitchList : public QWidget
{
    Q_OBJECT
public:
    struct Point
    {
        AuthIcon icon;
        QString title;
        QString text;
    };
    struct Options
    {
        // White texts, for the coloured background.
        bool inverse = false;
        // Smaller sizes.
        bool compact = false;
    };

    static const QList<Point> &points();

    explicit PitchList(Options options, QWidget *parent = nullptr);
    explicit PitchList(QWidget *parent = nullptr) : PitchList(Options{}, parent) {}

    const Options &options() const { return options_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row
    {
        QLabel *icon;
        QLabel *title;
        QLabel *text;
    };
    void applyColors();

    Options options_;
    QList<Row> rows_;
};

} // namespace kovra
