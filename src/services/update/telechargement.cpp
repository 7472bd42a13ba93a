#include "services/update/telechargement.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kovra {

Telechargement::Telechargement(QUrl url, QString chemin, Options options, Progres progres, QObject *parent)
    : QObject(parent), url_(std::move(url)), chemin_(std::move(chemin)), options_(options),
      progres_(std::move(progres))
{
}

Telechargement::~Telechargement()
{
    arreter();
}

void Telechargement::arreter()
{
    // A reply is aborted once: a second abort of a finished reply is refused.
    if (reponse_ && reponse_->isRunning())
        reponse_->abort();
}

QCoro::Task<void> Telechargement::executer()
{
    QFile fichier(chemin_);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErreurMaj(ErreurMaj::Genre::autre,
                        QStringLiteral("impossible d'écrire le fichier ") + chemin_ + QStringLiteral(" (")
                            + fichier.errorString() + QLatin1Char(')'));
    fichier_ = &fichier;

    reseau_ = new QNetworkAccessManager(this);
    QNetworkRequest requete(url_);
    requete.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply *reponse = reseau_->get(requete);
    reponse_ = reponse;
    entetes_ = new QTimer(this);
    entetes_->setSingleShot(true);
    silence_ = new QTimer(this);
    silence_->setSingleShot(true);
    connect(entetes_, &QTimer::timeout, this, [this] {
        echouer(ErreurMaj::Genre::reseau, QStringLiteral("pas de réponse du serveur en %1 s").arg(options_.entetesMs / 1000));
    });
    connect(silence_, &QTimer::timeout, this, [this] {
        echouer(ErreurMaj::Genre::reseau, QStringLiteral("aucune donnée reçue pendant %1 s").arg(options_.silenceMs / 1000));
    });
    connect(reponse, &QNetworkReply::metaDataChanged, this, &Telechargement::surEntetes);
    connect(reponse, &QNetworkReply::readyRead, this, &Telechargement::surDonnees);
    entetes_->start(options_.entetesMs);

    co_await reponse;

    entetes_->stop();
    silence_->stop();
    if (!erreur_ && !annulee_) {
        surEntetes();
        if (!erreur_)
            surDonnees();
    }
    if (!erreur_ && !annulee_ && reponse->error() != QNetworkReply::NoError)
        erreur_.emplace(ErreurMaj::Genre::reseau, reponse->errorString());
    if (!erreur_ && !annulee_ && !fichier.flush())
        erreur_.emplace(ErreurMaj::Genre::autre,
                        QStringLiteral("écriture du fichier impossible (") + fichier.errorString() + QLatin1Char(')'));
    fichier.close();
    fichier_ = nullptr;
    reponse_ = nullptr;
    reseau_->deleteLater(); // takes the reply with it
    reseau_ = nullptr;
    if (annulee_)
        throw ErreurMaj(ErreurMaj::Genre::annulee, QStringLiteral("téléchargement annulé"));
    if (erreur_)
        throw ErreurMaj(*erreur_);
}

void Telechargement::annuler()
{
    annulee_ = true;
    arreter();
}

void Telechargement::surEntetes()
{
    if (entetesLus_ || !reponse_)
        return;
    const QVariant statut = reponse_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statut.isValid())
        return;
    // A redirection is followed by the client; its own headers do not count.
    if (reponse_->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return;
    entetesLus_ = true;
    entetes_->stop();
    if (statut.toInt() != 200) {
        echouer(ErreurMaj::Genre::reseau, QStringLiteral("HTTP ") + QString::number(statut.toInt()));
        return;
    }
    const qint64 longueur = reponse_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    total_ = longueur >= 1 ? longueur : options_.tailleAnnoncee;
    silence_->start(options_.silenceMs);
}

void Telechargement::surDonnees()
{
    if (!reponse_ || erreur_)
        return;
    if (!entetesLus_) {
        surEntetes();
        if (!entetesLus_ || erreur_)
            return;
    }
    if (annulee_) {
        arreter();
        return;
    }
    const QByteArray morceau = reponse_->readAll();
    if (morceau.isEmpty())
        return;
    ecrire(morceau);
}

void Telechargement::ecrire(const QByteArray &donnees)
{
    if (!fichier_ || fichier_->write(donnees) != donnees.size()) {
        echouer(ErreurMaj::Genre::autre, QStringLiteral("écriture du fichier impossible (")
                                            + (fichier_ ? fichier_->errorString() : QString()) + QLatin1Char(')'));
        return;
    }
    recus_ += donnees.size();
    silence_->start(options_.silenceMs);
    if (progres_)
        progres_(recus_, total_);
}

void Telechargement::echouer(ErreurMaj::Genre genre, const QString &texte)
{
    if (!erreur_)
        erreur_.emplace(genre, texte);
    arreter();
}

} // namespace kovra
