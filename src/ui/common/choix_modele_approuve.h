#pragma once
// The approved-template part of the sheets that write to clients from
// another screen (WriteSheet for one client, CampaignSheet for a list): a
// thin bar while the workspace's approved templates are read (once, when the
// sheet first needs them), the drop-down to choose one (with a first entry
// such as "Message libre" when the sheet offers one), a hint under it, the
// chosen template's body in its grey box and, when the sheet asks for them,
// one field per variable of the chosen template ("Variable {{n}}"), made
// again empty at each choice. The sheet reads the choice and the values, and
// follows change() and lu().
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace kovra {

class ListeOptions;

class ChoixModeleApprouve : public QWidget
{
    Q_OBJECT
public:
    // `entreeLibre`: the text of the first entry meaning "no template" (none:
    // no such entry); `indication`: the hint under the drop-down.
    ChoixModeleApprouve(QString entreeLibre, QString indication, bool avecVariables, QWidget *parent = nullptr);

    // Reads the approved templates on a later turn of the event loop, unless
    // they were read or asked for already.
    void demanderLesModeles();
    QCoro::Task<void> chargerLesModeles();

    // Chooses among the approved templates (none, or out of range: no template).
    void choisir(std::optional<int> index);
    const std::optional<int> &choisi() const { return choisi_; }
    // The chosen template, none without a choice.
    const WhatsAppTemplate *modele() const;
    // The variables' values, trimmed, in order.
    QStringList valeurs() const;

    const QList<WhatsAppTemplate> &approuves() const { return approuves_; }
    bool chargement() const { return chargement_; }
    int chargements() const { return chargements_; }

    ListeOptions *liste() const { return liste_; }
    QLabel *indication() const { return indication_; }
    QLabel *corps() const { return corps_; }
    const QList<QLineEdit *> &variables() const { return variables_; }

Q_SIGNALS:
    // The choice changed, or a reading started or ended.
    void change();
    // A reading ended; `erreur`: the sheets' red line when the list could not be had.
    void lu(const QString &erreur);

private:
    void actualiser();

    bool avecVariables_;
    QList<WhatsAppTemplate> approuves_;
    std::optional<int> choisi_;
    bool chargement_ = false;
    bool demande_ = false;
    int chargements_ = 0;

    QProgressBar *barre_ = nullptr;
    ListeOptions *liste_ = nullptr;
    QLabel *indication_ = nullptr;
    QLabel *corps_ = nullptr;
    QWidget *blocVariables_ = nullptr;
    QVBoxLayout *colonneVariables_ = nullptr;
    QList<QLineEdit *> variables_;
};

} // namespace kovra
