#pragma once
// Who an audience reaches, before anything is sent: a dialog that pages ten
// at a time through the recipients the server selects
// (TemplateRepository::previewAudience) for the send-template sheet and the
// campaign composer, with each one's name, number, address and age in the
// address book, the total and the records left out for lack of an arrival
// date. It only pages: the server selects, orders and caps.
//
// One load at a time (the paging buttons are off while a page loads); a
// failed load shows its message where the rows were and keeps the paging
// as it was, so the same move can be tried again.
#include "data/template_repository.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;

namespace kovra {

// What the dialog shows of an audience (fixed for its life).
struct AudienceDemandee
{
    bool all = false;
    QString channel;                   // "email" or "whatsapp"
    std::optional<QString> city;
    std::optional<int> maxDaysOld;
    std::optional<int> minDaysOld;
    std::optional<QStringList> stages;
};

// The rows of one page, drawn by DelegueAudience.
class ModeleAudience : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<AudienceRow> rows);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const AudienceRow &at(int i) const { return rows_.at(i); }

private:
    QList<AudienceRow> rows_;
};

class DelegueAudience : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class AudiencePreviewDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens over the window of `contexte` and completes when it is closed.
    static QCoro::Task<void> show(QPointer<QWidget> contexte, bool all, QString channel, std::optional<QString> city,
                                  std::optional<int> maxDaysOld, std::optional<int> minDaysOld,
                                  std::optional<QStringList> stages);
    // The same, opened without waiting; null without a window.
    static AudiencePreviewDialog *ouvrir(QWidget *contexte, AudienceDemandee audience);

    // "date d'arrivée inconnue", "arrivé aujourd'hui", "arrivé il y a 4 j".
    static QString age(std::optional<int> days);
    // "+<phone> · <email> · <age>", the empty parts left out.
    static QString details(const AudienceRow &row);

    AudiencePreviewDialog(AudienceDemandee audience, QWidget *parent);

    // What the tests read.
    QString titre() const;
    QString textePage() const;
    QPushButton *precedent() const { return precedent_; }
    QPushButton *suivant() const { return suivant_; }
    QLabel *sansDate() const { return sansDate_; }
    QLabel *plafond() const { return plafond_; }
    QLabel *erreur() const { return erreur_; }
    QLabel *vide() const { return vide_; }
    const ModeleAudience &modele() const { return modele_; }
    bool chargement() const { return chargement_; }
    // "chargement", "erreur", "vide" or "liste".
    QString vue() const;

    QCoro::Task<void> charger(int page);

private:
    void actualiser();

    AudienceDemandee audience_;
    ModeleAudience modele_;
    int page_ = 0;
    int pages_ = 1;
    int total_ = 0;
    int noDate_ = 0;
    bool capped_ = false;
    bool chargement_ = true;
    bool enCours_ = false;
    QString texteErreur_;

    QLabel *titre_ = nullptr;
    QLabel *sansDate_ = nullptr;
    QLabel *plafond_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QWidget *attente_ = nullptr;
    QLabel *erreur_ = nullptr;
    QLabel *vide_ = nullptr;
    QListView *liste_ = nullptr;
    QPushButton *precedent_ = nullptr;
    QPushButton *suivant_ = nullptr;
    QLabel *textePage_ = nullptr;
};

} // namespace kovra
