#include "services/envois_en_attente.h"

#include "platform/backend/backend_services.h"
#include "platform/backend/file_storage.h"
#include "platform/backend/firestore.h"
#include "services/network_service.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <stdexcept>

namespace kovra {

namespace {

constexpr int kDelaiEnvoiMs = 180000;
constexpr int kDelaiDocumentMs = 30000;

QString texte(const QJsonObject &o, const char *cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isString() ? v.toString() : QString();
}

QByteArray lireFichier(const QString &chemin)
{
    QFile f(chemin);
    if (chemin.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QCoro::Task<void> ecrireDocument(QString chemin, backend::Map champs)
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw std::runtime_error("Base de documents indisponible.");
    const auto fait = co_await async::withTimeout(
        [](backend::DocumentRef doc, backend::Map c) -> QCoro::Task<bool> {
            co_await doc.update(std::move(c));
            co_return true;
        }(db->doc(chemin), std::move(champs)),
        kDelaiDocumentMs);
    if (!fait)
        throw std::runtime_error("Le serveur n'a pas répondu à temps.");
}

} // namespace

void EnvoisEnAttente::demarrer(const QString &tenantId)
{
    if (tenantId.isEmpty())
        return;
    tenantId_ = tenantId;
    publier();
    if (!ecoute_) {
        ecoute_ = true;
        connect(&NetworkService::instance(), &NetworkService::enLigneChanged, this, [this](bool enLigne) {
            if (enLigne)
                async::fireAndForget(envoyer(), tag());
        });
    }
    async::fireAndForget(envoyer(), tag());
}

void EnvoisEnAttente::publier()
{
    const int n = int(entrees().size());
    enAttente_ = n;
    Q_EMIT enAttenteChanged(n);
}

QCoro::Task<void> EnvoisEnAttente::envoyer()
{
    if (tenantId_.isEmpty() || !NetworkService::instance().enLigne())
        co_return;
    if (enCours_) {
        encore_ = true;
        co_return;
    }
    enCours_ = true;
    do {
        encore_ = false;
        for (const QJsonObject &entree : entrees()) {
            std::exception_ptr echec;
            try {
                co_await envoyerUne(entree);
            } catch (...) {
                echec = std::current_exception();
            }
            if (echec) {
                QString pourquoi;
                try {
                    std::rethrow_exception(echec);
                } catch (const std::exception &e) {
                    pourquoi = QString::fromUtf8(e.what());
                } catch (...) {
                    pourquoi = QStringLiteral("erreur inconnue");
                }
                log::failure(tag(), QStringLiteral("envoi en attente"), pourquoi);
            }
        }
        publier();
    } while (encore_ && NetworkService::instance().enLigne());
    enCours_ = false;
}

QList<QJsonObject> EnvoisEnAttente::lireListe(const QString &cle)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Preferences::instance().getString(cle).toUtf8());
    QList<QJsonObject> out;
    if (!doc.isArray())
        return out;
    for (const QJsonValue &v : doc.array()) {
        // A damaged queue reads as empty; the next save replaces it.
        if (!v.isObject())
            return {};
        out.append(v.toObject());
    }
    return out;
}

