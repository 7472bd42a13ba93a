#pragma once
// The update service against a loopback stand-in of the operator's update
// site (the script, the fallback file and the installers it points to), with
// its preferences, data folder and local store in the test's temporary
// folder, a running package of version 2.4.0 build 40, short delays, dialogs
// that answer as told and a process facility that records the end of the
// process instead of ending the test program.
#include "core/data/data_fixture.h"
#include "platform/backend/embedded/http_server.h"
#include "platform/process/processus.h"
#include "services/update/app_update_service.h"
#include "support/test_support.h"
#include "utils/app_folders.h"
#include "utils/preferences.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace kovra::test {

// The stand-in of the update site.
class SiteMaj
{
public:
    using Reponse = std::function<backend::HttpResponse(const backend::HttpRequest &)>;

    SiteMaj()
    {
        EXPECT_TRUE(serveur.listen(0).ok());
        serveur.route("GET", AppUpdateService::kCheminApi, [this](const backend::HttpRequest &r, backend::HttpResponder &rep) {
            api.append(r);
            if (retenirApi) {
                enAttente.append(rep);
                return;
            }
            rep.respond(reponseApi ? reponseApi(r) : backend::HttpResponse::text(404, QStringLiteral("absent")));
        });
        serveur.route("GET", AppUpdateService::kCheminSecours,
                      [this](const backend::HttpRequest &r, backend::HttpResponder &rep) {
                          secours.append(r);
                          rep.respond(reponseSecours ? reponseSecours(r)
                                                     : backend::HttpResponse::text(404, QStringLiteral("absent")));
                      });
        serveur.route("GET", QStringLiteral("/paquets/"), [this](const backend::HttpRequest &r, backend::HttpResponder &rep) {
            ++telechargements;
            backend::HttpResponse reponse;
            reponse.status = statutPaquet;
            reponse.body = paquet;
            reponse.setHeader("Content-Type", "application/octet-stream");
            rep.respond(reponse);
        });
    }

    QString base() const { return serveur.baseUrl(); }
    QString adressePaquet() const { return base() + QStringLiteral("/paquets/Kovra_Setup.exe"); }

    // "status": "ok" with this version object.
    static backend::HttpResponse ok(const QJsonObject &version)
    {
        return backend::HttpResponse::json(
            200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("version"), version}});
    }

    // The API's query items of request `i`, in order.
    QStringList cles(int i = 0) const
    {
        QStringList out;
        for (const auto &[k, v] : api.at(i).queryItems)
            out.append(k);
        return out;
    }

    backend::HttpServer serveur;
    Reponse reponseApi;
    Reponse reponseSecours;
    bool retenirApi = false;
    QList<backend::HttpResponder> enAttente;
    QList<backend::HttpRequest> api;
    QList<backend::HttpRequest> secours;
    QByteArray paquet;
    int statutPaquet = 200;
    int telechargements = 0;
};

// Records what the service asks of the process; starts nothing unless told.
class ProcessusEnregistre : public Processus
{
public:
    std::optional<QString> demarrerDetache(const QString &programme, const QStringList &arguments) override
    {
        demarres.append(QStringList{programme} + arguments);
        if (avantDemarrage)
            avantDemarrage();
        if (reel)
            return SystemProcessus::instance().demarrerDetache(programme, arguments);
        return refus;
    }
    void terminer(int code) override { fins.append(code); }

    bool reel = false;
    std::optional<QString> refus;
    std::function<void()> avantDemarrage;
    QList<QStringList> demarres;
    QList<int> fins;
};

// Answers the dialogs as told and counts them.
class DialoguesEnregistres : public MajDialogues
{
public:
    QCoro::Task<bool> confirmerFermeture(QPointer<QObject>, VersionDistante version) override
    {
        ++fermetures;
        demandees.append(version);
        co_return accepter;
    }
    bool montrerApresMaj(const QString &version, const QString &build) override
    {
        apresMaj.append(version + QLatin1Char('/') + build);
        return true;
    }
    QCoro::Task<bool> confirmerVersionDirecte(QPointer<QObject>, VersionDistante) override
    {
        ++versionsDirectes;
        co_return accepterDirecte;
    }
    QCoro::Task<bool> confirmerPassageHorsPlay(QPointer<QObject>, VersionDistante, int enAttente) override
    {
        passages.append(enAttente);
        co_return accepterPassage;
    }

