#include "ui/campaigns/product_campaign_screen.h"

#include "data/catalog_repository.h"
#include "data/template_repository.h"
#include "models/map_fields.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/formulaire_centre.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/section_formulaire.h"
#include "ui/common/sheet_header.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("CAMPAGNE PRODUIT");
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kVert(0x2E, 0x7D, 0x32);
constexpr int kRoleId = Qt::UserRole + 1;

QLabel *texte(const QString &t, int pixels = 13, bool indice = true)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(pixels);
    l->setFont(f);
    if (indice) {
        // The hint colour of the theme; the role's own size (14 px) is not this text's.
        l->setProperty("kovraRole", QStringLiteral("emptyText"));
        l->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(pixels));
    }
    return l;
}

// A row of action: its title over its subtitle, with an icon.
QPushButton *rangeeAction(const QString &nom, const QString &icone, const QString &titre, const QString &sousTitre)
{
    auto *b = new QPushButton;
    b->setObjectName(nom);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("kovraRole", QStringLiteral("outlined"));
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0; border-radius: 10px; }"));
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(12);
    auto *i = new QLabel;
    i->setPixmap(Icones::pixmap(icone, 22, KovraTheme::current().primary));
    i->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(i, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    v->setSpacing(2);
    auto *t = new QLabel(titre);
    QFont f = t->font();
    f.setWeight(QFont::DemiBold);
    t->setFont(f);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(t);
    auto *s = texte(sousTitre, 12);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(s);
    h->addLayout(v, 1);
    // Push buttons are of fixed height: this one takes that of its wrapped texts.
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Minimum);
    politique.setHeightForWidth(true);
    b->setSizePolicy(politique);
    b->setToolTip(sousTitre);
    return b;
}

QCoro::Task<QList<WhatsAppTemplate>> modelesDuDepot()
{
    TemplateRepository depot;
    auto liste = depot.list();
    co_return co_await std::move(liste);
}

QWidget *feuilleModeles(KovraSheet &sheet, const QList<WhatsAppTemplate> &modeles)
{
    auto *contenu = new QWidget;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(16, 8, 16, 16);
    colonne->addWidget(new SheetHeader(QStringLiteral("Choisir le modèle approuvé")));
    auto *liste = new QWidget;
    auto *lignes = new QVBoxLayout(liste);
    lignes->setContentsMargins(0, 0, 0, 0);
    lignes->setSpacing(6);
    for (int i = 0; i < modeles.size(); ++i) {
        const WhatsAppTemplate &m = modeles.at(i);
        const bool une = m.variableCount() == 1;
        QPushButton *b = rangeeAction(QStringLiteral("modele_") + m.name,
                                      une ? QStringLiteral("check_circle") : QStringLiteral("notes"), m.name,
                                      ProductCampaignScreen::ligneModele(m));
        if (une)
            if (auto *ic = b->findChild<QLabel *>())
                ic->setPixmap(Icones::pixmap(QStringLiteral("check_circle"), 22, kVert));
        b->setEnabled(m.variableCount() < 2);
        QObject::connect(b, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.fermer(i); });
        lignes->addWidget(b);
    }
    colonne->addWidget(liste);
    colonne->addStretch(1);
    return contenu;
}

QCoro::Task<std::optional<WhatsAppTemplate>> choisirParFeuille(QPointer<QWidget> contexte, QList<WhatsAppTemplate> modeles)
{
    SheetOptions o;
    o.closeButton = false;
    o.isScrollControlled = true;
    auto feuille = showKovraSheet(contexte, std::bind(feuilleModeles, std::placeholders::_1, modeles), o);
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!choix)
        co_return std::nullopt;
    const int i = choix->toInt();
    if (i < 0 || i >= modeles.size())
        co_return std::nullopt;
    co_return modeles.at(i);
}

} // namespace

