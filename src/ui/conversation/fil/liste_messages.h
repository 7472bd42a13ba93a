#pragma once
// The thread of a conversation: one list view over ModeleFil drawn by
// DelegueFil (no widget per message), opened at the newest message at the
// bottom. Scrolling up past 320 px shows the jump-to-bottom button (with
// the count of messages arrived meanwhile); coming within 300 px of the top
// asks once for older messages (`surPlusAnciens`), not again until the
// list changes; older rows come in above without moving what the agent
// reads. A right click or a long press on a bubble opens its actions
// (`surActions`; none for system notes), a drag to the right answers it
// (`surReponse`), a click on a quote brings the quoted message into view
// and highlights it for a moment.
#include "models/message.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QListView;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace kovra {

class DelegueFil;
class ModeleFil;

// The count on the jump button: "" for none, "99+" from 100 on.
QString libelleNouveaux(int nouveaux);

struct TimingsFil
{
    int surlignageMs = 1400;
    int defilementMs = 300;
    int appuiLongMs = 500;
};

class ListeMessages : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeuilSaut = 320;
    static constexpr int kSeuilAnciens = 300;
    // A drag to the right past this share of the row's width answers it.
    static constexpr double kPartGlisse = 0.22;

    // `modele` is the caller's; the list reads it and follows its changes.
    explicit ListeMessages(ModeleFil *modele, QWidget *parent = nullptr, TimingsFil timings = {});
    ~ListeMessages() override;

    std::function<void()> surPlusAnciens;
    std::function<void(const Message &)> surReponse;
    // The message and its row's rectangle in window coordinates.
    std::function<void(const Message &, const QRect &)> surActions;
    // Cancelling a media message being sent (its ring's centre button);
    // empty: ChatController::annulerEnvoi of the session.
    std::function<void(const Message &)> annulerEnvoi;

    QListView *vue() const { return vue_; }
    ModeleFil *modele() const { return modele_; }
    bool boutonSautVisible() const { return afficherSaut_; }
    int nouveaux() const { return nouveaux_; }
    bool chargementDemande() const { return chargementDemande_; }
    // Distance of the view from the bottom of the thread, in pixels.
    int distanceDuBas() const;

    // Brings the message into view (at 0.3 of the height) and highlights
    // it; nothing when its row is not in the list.
    void allerAuMessage(const QString &id);
    void allerEnBas();
    // The row of the message still shows in the list.
    bool afficheLeMessage(const QString &id) const;
    // The rectangle of the message's row in window coordinates, when laid out.
    std::optional<QRect> rectangleDuMessage(const QString &id) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void surDefilement();
    void surPlage(int min, int max);
    void placerBouton();
    void suivreEnvois();
    void ouvrirActions(const QModelIndex &index);

    ModeleFil *modele_;
    DelegueFil *delegue_;
    TimingsFil timings_;
    QListView *vue_ = nullptr;
    QToolButton *saut_ = nullptr;
    QVariantAnimation *defilement_ = nullptr;
    QTimer *appuiLong_ = nullptr;
    QTimer *finSurlignage_ = nullptr;
    QTimer *rotation_ = nullptr;
    bool envoisEnCours_ = false;
    bool afficherSaut_ = false;
    int nouveaux_ = 0;
    bool chargementDemande_ = false;
    int distanceGardee_ = 0;
    bool garderLeHaut_ = false;
    int valeurGardee_ = 0;
    bool premierRemplissage_ = true;
    int nbMessages_ = 0;
    bool avaitPlus_ = false;
    // The press on a bubble: for the long press and the drag to answer.
    std::optional<QPoint> appui_;
    QPersistentModelIndex indexAppui_;
    bool reponduPendantGlisse_ = false;
};

} // namespace kovra
