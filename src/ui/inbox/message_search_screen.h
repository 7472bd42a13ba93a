#pragma once
// "Rechercher dans les messages": finds messages by what they say (the
// server function "searchMessages", through MessageSearchRepository) in a
// window of 7, 30, 90 or 365 days, and lists the hits as cards; a card
// closes the screen and opens its conversation. Only the newest search's
// answer is shown: an answer that arrives after a newer search began is
// dropped.
#include "data/message_search_repository.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace kovra {

class KovraAppBar;

class MessageHitsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setHits(QList<MessageHit> hits);
    const QList<MessageHit> &hits() const { return hits_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<MessageHit> hits_;
};

class MessageHitDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The small line under the text ("Reçu · Gombe · agent Paul · +243…").
    static QString ligneDetails(const MessageHit &hit);
};

class MessageSearchScreen : public QWidget
{
    Q_OBJECT
public:
    using Chercheur = std::function<QCoro::Task<MessageSearchResult>(int days, QString query)>;
    static inline const QString kTropCourt = QStringLiteral("Cherchez au moins deux lettres.");

    // `chercheur`: the search to run (default: MessageSearchRepository).
    MessageSearchScreen(QString initialQuery, std::function<void(const QString &)> onOpen,
                        Chercheur chercheur = {}, QWidget *parent = nullptr);

    void lancer();
    void choisirJours(int jours);
    void ouvrir(const MessageHit &hit);

    // "attente", "erreur", "intro", "aucun" or "liste".
    QString etat() const;
    int jours() const { return jours_; }
    bool occupe() const { return occupe_; }
    const QString &erreur() const { return erreur_; }
    const std::optional<MessageSearchResult> &resultat() const { return resultat_; }
    QLineEdit *champ() const { return champ_; }
    QToolButton *boutonChercher() const { return chercher_; }
    QList<QPushButton *> puces() const { return puces_; }
    QLabel *texteErreur() const { return texteErreur_; }
    QLabel *texteAucun() const { return aucun_; }
    QLabel *textePartiel() const { return partiel_; }
    QLabel *resume() const { return resume_; }
    QListView *vue() const { return vue_; }
    MessageHitsModel *model() const { return model_; }

    // The summary line over the hits.
    static QString texteResume(const MessageSearchResult &r);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<void> executer(QPointer<MessageSearchScreen> self, Chercheur chercheur, quint64 generation,
                                      int jours, QString texte);
    void afficher();

    std::function<void(const QString &)> onOpen_;
    Chercheur chercheur_;
    QString initial_;
    bool premierAffichage_ = true;
    int jours_ = 30;
    bool occupe_ = false;
    QString erreur_;
    std::optional<MessageSearchResult> resultat_;
    QString derniere_;
    quint64 generation_ = 0;

    KovraAppBar *bar_ = nullptr;
    QLineEdit *champ_ = nullptr;
    QToolButton *chercher_ = nullptr;
    QList<QPushButton *> puces_;
    QStackedLayout *pile_ = nullptr;
    QLabel *texteErreur_ = nullptr;
    QLabel *aucun_ = nullptr;
    QLabel *partiel_ = nullptr;
    QLabel *resume_ = nullptr;
    QListView *vue_ = nullptr;
    MessageHitsModel *model_ = nullptr;
};

} // namespace kovra
