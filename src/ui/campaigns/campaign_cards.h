#pragma once
// The cards of the campaigns history: one list model of campaigns, one
// delegate that paints a card (channel icon, title, date, audience and
// author, the counters of the channel, the read rate for WhatsApp, the
// recipients still to serve) and the view that reports a touched card.
// The worded parts of a card are pure (`texteCarte`), so that tests read
// what a card says without painting it.
#include "models/campaign.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace kovra {

// What one card says, already worded.
struct TexteCarteCampagne
{
    QString titre;
    QString date;     // "5 mars 2025 · 14:07", "—" without a date
    QString audience; // "Audience · par Ana" (each part when known)
    QString compteurs;
    QString lecture;  // "Lecture 60.0 %" (WhatsApp with deliveries), else ""
    double tauxLecture = 0;
    QString restants; // "320 restants", "" when complete
};

TexteCarteCampagne texteCarte(const Campaign &c);

class ModeleCampagnes : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setCampagnes(QList<Campaign> campagnes);
    const QList<Campaign> &campagnes() const { return campagnes_; }

private:
    QList<Campaign> campagnes_;
};

class DelegueCampagne : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kLargeurMax = 760;
    static constexpr int kHauteur = 128;
    // Without a read rate or recipients left, the last line is left out.
    static constexpr int kHauteurCourte = 100;
    static constexpr int kEcart = 10;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card inside its row.
    static QRect rectCarte(const QRect &rangee);
};

class ListeCampagnes : public QListView
{
    Q_OBJECT
public:
    explicit ListeCampagnes(QWidget *parent = nullptr);

    ModeleCampagnes *modele() const { return modele_; }
    // Replaces the campaigns, keeping the reading position.
    void remplacer(QList<Campaign> campagnes);
    // The card of a row in the viewport (tests).
    QRect rectDe(int row) const;
    // Room left under the last card (a floating button over the list).
    void setMargeBas(int pixels) { setViewportMargins(0, 0, 0, pixels); }

Q_SIGNALS:
    void campagneTouchee(const Campaign &campagne);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ModeleCampagnes *modele_ = nullptr;
};

} // namespace kovra
