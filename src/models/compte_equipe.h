#pragma once
// The team accounts as the users screen lists them and the edit-user form
// receives them: `CompteEquipe`, read leniently from one document of
// tenants/<t>/users (a value of another kind falls back, a list never fails
// on one document), and `CompteSupprime`, one document of
// tenants/<t>/comptesSupprimes. The search, the state tiles and their counts
// are pure functions over these records.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct CompteEquipe
{
    QString uid;
    QString displayName;
    QString email;
    QString role = QStringLiteral("agent");
    bool actif = true;
    QString civility;
    bool mineFirst = false;
    QString idSuc;
    QString cityId;
    QStringList tabs;
    std::optional<bool> notifDiscussions;
    // Every boolean right of the forms (clesDroitsBooleens()), "notifyOperations"
    // and "isCashier" included.
    QHash<QString, bool> droits;

    bool droit(const QString &cle) const { return droits.value(cle, false); }

    // From the document's data; "displayName" missing reads "—".
    static CompteEquipe depuisDocument(const QString &uid, const QVariantMap &data);
    // The signed-in user when the collection holds no document of his: every
    // other field at its default (active, no tab, default rights).
    static CompteEquipe minimal(const QString &uid, const QString &displayName, const QString &email,
                                const QString &role);
};

struct CompteSupprime
{
    QString displayName;
    QString email;
    QString role;
    QString parNom;
    std::optional<QDateTime> supprimeLe; // local time

    static CompteSupprime de(const QVariantMap &data);
    // "Supprimé le 03/02/2026 par Béatrice".
    QString ligneSuppression() const;
};

inline const QString kTuileActifs = QStringLiteral("actifs");
inline const QString kTuileCoupes = QStringLiteral("coupes");
inline const QString kTuileSupprimes = QStringLiteral("supprimes");
inline const QString kTuileTous = QStringLiteral("tous");

// The search form of a typed text: trimmed, lower case.
QString requeteComptes(const QString &texte);
// The accounts whose name, e-mail or role key (lower case) contain `q`.
QList<CompteEquipe> chercherComptes(const QList<CompteEquipe> &comptes, const QString &q);
QList<CompteSupprime> chercherSupprimes(const QList<CompteSupprime> &supprimes, const QString &q);
// "actifs", "coupes", anything else: all.
QList<CompteEquipe> filtrerParTuile(const QList<CompteEquipe> &comptes, const QString &tuile);
// Newest first, those without a date last.
void trierSupprimes(QList<CompteSupprime> &supprimes);
// The text when nothing is listed.
QString texteListeVide(const QString &tuile, const QString &q);
QString texteSupprimesVide(const QString &q);

} // namespace kovra
