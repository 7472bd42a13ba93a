#pragma once
// What the painted bubbles of a list show beyond their message: the photos
// (through the media cache, decoded 540 px wide off the event loop and kept
// in memory for the most recent ones), the map tiles of shared positions
// (the tile server wants the application named in its User-Agent), the one
// voice note being played in the list, the documents being opened or saved
// (busy), and the turning rings. A bubble asks while it paints; a picture
// arriving, a progress step or a turn of a ring emits `change` (and
// `mediaDimensionne` when a picture's size is first known, so rows are
// measured again). Uploads in progress are read from `Transferts` at each
// paint; its changes are passed on.
#include "utils/subscription.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

namespace kovra {

class FileCache;
class LecteurAudio;

struct ImageBulle
{
    enum class Etat { chargement, prete, echec };
    Etat etat = Etat::chargement;
    QImage image;
    std::optional<double> fraction;
};

struct AudioBulle
{
    bool lecture = false;
    bool chargement = false;
    qint64 positionMs = 0;
    qint64 dureeMs = 0;
    std::optional<double> fraction;
};

class RessourcesBulles : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLargeurDecodage = 540;

    // `cache`: the process's media cache when null.
    explicit RessourcesBulles(QObject *parent = nullptr, FileCache *cache = nullptr);
    ~RessourcesBulles() override;

    FileCache &cache() const { return cache_; }

    // The photo of an address; starts fetching it at the first ask.
    ImageBulle image(const QString &url);
    // The map tile of an address (fetched with the application's User-Agent).
    ImageBulle tuile(const QString &url);
    // The file's width over height once known (the row keeps its size).
    std::optional<double> proportion(const QString &url) const;

    // The voice note of the address, as played here.
    AudioBulle audio(const QString &url) const;
    // Plays the note (stopping any other), or pauses it.
    void basculerAudio(const QString &url);
    // Moves the playing note to a fraction of its length.
    void chercherAudio(const QString &url, double fraction);

    bool occupe(const QString &cle) const { return occupes_.contains(cle); }
    void setOccupe(const QString &cle, bool occupe);

    // The angle of the turning rings; asking keeps them turning for a frame.
    int angleAttente();

    // The User-Agent the tile server is sent.
    static QByteArray agentUtilisateur();

Q_SIGNALS:
    void change();
    void mediaDimensionne(const QString &url);

private:
    ImageBulle charger(const QString &url, bool tuile);
    void decoderEnArriere(const QString &url, const QString &chemin);
    void signaler();

    FileCache &cache_;
    QHash<QString, ImageBulle> etats_;
    QCache<QString, QImage> images_;
    QHash<QString, double> proportions_;
    std::map<QString, Subscription> suivis_;
    QSet<QString> occupes_;
    QTimer tour_;
    int angle_ = 0;
    bool tourDemande_ = false;
    bool changeEnAttente_ = false;

    LecteurAudio *lecteur_ = nullptr;
    QString audioUrl_;
    AudioBulle audio_;
    Subscription suiviAudio_;
    std::optional<double> chercheEnAttente_;
    std::shared_ptr<bool> vivant_ = std::make_shared<bool>(true);
};

} // namespace kovra
