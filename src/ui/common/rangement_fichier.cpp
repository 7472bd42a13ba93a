#include "ui/common/rangement_fichier.h"

#include "platform/plugins/external_links.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/messager_au_premier_plan.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace kovra {

namespace {

ChoixEmplacement &choixRemplace()
{
    static ChoixEmplacement choix;
    return choix;
}

QCoro::Task<std::optional<QString>> demanderEmplacement(QWidget *contexte, QString nomSuggere)
{
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QPointer<QFileDialog> dialogue =
        new QFileDialog(contexte ? contexte->window() : nullptr, QStringLiteral("Enregistrer le fichier"),
                        QDir(dossier).filePath(nomSuggere));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setAcceptMode(QFileDialog::AcceptSave);
    dialogue->setFileMode(QFileDialog::AnyFile);
    std::optional<QString> choisi;
    QObject::connect(dialogue, &QFileDialog::fileSelected, dialogue,
                     [&choisi](const QString &chemin) { choisi = chemin; });
    dialogue->open();
    const int code = co_await attendreFermeture(dialogue);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return choisi;
}

} // namespace

void remplacerChoixEmplacement(ChoixEmplacement choix)
{
    choixRemplace() = std::move(choix);
}

QCoro::Task<ResultatRangement> rangerFichier(QWidget *contexte, QByteArray octets, QString nomSuggere)
{
    // One awaited task, chosen first: g++ 12 mishandles co_await inside a conditional expression.
    QCoro::Task<std::optional<QString>> choix =
        choixRemplace() ? choixRemplace()(contexte, nomSuggere) : demanderEmplacement(contexte, nomSuggere);
    const std::optional<QString> chemin = co_await std::move(choix);
    if (!chemin || chemin->isEmpty())
        co_return ResultatRangement{};
    QSaveFile fichier(*chemin);
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() || !fichier.commit())
        throw EchecRangement("écriture impossible : " + chemin->toStdString());
    co_return ResultatRangement{*chemin, true};
}

QString nomDeFichierDepuisUrl(const QString &adresse, const QString &repli)
{
    const QString nom = QUrl(adresse).fileName();
    if (nom.isEmpty() || nom.size() > 80 || QFileInfo(nom).suffix().isEmpty())
        return repli;
    return nom;
}

std::optional<BarreMessage> barreRangement(const ResultatRangement &resultat, const QString &quoi)
{
    if (!resultat.ok)
        return std::nullopt;
    const QString dossier = resultat.chemin ? QFileInfo(*resultat.chemin).absolutePath() : QString();
    if (dossier.isEmpty() || !QFileInfo(dossier).isDir())
        return BarreMessage::succes(quoi + QStringLiteral(" enregistré ✅"), 3000);
    BarreMessage barre = BarreMessage::succes(quoi + QStringLiteral(" enregistré dans ") +
                                                  QDir::toNativeSeparators(dossier),
                                              5000);
    barre.action = BarreMessage::Action{QStringLiteral("Ouvrir"),
                                        [dossier] { ExternalLinks::open(QUrl::fromLocalFile(dossier)); }};
    return barre;
}

void annoncerRangement(QWidget *contexte, const ResultatRangement &resultat, const QString &quoi)
{
    if (const std::optional<BarreMessage> barre = barreRangement(resultat, quoi))
        MessagerAuPremierPlan::afficher(contexte, *barre);
}

} // namespace kovra
