#pragma once
// The sheet that takes over a catalogue kept in a workbook: it offers the
// template workbook, reads the chosen workbook on a worker thread (progress
// shown), shows what the import will write (items to add and to update,
// categories to create, rows left out with their French reasons, missing
// columns), lets the user choose in which branches the imported items are
// sold, and writes the plan through CatalogRepository::appliquerImport. A
// workbook that cannot be read writes nothing and leaves the previous plan in
// place; an import stopped part-way says what was written, keeps its plan and
// can be run again without making doubles (the new items keep the document
// ids given at the first run). After a successful import it closes, says
// what was written and offers the imported quantities as opening stock.
#include "data/catalog_repository.h"
#include "models/catalogue/plans_catalogue.h"
#include "models/city.h"
#include "ui/inbox/add_contacts_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kovra {

class Encart;
class IndicateurProgression;
class KovraSheet;

// What the sheet reaches outside; tests replace fields and put them back.
struct ServicesImportCatalogue
{
    // One workbook ("xlsx", "xls") with its content; none when cancelled.
    std::function<QCoro::Task<std::optional<FichierChoisi>>(QWidget *contexte)> choisirFichier;

    static ServicesImportCatalogue &application();
};

class CatalogImportSheet : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitre = QStringLiteral("Importer depuis Excel");
    static inline const QString kNomModele = QStringLiteral("kovra_modele_catalogue.xlsx");
    static constexpr int kMessagesMontres = 10;

    // Opens the sheet over `contexte`'s window; true once an import succeeded
    // (the sheet then closed itself), nothing when it was closed otherwise.
    static QCoro::Task<std::optional<bool>> ouvrir(QPointer<QWidget> contexte, CatalogRepository depot);

    CatalogImportSheet(KovraSheet *sheet, CatalogRepository depot, QPointer<QWidget> contexte,
                       QWidget *parent = nullptr);
    ~CatalogImportSheet() override;

    // The branch rule applied to a plan at import time.
    static PlanImport _planPourLesSuccursales(const PlanImport &plan, const QList<City> &branches,
                                              const QSet<QString> &checkedBranches, bool applyToExisting);
    // "Importer" or "Importer <n> référence(s)".
    static QString texteBouton(const std::optional<PlanImport> &plan);
    // The green announcement of a finished import.
    static QString texteSucces(const ResultatImportCatalogue &resultat, int categories);

    // The state (tests and screenshots read it).
    const std::optional<PlanImport> &plan() const { return plan_; }
    const QString &fileName() const { return fileName_; }
    bool busy() const { return busy_; }
    const QString &error() const { return error_; }
    const QList<City> &branches() const { return branches_; }
    const QSet<QString> &checkedBranches() const { return checkedBranches_; }
    bool applyToExisting() const { return applyToExisting_; }
    QPushButton *boutonImporter() const { return importer_; }
    // Whether the sheet's branches have been read (or given up).
    bool villesLues() const { return villesLues_; }

    // The actions, as their buttons run them.
    void _choisir();
    void _importer();
    void _modele();
    void cocher(const QString &cityId, bool coche);
    void toutCocher(bool coche);
    void setApplyToExisting(bool on);

private:
    QCoro::Task<void> _lireVilles();
    QCoro::Task<void> lire(QPointer<CatalogImportSheet> self);
    QCoro::Task<void> ecrire(QPointer<CatalogImportSheet> self);
    QCoro::Task<void> ranger(QPointer<CatalogImportSheet> self);
    QWidget *_choixSuccursales();
    void refresh();
    void setBusy(bool busy, const QString &travail = {});
    void avancer(int pourMille);

    KovraSheet *sheet_;
    CatalogRepository depot_;
    QPointer<QWidget> contexte_;

    std::optional<PlanImport> plan_;
    QString fileName_;
    bool busy_ = false;
    QString error_;
    QList<City> branches_;
    QSet<QString> checkedBranches_;
    bool applyToExisting_ = false;
    bool villesLues_ = false;

    QWidget *defile_ = nullptr;
    QPushButton *modele_ = nullptr;
    QPushButton *fichier_ = nullptr;
    QWidget *travail_ = nullptr;
    QLabel *travailTexte_ = nullptr;
    QProgressBar *progression_ = nullptr;
    Encart *erreur_ = nullptr;
    QWidget *section_ = nullptr;
    QVBoxLayout *sectionColonne_ = nullptr;
    QPushButton *importer_ = nullptr;
    IndicateurProgression *anneau_ = nullptr;
};

} // namespace kovra