// The screen's long steps, kept by their tasks while the screen may go.
struct TachesProduit
{
    static QCoro::Task<void> catalogue(QPointer<ProductCampaignScreen> ecran, QString tenantId)
    {
        try {
            CatalogRepository depot(tenantId);
            auto lecture = depot.fetchActive();
            QList<CatalogItem> produits = co_await std::move(lecture);
            if (ecran) {
                ecran->produits_ = std::move(produits);
                ecran->produitChamp_->completer()->setCompletionPrefix(QString());
            }
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("catalogue illisible"), QString::fromUtf8(e.what()));
        }
    }

    static QCoro::Task<void> chercher(QPointer<ProductCampaignScreen> ecran, ProductCampaignRepository depot, int jours,
                                      CatalogItem produit, bool depuis, QString tenantId)
    {
        std::optional<ProductBuyersResult> resultat;
        QString refus;
        try {
            auto lecture = depot.buyers(jours, produit.id, depuis, tenantId);
            resultat = co_await std::move(lecture);
        } catch (const ProductCampaignException &e) {
            refus = e.message();
        } catch (const std::exception &e) {
            // A malformed answer ends the search without a message of this screen.
            log::failure(kTag, QStringLiteral("réponse illisible"), QString::fromUtf8(e.what()));
        }
        if (!ecran)
            co_return;
        if (resultat) {
            ecran->acheteurs_ = resultat->buyers;
            ecran->tronque_ = resultat->truncated;
            ecran->cherche_ = true;
            ecran->selection_.clear();
            for (const ProductBuyer &b : ecran->acheteurs_)
                ecran->selection_.insert(b.conversationId);
            if (ecran->sujet_->text().trimmed().isEmpty())
                ecran->sujet_->setText(QStringLiteral("Votre ") + produit.name);
            if (ecran->message_->toPlainText().trimmed().isEmpty())
                ecran->message_->setPlainText(ProductCampaignScreen::messageParDefaut(produit.name, jours, depuis));
            ecran->remplirListe();
        } else if (!refus.isEmpty()) {
            ecran->echec(refus);
        }
        ecran->setOccupe(false);
    }

    static QCoro::Task<void> whatsapp(QPointer<ProductCampaignScreen> ecran, bool viaModele, QString tenantId,
                                      QStringList cibles, QString message, QString auteur,
                                      ProductCampaignScreen::Options options)
    {
        std::optional<WhatsAppTemplate> modele;
        if (viaModele) {
            QList<WhatsAppTemplate> approuves;
            QString refus;
            try {
                auto lecture = options.modeles ? options.modeles() : modelesDuDepot();
                const QList<WhatsAppTemplate> tous = co_await std::move(lecture);
                for (const WhatsAppTemplate &m : tous)
                    if (m.status.toUpper() == QLatin1String("APPROVED"))
                        approuves.append(m);
                std::sort(approuves.begin(), approuves.end(),
                          [](const WhatsAppTemplate &a, const WhatsAppTemplate &b) { return a.name < b.name; });
            } catch (const TemplateException &e) {
                refus = e.message();
            } catch (const std::exception &e) {
                refus = QString::fromUtf8(e.what());
            }
            if (!refus.isEmpty()) {
                if (ecran)
                    ecran->echec(QStringLiteral("Liste des modèles indisponible : ") + refus);
                co_return;
            }
            if (approuves.isEmpty()) {
                if (ecran)
                    ecran->echec(QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."));
                co_return;
            }
            if (!ecran)
                co_return;
            QPointer<QWidget> contexte(ecran.data());
            auto choix = options.choisirModele ? options.choisirModele(contexte, approuves) : choisirParFeuille(contexte, approuves);
            modele = co_await std::move(choix);
            if (!modele || !ecran)
                co_return;
        }
        if (!ecran || ecran->occupe_)
            co_return;
        ecran->setOccupe(true);
        QString echec;
        try {
            auto envoi = ProductCampaignRepository::queueWhatsapp(tenantId, cibles, message, auteur, modele);
            co_await std::move(envoi);
        } catch (const ProductCampaignException &e) {
            echec = e.message();
        } catch (const std::exception &e) {
            echec = QString::fromUtf8(e.what());
        }
        if (!ecran)
            co_return;
        if (echec.isEmpty())
            ecran->succes(QStringLiteral("WhatsApp : %1 message(s) mis en file. Chaque conversation montre son statut "
                                         "d'envoi.")
                              .arg(cibles.size()));
        else
            ecran->echec(QStringLiteral("Échec : ") + echec);
        ecran->setOccupe(false);
    }

    static QCoro::Task<void> email(QPointer<ProductCampaignScreen> ecran, ProductCampaignRepository depot,
                                   QStringList cibles, QString sujet, QString tenantId, QString message)
    {
        std::optional<ResultatEmails> r;
        QString refus;
        try {
            auto envoi = depot.sendEmail(cibles, sujet, tenantId, message);
            r = co_await std::move(envoi);
        } catch (const ProductCampaignException &e) {
            refus = e.message();
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("réponse illisible"), QString::fromUtf8(e.what()));
        }
        if (!ecran)
            co_return;
        if (r)
            ecran->succes(QStringLiteral("E-mails : %1 envoyé(s), %2 sans adresse ou en échec.").arg(r->sent).arg(r->skipped));
        else if (!refus.isEmpty())
            ecran->echec(refus);
        ecran->setOccupe(false);
    }
};

