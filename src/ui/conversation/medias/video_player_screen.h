#pragma once
// A video of a conversation over the whole window. The file comes through
// the process's media cache (shown as a download ring with its fraction
// while it arrives; a video already cached plays at once from its file);
// when the cache cannot have it the video plays from its address. Playback
// (Qt Multimedia) starts by itself once the player is ready, with play and
// pause, a seek bar, the time and the speeds 0.5 to 2. A video that cannot
// be played says so and offers the computer's own player. The "Options"
// menu saves or shares the video, one at a time, or opens its address
// outside. Any screen opens it with `open(context, address)`.
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <optional>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QMenu;
class QPushButton;
class QSlider;
class QStackedLayout;
class QToolButton;
class QVideoWidget;

namespace kovra {

class AnneauTelechargement;
class FileCache;

class VideoPlayerScreen : public QDialog
{
    Q_OBJECT
public:
    static inline const QList<double> kVitesses{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

    // `cache`: the process's media cache when null.
    explicit VideoPlayerScreen(const QString &adresse, QWidget *parent = nullptr, FileCache *cache = nullptr);
    ~VideoPlayerScreen() override;

    // Shows the page over `context`'s window and returns at once.
    static VideoPlayerScreen *open(QWidget *context, const QString &adresse);

    const QString &adresse() const { return adresse_; }
    // The download's fraction, none while unknown.
    std::optional<double> progression() const { return progression_; }
    bool pret() const { return pret_; }
    const std::optional<QString> &erreur() const { return erreur_; }
    bool occupe() const { return occupe_; }
    QMediaPlayer *lecteur() const { return lecteur_; }
    QMenu *menu() const { return menu_; }

    // The menu's entries.
    QCoro::Task<void> partager();
    QCoro::Task<void> enregistrer();
    // The local file handed to the computer's own player, else the address.
    QCoro::Task<void> ouvrirAvecLAppareil();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void lire(const QUrl &source);
    void surPret();
    void surErreur(const QString &texte);
    void setOccupe(bool occupe);
    QRect ancre() const;

    QString adresse_;
    FileCache &cache_;
    Subscription suivi_;
    bool fichierRecu_ = false;
    std::optional<double> progression_;
    bool pret_ = false;
    bool occupe_ = false;
    std::optional<QString> erreur_;

    QMediaPlayer *lecteur_ = nullptr;
    QAudioOutput *sortie_ = nullptr;
    QVideoWidget *video_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    AnneauTelechargement *anneau_ = nullptr;
    QWidget *pageErreur_ = nullptr;
    QLabel *texteErreur_ = nullptr;
    QWidget *commandes_ = nullptr;
    QToolButton *lecturePause_ = nullptr;
    QSlider *barre_ = nullptr;
    QLabel *temps_ = nullptr;
    QToolButton *vitesse_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *actionEnregistrer_ = nullptr;
    QAction *actionPartager_ = nullptr;
};

} // namespace kovra
