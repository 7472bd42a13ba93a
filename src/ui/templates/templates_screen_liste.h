#pragma once
// The list of the templates screen: one model of templates (with the
// creation dates of the workspace's template metadata), one delegate that
// lays out and paints a row (state strip, name, status badge, actions
// button, body on two lines, small labels, the rejection box) and the view
// that reports a touched row or its actions button. The layout of a row is
// one pure function (`dispositionTuile`), used to size, paint and hit-test
// it. Also the screen's error page `ErrorState`.
#include "models/whatsapp_template.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

class QLabel;
class QPainter;
class QPushButton;

namespace kovra {

// The status pill of a row: its label in the state's tint on a 15 % tint.
struct StatusBadge
{
    QString status;

    QSize taille(const QFont &police) const;
    void dessiner(QPainter &p, const QRect &zone, const QFont &police) const;
};

// Where each part of a row goes, for a card of a given width.
struct DispositionTuile
{
    QRect carte;
    QRect bande;
    QRect nom;
    QString nomAffiche;
    QRect badge;
    QRect actions;
    QStringList lignesCorps;
    QRect corps;
    QList<QPair<QRect, QString>> puces;
    QRect refus;
    QString texteRefus;
    int hauteur = 0; // of the card
};

DispositionTuile dispositionTuile(const WhatsAppTemplate &modele, const QHash<QString, QDateTime> &creations,
                                  const QRect &carte, const QFont &base);

class ModeleListeTemplates : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setModeles(QList<WhatsAppTemplate> modeles, QHash<QString, QDateTime> creations);
    const QList<WhatsAppTemplate> &modeles() const { return modeles_; }
    const QHash<QString, QDateTime> &creations() const { return creations_; }

private:
    QList<WhatsAppTemplate> modeles_;
    QHash<QString, QDateTime> creations_;
};

class DelegueTuileModele : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kLargeurMax = 860;
    static constexpr int kEcart = 10;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The card inside its row (its height: the row's, less the gap).
    static QRect rectCarte(const QRect &rangee);
};

class ListeTemplates : public QListView
{
    Q_OBJECT
public:
    explicit ListeTemplates(QWidget *parent = nullptr);

    ModeleListeTemplates *modele() const { return modele_; }
    // Replaces the rows, keeping the reading position.
    void remplacer(QList<WhatsAppTemplate> modeles, QHash<QString, QDateTime> creations);
    // The layout of a row in the viewport (tests, the screenshots).
    DispositionTuile dispositionDe(int row) const;
    // Room left under the last card (the floating button).
    void setMargeBas(int pixels) { setViewportMargins(0, 0, 0, pixels); }

Q_SIGNALS:
    void tuileTouchee(const WhatsAppTemplate &modele);
    // The actions button of a row, with where to open its menu.
    void actionsDemandees(const WhatsAppTemplate &modele, const QPoint &global);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ModeleListeTemplates *modele_ = nullptr;
};

// A failed load: a red error icon, the message, and "Réessayer".
class ErrorState : public QWidget
{
    Q_OBJECT
public:
    ErrorState(QString message, std::function<void()> onRetry, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    QPushButton *boutonReessayer() const { return reessayer_; }

private:
    std::function<void()> onRetry_;
    QLabel *message_ = nullptr;
    QPushButton *reessayer_ = nullptr;
};

} // namespace kovra
