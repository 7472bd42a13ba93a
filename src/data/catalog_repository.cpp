#include "data/catalog_repository.h"

#include "data/category_repository.h"
#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/network_service.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/log.h"

#include <QHash>

namespace kovra {

using backend::Firestore;
using backend::Map;
using backend::Value;

namespace {

// Process-wide state, on the user-interface thread.
QHash<QString, QList<CatalogItem>> &memoire()
{
    static QHash<QString, QList<CatalogItem>> m;
    return m;
}

QHash<QString, qint64> &luAuServeur()
{
    static QHash<QString, qint64> m;
    return m;
}

Horloge *&horloge()
{
    static Horloge *h = nullptr;
    return h;
}

qint64 maintenant()
{
    return (horloge() ? *horloge() : Horloge::systeme()).maintenantMs();
}

bool catalogueFrais(const QString &tenantId)
{
    const auto lu = luAuServeur().constFind(tenantId);
    return lu != luAuServeur().cend() && maintenant() - *lu < CatalogRepository::kFraicheurMs;
}

Firestore &base()
{
    Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(
            backend::firestoreError("unavailable", QStringLiteral("Aucune base de documents installée.")));
    return *db;
}

QString racine(const QString &tenantId)
{
    return QStringLiteral("tenants/") + tenantId;
}

backend::CollectionReference catalogue(const QString &tenantId)
{
    return base().collection(racine(tenantId) + QStringLiteral("/catalog"));
}

backend::Query parNom(const QString &tenantId)
{
    return catalogue(tenantId).orderBy(QStringLiteral("name"));
}

backend::DocumentRef reglage(const QString &tenantId, const char *nom)
{
    return base().doc(racine(tenantId) + QStringLiteral("/automations/") + QLatin1String(nom));
}

QList<CatalogItem> articlesDe(const backend::QuerySnapshot &s, bool actifsSeulement)
{
    QList<CatalogItem> out;
    out.reserve(s.size());
    for (const backend::DocumentSnapshot &d : s.docs()) {
        CatalogItem it = CatalogItem::fromMap(d.id(), backend::mapToVariant(d.data()));
        if (!actifsSeulement || it.active)
            out.append(std::move(it));
    }
    return out;
}

QList<CatalogItem> retenir(const QString &tenantId, QList<CatalogItem> actifs)
{
    if (!actifs.isEmpty())
        memoire().insert(tenantId, actifs);
    return actifs;
}

QString cleRafraichissement(const QString &tenantId)
{
    return QStringLiteral("catalogue:") + tenantId;
}

Map avecCreation(const CatalogItem &it)
{
    Map m = backend::mapFromVariant(it.toMap());
    m.insert_or_assign(QStringLiteral("createdAt"), Value::serverTimestamp());
    return m;
}

Map champs(const CatalogItem &it)
{
    return backend::mapFromVariant(it.toMap());
}

QString libelle(const char *texte)
{
    return QString::fromUtf8(texte);
}

Map prixDeMarge(const LigneMarge &l, const QString &brancheId)
{
    if (brancheId.isEmpty())
        return backend::mapFromVariant({{QStringLiteral("pv"), l.nouveauPrix}});
    return backend::mapFromVariant(
        {{QStringLiteral("pvByCity"), QVariantMap{{brancheId, l.nouveauPrix}}}});
}

Map masque(const QStringList &branches)
{
    return backend::mapFromVariant({{QStringLiteral("masqueDans"), branches}});
}

Map masqueEnPlus(const QString &brancheId)
{
    Map m;
    m.insert_or_assign(QStringLiteral("masqueDans"), Value::arrayUnion({Value(brancheId)}));
    return m;
}

// The "items" of the online products document with the item's entry removed
// (and appended again when it is to be sold online); non-map elements drop.
Map produitsEnLigne(const backend::DocumentSnapshot &doc, const CatalogItem &item, bool enLigne)
{
    const QVariantMap donnees = doc.exists() ? backend::mapToVariant(doc.data()) : QVariantMap();
    QVariantList items;
    const QVariant existants = donnees.value(QStringLiteral("items"));
    if (fields::isList(existants))
        for (const QVariant &e : existants.toList())
            if (fields::isMap(e) && e.toMap().value(QStringLiteral("id")) != QVariant(item.id))
                items.append(e.toMap());
    if (enLigne)
        items.append(QVariantMap{{QStringLiteral("id"), item.id},
                                 {QStringLiteral("name"), item.name.trimmed()},
                                 {QStringLiteral("produit"), item.name.trimmed()},
                                 {QStringLiteral("idCategorie"), item.idCategorie},
                                 {QStringLiteral("categoryName"), item.categoryName}});
    return backend::mapFromVariant({{QStringLiteral("items"), items}});
}

QStringList idsEnLigne(const backend::DocumentSnapshot &doc)
{
    QStringList ids;
    const QVariant items = doc.exists() ? backend::mapToVariant(doc.data()).value(QStringLiteral("items")) : QVariant();
    if (!fields::isList(items))
        return ids;
    for (const QVariant &e : items.toList())
        if (fields::isMap(e) && fields::isText(e.toMap().value(QStringLiteral("id"))))
            ids.append(e.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

Map produitAnnonce(const std::optional<CatalogItem> &item)
{
    Map m;
    m.insert_or_assign(QStringLiteral("productId"), Value(item ? item->id : QString()));
    m.insert_or_assign(QStringLiteral("productName"), Value(item ? item->name.trimmed() : QString()));
    m.insert_or_assign(QStringLiteral("since"), Value::serverTimestamp());
    return m;
}

QVariantMap donneesDe(const backend::DocumentSnapshot &doc)
{
    return doc.exists() ? backend::mapToVariant(doc.data()) : QVariantMap();
}

Map reglagesFacture(const InvoiceSettings &s)
{
    Map m = backend::mapFromVariant(s.toMap());
    m.insert_or_assign(QStringLiteral("updatedAt"), Value::serverTimestamp());
    return m;
}

Map nomAffiche(const QString &nom)
{
    return backend::mapFromVariant({{QStringLiteral("displayName"), nom}});
}

Map conversionAvecDates(const ConversionDevise &c)
{
    Map m = backend::mapFromVariant(c.toMap());
    m.insert_or_assign(QStringLiteral("poseA"), Value::serverTimestamp());
    m.insert_or_assign(QStringLiteral("updatedAt"), Value::serverTimestamp());
    return m;
}

QVariantMap donneesExport(const QString &tenantId, const std::optional<QStringList> &ids)
{
    QVariantMap d{{QStringLiteral("tenantId"), tenantId}};
    if (ids)
        d.insert(QStringLiteral("itemIds"), *ids);
    return d;
}

template <typename T>
Subscription suivreDocument(const backend::DocumentRef &doc, std::function<void(T)> surValeur,
                            StreamErrorCallback surErreur, std::function<T(const backend::DocumentSnapshot &)> lire)
{
    return safeSnapshots(doc).listen(
        [surValeur = std::move(surValeur), lire = std::move(lire)](const backend::DocumentSnapshot &s) {
            if (surValeur)
                surValeur(lire(s));
        },
        std::move(surErreur));
}

QCoro::Task<void> rafraichirDerriere(QString tenantId)
{
    const std::optional<QList<CatalogItem>> lus = co_await CatalogRepository(tenantId).fetchActiveServeur(true);
    if (lus && !lus->isEmpty())
        CatalogueChangements::instance().incrementer();
}

} // namespace

CatalogueChangements &CatalogueChangements::instance()
{
    static CatalogueChangements *c = new CatalogueChangements;
    return *c;
}

void CatalogueChangements::incrementer()
{
    ++valeur_;
    Q_EMIT change(valeur_);
}

void CatalogRepository::utiliserHorloge(Horloge *h)
{
    horloge() = h;
}

void CatalogRepository::oublierTout()
{
    memoire().clear();
    luAuServeur().clear();
}

bool CatalogRepository::aUneCopie(const QString &tenantId)
{
    return memoire().contains(tenantId);
}

void CatalogRepository::signalerChangement(const QString &tenantId)
{
    if (tenantId.isEmpty())
        memoire().clear();
    else
        memoire().remove(tenantId);
    CatalogueChangements::instance().incrementer();
}

QCoro::Task<QList<CatalogItem>> CatalogRepository::fetchActive(bool avecMemoire) const
{
    if (avecMemoire) {
        const auto copie = memoire().constFind(tenantId_);
        if (copie != memoire().cend()) {
            if (!catalogueFrais(tenantId_))
                async::fireAndForget(rafraichirDerriere(tenantId_), libelle("CATALOGUE"));
            co_return *copie;
        }
    }
    const backend::QuerySnapshot s = co_await cacheDabord(parNom(tenantId_), cleRafraichissement(tenantId_));
    co_return retenir(tenantId_, articlesDe(s, true));
}

QCoro::Task<std::optional<QList<CatalogItem>>> CatalogRepository::fetchActiveServeur(bool siPerime) const
{
    if (!NetworkService::instance().enLigne())
        co_return std::nullopt;
    if (siPerime && catalogueFrais(tenantId_))
        co_return std::nullopt;
    luAuServeur().insert(tenantId_, maintenant());
    try {
        const std::optional<backend::QuerySnapshot> s =
            co_await async::withTimeout(parNom(tenantId_).get(backend::Source::Server), kDelaiServeurMs);
        if (!s) {
            luAuServeur().remove(tenantId_);
            co_return std::nullopt;
        }
        co_return retenir(tenantId_, articlesDe(*s, true));
    } catch (...) {
        luAuServeur().remove(tenantId_);
    }
    co_return std::nullopt;
}

Subscription CatalogRepository::watch(std::function<void(QList<CatalogItem>)> onList, StreamErrorCallback onError) const
{
    const backend::Query q = parNom(tenantId_);
    return safeSnapshots(q).listen(
        [onList = std::move(onList), onError](const backend::QuerySnapshot &s) {
            QList<CatalogItem> items;
            try {
                items = articlesDe(s, false);
            } catch (const std::exception &e) {
                if (onError)
                    onError(backend::firestoreError("data-loss", QString::fromUtf8(e.what())));
                return;
            }
            if (onList)
                onList(std::move(items));
        },
        onError);
}

QCoro::Task<QString> CatalogRepository::save(CatalogItem item) const
{
    backend::DocumentRef doc;
    if (!item.id.isEmpty()) {
        doc = catalogue(tenantId_).doc(item.id);
        co_await ecritureLocale(doc.set(champs(item), true), libelle("fiche article"));
    } else {
        doc = catalogue(tenantId_).doc();
        co_await ecritureLocale(doc.set(avecCreation(item)), libelle("fiche article"));
    }
    signalerChangement(tenantId_);
    co_return doc.id();
}

QCoro::Task<void> CatalogRepository::supprimer(QString itemId) const
{
    co_await ecritureLocale(catalogue(tenantId_).doc(itemId).remove(), libelle("suppression"));
    signalerChangement(tenantId_);
}

ImportInterrompu::ImportInterrompu(ResultatImportCatalogue ecrit, int categories, const QString &cause)
    : std::runtime_error(cause.toStdString())
    , ecrit_(ecrit)
    , categories_(categories)
{
    if (ecrit.crees == 0 && ecrit.majs == 0 && categories == 0)
        message_ = QStringLiteral("Rien n'a été écrit : %1").arg(cause);
    else
        message_ = QStringLiteral("Import interrompu : %1 ajouté(s), %2 mis à jour et %3 catégorie(s) créée(s) avant "
                                  "l'erreur (%4). Relancez l'import : ce qui est déjà écrit sera mis à jour, pas "
                                  "dédoublé.")
                       .arg(ecrit.crees)
                       .arg(ecrit.majs)
                       .arg(categories)
                       .arg(cause);
}

PlanImport CatalogRepository::identifierCreations(PlanImport plan) const
{
    const backend::CollectionReference collection = catalogue(tenantId_);
    for (CatalogItem &item : plan.aCreer)
        if (item.id.isEmpty())
            item.id = collection.doc().id();
    return plan;
}

QCoro::Task<ResultatImportCatalogue> CatalogRepository::appliquerImport(PlanImport plan,
                                                                        std::function<void(int)> avancement) const
{
    ResultatImportCatalogue ecrit;
    int categories = 0;
    const auto interrompu = [&](const std::exception &e) {
        QString cause = QString::fromUtf8(e.what());
        if (const auto *b = dynamic_cast<const backend::BackendException *>(&e))
            cause = b->error().message;
        signalerChangement(tenantId_);
        log::line(QStringLiteral("CATALOGUE"), QStringLiteral("import interrompu après %1 ajout(s), %2 mise(s) à jour : %3")
                                                   .arg(ecrit.crees)
                                                   .arg(ecrit.majs)
                                                   .arg(cause));
        return ImportInterrompu(ecrit, categories, cause);
    };
    std::optional<ImportInterrompu> echec;
    try {
        if (!plan.categoriesACreer.isEmpty()) {
            co_await CategoryRepository(tenantId_).saveMany(plan.categoriesACreer);
            categories = int(plan.categoriesACreer.size());
        }
        const backend::CollectionReference collection = catalogue(tenantId_);
        for (qsizetype debut = 0; debut < plan.aCreer.size(); debut += kParLot) {
            backend::WriteBatch lot = base().batch();
            const qsizetype fin = std::min(plan.aCreer.size(), debut + kParLot);
            for (qsizetype i = debut; i < fin; ++i) {
                const CatalogItem &item = plan.aCreer.at(i);
                lot.set(item.id.isEmpty() ? collection.doc() : collection.doc(item.id), avecCreation(item));
            }
            co_await lot.commit();
            ecrit.crees += int(fin - debut);
            if (avancement)
                avancement(ecrit.crees);
        }
        for (qsizetype debut = 0; debut < plan.aMettreAJour.size(); debut += kParLot) {
            backend::WriteBatch lot = base().batch();
            const qsizetype fin = std::min(plan.aMettreAJour.size(), debut + kParLot);
            for (qsizetype i = debut; i < fin; ++i)
                lot.merge(collection.doc(plan.aMettreAJour.at(i).id), champs(plan.aMettreAJour.at(i)));
            co_await lot.commit();
            ecrit.majs += int(fin - debut);
            if (avancement)
                avancement(ecrit.crees + ecrit.majs);
        }
    } catch (const std::exception &e) {
        echec = interrompu(e);
    }
    if (echec)
        throw *echec;
    signalerChangement(tenantId_);
    co_return ecrit;
}

QCoro::Task<int> CatalogRepository::appliquerMarge(PlanMarge plan, QString brancheId) const
{
    QList<LigneMarge> lignes;
    for (const LigneMarge &l : plan.lignes)
        if (l.change())
            lignes.append(l);
    const backend::CollectionReference collection = catalogue(tenantId_);
    int ecrits = 0;
    for (qsizetype debut = 0; debut < lignes.size(); debut += kParLot) {
        backend::WriteBatch lot = base().batch();
        const qsizetype fin = std::min(lignes.size(), debut + kParLot);
        for (qsizetype i = debut; i < fin; ++i)
            lot.merge(collection.doc(lignes.at(i).item.id), prixDeMarge(lignes.at(i), brancheId));
        co_await ecritureLocale(lot.commit(), libelle("marge"));
        ecrits += int(fin - debut);
        signalerChangement(tenantId_);
    }
    co_return ecrits;
}

QCoro::Task<void> CatalogRepository::majDisponibilite(QStringList itemIds, QStringList branches) const
{
    const backend::CollectionReference collection = catalogue(tenantId_);
    for (qsizetype debut = 0; debut < itemIds.size(); debut += kParLot) {
        backend::WriteBatch lot = base().batch();
        for (qsizetype i = debut; i < std::min(itemIds.size(), debut + kParLot); ++i)
            lot.merge(collection.doc(itemIds.at(i)), masque(branches));
        co_await ecritureLocale(lot.commit(), libelle("disponibilité"));
        signalerChangement(tenantId_);
    }
}

QCoro::Task<int> CatalogRepository::fermerCatalogueA(QString brancheId) const
{
    if (brancheId.isEmpty())
        co_return 0;
    const backend::QuerySnapshot tout = co_await catalogue(tenantId_).get();
    const QList<backend::DocumentSnapshot> &docs = tout.docs();
    int ecrits = 0;
    for (qsizetype debut = 0; debut < docs.size(); debut += kParLot) {
        backend::WriteBatch lot = base().batch();
        const qsizetype fin = std::min(docs.size(), debut + kParLot);
        for (qsizetype i = debut; i < fin; ++i)
            lot.merge(docs.at(i).reference(), masqueEnPlus(brancheId));
        co_await ecritureLocale(lot.commit(), libelle("masquer le catalogue"));
        ecrits += int(fin - debut);
        signalerChangement(tenantId_);
    }
    co_return ecrits;
}

QCoro::Task<void> CatalogRepository::toggleOnlineProduct(CatalogItem item, bool enLigne) const
{
    const backend::DocumentRef doc = reglage(tenantId_, "onlineProducts");
    const backend::DocumentSnapshot s = co_await safeGetDoc(doc);
    co_await doc.set(produitsEnLigne(s, item, enLigne), true);
}

Subscription CatalogRepository::watchOnlineProductIds(std::function<void(QStringList)> onIds,
                                                      StreamErrorCallback onError) const
{
    return suivreDocument<QStringList>(reglage(tenantId_, "onlineProducts"), std::move(onIds), std::move(onError),
                                       idsEnLigne);
}

QCoro::Task<AdProduct> CatalogRepository::fetchAdProduct() const
{
    const backend::DocumentSnapshot s = co_await safeGetDoc(reglage(tenantId_, "adProduct"));
    co_return AdProduct::fromMap(donneesDe(s));
}

Subscription CatalogRepository::watchAdProduct(std::function<void(AdProduct)> onValue,
                                               StreamErrorCallback onError) const
{
    return suivreDocument<AdProduct>(reglage(tenantId_, "adProduct"), std::move(onValue), std::move(onError),
                                     [](const backend::DocumentSnapshot &s) { return AdProduct::fromMap(donneesDe(s)); });
}

QCoro::Task<void> CatalogRepository::setAdProduct(std::optional<CatalogItem> item) const
{
    return reglage(tenantId_, "adProduct").set(produitAnnonce(item), true);
}

QCoro::Task<InvoiceSettings> CatalogRepository::fetchInvoice() const
{
    const backend::DocumentSnapshot s = co_await cacheDabordDoc(reglage(tenantId_, "invoice"));
    co_return InvoiceSettings::fromMap(donneesDe(s));
}

Subscription CatalogRepository::watchInvoice(std::function<void(InvoiceSettings)> onValue,
                                             StreamErrorCallback onError) const
{
    return suivreDocument<InvoiceSettings>(
        reglage(tenantId_, "invoice"), std::move(onValue), std::move(onError),
        [](const backend::DocumentSnapshot &s) { return InvoiceSettings::fromMap(donneesDe(s)); });
}

QCoro::Task<void> CatalogRepository::saveInvoice(InvoiceSettings settings) const
{
    co_await reglage(tenantId_, "invoice").set(reglagesFacture(settings), true);
    const QString nom = settings.companyName.trimmed();
    if (!nom.isEmpty())
        co_await base().doc(racine(tenantId_)).set(nomAffiche(nom), true);
}

QCoro::Task<ConversionDevise> CatalogRepository::fetchConversion() const
{
    const backend::DocumentSnapshot s = co_await cacheDabordDoc(reglage(tenantId_, "conversion"));
    co_return ConversionDevise::fromMap(donneesDe(s));
}

Subscription CatalogRepository::watchConversion(std::function<void(ConversionDevise)> onValue,
                                                StreamErrorCallback onError) const
{
    return suivreDocument<ConversionDevise>(
        reglage(tenantId_, "conversion"), std::move(onValue), std::move(onError),
        [](const backend::DocumentSnapshot &s) { return ConversionDevise::fromMap(donneesDe(s)); });
}

QCoro::Task<void> CatalogRepository::saveConversion(ConversionDevise conversion) const
{
    return reglage(tenantId_, "conversion").set(conversionAvecDates(conversion), true);
}

QCoro::Task<QVariantMap> CatalogRepository::exportToCrm(std::optional<QStringList> itemIds) const
{
    return client_.call(QStringLiteral("exportCatalogToCrm"), donneesExport(tenantId_, itemIds));
}

} // namespace kovra
