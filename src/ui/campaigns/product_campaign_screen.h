#pragma once
// "Campagne par produit": the customers who bought a product or service,
// either everyone within the last N days or those who bought it exactly N
// days ago (a follow-up "J+N"), found by the server ("productBuyers"),
// ticked, and written to with one message: as a free WhatsApp text, as an
// approved template (its one variable filled with the message), or by
// e-mail ("sendProductCampaignEmail"). WhatsApp messages are queued as
// pending messages of each conversation, which shows its own sending status.
// One busy flag keeps a search and a sending, or two sendings, apart.
#include "data/product_campaign_repository.h"
#include "models/catalogue/catalog_item.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QStringListModel;

namespace kovra {

class IndicateurProgression;

class ProductCampaignScreen : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        // Choosing among the approved templates (sorted by name); none: the
        // screen's own sheet.
        std::function<QCoro::Task<std::optional<WhatsAppTemplate>>(QPointer<QWidget>, QList<WhatsAppTemplate>)> choisirModele;
        // Where the templates come from; none: TemplateRepository.
        std::function<QCoro::Task<QList<WhatsAppTemplate>>()> modeles;
    };

    explicit ProductCampaignScreen(Options options = {}, QWidget *parent = nullptr);
    ~ProductCampaignScreen() override;

    // The first 30 products whose search index holds the typed text (trimmed,
    // lower-cased), or the first 30.
    static QList<CatalogItem> suggestions(const QList<CatalogItem> &produits, const QString &saisie);
    // "Bonjour, …" for a product, N days and the mode.
    static QString messageParDefaut(const QString &produit, int jours, bool depuis);
    // "3" or "2.5".
    static QString quantite(double q);
    // The line under a template of the picker: "<langue> · <variables><document>".
    static QString ligneModele(const WhatsAppTemplate &m);

    void choisirProduit(const CatalogItem &produit);
    void chercher();
    void envoyerWhatsapp(bool viaModele);
    void envoyerEmail();
    void toutCocher();
    void cocher(const QString &conversationId, bool coche);

    const QList<CatalogItem> &produits() const { return produits_; }
    const std::optional<CatalogItem> &produit() const { return produit_; }
    const QList<ProductBuyer> &acheteurs() const { return acheteurs_; }
    const QSet<QString> &selection() const { return selection_; }
    bool occupe() const { return occupe_; }
    bool cherche() const { return cherche_; }
    bool tronque() const { return tronque_; }
    QLineEdit *champProduit() const { return produitChamp_; }
    QLineEdit *champJours() const { return jours_; }
    QCheckBox *interrupteurDepuis() const { return depuis_; }
    QLineEdit *champSujet() const { return sujet_; }
    QPlainTextEdit *champMessage() const { return message_; }
    QPushButton *boutonChercher() const { return chercher_; }
    QPushButton *boutonToutCocher() const { return toutCocher_; }
    QPushButton *actionTexte() const { return actionTexte_; }
    QPushButton *actionModele() const { return actionModele_; }
    QPushButton *actionEmail() const { return actionEmail_; }
    QLabel *resume() const { return resume_; }
    QLabel *avertissement() const { return avertissement_; }
    QLabel *aucunAcheteur() const { return aucun_; }
    QListView *listeAcheteurs() const { return liste_; }
    QWidget *resultats() const { return resultats_; }

private:
    friend struct TachesProduit;
    void actualiser();
    void remplirListe();
    void setOccupe(bool occupe);
    QStringList cibles() const;
    void echec(const QString &texte);
    void succes(const QString &texte);

    Options options_;
    QString tenantId_;
    ProductCampaignRepository depot_;
    QList<CatalogItem> produits_;
    std::optional<CatalogItem> produit_;
    QList<ProductBuyer> acheteurs_;
    QSet<QString> selection_;
    bool tronque_ = false;
    bool cherche_ = false;
    bool occupe_ = false;

    QLineEdit *produitChamp_ = nullptr;
    QStringListModel *suggestionsModele_ = nullptr;
    QList<CatalogItem> suggestionsCourantes_;
    QLabel *cible_ = nullptr;
    QLineEdit *jours_ = nullptr;
    QCheckBox *depuis_ = nullptr;
    QLabel *depuisAide_ = nullptr;
    QPushButton *chercher_ = nullptr;
    QWidget *resultats_ = nullptr;
    QWidget *sectionResultats_ = nullptr;
    QLabel *resume_ = nullptr;
    QPushButton *toutCocher_ = nullptr;
    QLabel *avertissement_ = nullptr;
    QLabel *aucun_ = nullptr;
    QListView *liste_ = nullptr;
    QStandardItemModel *modeleListe_ = nullptr;
    QLineEdit *sujet_ = nullptr;
    QPlainTextEdit *message_ = nullptr;
    QPushButton *actionTexte_ = nullptr;
    QPushButton *actionModele_ = nullptr;
    QPushButton *actionEmail_ = nullptr;
    IndicateurProgression *attente_ = nullptr;
};

} // namespace kovra
