#pragma once
// What a bubble shows in place of its content while one of the agent's own
// media messages (photo, video, voice message, document) is still being
// uploaded: a ring with pause, resume and cancel, the amount sent, and a
// preview of the file (the local photo under a veil, a dark frame for a
// video, a file line otherwise).
//
// Everything is read at each drawing from the register of uploads under
// way (`Transferts`), keyed by the message's identifier; nothing is copied.
// `etatEnvoi` is the pure reading, `dessinerEnvoi` paints it in a rectangle
// (the thread's delegate calls it inside the bubble; `EnvoiEnCours` is the
// widget form, for views that place widgets), `cibleEnvoi` tells which of
// its buttons a point falls on and `appuyerEnvoi` carries the tap out.
#include "models/message.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QTimer;

namespace kovra {

class Transfert;

enum class ApercuEnvoi { image, video, fichier };

struct EtatEnvoi
{
    ApercuEnvoi apercu = ApercuEnvoi::fichier;
    // An upload is followed for the message.
    bool suivi = false;
    bool enPause = false;
    // The ring's fraction; none: the ring spins.
    std::optional<double> avancement;
    // The amount line: "En attente du réseau", the size, "x sur y" or
    // "En pause · x sur y".
    QString montant;
    // The file line's title (voice message and document).
    QString titre;
    // The local picture of a photo, when the file exists.
    QString photo;

    // The small pause icon beside the ring.
    bool pausePossible() const { return suivi && !enPause; }
};

// An outgoing message that is not a text, has no media address yet and has
// not failed: the bubble shows its sending instead of its content.
bool montreEnvoiEnCours(const Message &m);

// What the display shows for the message and its followed upload (none).
EtatEnvoi etatEnvoi(const Message &m, const Transfert *transfert);
// The same, the upload looked up in `Transferts::instance()`.
EtatEnvoi etatEnvoi(const Message &m);

// The size the display takes in a bubble at most `largeurMax` wide; the
// photo (when given) decides the height of an image's frame.
QSize tailleEnvoi(const EtatEnvoi &etat, int largeurMax, const QSize &photo = {});

enum class CibleEnvoi { aucune, centre, pause };

// The ring's rectangle inside `zone`.
QRect anneauEnvoi(const QRect &zone, const EtatEnvoi &etat);
// The button under `point` (the centre button, or the small pause icon).
CibleEnvoi cibleEnvoi(const QRect &zone, const EtatEnvoi &etat, const QPoint &point);

// `angle`: the spinning ring's turn in degrees (angleEnvoi() gives the
// moment's). `photo`: the local picture, already read.
void dessinerEnvoi(QPainter &p, const QRect &zone, const EtatEnvoi &etat, int angle, const QImage &photo = {});
// The turn of a spinning ring now: one turn a second.
int angleEnvoi();

// A tap on a button: the centre resumes a paused upload, else runs
// `annuler` (ChatController::annulerEnvoi of the session when empty); the
// small icon pauses. What the upload then does comes back through the
// register.
void appuyerEnvoi(CibleEnvoi cible, const Message &m, std::function<void()> annuler = {});

// The display as a widget: redraws at every change of the register, and
// while its ring spins.
class EnvoiEnCours : public QWidget
{
    Q_OBJECT
public:
    EnvoiEnCours(Message message, std::function<void()> annuler = {}, QWidget *parent = nullptr);

    const EtatEnvoi &etat() const { return etat_; }
    void setMessage(Message message);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void actualiser();

    Message message_;
    std::function<void()> annuler_;
    EtatEnvoi etat_;
    QImage photo_;
    QString photoLue_;
    QTimer *rotation_ = nullptr;
};

} // namespace kovra
