#pragma once
// The two registers every workspace keeps, as the server lists them
// ("donneesLister"): customers' requests about their personal data, to be
// handled within thirty days, and the security incidents the staff notice.
// The server holds the registers, deadlines, statuses and who sees what; this
// side reads its answer and knows which entries to offer.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <utility>

namespace kovra {

// (key, label) in the order the forms list them.
using ChoixRegistre = QList<std::pair<QString, QString>>;

namespace registre {
const ChoixRegistre &naturesDemande();
const ChoixRegistre &naturesIncident();
const ChoixRegistre &informations();
// "d MMM yyyy" in French, local time; empty for 0.
QString dateFr(qint64 ms);
} // namespace registre

struct DemandeDonnees
{
    QString id;
    QString client;
    QString natureLibelle;
    QString statut;
    QString statutLibelle;
    std::optional<int> joursRestants; // absent once the request is no longer to handle
    qint64 recueLe = 0;
    QString details;
    QString verification;
    QString decision;
    QString motif;

    static DemandeDonnees fromMap(const QVariantMap &m);
    // 5 days or less left.
    bool urgente() const { return joursRestants && *joursRestants <= 5; }
    // The status keys of the buttons offered, in order; none when the
    // request is no longer to handle.
    QStringList actions() const;
};

struct IncidentDonnees
{
    QString id;
    QString statut;
    QString natureLibelle;
    QString parNom;
    qint64 constatLe = 0; // else "le"
    QString description;
    QString mesures;

    static IncidentDonnees fromMap(const QVariantMap &m);
    bool clos() const { return statut == QLatin1String("clos"); }
};

struct RegistresDonnees
{
    QList<DemandeDonnees> demandes;
    QList<IncidentDonnees> incidents;
    bool instruit = false;
    bool direction = false;
    QString referentUid;

    static RegistresDonnees fromMap(const QVariantMap &m);
};

// One status change of a request: its button, form title and field.
struct ActionDemande
{
    QString statut;
    QString bouton;
    QString titre;
    QString cle;
    QString libelle;
    static const QList<ActionDemande> &toutes();
    static std::optional<ActionDemande> pour(const QString &statut);
};

} // namespace kovra
