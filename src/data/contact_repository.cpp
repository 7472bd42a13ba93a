#include "data/contact_repository.h"

#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/outbox_kinds.h"
#include "models/map_fields.h"
#include "models/number_fields.h"
#include "platform/backend/model/value.h"
#include "services/import/modele_contacts.h"
#include "services/network_service.h"
#include "sync/conversation_mapper.h"
#include "sync/sync_coordinator.h"
#include "utils/digits.h"
#include "utils/log.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QVariantList>

namespace kovra {

namespace {

using C = ContactImporte;

int entier(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return fields::isNumber(v) ? fields::wholePart(v) : 0;
}

QString texte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

ResultatImport resultatImport(const QVariantMap &r)
{
    return {entier(r, QStringLiteral("created")), entier(r, QStringLiteral("skipped")),
            entier(r, QStringLiteral("updated"))};
}

QVariantMap requeteImport(const QList<C> &contacts, bool overwrite)
{
    QVariantList liste;
    liste.reserve(contacts.size());
    for (const C &c : contacts)
        liste.append(c.toMap());
    return {{QStringLiteral("contacts"), liste}, {QStringLiteral("overwrite"), overwrite}};
}

// The conversation row of a registered client, before anything is known of
// its messages.
db::ConversationsCompanion ligneDEcho(const QString &tenantId, const QString &chiffres, const C &contact)
{
    const QString nom = contact[C::Name].trimmed();
    QVariantMap donnees{
        {QStringLiteral("contactName"), nom.isEmpty() ? chiffres : nom},
        {QStringLiteral("phone"), chiffres},
        {QStringLiteral("rawPhone"), contact[C::Phone]},
        {QStringLiteral("voravoda"),
         QVariantMap{{QStringLiteral("entreprise"), contact[C::Entreprise]},
                     {QStringLiteral("email"), contact[C::Email]},
                     {QStringLiteral("adresse"), contact[C::Adresse]},
                     {QStringLiteral("telAppel"), contact[C::TelAppel]},
                     {QStringLiteral("idmClient"), contact[C::IdmClient]}}},
    };
    if (!contact[C::Stage].isEmpty())
        donnees.insert(QStringLiteral("stage"), contact[C::Stage]);
    db::ConversationsCompanion ligne =
        conversationCompanionFromData(tenantId, chiffres, backend::mapFromVariant(donnees));
    ligne.lastMessageTime = QDateTime::currentMSecsSinceEpoch();
    return ligne;
}

void echoImpossible(const std::exception &e)
{
    log::line("CONTACT", QStringLiteral("écho local impossible : %1").arg(QString::fromUtf8(e.what())));
}

// The registered client shown in the inbox at once; an existing conversation
// is never overwritten. Never fails the registration.
QCoro::Task<void> echoLocal(QString chiffres, C contact)
{
    try {
        const QString tenantId = SyncCoordinator::instance().tenantId();
        if (tenantId.isEmpty())
            co_return;
        db::AppDatabase &base = SyncCoordinator::instance().db();
        if (co_await base.conversationDao().existe(tenantId, chiffres))
            co_return;
        QList<db::ConversationsCompanion> lignes;
        lignes.append(ligneDEcho(tenantId, chiffres, contact));
        co_await base.conversationDao().upsertBatch(tenantId, std::move(lignes));
    } catch (const std::exception &e) {
        echoImpossible(e);
    }
}

// The one contact of a registration (the phone unchanged), as a list.
QList<C> contactDeFiche(const QString &phone, const FicheClient &fiche)
{
    C contact;
    contact[C::Phone] = phone;
    contact[C::Name] = fiche.name;
    contact[C::Entreprise] = fiche.entreprise;
    contact[C::TelAppel] = fiche.telAppel;
    contact[C::Email] = fiche.email;
    contact[C::Adresse] = fiche.adresse;
    contact[C::Secteur] = fiche.secteur;
    contact[C::Stage] = fiche.stage;
    contact[C::IdmClient] = fiche.idmClient;
    contact[C::FinAbonnement] = fiche.finAbonnement;
    contact[C::MontantAbonnement] = fiche.montantAbonnement;
    return {contact};
}

QVariantMap donneesDuClient(const QString &conversationId)
{
    return {{QStringLiteral("conversationId"), conversationId}};
}

QVariantMap donneesDePurge(const QString &conversationId, bool notify)
{
    return {{QStringLiteral("conversationId"), conversationId},
            {QStringLiteral("purgeZomt"), true},
            {QStringLiteral("notify"), notify}};
}

ClientDataCount compteDe(const QVariantMap &r)
{
    ClientDataCount n;
    n.idm = texte(r, QStringLiteral("idm"));
    n.messages = entier(r, QStringLiteral("messages"));
    n.total = entier(r, QStringLiteral("total"));
    const QVariantMap dudire = fields::mapOrEmpty(r.value(QStringLiteral("dudire")));
    n.datefin = texte(dudire, QStringLiteral("datefin"));
    n.deleted = entier(dudire, QStringLiteral("deleted"));
    n.error = texte(dudire, QStringLiteral("error"));
    for (const QVariant &t : r.value(QStringLiteral("tables")).toList()) {
        if (!fields::isMap(t))
            continue;
        const QVariantMap m = t.toMap();
        n.tables.append({texte(m, QStringLiteral("table")), entier(m, QStringLiteral("deleted"))});
    }
    return n;
}

ResultatPurge purgeDe(const QVariantMap &r)
{
    const QVariantMap notifie = fields::mapOrEmpty(r.value(QStringLiteral("notified")));
    ResultatPurge p;
    p.deletedMessages = entier(r, QStringLiteral("deletedMessages"));
    p.zomtDeleted = entier(fields::mapOrEmpty(r.value(QStringLiteral("zomt"))), QStringLiteral("totalDeleted"));
    p.notified = fields::isTrue(notifie.value(QStringLiteral("email"))) ||
                 fields::isTrue(notifie.value(QStringLiteral("whatsapp")));
    return p;
}

ResultatZomt zomtDe(const QVariantMap &r)
{
    return {entier(r, QStringLiteral("matched")), entier(r, QStringLiteral("updated"))};
}

QVariantMap donneesZomt(const std::optional<QString> &idm)
{
    QVariantMap donnees;
    if (idm && !idm->trimmed().isEmpty())
        donnees.insert(QStringLiteral("idm"), idm->trimmed());
    return donnees;
}

ResultatEnregistrement enFile()
{
    return {1, true, 0, 0};
}

} // namespace

QCoro::Task<ResultatImport> ContactRepository::importer(QList<ContactImporte> contacts, bool overwrite) const
{
    if (contacts.isEmpty())
        co_return ResultatImport{};
    const QVariantMap r = co_await client_.call(QStringLiteral("importContacts"), requeteImport(contacts, overwrite));
    co_return resultatImport(r);
}

QCoro::Task<ResultatImport> ContactRepository::addOne(QString entreprise, QString name, QString phone,
                                                      QString email) const
{
    C contact;
    contact[C::Phone] = phone;
    contact[C::Name] = name;
    contact[C::Entreprise] = entreprise;
    contact[C::Email] = email;
    return importer({contact}, false);
}

QCoro::Task<bool> ContactRepository::mettreEnFile(QVariantMap requete, ContactImporte contact) const
{
    const QString chiffres = asciiDigits(contact[C::Phone]);
    if (chiffres.size() < 6)
        co_return false;
    if (!co_await SyncCoordinator::instance().enqueueArgent(QString(db::outbox::kImportContacts), requete))
        co_return false;
    co_await echoLocal(chiffres, contact);
    co_return true;
}

QCoro::Task<ResultatEnregistrement> ContactRepository::enregistrerUnClient(QString phone, FicheClient fiche,
                                                                          bool overwrite) const
{
    const QList<C> seul = contactDeFiche(phone, fiche);
    const QVariantMap requete = requeteImport(seul, overwrite);

    if (!NetworkService::instance().enLigne() && co_await mettreEnFile(requete, seul.first()))
        co_return enFile();

    std::exception_ptr echec;
    try {
        const ResultatImport r = co_await importer(seul, overwrite);
        co_return ResultatEnregistrement{r.created, false, r.skipped, r.updated};
    } catch (...) {
        echec = std::current_exception();
    }
    if (estPanneReseau(echec) && co_await mettreEnFile(requete, seul.first()))
        co_return enFile();
    std::rethrow_exception(echec);
}

QCoro::Task<ClientDataCount> ContactRepository::countClientData(QString conversationId) const
{
    const QVariantMap r = co_await client_.call(QStringLiteral("countClientData"), donneesDuClient(conversationId));
    co_return compteDe(r);
}

QCoro::Task<ResultatPurge> ContactRepository::purgeClient(QString conversationId, bool notify) const
{
    const QVariantMap r =
        co_await client_.call(QStringLiteral("purgeClientData"), donneesDePurge(conversationId, notify));
    co_return purgeDe(r);
}

QCoro::Task<ResultatZomt> ContactRepository::refreshZomtInfo(std::optional<QString> idm) const
{
    const QVariantMap r = co_await client_.call(QStringLiteral("refreshZomtInfo"), donneesZomt(idm));
    co_return zomtDe(r);
}

QList<ContactImporte> ContactRepository::parseFile(const QByteArray &octets, const QString &extension)
{
    return import::contactsDuFichier(octets, extension);
}

QCoro::Task<QList<ContactImporte>> ContactRepository::lisFichierEnArriere(QByteArray octets, QString extension,
                                                                         std::function<void(int)> avancement)
{
    struct Resultat
    {
        QList<ContactImporte> contacts;
        std::exception_ptr echec;
    };
    // The progress goes back to the caller's thread through this object,
    // which lives there; once it is gone (the caller's thread ended), the
    // reports are dropped.
    auto relais = std::make_shared<QObject>();
    QPointer<QObject> cible = relais.get();
    auto promesse = std::make_shared<QPromise<Resultat>>();
    QFuture<Resultat> futur = promesse->future();
    promesse->start();
    QThread *ouvrier = QThread::create([promesse, octets = std::move(octets), extension, avancement, cible] {
        Resultat r;
        const import::Avancement avis = [&](int pourMille) {
            if (avancement)
                QMetaObject::invokeMethod(cible, [avancement, pourMille] { avancement(pourMille); },
                                          Qt::QueuedConnection);
        };
        try {
            r.contacts = import::contactsDuFichier(octets, extension, avis);
        } catch (...) {
            r.echec = std::current_exception();
        }
        promesse->addResult(r);
        promesse->finish();
    });
    QObject::connect(ouvrier, &QThread::finished, ouvrier, &QObject::deleteLater);
    ouvrier->start();
    Resultat r = co_await futur;
    if (r.echec)
        std::rethrow_exception(r.echec);
    co_return std::move(r.contacts);
}

QByteArray ContactRepository::buildTemplateXlsx()
{
    return import::modeleContactsXlsx();
}

} // namespace kovra
