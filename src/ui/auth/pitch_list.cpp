#include "ui/auth/pitch_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovra {

namespace {

int iconSide(const PitchList::Options &o)
{
    return o.compact ? 18 : 24;
}

int badgeSide(const PitchList::Options &o)
{
    return o.compact ? 32 : 44;
}

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

const QList<PitchList::Point> &PitchList::points()
{
    static const QList<Point> list{
        {AuthIcon::Trend, QStringLiteral("Convertissez plus de prospects"),
         QStringLiteral("Un pipeline d'étapes de vente, des relances manuelles et automatiques : aucun prospect "
                        "ne tombe dans l'oubli.")},
        {AuthIcon::Conversations, QStringLiteral("Une équipe, tous les canaux"),
         QStringLiteral("WhatsApp Voravoda et e-mail dans une seule boîte, conversations et tâches attribuées à "
                        "vos agents.")},
        {AuthIcon::Receipt, QStringLiteral("Encaissez et facturez sur place"),
         QStringLiteral("La facture PDF part chez le client par WhatsApp ou par e-mail, en un geste.")},
        {AuthIcon::Insights, QStringLiteral("Pilotez avec un tableau intelligent"),
         QStringLiteral("Statistiques, campagnes et fidélisation des abonnements : vous décidez sur des chiffres, "
                        "pas au flair.")},
    };
    return list;
}

PitchList::PitchList(Options options, QWidget *parent) : QWidget(parent), options_(options)
{
    setObjectName(QStringLiteral("pitchList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(options_.compact ? 12 : 22);

    for (const Point &point : points()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(options_.compact ? 10 : 16);

        auto *icon = new QLabel(this);
        icon->setFixedSize(badgeSide(options_), badgeSide(options_));
        icon->setAlignment(Qt::AlignCenter);
        row->addWidget(icon, 0, Qt::AlignTop);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(options_.compact ? 2 : 4);
        auto *title = new QLabel(point.title, this);
        title->setWordWrap(true);
        QFont titleFont = title->font();
        titleFont.setBold(true);
        titleFont.setPixelSize(options_.compact ? 13 : 16);
        title->setFont(titleFont);
        auto *text = new QLabel(point.text, this);
        text->setWordWrap(true);
        QFont textFont = text->font();
        textFont.setPixelSize(options_.compact ? 12 : 14);
        text->setFont(textFont);
        texts->addWidget(title);
        texts->addWidget(text);
        row->addLayout(texts, 1);

        column->addLayout(row);
        rows_.append({icon, title, text});
    }
    applyColors();
}

void PitchList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void PitchList::applyColors()
{
    const QPalette pal = palette();
    QColor iconColor, badge, titleColor, textColor;
    if (options_.inverse) {
        iconColor = Qt::white;
        badge = QColor(255, 255, 255, 38);
        titleColor = Qt::white;
        textColor = QColor(255, 255, 255, 217);
    } else {
        iconColor = pal.color(QPalette::Highlight);
        badge = iconColor;
        badge.setAlpha(30);
        titleColor = pal.color(QPalette::WindowText);
        textColor = pal.color(QPalette::PlaceholderText);
    }
    const int radius = badgeSide(options_) / 2;
    for (int i = 0; i < rows_.size(); ++i) {
        const Row &row = rows_[i];
        row.icon->setPixmap(
            authIconPixmap(points()[i].icon, iconSide(options_), iconColor, devicePixelRatioF()));
        row.icon->setStyleSheet(
            QStringLiteral("background-color: %1; border-radius: %2px;").arg(rgba(badge)).arg(radius));
        row.title->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(titleColor)));
        row.text->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(textColor)));
    }
}

} // namespace kovra
