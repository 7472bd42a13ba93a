#pragma once
// The operator's sheet that offers one of the workspace's templates to every
// workspace through the shared library, or updates or withdraws the entry
// already offered under its name: a readable title, what it is for, its
// family and order. Closes with true after a write or a withdrawal, so that
// the templates screen reads the library again.
#include "models/modele_partage.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kovra {

struct ServicesProposerModele
{
    // Default: ModelePartageRepository::proposer and ::retirer.
    std::function<QCoro::Task<void>(WhatsAppTemplate, QString famille, QString titre, QString usage, int ordre)>
        proposer;
    std::function<QCoro::Task<void>(QString nom)> retirer;
};

class ProposerModeleSheet : public QWidget
{
    Q_OBJECT
public:
    ProposerModeleSheet(WhatsAppTemplate modele, std::optional<ModelePartage> partage,
                        ServicesProposerModele services = {}, QWidget *parent = nullptr);

    // Opens the sheet; true after a successful write or withdrawal.
    using QWidget::show;
    static QCoro::Task<bool> show(QWidget *contexte, std::optional<ModelePartage> partage, WhatsAppTemplate modele,
                                  ServicesProposerModele services = {});

    // The order field read as a whole decimal number, 0 when it is not one.
    static int ordreDepuis(const QString &texte);

    bool busy() const { return busy_; }
    QCoro::Task<void> proposer();
    QCoro::Task<void> retirer();

private:
    void setBusy(bool occupe);
    // Runs a write or a withdrawal: busy meanwhile; closes the sheet with
    // true after it, or shows the failure and keeps the inputs.
    QCoro::Task<void> executer(QCoro::Task<void> operation);

    WhatsAppTemplate template_;
    std::optional<ModelePartage> partage_;
    ServicesProposerModele services_;
    bool busy_ = false;
    QString famille_;
    QLineEdit *titre_ = nullptr;
    QPlainTextEdit *usage_ = nullptr;
    QComboBox *famillesChoix_ = nullptr;
    QLineEdit *ordre_ = nullptr;
    QPushButton *principal_ = nullptr;
    QPushButton *retrait_ = nullptr;
};

} // namespace kovra
