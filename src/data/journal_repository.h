#pragma once
// The workspace's activity journal as the server records it: who did what and
// when (accounts, sales, cash, stock, staff, accounting, tickets, clients,
// campaigns, settings, the operator's interventions), refusals and failures
// included. Nothing in the suite writes it; `JournalRepository` reads it page
// by page through the server function "journalLire" (200 entries at most per
// call, newest first, "suite" naming the next, older, page) and keeps no state.
// `LigneJournal` is one entry, read leniently from the server's map: every
// getter falls back to an empty value, and unknown keys are kept.
#include "data/callable_client.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kovra {

class LigneJournal
{
public:
    LigneJournal() = default;
    static LigneJournal fromMap(const QVariantMap &map);

    // The text form of "id" (empty when absent).
    const QString &id() const { return id_; }
    const QVariantMap &map() const { return map_; }

    // "at" (milliseconds since 1970, taken whole) in local time; the epoch when absent.
    QDateTime at() const;
    QString action() const { return s(QStringLiteral("action")); }
    // "libelle", else the action's identifier.
    QString libelle() const;
    QString nom() const { return s(QStringLiteral("nom")); }
    QString email() const { return s(QStringLiteral("email")); }
    QString role() const { return s(QStringLiteral("role")); }
    // An intervention of the operator's group: only the boolean true.
    bool plateforme() const;
    QString cible() const { return s(QStringLiteral("cible")); }
    // "ok", "refus", "echec" (or anything the server sent).
    QString resultat() const { return s(QStringLiteral("resultat")); }
    QString erreur() const { return s(QStringLiteral("erreur")); }
    // "details" when it is a map, else an empty map.
    QVariantMap details() const;
    // The "nom" of the map under "entrepriseVisee" (empty without one).
    QString entrepriseVisee() const;

    // The text form of a value of the journal: texts as they are, whole
    // numbers without a decimal point, booleans "true"/"false", lists and
    // maps as compact JSON; null or absent gives the empty text.
    static QString texte(const QVariant &valeur);

private:
    QString s(const QString &cle) const { return texte(map_.value(cle)); }

    QString id_;
    QVariantMap map_;
};

struct PageJournal
{
    QList<LigneJournal> lignes;
    // Entries the server went through for this page (not shown).
    qint64 parcourues = 0;
    // 0: the period holds nothing further; else the "avant" of the next page.
    qint64 suite = 0;
};

class JournalRepository
{
public:
    static constexpr int kLimite = 200;

    explicit JournalRepository(CallableClient client = CallableClient());

    // The request as sent (pure): "de", "a" and "limite" always; "tenantId",
    // "categorie", "resultat" when not empty; "recherche" when not blank
    // (trimmed); "avant" when above 0.
    static QVariantMap requeteLecture(qint64 de, qint64 a, const QString &tenantId, const QString &categorie,
                                      const QString &resultat, const QString &recherche, qint64 avant);
    // The page an answer holds (pure): the maps of "lignes" in order (other
    // elements skipped), "suite" and "parcourues" taken whole (0 when absent).
    static PageJournal pageDepuis(const QVariantMap &reponse);
    // A value taken as a whole number (a fraction is dropped); 0 for
    // anything that is not a number.
    static qint64 entier(const QVariant &valeur);

    // Calls "journalLire"; a failure is the CallableException of the call.
    QCoro::Task<PageJournal> lire(QDateTime de, QDateTime a, QString tenantId, QString categorie, QString resultat,
                                  QString recherche, qint64 avant = 0) const;

private:
    CallableClient client_;
};

} // namespace kovra