void EnvoisEnAttente::ecrireListe(const QString &cle, const QList<QJsonObject> &liste)
{
    QJsonArray a;
    for (const QJsonObject &o : liste)
        a.append(o);
    Preferences::instance().setString(cle, QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
}

QCoro::Task<QString> EnvoisEnAttente::televerser(QString chemin, QByteArray octets, QString type, int delaiMs)
{
    backend::FileStorage *stockage = backend::BackendServices::current().storage;
    if (!stockage)
        throw std::runtime_error("Stockage de fichiers indisponible.");
    const backend::StorageRef ref = stockage->ref(chemin);
    backend::UploadTask *tache = ref.putData(octets, type);
    const auto fini = co_await async::withTimeout(
        [](backend::UploadTask *t) -> QCoro::Task<bool> {
            co_await t->result();
            co_return true;
        }(tache),
        delaiMs);
    if (!fini) {
        tache->cancel();
        throw std::runtime_error("L'envoi du fichier n'a pas abouti à temps.");
    }
    tache->deleteLater();
    co_return co_await ref.getDownloadUrl();
}

PhotosEnAttente &PhotosEnAttente::instance()
{
    static PhotosEnAttente *service = new PhotosEnAttente;
    return *service;
}

QString PhotosEnAttente::cle(const QString &tenantId)
{
    return QStringLiteral("photos_en_attente_") + tenantId;
}

QList<QJsonObject> PhotosEnAttente::entrees() const
{
    QList<QJsonObject> out;
    for (const QJsonObject &e : lireListe(cle(tenantId_)))
        if (QFileInfo::exists(texte(e, "fichier")) && !texte(e, "productId").isEmpty())
            out.append(e);
    return out;
}

void PhotosEnAttente::publier()
{
    QMap<QString, QString> carte;
    for (const QJsonObject &e : entrees())
        carte.insert(texte(e, "productId"), texte(e, "fichier"));
    const bool change = carte != parArticle_;
    parArticle_ = carte;
    EnvoisEnAttente::publier();
    if (change)
        Q_EMIT parArticleChanged();
}

QCoro::Task<void> PhotosEnAttente::envoyerUne(QJsonObject entree)
{
    const QString tid = tenantId_;
    const QString article = texte(entree, "productId");
    const QString fichier = texte(entree, "fichier");
    const QByteArray octets = lireFichier(fichier);
    QString type = texte(entree, "mime");
    if (type.isEmpty())
        type = QStringLiteral("image/jpeg");
    const QString nom = texte(entree, "nom");
    const QString suffixe = nom.contains(QLatin1Char('.')) ? nom.mid(nom.lastIndexOf(QLatin1Char('.'))) : QStringLiteral(".jpg");
    const QString url = co_await televerser(QStringLiteral("tenants/%1/config/catalogue/%2%3")
                                                .arg(tid, QUuid::createUuid().toString(QUuid::WithoutBraces), suffixe),
                                            octets, type, kDelaiEnvoiMs);
    backend::Map champs;
    champs.insert_or_assign(QStringLiteral("photoUrl"), backend::Value(url));
    co_await ecrireDocument(QStringLiteral("tenants/%1/catalog/%2").arg(tid, article), std::move(champs));
    QList<QJsonObject> reste;
    for (const QJsonObject &e : lireListe(cle(tid)))
        if (texte(e, "productId") != article)
            reste.append(e);
    ecrireListe(cle(tid), reste);
    QFile::remove(fichier);
    log::line(tag(), QStringLiteral("photo de ") + article + QStringLiteral(" envoyée"));
    publier();
}

FichiersTravailleur &FichiersTravailleur::instance()
{
    static FichiersTravailleur *service = new FichiersTravailleur;
    return *service;
}

QList<QJsonObject> FichiersTravailleur::entrees() const
{
    QList<QJsonObject> out;
    for (const QJsonObject &e : lireListe(kCle))
        if (texte(e, "tid") == tenantId_ && QFileInfo::exists(texte(e, "fichier")) &&
            !texte(e, "travailleurId").isEmpty())
            out.append(e);
    return out;
}

QCoro::Task<void> FichiersTravailleur::envoyerUne(QJsonObject entree)
{
    const QString tid = tenantId_;
    const QString travailleur = texte(entree, "travailleurId");
    const bool cv = texte(entree, "sorte") == QLatin1String("cv");
    const QString cleFichier = texte(entree, "cle");
    const QString fichier = texte(entree, "fichier");
    const QByteArray octets = lireFichier(fichier);
    const QString chemin = QStringLiteral("tenants/%1/rh/travailleurs/%2/%3")
                               .arg(tid, travailleur, cv ? QStringLiteral("cv.pdf") : QStringLiteral("photo.jpg"));
    const QString url = co_await televerser(chemin, octets,
                                            cv ? QStringLiteral("application/pdf") : QStringLiteral("image/jpeg"),
                                            kDelaiEnvoiMs) +
                        QStringLiteral("#v=") + QString::number(QDateTime::currentMSecsSinceEpoch());
    backend::Map champs;
    if (cv) {
        champs.insert_or_assign(QStringLiteral("cvUrl"), backend::Value(url));
        champs.insert_or_assign(QStringLiteral("cvChemin"), backend::Value(chemin));
        champs.insert_or_assign(QStringLiteral("cvNom"), backend::Value(texte(entree, "nom")));
        champs.insert_or_assign(QStringLiteral("cvTaille"), backend::Value(qint64(octets.size())));
    } else {
        champs.insert_or_assign(QStringLiteral("photoUrl"), backend::Value(url));
        champs.insert_or_assign(QStringLiteral("photoChemin"), backend::Value(chemin));
    }
    co_await ecrireDocument(QStringLiteral("tenants/%1/rhTravailleurs/%2").arg(tid, travailleur), std::move(champs));
    QList<QJsonObject> reste;
    for (const QJsonObject &e : lireListe(kCle))
        if (texte(e, "cle") != cleFichier || texte(e, "tid") != tid)
            reste.append(e);
    ecrireListe(kCle, reste);
    QFile::remove(fichier);
    log::line(tag(), (cv ? QStringLiteral("cv") : QStringLiteral("photo")) + QStringLiteral(" de ") + travailleur +
                         QStringLiteral(" envoyé"));
    publier();
}

} // namespace kovra
