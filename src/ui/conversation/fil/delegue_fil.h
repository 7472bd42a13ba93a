#pragma once
// Draws every row of the thread (ModeleFil): day labels, the loading row,
// system notes and message bubbles (the agent's on the right, the client's
// on the left) with their quoted reply, media tile, text, time and status.
// Row heights are measured once per message and width and kept, so that a
// page of rows is laid out without measuring the text again. The thread's
// view asks it where a bubble's quote sits, to bring the quoted message
// into view on a click.
#include "ui/conversation/fil/modele_fil.h"

#include <QHash>
#include <QStyledItemDelegate>

namespace kovra {

class DelegueFil : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kLargeurMaxBulle = 520;
    static constexpr int kHauteurJour = 36;
    static constexpr int kHauteurChargement = 46;

    explicit DelegueFil(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the message's bubble and its quote sit inside the row `ligne`.
    struct Geometrie
    {
        QRect bulle;
        QRect citation;
        QRect media;
        QRect texte;
        QRect pied;
    };
    Geometrie geometrie(const QRect &ligne, const ModeleFil &modele, const Message &m) const;

    // Forget the measured heights (a new font or theme).
    void oublierMesures() { mesures_.clear(); }

private:
    struct Mesure
    {
        int largeurLigne = 0;
        qsizetype longueurTexte = -1;
        bool citation = false;
        QSize taille;
    };
    Geometrie calculer(int largeurLigne, const ModeleFil &modele, const Message &m) const;
    QFont policeTexte() const;
    QFont policePetite() const;

    mutable QHash<QString, Mesure> mesures_;
};

} // namespace kovra
