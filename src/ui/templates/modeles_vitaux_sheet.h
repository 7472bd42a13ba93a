#pragma once
// The sheet in which a workspace declares, need by need, the approved
// template each automatic sender uses once the customer has been silent for
// 24 hours (receipts, debt reminders, contracts, order and account
// notices...): one row per need that applies to the workspace, its state
// (cannot leave, declared, default applies), a choice among the approved
// templates written at once into the sender's settings, and an alert
// counting the messages that cannot leave today.
#include "models/modeles_vitaux.h"
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QVBoxLayout;

namespace kovra {

class TexteLimite;

struct ServicesModelesVitaux
{
    // The workspace and what applies to it (default: the signed-in user's
    // workspace, whether it is the house one, and the modules its sector
    // opens among modulesDesModelesVitaux()).
    std::optional<QString> tenantId;
    std::optional<bool> maison;
    std::optional<QSet<QString>> modulesOuverts;
    // Default: ModelesVitauxRepository on the application's database.
    std::function<QCoro::Task<QHash<QString, ChoixVital>>(QList<ModeleVital>)> lire;
    std::function<QCoro::Task<void>(ModeleVital, QString modele, QString langue)> ecrire;
};

class ModelesVitauxSheet : public QWidget
{
    Q_OBJECT
public:
    ModelesVitauxSheet(QList<WhatsAppTemplate> modeles, ServicesModelesVitaux services = {},
                       QWidget *parent = nullptr);

    using QWidget::show;
    static QCoro::Task<void> show(QWidget *contexte, QList<WhatsAppTemplate> modeles,
                                  ServicesModelesVitaux services = {});

    // The templates screen's list at opening; the sheet offers the approved ones.
    const QList<WhatsAppTemplate> &templates() const { return templates_; }
    const QString &tid() const { return tid_; }
    const QList<ModeleVital> &usages() const { return usages_; }
    const QHash<QString, ChoixVital> &choix() const { return choix_; }
    bool loading() const { return loading_; }
    int nombreBloquants() const;

    // A choice of the row of `cle` (the empty name: the first item).
    QCoro::Task<void> choisir(QString cle, QString nom);

private:
    struct Ligne
    {
        ModeleVital besoin;
        QFrame *cadre = nullptr;
        QLabel *icone = nullptr;
        QComboBox *choix = nullptr;
        TexteLimite *legende = nullptr;
        QLabel *avertissement = nullptr;
    };

    QCoro::Task<void> charger();
    void construireLignes();
    void actualiser();
    void actualiserLigne(Ligne &ligne);

    QList<WhatsAppTemplate> templates_;
    QList<WhatsAppTemplate> approuves_;
    ServicesModelesVitaux services_;
    QString tid_;
    QList<ModeleVital> usages_;
    QHash<QString, ChoixVital> choix_;
    bool loading_ = true;
    QList<Ligne> lignes_;
    QWidget *attente_ = nullptr;
    QFrame *alerte_ = nullptr;
    QLabel *texteAlerte_ = nullptr;
    QWidget *zoneLignes_ = nullptr;
};

} // namespace kovra
