#include "services/import/modele_contacts.h"

#include "services/import/lecture_tableur.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace kovra::import {

QByteArray modeleContactsXlsx()
{
    const QList<QStringList> lignes = {
        {QStringLiteral("Numéro WhatsApp"), QStringLiteral("Nom"), QStringLiteral("Entreprise"),
         QStringLiteral("Téléphone d'appel"), QStringLiteral("Email"), QStringLiteral("Adresse"),
         QStringLiteral("Secteur"), QStringLiteral("Étape de vente"), QStringLiteral("Idm client"),
         QStringLiteral("Fin abonnement"), QStringLiteral("Montant abonnement")},
        {QStringLiteral("243812345678"), QStringLiteral("Amani Kabeya"), QStringLiteral("Kabeya Distribution"),
         QStringLiteral("243998765432"), QStringLiteral("amani.kabeya@exemple.cd"),
         QStringLiteral("12 av. du Commerce, Gombe"), QStringLiteral("BOUTIQUE"), QStringLiteral("Contact établi"),
         QStringLiteral("20240915000123"), QStringLiteral("2026-09-30"), QStringLiteral("12")},
        {QStringLiteral("243851112233"), QStringLiteral("Grâce Mbuyi"), QString(), QString(), QString(), QString(),
         QString(), QString(), QString(), QString(), QString()},
    };

    const QString impossible = QStringLiteral("Le modèle de fichier de contacts n'a pas pu être préparé.");
    QTemporaryDir dossier;
    if (!dossier.isValid())
        throw FichierIlisible(impossible);
    const QByteArray chemin = dossier.filePath(QStringLiteral("modele-contacts.xlsx")).toLocal8Bit();
    const QByteArray dossierTemporaire = dossier.path().toLocal8Bit();

    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(dossierTemporaire.constData());
    lxw_workbook *classeur = workbook_new_opt(chemin.constData(), &options);
    if (!classeur)
        throw FichierIlisible(impossible);
    lxw_worksheet *feuille = workbook_add_worksheet(classeur, nullptr);
    bool ecrit = feuille != nullptr;
    for (int r = 0; ecrit && r < lignes.size(); ++r) {
        for (int c = 0; c < lignes.at(r).size(); ++c) {
            const QByteArray texte = lignes.at(r).at(c).toUtf8();
            if (worksheet_write_string(feuille, lxw_row_t(r), lxw_col_t(c), texte.constData(), nullptr) !=
                LXW_NO_ERROR)
                ecrit = false;
        }
    }
    if (ecrit)
        worksheet_set_column(feuille, 0, 10, 20, nullptr);
    // Closing writes the file (and frees the workbook, whatever happened).
    if (workbook_close(classeur) != LXW_NO_ERROR || !ecrit)
        throw FichierIlisible(impossible);
    QFile fichier(QString::fromLocal8Bit(chemin));
    if (!fichier.open(QIODevice::ReadOnly))
        throw FichierIlisible(impossible);
    return fichier.readAll();
}

} // namespace kovra::import
