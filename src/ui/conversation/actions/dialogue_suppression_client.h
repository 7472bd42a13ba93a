#pragma once
// The last step before a client is erased: the inventory of what will go
// (read from the server while the user reads), whether to erase the
// client's back-office data too and whether to tell the client, and the
// word "SUPPRIMER" typed to arm the button. Closes with the two choices, or
// with nothing when cancelled; it erases nothing itself.
#include "data/contact_repository.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kovra {

struct ChoixSuppression
{
    bool notify = true;
    bool purgeZomt = false;
};

class DialogueSuppressionClient : public QDialog
{
    Q_OBJECT
public:
    using LectureInventaire = std::function<QCoro::Task<ClientDataCount>(QString conversationId)>;

    // `inventaire` empty: ContactRepository's "countClientData".
    DialogueSuppressionClient(QString contactName, QString idm, QString conversationId, QWidget *parent = nullptr,
                              LectureInventaire inventaire = {});

    // An ISO date as "dd/MM/yyyy"; any other text unchanged.
    static QString fr(const QString &texte);

    const std::optional<ChoixSuppression> &resultat() const { return resultat_; }
    bool chargement() const { return chargement_; }
    bool arme() const;

    QLineEdit *champ() const { return champ_; }
    QPushButton *boutonSupprimer() const { return supprimer_; }
    QPushButton *boutonAnnuler() const { return annuler_; }
    QCheckBox *casePurge() const { return purge_; }
    QCheckBox *caseNotify() const { return notify_; }
    QWidget *inventaire() const { return inventaire_; }

Q_SIGNALS:
    void inventaireCharge();

private:
    void surInventaire(std::optional<ClientDataCount> compte, QString erreur);
    void redessiner();
    void remplirInventaire();

    QString contactName_;
    QString idm_;
    bool chargement_ = true;
    std::optional<ClientDataCount> compte_;
    QString erreur_;
    std::optional<ChoixSuppression> resultat_;

    QWidget *inventaire_ = nullptr;
    QVBoxLayout *inventaireLayout_ = nullptr;
    QCheckBox *purge_ = nullptr;
    QCheckBox *notify_ = nullptr;
    QLabel *avertissement_ = nullptr;
    QLineEdit *champ_ = nullptr;
    QPushButton *supprimer_ = nullptr;
    QPushButton *annuler_ = nullptr;
};

} // namespace kovra