ProductCampaignScreen::ProductCampaignScreen(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("productCampaignScreen"));
    const ContexteSession &s = ContexteSession::instance();
    if (s.auth() && s.auth()->user())
        tenantId_ = s.auth()->user()->tenantId();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *barre = new KovraAppBar(QStringLiteral("Campagne par produit"));
    barre->setRetour(true);
    layout->addWidget(barre);
    auto *page = new FormulaireCentre;
    layout->addWidget(page, 1);

    // Product.
    produitChamp_ = new QLineEdit;
    produitChamp_->setObjectName(QStringLiteral("champProduit"));
    suggestionsModele_ = new QStringListModel(this);
    auto *completeur = new QCompleter(suggestionsModele_, this);
    completeur->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completeur->setMaxVisibleItems(10);
    produitChamp_->setCompleter(completeur);
    const auto proposer = [this](const QString &saisie) {
        suggestionsCourantes_ = suggestions(produits_, saisie);
        QStringList noms;
        for (const CatalogItem &p : suggestionsCourantes_)
            noms.append(p.name);
        suggestionsModele_->setStringList(noms);
        if (produitChamp_->hasFocus() && !noms.isEmpty())
            produitChamp_->completer()->complete();
    };
    connect(produitChamp_, &QLineEdit::textEdited, this, proposer);
    connect(completeur, qOverload<const QModelIndex &>(&QCompleter::activated), this, [this](const QModelIndex &i) {
        if (i.row() >= 0 && i.row() < suggestionsCourantes_.size())
            choisirProduit(suggestionsCourantes_.at(i.row()));
    });
    DecorationChamp dp(QStringLiteral("Produit ou service"));
    dp.exemple = QStringLiteral("Rechercher au catalogue…");
    auto *loupe = new QLabel;
    loupe->setPixmap(Icones::pixmap(QStringLiteral("search"), 20, KovraTheme::current().onSurfaceVariant));
    dp.prefixe = loupe;
    cible_ = texte(QString(), 13, false);
    cible_->setObjectName(QStringLiteral("produitCible"));
    cible_->setVisible(false);

    // Days and mode.
    jours_ = new QLineEdit(QStringLiteral("7"));
    jours_->setObjectName(QStringLiteral("champJours"));
    jours_->setInputMethodHints(Qt::ImhDigitsOnly);
    jours_->setMaximumWidth(160);
    depuis_ = new QCheckBox(QStringLiteral("Depuis N jours"));
    depuis_->setObjectName(QStringLiteral("depuisNJours"));
    depuisAide_ = texte(QString(), 12);
    const auto majDepuis = [this] {
        depuisAide_->setText(depuis_->isChecked() ? QStringLiteral("Tous les achats des N derniers jours.")
                                                  : QStringLiteral("Ce jour-là précisément (relance J+N)."));
    };
    connect(depuis_, &QCheckBox::toggled, this, majDepuis);
    majDepuis();
    auto *ligneJours = new QWidget;
    auto *hj = new QHBoxLayout(ligneJours);
    hj->setContentsMargins(0, 0, 0, 0);
    hj->setSpacing(16);
    hj->addWidget(decorationChamp(jours_, DecorationChamp(QStringLiteral("Il y a (jours)"))));
    auto *mode = new QVBoxLayout;
    mode->setSpacing(2);
    mode->addStretch(1);
    mode->addWidget(depuis_);
    mode->addWidget(depuisAide_);
    hj->addLayout(mode, 1);

    chercher_ = new QPushButton(QStringLiteral("Chercher les clients"));
    chercher_->setObjectName(QStringLiteral("chercherClients"));
    chercher_->setProperty("kovraRole", QStringLiteral("raised"));
    chercher_->setIcon(Icones::icone(QStringLiteral("person_search"), Qt::white));
    connect(chercher_, &QPushButton::clicked, this, &ProductCampaignScreen::chercher);

    page->ajouter(new SectionFormulaire(QStringLiteral("Acheteurs"), QStringLiteral("shopping_bag"),
                                        {decorationChamp(produitChamp_, dp), cible_, ligneJours, chercher_}));

    // Results.
    resultats_ = new QWidget;
    resultats_->setObjectName(QStringLiteral("resultats"));
    auto *r = new QVBoxLayout(resultats_);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    auto *ligneResume = new QHBoxLayout;
    resume_ = texte(QString(), 14, false);
    resume_->setObjectName(QStringLiteral("resumeAcheteurs"));
    ligneResume->addWidget(resume_, 1);
    toutCocher_ = new QPushButton;
    toutCocher_->setObjectName(QStringLiteral("toutCocher"));
    toutCocher_->setProperty("kovraRole", QStringLiteral("text"));
    connect(toutCocher_, &QPushButton::clicked, this, &ProductCampaignScreen::toutCocher);
    ligneResume->addWidget(toutCocher_);
    r->addLayout(ligneResume);
    avertissement_ = texte(QStringLiteral("Recherche bornée : resserrez la période pour tout couvrir."), 13, false);
    avertissement_->setObjectName(QStringLiteral("rechercheBornee"));
    avertissement_->setStyleSheet(QStringLiteral("color: %1;").arg(kOrange.name()));
    r->addWidget(avertissement_);
    aucun_ = texte(QStringLiteral("Personne n'a acheté ce produit sur cette période."), 14);
    aucun_->setObjectName(QStringLiteral("aucunAcheteur"));
    r->addWidget(aucun_);
    modeleListe_ = new QStandardItemModel(this);
    liste_ = new QListView;
    liste_->setObjectName(QStringLiteral("listeAcheteurs"));
    liste_->setModel(modeleListe_);
    liste_->setWordWrap(true);
    liste_->setUniformItemSizes(true);
    liste_->setSpacing(2);
    liste_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    connect(modeleListe_, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        cocher(item->data(kRoleId).toString(), item->checkState() == Qt::Checked);
    });
    r->addWidget(liste_);
    sujet_ = new QLineEdit;
    sujet_->setObjectName(QStringLiteral("champSujet"));
    r->addWidget(decorationChamp(sujet_, DecorationChamp(QStringLiteral("Sujet (e-mail)"))));
    message_ = new QPlainTextEdit;
    message_->setObjectName(QStringLiteral("champMessage"));
    message_->setFixedHeight(QFontMetrics(message_->font()).lineSpacing() * 4 + 16);
    DecorationChamp dm(QStringLiteral("Message"));
    dm.aide = QStringLiteral("Sert d'e-mail, de message libre, ou de variable {{1}} du modèle choisi.");
    r->addWidget(decorationChamp(message_, dm));
    actionTexte_ = rangeeAction(QStringLiteral("whatsappLibre"), QStringLiteral("chat"),
                                QStringLiteral("WhatsApp — message libre"),
                                QStringLiteral("Pour les clients qui ont écrit il y a moins de 24 h. Au-delà, Meta refuse — "
                                               "l'échec se voit dans la conversation."));
    connect(actionTexte_, &QPushButton::clicked, this, [this] { envoyerWhatsapp(false); });
    actionModele_ = rangeeAction(QStringLiteral("whatsappModele"), QStringLiteral("verified"),
                                 QStringLiteral("WhatsApp — via un modèle approuvé"),
                                 QStringLiteral("La voie sûre pour des acheteurs d'il y a plusieurs jours : hors fenêtre, "
                                                "seul un modèle passe."));
    connect(actionModele_, &QPushButton::clicked, this, [this] { envoyerWhatsapp(true); });
    actionEmail_ = rangeeAction(QStringLiteral("envoyerEmail"), QStringLiteral("email"), QStringLiteral("Envoyer par e-mail"),
                                QStringLiteral("Aux clients dont la fiche porte une adresse — les autres sont comptés à "
                                               "part."));
    connect(actionEmail_, &QPushButton::clicked, this, &ProductCampaignScreen::envoyerEmail);
    r->addWidget(actionTexte_);
    r->addWidget(actionModele_);
    r->addWidget(actionEmail_);
    attente_ = new IndicateurProgression(20);
    r->addWidget(attente_, 0, Qt::AlignHCenter);
    sectionResultats_ = new SectionFormulaire(QStringLiteral("Clients trouvés"), QStringLiteral("groups"), {resultats_});
    sectionResultats_->setVisible(false);
    page->ajouter(sectionResultats_);

    actualiser();
    if (!tenantId_.isEmpty())
        async::fireAndForget(TachesProduit::catalogue(this, tenantId_), kTag);
}

