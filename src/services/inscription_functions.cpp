#include "services/inscription_functions.h"

#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "platform/files/private_files.h"
#include "services/workspace_provisioning.h"
#include "utils/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <memory>

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("INSCRIPTION");
const QString kDejaUnCompte =
    QStringLiteral("Cette adresse a déjà un compte Kovra. Revenez en arrière pour vous connecter.");
const QString kIntrouvable = QStringLiteral("Inscription introuvable ou expirée : recommencez l'inscription.");

FunctionError erreur(const char *code, const QString &message) { return FunctionError(QString::fromLatin1(code), message); }

QString texte(const QJsonObject &o, const QString &key) { return o.value(key).isString() ? o.value(key).toString() : QString(); }

QString empreinte(const QString &code)
{
    return QString::fromLatin1(QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex());
}

struct Demande
{
    QString entreprise;
    QString nom;
    QString email;
    QString motDePasse;
    QString telephone;
    QString empreinteCode;
    qint64 creeeMs = 0;
    qint64 codeEmisMs = 0;
    int essais = 0;
};

struct Etat
{
    CourrierInscription courrier;
    QHash<QString, Demande> enAttente;

    qint64 maintenant() const
    {
        return (courrier.maintenant ? courrier.maintenant() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
    }

    void oublierLesPerimees()
    {
        const qint64 t = maintenant();
        for (auto it = enAttente.begin(); it != enAttente.end();) {
            if (t - it->creeeMs >= DelaisInscription::kValiditeInscriptionMs)
                it = enAttente.erase(it);
            else
                ++it;
        }
    }

    // A new code for `d`, delivered; its digest kept.
    void emettreCode(Demande &d)
    {
        const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
        if (!courrier.envoyerParEmail || !courrier.envoyerParEmail(d.email, d.entreprise, code))
            throw erreur(code::Unavailable, QStringLiteral("Le code n'a pas pu être envoyé. Réessayez dans un instant."));
        d.empreinteCode = empreinte(code);
        d.codeEmisMs = maintenant();
        d.essais = 0;
    }
};

Demande lireDemande(const QJsonValue &data)
{
    const QJsonObject o = data.toObject();
    Demande d;
    d.entreprise = texte(o, QStringLiteral("entreprise")).trimmed();
    d.nom = texte(o, QStringLiteral("nom")).trimmed();
    d.email = texte(o, QStringLiteral("email")).trimmed().toLower();
    d.motDePasse = texte(o, QStringLiteral("motDePasse"));
    d.telephone = texte(o, QStringLiteral("telephone")).trimmed();
    static const QRegularExpression formeEmail(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    static const QRegularExpression formeTelephone(QStringLiteral(R"(^\+?\d{8,15}$)"));
    if (d.entreprise.size() < 2 || d.entreprise.size() > 120)
        throw erreur(code::InvalidArgument, QStringLiteral("Indiquez le nom de votre entreprise."));
    if (d.nom.size() < 2 || d.nom.size() > 120)
        throw erreur(code::InvalidArgument, QStringLiteral("Indiquez votre nom."));
    if (d.email.size() > 254 || !formeEmail.match(d.email).hasMatch())
        throw erreur(code::InvalidArgument, QStringLiteral("Adresse e-mail invalide."));
    if (d.motDePasse.size() < 6 || d.motDePasse.size() > 256)
        throw erreur(code::InvalidArgument, QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères."));
    if (!formeTelephone.match(d.telephone).hasMatch())
        throw erreur(code::InvalidArgument, QStringLiteral("Numéro WhatsApp invalide."));
    return d;
}

QString refDe(const QJsonValue &data)
{
    const QString ref = texte(data.toObject(), QStringLiteral("ref"));
    static const QRegularExpression forme(QStringLiteral("^[a-f0-9]{32}$"));
    if (!forme.match(ref).hasMatch())
        throw erreur(code::NotFound, kIntrouvable);
    return ref;
}

QJsonValue demanderCode(EmbeddedBackend &backend, Etat &etat, const QJsonValue &data)
{
    Demande d = lireDemande(data);
    log::maskSecret(d.motDePasse);
    if (backend.authServer().getUserByEmail(d.email))
        throw erreur(code::AlreadyExists, kDejaUnCompte);
    etat.oublierLesPerimees();
    if (etat.enAttente.size() >= DelaisInscription::kEnAttenteMax)
        throw erreur(code::ResourceExhausted, QStringLiteral("Trop d'inscriptions en cours. Réessayez plus tard."));
    d.creeeMs = etat.maintenant();
    etat.emettreCode(d);
    const QString ref = QUuid::createUuid().toString(QUuid::Id128);
    QJsonObject reponse{{QStringLiteral("ref"), ref},
                        {QStringLiteral("whatsapp"), false},
                        {QStringLiteral("email"), true},
                        {QStringLiteral("telephoneMasque"), masquerTelephone(d.telephone)},
                        {QStringLiteral("emailMasque"), masquerEmail(d.email)}};
    log::line(kTag, QStringLiteral("code envoyé pour une nouvelle entreprise (%1)").arg(masquerEmail(d.email)));
    etat.enAttente.insert(ref, std::move(d));
    return reponse;
}

Demande &demandeEnCours(Etat &etat, const QString &ref)
{
    etat.oublierLesPerimees();
    auto it = etat.enAttente.find(ref);
    if (it == etat.enAttente.end())
        throw erreur(code::NotFound, kIntrouvable);
    return *it;
}

QCoro::Task<QJsonValue> confirmer(EmbeddedBackend &backend, std::shared_ptr<Etat> etat, QJsonValue data)
{
    const QString ref = refDe(data);
    const QString code = texte(data.toObject(), QStringLiteral("code")).trimmed();
    Demande &d = demandeEnCours(*etat, ref);
    if (etat->maintenant() - d.codeEmisMs >= DelaisInscription::kValiditeCodeMs)
        throw erreur(code::FailedPrecondition, QStringLiteral("Ce code a expiré : demandez-en un nouveau."));
    if (empreinte(code) != d.empreinteCode) {
        if (++d.essais >= DelaisInscription::kEssaisMax) {
            etat->enAttente.remove(ref);
            throw erreur(code::ResourceExhausted, QStringLiteral("Trop d'essais : recommencez l'inscription."));
        }
        throw erreur(code::InvalidArgument, QStringLiteral("Code incorrect. Vérifiez-le et réessayez."));
    }
    // Taken out before the creation is awaited: a second confirmation of the
    // same code finds nothing, so one sign-up makes one workspace.
    Demande prise = etat->enAttente.take(ref);
    ProvisionRequest requete;
    requete.workspaceName = prise.entreprise;
    requete.adminEmail = prise.email;
    requete.adminName = prise.nom;
    requete.adminPassword = prise.motDePasse;
    // A firm that signs up works by e-mail at once; WhatsApp comes with the operator's team.
    requete.moduleWhatsapp = false;
    requete.moduleEmail = true;
    std::exception_ptr echec;
    try {
        auto creation = provisionWorkspace(backend, requete);
        const ProvisionResult cree = co_await std::move(creation);
        log::line(kTag, QStringLiteral("entreprise « %1 » créée (%2)").arg(prise.entreprise, cree.tenantId));
        co_return QJsonValue(QJsonValue::Null);
    } catch (const BackendException &e) {
        if (e.error().is(authcode::EmailAlreadyInUse) || e.error().is(code::AlreadyExists))
            throw erreur(code::AlreadyExists, kDejaUnCompte);
        echec = std::current_exception();
    } catch (...) {
        echec = std::current_exception();
    }
    // Anything else: the sign-up stays pending, the same code may be tried again.
    etat->enAttente.insert(ref, std::move(prise));
    std::rethrow_exception(echec);
}

QJsonValue renvoyer(Etat &etat, const QJsonValue &data)
{
    const QString ref = refDe(data);
    Demande &d = demandeEnCours(etat, ref);
    if (etat.maintenant() - d.codeEmisMs < DelaisInscription::kAttenteRenvoiMs)
        throw erreur(code::ResourceExhausted, QStringLiteral("Patientez une minute avant de demander un nouveau code."));
    etat.emettreCode(d);
    return QJsonValue(QJsonValue::Null);
}

} // namespace

QString masquerEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return QString(email.size(), QChar(0x2022));
    return email.left(1) + QString(at - 1, QChar(0x2022)) + email.mid(at);
}

QString masquerTelephone(const QString &telephone)
{
    const qsizetype visibles = qMin<qsizetype>(3, telephone.size() / 3);
    return QString(telephone.size() - visibles, QChar(0x2022)) + telephone.right(visibles);
}

void registerInscriptionFunctions(EmbeddedBackend &backend, CourrierInscription courrier)
{
    auto etat = std::make_shared<Etat>();
    etat->courrier = std::move(courrier);
    FunctionsHost &host = backend.functions();
    host.registerFunction(
        QStringLiteral("inscriptionDemanderCode"),
        [&backend, etat](const CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            co_return demanderCode(backend, *etat, data);
        },
        FunctionsHost::Access::Anonymous);
    host.registerFunction(
        QStringLiteral("inscriptionConfirmer"),
        [&backend, etat](const CallContext &, const QJsonValue &data) { return confirmer(backend, etat, data); },
        FunctionsHost::Access::Anonymous);
    host.registerFunction(
        QStringLiteral("inscriptionRenvoyerCode"),
        [etat](const CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            co_return renvoyer(*etat, data);
        },
        FunctionsHost::Access::Anonymous);
}

CourrierInscription courrierParDepot(QString dossier)
{
    CourrierInscription courrier;
    courrier.envoyerParEmail = [dossier](const QString &email, const QString &entreprise, const QString &code) {
        if (!QDir().mkpath(dossier) || !platform::makePrivateDir(dossier))
            return false;
        const QDateTime maintenant = QDateTime::currentDateTimeUtc();
        const QString chemin = QDir(dossier).filePath(
            QStringLiteral("inscription-%1-%2.txt")
                .arg(maintenant.toString(QStringLiteral("yyyyMMdd-HHmmss")), QUuid::createUuid().toString(QUuid::Id128).left(8)));
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !platform::makePrivateFile(chemin))
            return false;
        const QString corps = QStringLiteral("À : %1\nObjet : Votre code Kovra\n\nBonjour,\n\n"
                                             "Voici le code qui crée l'espace de « %2 » : %3\n"
                                             "Il est valable 15 minutes.\n")
                                  .arg(email, entreprise, code);
        const bool ok = f.write(corps.toUtf8()) >= 0 && f.flush();
        if (ok)
            log::line(kTag, QStringLiteral("courriel déposé : %1").arg(QDir::toNativeSeparators(chemin)));
        return ok;
    };
    return courrier;
}

} // namespace kovra
