#pragma once
// The three panels the account forms place under their identity fields:
// "Ouvrir sur « À moi »", then "Terrain & encaissements" (point of sale,
// home branch, tab bar, the field rights and, in the edit form, the
// conversation notifications), then "Autorisations". The panels show the
// rows of the rights catalogue whose condition holds and keep the switches'
// values; the form reads them when it is sent. Turning "Peut encaisser" off
// turns "Caissier" off, and "Caissier" is disabled while it is off.
#include "models/city.h"
#include "models/droits_equipe.h"

#include <QHash>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kovra {

class PanneauxDroits : public QWidget
{
    Q_OBJECT
public:
    // `initiaux`: the flags as the form opened (every key of
    // clesDroitsBooleens()); `idSuc`: the form's point-of-sale field, placed
    // in the panel.
    PanneauxDroits(const QHash<QString, bool> &initiaux, bool mineFirst, QLineEdit *idSuc, QWidget *parent = nullptr);

    bool valeur(const QString &cle) const;
    QHash<QString, bool> droits() const;
    // Sets a switch as the form's rules ask (the cash rule applies).
    void setValeur(const QString &cle, bool valeur);
    bool mineFirst() const;

    void setConditions(const ConditionsDroits &conditions);
    // The branches in the order given; the choice shows "— Aucune —" when no
    // branch has `cityId`.
    void setSuccursales(const QList<City> &villes, const QString &cityId);
    QString cityId() const { return cityId_; }
    void setOnglets(const QStringList &cles);
    // The notification switch: shown only while `offerte`.
    void setNotifications(bool valeur, bool offerte);

    // The text of the tab row for a list of keys.
    static QString texteOnglets(const QStringList &cles);

Q_SIGNALS:
    void droitChange(const QString &cle, bool valeur);
    void ongletsDemandes();
    void notificationsChangees(bool valeur);

private:
    QWidget *ligne(const LigneDroit &d);
    void appliquerCaisse();

    QHash<QString, bool> initiaux_;
    ConditionsDroits conditions_;
    QHash<QString, QCheckBox *> cases_;
    QHash<QString, QWidget *> lignes_;
    QCheckBox *mineFirst_ = nullptr;
    QCheckBox *notif_ = nullptr;
    QComboBox *succursales_ = nullptr;
    QLabel *texteOnglets_ = nullptr;
    QString cityId_;
    bool avecSuccursales_ = false;
};

} // namespace kovra
