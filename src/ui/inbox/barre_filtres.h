#pragma once
// The one-line, sideways-scrolling row of filter chips under the inbox's
// search field: "Toutes", "Non lues", "À moi" (first for the users who want
// their own conversations first), one chip per branch, "En attente",
// "Résolues" and one chip per stage, each with its count. The panel
// computes the chips (pucesFiltres, pure) from the chat state at every
// change and hands them over; the bar only draws them and says which one
// was pressed (its key). It holds no state of its own.
#include <QAbstractButton>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <optional>

class QHBoxLayout;

namespace kovra {

class ChatController;

struct PuceFiltre
{
    enum class Genre { Simple, Ville, Etape };

    // "toutes", "non_lues", "a_moi", "en_attente", "resolues",
    // "ville:<name>" or "etape:<name>".
    QString cle;
    QString libelle;
    bool choisie = false;
    qint64 compte = 0;
    Genre genre = Genre::Simple;
    qint64 nonLues = 0; // branches only

    // The label as written on a simple or stage chip: the label alone when
    // the count is 0 or less, else followed by " (count)".
    QString texte() const;
    bool operator==(const PuceFiltre &) const = default;
};

// The stage names the chips show: the pipeline's, in its order, then the
// names met on conversations that the pipeline lacks, in string order.
QStringList etapesAffichees(const QStringList &pipeline, const QSet<QString> &vues);

// The chips for this state, in display order.
QList<PuceFiltre> pucesFiltres(const ChatController &chat, bool aMoiDabord, const QStringList &etapes);

class BoutonPuce : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BoutonPuce(const PuceFiltre &puce, QWidget *parent = nullptr);
    const PuceFiltre &puce() const { return puce_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PuceFiltre puce_;
};

class BarreFiltres : public QScrollArea
{
    Q_OBJECT
public:
    explicit BarreFiltres(QWidget *parent = nullptr);

    // Rebuilds the chips only when they differ from those shown.
    void setPuces(const QList<PuceFiltre> &puces);
    const QList<PuceFiltre> &puces() const { return puces_; }
    // The chip of a key, or null.
    BoutonPuce *bouton(const QString &cle) const;

Q_SIGNALS:
    void pressee(const QString &cle);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QList<PuceFiltre> puces_;
    QWidget *contenu_ = nullptr;
    QHBoxLayout *ligne_ = nullptr;
    QList<BoutonPuce *> boutons_;
};

} // namespace kovra
