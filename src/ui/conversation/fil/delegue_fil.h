#pragma once
// Draws every row of the thread (ModeleFil): day labels, the loading row,
// and each message through MessageBubble (system lines, bubbles with their
// quote, forwarded mark, body, footer, reaction and highlight). Row heights
// are measured once per message, width and content and kept, so that a page
// of rows is laid out without measuring again; a photo whose size becomes
// known measures its row again. Clicks on a bubble's buttons and links (the
// photo, the video, the voice note, the document tile, the cards' buttons,
// the sending progress) are carried out here through `ServicesBulle`; the
// thread's view handles the quote, the long press and the drag to answer,
// and asks where a bubble's quote sits.
#include "ui/conversation/bulle/actions_bulle.h"
#include "ui/conversation/bulle/message_bubble.h"
#include "ui/conversation/fil/modele_fil.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

class QVariantAnimation;

namespace kovra {

class RessourcesBulles;

class DelegueFil : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kHauteurJour = 36;
    static constexpr int kHauteurChargement = 46;
    static constexpr int kSurlignageMs = 300;

    // `ressources`: the delegate's own when null.
    explicit DelegueFil(QObject *parent = nullptr, RessourcesBulles *ressources = nullptr);
    ~DelegueFil() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the message's bubble and its quote sit inside the row `ligne`.
    struct Geometrie
    {
        QRect bulle;
        QRect citation;
        // The photo, the video or the sending progress.
        QRect media;
    };
    Geometrie geometrie(const QRect &ligne, const ModeleFil &modele, const Message &m) const;
    // The whole layout of a message row, in the coordinates of `ligne`'s parent.
    DispositionBulle disposition(const QRect &ligne, const ModeleFil &modele, const Message &m,
                                 const QWidget *vue = nullptr) const;

    RessourcesBulles *ressources() const { return ressources_; }
    // What the clicks reach; tests replace it.
    ServicesBulle &services() { return services_; }

    // Forget the measured heights (a new font or theme).
    void oublierMesures() { mesures_.clear(); }

private:
    struct Mesure
    {
        int largeurLigne = 0;
        int largeurFenetre = 0;
        size_t signature = 0;
        int hauteur = 0;
    };
    EntreeBulle entree(const ModeleFil &modele, const Message &m) const;
    ContexteBulle contexte(const QWidget *vue) const;
    qreal niveauSurlignage(const ModeleFil &modele, const QString &id) const;
    void suivreVue(const QWidget *vue, const ModeleFil *modele) const;
    void remesurer(const QString &url);

    RessourcesBulles *ressources_;
    ServicesBulle services_;
    mutable QHash<QString, Mesure> mesures_;
    mutable QHash<QString, QSet<QString>> messagesDuMedia_;
    mutable QPointer<QWidget> vue_;
    mutable QPointer<const ModeleFil> modele_;
    // The highlight fading in or out.
    QVariantAnimation *surlignage_ = nullptr;
    mutable std::optional<QString> dernierSurligne_;
    mutable QString idAnime_;
    // A press on a button, carried out at its release on the same button.
    struct Appui
    {
        QString id;
        ZoneBulle zone;
        int index = 0;
        QPoint point;
    };
    std::optional<Appui> appui_;
    QElapsedTimer dureeAppui_;
};

} // namespace kovra
