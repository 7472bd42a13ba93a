#pragma once
// The shared template library as a workspace browses it: the entries the
// operator offers, grouped by family in the library's order, searchable
// once there are more than five, each card unfolding to the template's
// texts and "Créer comme celui-ci", which opens the composer with a copy
// (everything but the name). The sheet closes with true once a template was
// created from it, so that the templates screen reloads its list.
#include "models/modele_partage.h"
#include "ui/templates/ouverture_composeur.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kovra {

class KovraSearchField;

struct ServicesModelesPredefinis
{
    // The library's entries (default: ModelePartageRepository::fetch).
    std::function<QCoro::Task<QList<ModelePartage>>()> lire;
    // Opens the composer (default: OuvertureComposeur::ouvrir).
    OuvertureComposeur::Fonction ouvrirComposeur;
};

// The entries of each family, in the families' order, that match the
// query (an empty one matches all), each family sorted by order; families
// left empty are dropped, entries of an unknown family are never listed.
QList<QPair<QString, QList<ModelePartage>>> parFamille(const QList<ModelePartage> &entrees, const QString &requete);

class ModelesPredefinisSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ModelesPredefinisSheet(ServicesModelesPredefinis services = {}, QWidget *parent = nullptr);

    // Opens the sheet; true when a template was created from the library.
    using QWidget::show;
    static QCoro::Task<bool> show(QWidget *contexte, ServicesModelesPredefinis services = {});

    const QList<ModelePartage> &items() const { return items_; }
    bool loading() const { return loading_; }
    const QString &query() const { return query_; }
    const std::optional<QString> &ouvert() const { return ouvert_; }
    KovraSearchField *recherche() const { return recherche_; }

    // Unfolds an entry's card (folding the one that was), or folds it.
    void basculer(const QString &id);
    // "Créer comme celui-ci".
    QCoro::Task<void> reprendre(ModelePartage entree);

private:
    QCoro::Task<void> charger();
    void redessiner();
    QWidget *carte(const ModelePartage &entree, bool ouverte);
    QWidget *vide() const;

    ServicesModelesPredefinis services_;
    QList<ModelePartage> items_;
    bool loading_ = true;
    QString query_;
    std::optional<QString> ouvert_;
    KovraSearchField *recherche_ = nullptr;
    QScrollArea *defile_ = nullptr;
    QVBoxLayout *liste_ = nullptr;
};

} // namespace kovra