ProductCampaignScreen::~ProductCampaignScreen() = default;

QList<CatalogItem> ProductCampaignScreen::suggestions(const QList<CatalogItem> &produits, const QString &saisie)
{
    const QString q = saisie.trimmed().toLower();
    QList<CatalogItem> out;
    for (const CatalogItem &p : produits) {
        if (out.size() == 30)
            break;
        if (q.isEmpty() || p.searchIndex().contains(q))
            out.append(p);
    }
    return out;
}

QString ProductCampaignScreen::messageParDefaut(const QString &produit, int jours, bool depuis)
{
    if (depuis)
        return QStringLiteral("Bonjour, merci pour votre achat de %1. Comment se passe son utilisation ? Nous restons à "
                              "votre écoute.")
            .arg(produit);
    return QStringLiteral("Bonjour, il y a %1 %2 vous avez acheté %3. Comment se passe son utilisation ? Nous restons à "
                          "votre écoute.")
        .arg(jours)
        .arg(jours >= 2 ? QStringLiteral("jours") : QStringLiteral("jour"), produit);
}

QString ProductCampaignScreen::quantite(double q)
{
    if (q == std::trunc(q) && std::fabs(q) < 1e15)
        return QString::number(qint64(q));
    return QString::number(q, 'g', 15);
}

