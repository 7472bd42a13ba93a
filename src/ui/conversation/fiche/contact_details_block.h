#pragma once
// The fold-out panel "Tous les détails de la fiche" that closes the customer
// record form: first what the server computes for the customer
// ("ficheClientComplete": operations and amounts due, software in use,
// mobile payment, logged actions, equipment with serial numbers, warranties
// and contracts, services, contracts, tickets), loaded once at the first
// unfolding; then what the conversation itself carries (identity,
// coordinates, declared place, sales follow-up, owned followed products,
// call permission, subscription, origin, history).
//
// It is read-only but for two gestures: "Consigner une action" logs an
// action on the customer (shown at once at the head of the list, the server
// is not asked again) and a serial number opens its device. Amounts show
// only when the answer's "montants" is exactly true, per currency side by
// side. A failed load shows its message in red with "Réessayer"; the
// record part never depends on it. Results arriving after the block is gone
// are dropped.
#include "models/conversation.h"
#include "models/produits_suivis.h"
#include "ui/conversation/fiche/services_fiche.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kovra {

class ContactDetailsBlock : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kActionsCourtes = 5;
    static constexpr int kActionsMax = 40;

    ContactDetailsBlock(Conversation conversation, ServicesFiche services, QWidget *parent = nullptr);
    ~ContactDetailsBlock() override;

    bool deplie() const { return deplie_; }
    // Unfolding loads the server part (once).
    void setDeplie(bool deplie);
    // Loads the answer unless one is held or a load runs.
    void charger();
    // Logs an action through the action sheet.
    QCoro::Task<void> consigner();
    void toutAfficher();

    bool enChargement() const { return chargement_; }
    const std::optional<QVariantMap> &reponse() const { return reponse_; }
    const std::optional<QString> &erreur() const { return erreur_; }
    bool permissionDemandee() const { return permissionDemandee_; }
    const QList<ProduitSuivi> &produitsSuivis() const { return produits_; }

    // The lines now drawn, "<label> : <value>" (section titles as they are
    // drawn, in capitals), for tests and accessibility.
    QStringList lignesAffichees() const;
    QWidget *entete() const { return entete_; }
    QLabel *sousTitre() const { return sousTitre_; }
    QWidget *corps() const { return corps_; }

Q_SIGNALS:
    // The body was built again (after a load, a read, a gesture).
    void redessine();

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<void> chargerAsync(QPointer<ContactDetailsBlock> self, ServicesFiche services,
                                          QString conversationId);
    static QCoro::Task<void> lirePermission(QPointer<ContactDetailsBlock> self, ServicesFiche services,
                                            QString conversationId);
    void reconstruire();
    void partieServeur(QVBoxLayout *colonne);
    void partieFiche(QVBoxLayout *colonne);
    QWidget *produit(const QVariantMap &item);
    QString texteZomt(const QString &jamais) const;

    Conversation conversation_;
    ServicesFiche services_;
    bool deplie_ = false;
    std::optional<QVariantMap> reponse_;
    std::optional<QString> erreur_;
    bool chargement_ = false;
    bool toutAfficher_ = false;
    bool permissionDemandee_ = false;
    std::optional<QVariantMap> permission_;
    QList<ProduitSuivi> produits_;

    QWidget *entete_ = nullptr;
    QLabel *fleche_ = nullptr;
    QLabel *sousTitre_ = nullptr;
    QWidget *corps_ = nullptr;
};

} // namespace kovra
