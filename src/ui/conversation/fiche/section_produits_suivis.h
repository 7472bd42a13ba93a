#pragma once
// The followed products in the customer record form: one switch per product
// the workspace follows ("📦 Possède <name>", since when), and for
// administrators the way to choose those products (ChoixProduitsSuivis).
// The section writes no record: each switch hands the new map of owned
// products to the form, which saves it with the record; the list of
// followed products is read once when the section is built, and replaced
// at once when its own dialog saves a new one. A list that cannot be read
// leaves no switch (and, for users who may not choose, no section at all).
#include "models/produits_suivis.h"
#include "ui/catalogue/product_picker_sheet.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kovra {

struct ServicesProduitsSuivis
{
    std::function<QCoro::Task<QList<ProduitSuivi>>(QString tenantId)> lire;
    std::function<QCoro::Task<void>(QString tenantId, QList<ProduitSuivi> produits)> enregistrer;
    std::function<QCoro::Task<std::optional<ChoixProduit>>(QWidget *contexte, OptionsPicker options)> choisirProduit;
    std::function<QDate()> aujourdhui;

    // Empty members: ProduitsSuivisRepository, ProductPickerSheet, the clock.
    ServicesProduitsSuivis complets() const;
};

class SectionProduitsSuivis : public QWidget
{
    Q_OBJECT
public:
    SectionProduitsSuivis(QString tenantId, QMap<QString, QString> possede, bool peutChoisir,
                          std::function<void(QMap<QString, QString>)> surChangement,
                          ServicesProduitsSuivis services = {}, QWidget *parent = nullptr);

    // The map the form now holds (the switches follow it).
    void setPossede(QMap<QString, QString> possede);
    const QList<ProduitSuivi> &produits() const { return produits_; }
    bool charge() const { return charge_; }

    void basculer(const ProduitSuivi &produit, bool on);
    // Opens the dialog; its saved list replaces the section's.
    QCoro::Task<void> choisir();

    QPushButton *boutonChoisir() const { return choisir_; }

Q_SIGNALS:
    void listeChargee();

private:
    static QCoro::Task<void> charger(QPointer<SectionProduitsSuivis> self, ServicesProduitsSuivis services,
                                     QString tenantId);
    void redessiner();

    QString tenantId_;
    QMap<QString, QString> possede_;
    bool peutChoisir_;
    std::function<void(QMap<QString, QString>)> surChangement_;
    ServicesProduitsSuivis services_;
    QList<ProduitSuivi> produits_;
    bool charge_ = false;
    QVBoxLayout *colonne_ = nullptr;
    QPushButton *choisir_ = nullptr;
};

// The administrator's dialog "Produits suivis chez les clients": a working
// copy of the list, products added through the catalogue picker (an item
// already followed is ignored) and removed with "Ne plus suivre"; nothing is
// written until "Enregistrer", which merges the list into the setting and
// closes with it. A failed save keeps the dialog open with its list.
class ChoixProduitsSuivis : public QDialog
{
    Q_OBJECT
public:
    ChoixProduitsSuivis(QString tenantId, QList<ProduitSuivi> produits, ServicesProduitsSuivis services,
                        QWidget *parent = nullptr);

    // The saved list, none when cancelled.
    static QCoro::Task<std::optional<QList<ProduitSuivi>>> choisir(QPointer<QWidget> contexte, QString tenantId,
                                                                   QList<ProduitSuivi> produits,
                                                                   ServicesProduitsSuivis services = {});

    const QList<ProduitSuivi> &liste() const { return l_; }
    const std::optional<QList<ProduitSuivi>> &resultat() const { return resultat_; }
    bool enregistrement() const { return enregistrement_; }
    QCoro::Task<void> ajouter();
    void retirer(const QString &id);
    QCoro::Task<void> enregistrer();

    QPushButton *boutonEnregistrer() const { return enregistrer_; }
    QPushButton *boutonAjouter() const { return ajouter_; }

private:
    void redessiner();

    QString tenantId_;
    QList<ProduitSuivi> l_;
    ServicesProduitsSuivis services_;
    std::optional<QList<ProduitSuivi>> resultat_;
    bool enregistrement_ = false;
    QVBoxLayout *lignes_ = nullptr;
    QPushButton *ajouter_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
};

} // namespace kovra