QString ProductCampaignScreen::ligneModele(const WhatsAppTemplate &m)
{
    const int n = m.variableCount();
    QString variables = n == 0   ? QStringLiteral("sans variable — part tel quel")
                        : n == 1 ? QStringLiteral("votre message remplit {{1}}")
                                 : QStringLiteral("%1 variables — non pris en charge ici").arg(n);
    bool document = false;
    for (const QVariantMap &c : m.components)
        if (c.value(QStringLiteral("type")).toString().toUpper() == QLatin1String("HEADER")
            && c.value(QStringLiteral("format")).toString().toUpper() == QLatin1String("DOCUMENT"))
            document = true;
    return m.language + QStringLiteral(" · ") + variables + (document ? QStringLiteral(" · en-tête document") : QString());
}

void ProductCampaignScreen::choisirProduit(const CatalogItem &produit)
{
    produit_ = produit;
    cible_->setText(QStringLiteral("Ciblé : ") + produit.name);
    cible_->setVisible(true);
}

void ProductCampaignScreen::chercher()
{
    if (occupe_)
        return;
    if (!produit_) {
        echec(QStringLiteral("Choisissez le produit ou le service."));
        return;
    }
    bool ok = false;
    const int n = jours_->text().trimmed().toInt(&ok);
    if (!ok || n < 0) {
        echec(QStringLiteral("Nombre de jours invalide."));
        return;
    }
    setOccupe(true);
    async::fireAndForget(TachesProduit::chercher(this, depot_, n, *produit_, depuis_->isChecked(), tenantId_), kTag);
}

QStringList ProductCampaignScreen::cibles() const
{
    QStringList out;
    for (const ProductBuyer &b : acheteurs_)
        if (selection_.contains(b.conversationId))
            out.append(b.conversationId);
    return out;
}

