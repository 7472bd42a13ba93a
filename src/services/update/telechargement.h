#pragma once
// One installer download: an HTTP GET streamed chunk by chunk into a file,
// with progress, a limit for the response headers and one for the silence
// between two chunks, and a cancel that ends the transfer at once. Each
// download has its own HTTP client, closed at the end, so nothing of a
// stalled transfer outlives it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QCoroTask>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace kovra {

// A failure of the update flow, with what the user is told about it.
class ErreurMaj : public std::runtime_error
{
public:
    enum class Genre {
        reseau, // no connection, a time limit, an HTTP status
        annulee,
        autre,
    };

    ErreurMaj(Genre genre, const QString &texte)
        : std::runtime_error(texte.toStdString()), genre_(genre), texte_(texte)
    {
    }
    Genre genre() const { return genre_; }
    const QString &texte() const { return texte_; }

private:
    Genre genre_;
    QString texte_;
};

class Telechargement : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int entetesMs = 60000;
        int silenceMs = 120000;
        // The size the site announced; the total when the answer gives no
        // length.
        qint64 tailleAnnoncee = 0;
    };
    // Bytes received so far and the expected total (below 1: unknown).
    using Progres = std::function<void(qint64 recus, qint64 total)>;

    Telechargement(QUrl url, QString chemin, Options options, Progres progres, QObject *parent = nullptr);
    ~Telechargement() override;

    // Runs the download into the file (any old content replaced). Throws
    // ErreurMaj: "annulee" after annuler(), "reseau" for a transfer that
    // failed, timed out or answered another status than 200.
    QCoro::Task<void> executer();
    // Ends the transfer; executer() then throws the cancellation.
    void annuler();

private:
    void surEntetes();
    void surDonnees();
    void echouer(ErreurMaj::Genre genre, const QString &texte);
    void arreter();
    void ecrire(const QByteArray &donnees);

    QUrl url_;
    QString chemin_;
    Options options_;
    Progres progres_;
    QNetworkAccessManager *reseau_ = nullptr;
    QPointer<QNetworkReply> reponse_;
    QFile *fichier_ = nullptr;
    QTimer *entetes_ = nullptr;
    QTimer *silence_ = nullptr;
    bool annulee_ = false;
    bool entetesLus_ = false;
    std::optional<ErreurMaj> erreur_;
    qint64 recus_ = 0;
    qint64 total_ = 0;
};

} // namespace kovra
