#pragma once
// The small player of an audio message (voice notes and audio files in the
// bubbles, the shared media preview): the file fetched through the file
// cache with its download progress, play and pause, a seek slider, the
// position, duration and size, and saving or sharing the file.
//
// Where the cache cannot deliver the file, the address itself is played
// from the network. Saving and sharing go through `ServicesLecteurVocal`,
// whose defaults are the system's save dialog and no share facility (the
// agent is then told that sharing is unavailable).
#include <QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;

namespace kovra {

class LecteurAudio;
class AnneauTelechargement;

struct ServicesLecteurVocal
{
    // The local file of an address, downloaded when needed; `progression`
    // gets (received, total or -1). Throws when it cannot be had.
    std::function<QCoro::Task<QString>(QUrl, std::function<void(qint64, qint64)>)> fichier;
    // Offers the file for saving under a suggested name; false when the user
    // gave up. Throws when it fails.
    std::function<QCoro::Task<bool>(QWidget *, QString, QString)> ranger;
    // The system's share facility (throws when there is none).
    std::function<void(QWidget *, QString fichier, QString mime, QString nom)> partagerFichier;
    std::function<void(QWidget *, QString texte)> partagerTexte;
    std::function<QDateTime()> maintenant;

    ServicesLecteurVocal completes() const;
};

class AudioMessage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLargeur = 220;

    // `tailleOctets` 0 or less: unknown; `dureeMs` absent or 0: unknown.
    AudioMessage(QString url, QColor accent, qint64 tailleOctets, std::optional<qint64> dureeMs,
                 ServicesLecteurVocal services = {}, QWidget *parent = nullptr);
    ~AudioMessage() override;

    enum class Etat { Arrete, Lecture, Pause };

    Etat etat() const { return etat_; }
    qint64 dureeMs() const { return dureeMs_; }
    qint64 positionMs() const { return positionMs_; }
    // The local file or the address once known.
    const std::optional<QUrl> &source() const { return source_; }
    const std::optional<double> &progression() const { return progression_; }
    QString ligneMeta() const;

    QToolButton *boutonLecture() const { return lecture_; }
    QSlider *curseur() const { return curseur_; }
    QLabel *meta() const { return meta_; }
    QToolButton *boutonEnregistrer() const { return enregistrer_; }
    QToolButton *boutonPartager() const { return partager_; }

    void basculer();
    void chercher(qint64 ms);
    QCoro::Task<void> enregistrerSurLAppareil();
    QCoro::Task<void> partager();

    // "vocal-yyyy-MM-dd-HHmm.ogg".
    static QString nomParDefaut(const QDateTime &quand);
    // Minutes without a leading zero, seconds on two digits: 0:07, 12:05.
    static QString horloge(qint64 ms);

Q_SIGNALS:
    void etatChange();

private:
    QCoro::Task<void> resoudreSource();
    void actualiser();

    QString url_;
    QColor accent_;
    qint64 taille_;
    ServicesLecteurVocal services_;
    LecteurAudio *lecteur_ = nullptr;
    Etat etat_ = Etat::Arrete;
    qint64 dureeMs_ = 0;
    qint64 positionMs_ = 0;
    std::optional<QUrl> source_;
    std::optional<double> progression_;
    bool glisse_ = false;

    AnneauTelechargement *anneau_ = nullptr;
    QToolButton *lecture_ = nullptr;
    QSlider *curseur_ = nullptr;
    QLabel *meta_ = nullptr;
    QToolButton *enregistrer_ = nullptr;
    QToolButton *partager_ = nullptr;
};

} // namespace kovra
