#include "ui/templates/send_template_rules.h"

#include "utils/worker_thread.h"

#include <QSet>

namespace kovra::envoi_modele {

namespace {

QString chiffres(const QString &cellule)
{
    QString out;
    out.reserve(cellule.size());
    for (const QChar ch : cellule)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            out.append(ch);
    return out;
}

} // namespace

QStringList numerosDuTableau(const import::Tableau &tableau)
{
    QStringList out;
    QSet<QString> vus;
    for (const QStringList &ligne : tableau) {
        for (const QString &cellule : ligne) {
            const QString n = chiffres(cellule);
            if (n.size() < 8)
                continue;
            if (!vus.contains(n)) {
                vus.insert(n);
                out.append(n);
            }
            break;
        }
    }
    return out;
}

QStringList numerosDuFichier(const QString &nomFichier, const QByteArray &octets)
{
    const qsizetype point = nomFichier.lastIndexOf(QLatin1Char('.'));
    const QString extension = point < 0 ? QString() : nomFichier.mid(point + 1).toLower();
    return numerosDuTableau(extension == QLatin1String("csv") ? import::lireCsv(octets) : import::lireXlsx(octets));
}

QCoro::Task<QStringList> numerosDuFichierEnArriere(QString nomFichier, QByteArray octets)
{
    std::function<QStringList()> lecture = [nomFichier = std::move(nomFichier), octets = std::move(octets)] {
        return numerosDuFichier(nomFichier, octets);
    };
    auto tache = async::onWorkerThread(std::move(lecture));
    co_return co_await std::move(tache);
}

int tailleLot(const QString &texte)
{
    bool ok = false;
    const qlonglong n = texte.trimmed().toLongLong(&ok);
    if (!ok)
        return 300;
    return int(std::clamp<qlonglong>(n, 1, 500));
}

std::optional<int> jours(const QString &texte)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok, 10);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

QString ligneDetail(int affiches, int perdus, int travailleurs, int sansDate, bool ageActif, int net)
{
    QStringList parts{QStringLiteral("Total : %1").arg(affiches)};
    if (perdus > 0)
        parts.append(QStringLiteral("dont perdus : %1").arg(perdus));
    if (travailleurs > 0)
        parts.append(QStringLiteral("travailleurs exclus : %1").arg(travailleurs));
    if (ageActif && sansDate > 0)
        parts.append(QStringLiteral("sans date d'arrivée : %1 (exclus)").arg(sansDate));
    return parts.join(QStringLiteral(" · ")) + QStringLiteral(" → envoi à %1").arg(net);
}

int destinataires(const EtatBouton &e)
{
    return e.modeFichier ? e.affiches : e.net;
}

bool boutonActif(const EtatBouton &e)
{
    if (e.envoi)
        return false;
    if (e.programmation)
        return e.affiches != 0 && e.momentChoisi;
    return destinataires(e) != 0;
}

QString libelleBouton(const EtatBouton &e)
{
    if (e.envoi)
        return QStringLiteral("En cours…");
    if (e.programmation)
        return QStringLiteral("Programmer pour %1 contact(s)").arg(e.affiches);
    if (e.restants < 1)
        return QStringLiteral("Envoyer à %1 contact(s)").arg(destinataires(e));
    return QStringLiteral("Envoyer les %1 suivants (%2 restants)").arg(std::min(e.restants, e.tailleLot)).arg(e.restants);
}

} // namespace kovra::envoi_modele