    bool accepter = true;
    bool accepterDirecte = true;
    bool accepterPassage = true;
    int fermetures = 0;
    int versionsDirectes = 0;
    QList<int> passages;
    QList<VersionDistante> demandees;
    QStringList apresMaj;
};

class UpdateServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Preferences::useFile(dir_.filePath(QStringLiteral("preferences.ini")));
        AppFolders::setRootForTests(dir_.path());
        svc().reinitialiser();
        svc().setConfig({site.base(), QString()});
        svc().setLecteurPaquet([] { return InfosPaquetMaj{QStringLiteral("2.4.0"), QStringLiteral("40"), {}}; });
        svc().setProcessus(&processus);
        svc().setDialogues(&dialogues);
        MajTimings t;
        t.maintenant = [this] { return maintenant; };
        t.attenteNotification = [] { return 0; };
        t.requeteMs = 3000;
        t.entetesMs = 3000;
        t.silenceMs = 3000;
        t.sortieMs = 1;
        svc().setTimings(t);
        svc().setFermerBase([this]() -> QCoro::Task<void> {
            ++fermetures;
            co_return;
        });
    }

    void TearDown() override
    {
        svc().reinitialiser();
        AppFolders::setRootForTests(QString());
        Preferences::useFile(QString());
    }

    static AppUpdateService &svc() { return AppUpdateService::instance(); }
    static Preferences &prefs() { return Preferences::instance(); }

    // A published build of the package served by the site.
    QJsonObject versionServie(int build = 41)
    {
        return QJsonObject{{QStringLiteral("version"), QStringLiteral("2.5.0")},
                           {QStringLiteral("build"), build},
                           {QStringLiteral("url"), site.adressePaquet()},
                           {QStringLiteral("sha256"), empreinte(site.paquet)},
                           {QStringLiteral("taille"), static_cast<qint64>(site.paquet.size())},
                           {QStringLiteral("notes"), QStringLiteral("Corrections de la caisse.")}};
    }

    static QString empreinte(const QByteArray &donnees)
    {
        return QString::fromLatin1(QCryptographicHash::hash(donnees, QCryptographicHash::Sha256).toHex());
    }

    // The API publishes this version object.
    void publier(const QJsonObject &version)
    {
        site.reponseApi = [version](const backend::HttpRequest &) { return SiteMaj::ok(version); };
    }

    // The text of the banner, or "" when none shows.
    static QString texteBandeau()
    {
        const std::optional<MajBandeau> &b = svc().bandeau();
        return b ? b->texte : QString();
    }

    QTemporaryDir dir_;
    SiteMaj site;
    ProcessusEnregistre processus;
    DialoguesEnregistres dialogues;
    qint64 maintenant = 1'800'000'000'000;
    int fermetures = 0;
};

// A raw loopback server for what the HTTP server does not do: an answer
// without a length, a transfer that stalls after its headers or part of its
// body.
class ServeurBrut
{
public:
    ServeurBrut()
    {
        EXPECT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&serveur, &QTcpServer::newConnection, &serveur, [this] {
            while (QTcpSocket *s = serveur.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    recu += s->readAll();
                    if (!recu.contains("\r\n\r\n") || repondu)
                        return;
                    repondu = true;
                    s->write(reponse);
                    s->flush();
                    if (suite.isEmpty()) {
                        if (fermer)
                            s->disconnectFromHost();
                        return;
                    }
                    // The rest comes later, so that the client sees the
                    // transfer in at least two parts whatever the load.
                    QTimer::singleShot(delaiSuiteMs, s, [this, s] {
                        s->write(suite);
                        s->flush();
                        if (fermer)
                            s->disconnectFromHost();
                    });
                });
                sockets.append(s);
            }
        });
    }
    QString adresse() const
    {
        return QStringLiteral("http://127.0.0.1:%1/paquets/Kovra_Setup.exe").arg(serveur.serverPort());
    }

    QTcpServer serveur;
    QList<QPointer<QTcpSocket>> sockets;
    QByteArray recu;
    QByteArray reponse;
    // Sent `delaiSuiteMs` after `reponse` when not empty.
    QByteArray suite;
    int delaiSuiteMs = 50;
    bool fermer = true;
    bool repondu = false;
};

} // namespace kovra::test