void ProductCampaignScreen::envoyerWhatsapp(bool viaModele)
{
    if (occupe_)
        return;
    const QStringList c = cibles();
    const QString message = message_->toPlainText().trimmed();
    if (c.isEmpty() || message.isEmpty()) {
        echec(QStringLiteral("Sélection et message requis."));
        return;
    }
    const ContexteSession &s = ContexteSession::instance();
    QString auteur = QStringLiteral("Campagne");
    if (s.auth() && s.auth()->user())
        auteur = s.auth()->user()->displayName();
    // The task sets the busy flag itself (at once without a template, once one is chosen otherwise).
    async::fireAndForget(TachesProduit::whatsapp(this, viaModele, tenantId_, c, message, auteur, options_), kTag);
}

void ProductCampaignScreen::envoyerEmail()
{
    if (occupe_)
        return;
    const QStringList c = cibles();
    const QString message = message_->toPlainText().trimmed();
    if (c.isEmpty() || message.isEmpty()) {
        echec(QStringLiteral("Sélection et message requis."));
        return;
    }
    setOccupe(true);
    async::fireAndForget(TachesProduit::email(this, depot_, c, sujet_->text().trimmed(), tenantId_, message), kTag);
}

void ProductCampaignScreen::toutCocher()
{
    if (acheteurs_.isEmpty())
        return;
    if (selection_.size() == acheteurs_.size()) {
        selection_.clear();
    } else {
        for (const ProductBuyer &b : acheteurs_)
            selection_.insert(b.conversationId);
    }
    remplirListe();
}

void ProductCampaignScreen::cocher(const QString &conversationId, bool coche)
{
    if (coche)
        selection_.insert(conversationId);
    else
        selection_.remove(conversationId);
    actualiser();
}

void ProductCampaignScreen::remplirListe()
{
    const QSignalBlocker bloque(modeleListe_);
    modeleListe_->clear();
    for (const ProductBuyer &b : acheteurs_) {
        auto *item = new QStandardItem(b.name + QStringLiteral("\n") + b.phone + QStringLiteral(" · ")
                                       + (b.email.isEmpty() ? QStringLiteral("sans e-mail") : b.email) + QStringLiteral(" · ")
                                       + quantite(b.qte) + QStringLiteral(" acheté(s)"));
        item->setCheckable(true);
        item->setCheckState(selection_.contains(b.conversationId) ? Qt::Checked : Qt::Unchecked);
        item->setData(b.conversationId, kRoleId);
        modeleListe_->appendRow(item);
    }
    // The list is as tall as its rows, up to a screenful, inside the scrolling page.
    const int ligne = acheteurs_.isEmpty() ? 40 : qMax(36, liste_->sizeHintForRow(0)) + 2 * liste_->spacing();
    liste_->setFixedHeight(qMin(380, int(acheteurs_.size()) * ligne + 2 * liste_->frameWidth() + 4));
    actualiser();
}

void ProductCampaignScreen::setOccupe(bool occupe)
{
    occupe_ = occupe;
    actualiser();
}

void ProductCampaignScreen::actualiser()
{
    sectionResultats_->setVisible(cherche_);
    const bool tous = !acheteurs_.isEmpty() && selection_.size() == acheteurs_.size();
    resume_->setText(QStringLiteral("%1 client(s) trouvé(s) · %2 sélectionné(s)").arg(acheteurs_.size()).arg(selection_.size()));
    toutCocher_->setText(tous ? QStringLiteral("Tout décocher") : QStringLiteral("Tout cocher"));
    toutCocher_->setEnabled(!acheteurs_.isEmpty());
    avertissement_->setVisible(tronque_);
    aucun_->setVisible(acheteurs_.isEmpty());
    liste_->setVisible(!acheteurs_.isEmpty());
    chercher_->setEnabled(!occupe_);
    sujet_->setEnabled(!occupe_);
    message_->setEnabled(!occupe_);
    const bool actif = !occupe_ && !selection_.isEmpty();
    for (QPushButton *b : {actionTexte_, actionModele_, actionEmail_})
        b->setEnabled(actif);
    attente_->setVisible(occupe_);
}

void ProductCampaignScreen::echec(const QString &texte)
{
    MessagerAuPremierPlan::afficher(this, BarreMessage::erreur(texte));
}

void ProductCampaignScreen::succes(const QString &texte)
{
    MessagerAuPremierPlan::afficher(this, BarreMessage::succes(texte));
}

} // namespace kovra
