#include "data/equipe_repository.h"

#include "data/callable_client.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace kovra {

namespace {

QNetworkAccessManager &reseau()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

} // namespace

EquipeIndisponible::EquipeIndisponible(Genre genre, QString detail, int statut)
    : genre_(genre), detail_(std::move(detail)), statut_(statut), what_(detail_.toUtf8())
{
}

EquipeRepository::EquipeRepository(QString adresseFonctions, EquipeTimings timings)
    : base_(std::move(adresseFonctions)), timings_(timings)
{
    while (base_.endsWith(QLatin1Char('/')))
        base_.chop(1);
}

QString EquipeRepository::adresse(const QString &tenantId) const
{
    const QString base = base_.isEmpty() ? CallableClient().adresseFonctions() : base_;
    return base + QStringLiteral("/equipe?t=") + QString::fromLatin1(QUrl::toPercentEncoding(tenantId)) +
           QStringLiteral("&format=json");
}

QCoro::Task<EquipePubliee> EquipeRepository::lire(QString tenantId) const
{
    using Genre = EquipeIndisponible::Genre;
    // Nothing of the repository is read after the first wait: a caller may
    // have let a temporary repository go.
    const int delaiMs = timings_.delaiMs;
    QNetworkRequest requete{QUrl(adresse(tenantId), QUrl::StrictMode)};
    requete.setRawHeader("Accept", "application/json");
    QNetworkReply *reponse = reseau().get(requete);
    auto delaiEcoule = std::make_shared<bool>(false);
    QTimer::singleShot(delaiMs, reponse, [reponse, delaiEcoule] {
        *delaiEcoule = true;
        reponse->abort();
    });
    co_await reponse;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> garde(reponse, [](QNetworkReply *r) { r->deleteLater(); });

    if (*delaiEcoule)
        throw EquipeIndisponible(Genre::Delai, QStringLiteral("pas de réponse en %1 ms").arg(delaiMs));
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (statut == 0)
        throw EquipeIndisponible(Genre::Reseau, reponse->errorString());
    if (statut != 200) {
        const bool nonPubliee = statut == 404 || statut == 405 || statut == 501 || statut == 503;
        throw EquipeIndisponible(nonPubliee ? Genre::NonPubliee : Genre::Statut,
                                 QStringLiteral("Liste indisponible (%1).").arg(statut), statut);
    }
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(reponse->readAll(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        throw EquipeIndisponible(Genre::Format, QStringLiteral("réponse illisible : ") + erreur.errorString(), statut);
    co_return EquipePubliee::fromMap(doc.object().toVariantMap());
}

} // namespace kovra
