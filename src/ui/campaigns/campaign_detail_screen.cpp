#include "ui/campaigns/campaign_detail_screen.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/campaigns/campaign_format.h"
#include "ui/templates/graphique_analytique.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/fermeture.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/reminders/puces_relances.h"
#include "utils/async.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("CAMPAGNES");

const QColor kEnvoyes(0x60, 0x7D, 0x8B);
const QColor kDelivres(0x2E, 0x7D, 0x32);
const QColor kLus(0xE4, 0x32, 0x2B);
const QColor kReactions(0xEF, 0x6C, 0x00);
const QColor kEchecs(0xC6, 0x28, 0x28);
const QColor kClics(0x6A, 0x1B, 0x9A);
const QColor kCibles(0x54, 0x6E, 0x7A);
const QColor kManques(0xEF, 0x6C, 0x00);
const QColor kVertActivation(0x2E, 0x7D, 0x32);

const AideEcran kAideDetail{
    .titre = QStringLiteral("Détail de la campagne"),
    .introduction = QStringLiteral("Le détail dit ce qu'une campagne a produit et sur qui elle a échoué : ses chiffres, "
                                   "ses taux, les métriques de Meta pour le modèle utilisé, et la liste nommée des "
                                   "contacts en échec."),
    .etapes = {{QStringLiteral("Lire l'en-tête"),
                QStringLiteral("Le canal (« Diffusion WhatsApp » ou « Campagne e-mail »), le titre, le modèle, "
                               "l'audience, la succursale, la date et la personne qui l'a lancée. Une campagne envoyée "
                               "par lots affiche « Campagne en cours » et le nombre restant : les lots suivants partent "
                               "depuis l'écran de préparation.")},
               {QStringLiteral("Lire les chiffres"),
                QStringLiteral("« Les chiffres » : Ciblés, Envoyés, Délivrés, Lus, Réactions (WhatsApp), Échecs, et "
                               "selon le cas Sans e-mail, Sans idm, Sans date.")},
               {QStringLiteral("Lire les taux"),
                QStringLiteral("« Les taux » : délivrance, lecture et réaction sont rapportés aux messages délivrés ; "
                               "l'échec aux tentatives. En e-mail, seul le taux d'échec existe : ce canal ne renvoie "
                               "ni accusé de réception ni accusé de lecture.")},
               {QStringLiteral("Consulter les métriques Meta"),
                QStringLiteral("« Métriques Meta (modèle) » : envoyés et clics selon Meta, et la courbe Envoyés, "
                               "Délivrés, Lus, Clics de la date d'envoi à 7 jours après. Si les statistiques sont "
                               "coupées, l'administrateur appuie sur « Activer les statistiques ».")},
               {QStringLiteral("Rappeler les échecs"),
                QStringLiteral("« Contacts en échec » nomme chaque contact non joint et la raison. Toucher une ligne "
                               "copie le numéro ou l'adresse. Le menu ⋮, « Actualiser les chiffres », recharge le "
                               "tout.")}},
    .casTitre = QStringLiteral("Cas pratique : mesurer une annonce"),
    .cas = {QStringLiteral("Une diffusion WhatsApp a ciblé 800 contacts : 790 envoyés, 10 échecs, 760 délivrés, 456 "
                           "lus, 38 réactions."),
            QStringLiteral("Le taux de lecture affiche 60,0 % (456 lus sur 760 délivrés) et le taux de réaction 5,0 % "
                           "(38 sur 760)."),
            QStringLiteral("Sous « Contacts en échec », les 10 contacts sont nommés avec leur erreur. L'agent touche "
                           "chaque ligne pour copier le numéro et appelle les clients concernés.")},
    .bonASavoir = {QStringLiteral("Les métriques Meta couvrent tous les envois du modèle sur la période, campagne "
                                  "comprise ; les chiffres du haut ne comptent que cette campagne."),
                   QStringLiteral("Meta publie ses statistiques de modèles avec quelques heures de retard."),
                   QStringLiteral("Le détail nominatif est limité aux 200 premiers échecs."),
                   QStringLiteral("Le taux de réaction est calculé par l'application : chaque emoji posé sur un message "
                                  "de la campagne est compté une seule fois par message.")},
};

QFont police(const QFont &base, int pixels, QFont::Weight poids = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(poids);
    return f;
}

QLabel *libelle(const QString &texte, int pixels = 14, QFont::Weight poids = QFont::Normal, bool indice = false)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setFont(police(l->font(), pixels, poids));
    l->setTextFormat(Qt::PlainText);
    if (indice) {
        // The hint colour of the theme; the role's own size (14 px) is not this text's.
        l->setProperty("kovraRole", QStringLiteral("emptyText"));
        l->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(pixels));
    }
    return l;
}

QColor encre(const QColor &c)
{
    return KovraTheme::current().dark ? c.lighter(150) : c;
}

QFrame *boiteBordee(const QString &nom)
{
    auto *b = new QFrame;
    b->setObjectName(nom);
    const ThemeColors &t = KovraTheme::current();
    b->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                         .arg(nom, KovraTheme::css(t.divider), KovraTheme::css(t.surface)));
    return b;
}

QWidget *titreSection(const QString &texte)
{
    auto *l = libelle(texte, 16, QFont::Bold);
    l->setObjectName(QStringLiteral("titreSection"));
    l->setContentsMargins(2, 14, 0, 2);
    return l;
}

QLabel *icone(const QString &nom, int taille, const QColor &couleur)
{
    auto *l = new QLabel;
    l->setPixmap(Icones::pixmap(nom, taille, couleur, qApp->devicePixelRatio()));
    l->setFixedSize(taille, taille);
    return l;
}

// A bordered box across the width: a large grey icon, the centred text, an
// optional button and an optional footer in small type.
QFrame *boiteAvis(const QString &nomIcone, const QString &texte, QWidget *bouton = nullptr, const QString &pied = {})
{
    QFrame *b = boiteBordee(QStringLiteral("boiteAvis"));
    auto *l = new QVBoxLayout(b);
    l->setContentsMargins(18, 18, 18, 18);
    l->setSpacing(10);
    l->addWidget(icone(nomIcone, 40, QColor(0x9E, 0x9E, 0x9E)), 0, Qt::AlignHCenter);
    auto *t = libelle(texte);
    t->setObjectName(QStringLiteral("texteAvis"));
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    if (bouton)
        l->addWidget(bouton, 0, Qt::AlignHCenter);
    if (!pied.isEmpty()) {
        auto *p = libelle(pied, 12, QFont::Normal, true);
        p->setObjectName(QStringLiteral("piedAvis"));
        p->setAlignment(Qt::AlignCenter);
        l->addWidget(p);
    }
    return b;
}

// Equal cards, `colonnesPour(width)` per row, 10 apart both ways.
class GrilleCartes : public QLayout
{
public:
    explicit GrilleCartes(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~GrilleCartes() override
    {
        while (QLayoutItem *i = takeAt(0))
            delete i;
    }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int i) const override { return items_.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return placer(QRect(0, 0, w, 0), false); }
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }
    QSize minimumSize() const override { return QSize(200, heightForWidth(200)); }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        placer(r, true);
    }

private:
    int placer(const QRect &r, bool appliquer) const
    {
        const int colonnes = CampaignDetailScreen::colonnesPour(r.width());
        const int largeur = (r.width() - 10 * (colonnes - 1)) / colonnes;
        int y = r.y();
        int hauteurLigne = 0;
        for (int i = 0; i < items_.size(); ++i) {
            const int c = i % colonnes;
            if (c == 0 && i > 0) {
                y += hauteurLigne + 10;
                hauteurLigne = 0;
            }
            const int h = items_[i]->sizeHint().height();
            if (appliquer)
                items_[i]->setGeometry(QRect(r.x() + c * (largeur + 10), y, largeur, h));
            hauteurLigne = qMax(hauteurLigne, h);
        }
        return y + hauteurLigne - r.y();
    }

    QList<QLayoutItem *> items_;
};

QWidget *carteChiffre(const QString &nom, const QString &nomIcone, const QString &titre, qint64 valeur,
                      const QColor &couleur)
{
    QFrame *c = boiteBordee(QStringLiteral("carteChiffre"));
    c->setProperty("libelle", titre);
    c->setAccessibleName(nom);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(12, 10, 12, 10);
    l->setSpacing(4);
    auto *haut = new QHBoxLayout;
    haut->setSpacing(6);
    haut->addWidget(icone(nomIcone, 18, encre(couleur)));
    auto *t = new QLabel;
    t->setFont(police(t->font(), 13, QFont::DemiBold));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(encre(couleur))));
    t->setText(QFontMetrics(t->font()).elidedText(titre, Qt::ElideRight, 150));
    t->setToolTip(titre);
    haut->addWidget(t, 1);
    l->addLayout(haut);
    auto *v = new QLabel(campagne_format::entier(valeur));
    v->setObjectName(QStringLiteral("valeurChiffre"));
    v->setFont(police(v->font(), 24, QFont::Bold));
    l->addWidget(v);
    return c;
}

} // namespace

// One load of the detail, kept by the task while the screen may go.
struct ChargementDetail
{
    static QCoro::Task<void> executer(QPointer<CampaignDetailScreen> ecran, CampaignRepository depot, QString id)
    {
        std::optional<CampaignDetail> detail;
        QString erreur;
        try {
            auto lecture = depot.detail(id);
            detail = co_await std::move(lecture);
        } catch (const CampaignException &e) {
            erreur = e.message();
        } catch (...) {
            erreur = QStringLiteral("Chargement impossible.");
        }
        if (!ecran)
            co_return;
        if (detail) {
            ecran->detail_ = detail;
            ecran->campagne_ = detail->campaign;
        } else {
            ecran->erreur_ = erreur;
        }
        ecran->chargementsEnCours_ = qMax(0, ecran->chargementsEnCours_ - 1);
        ecran->chargement_ = ecran->chargementsEnCours_ > 0;
        ecran->actualiser();
    }

    static QCoro::Task<void> activer(QPointer<CampaignDetailScreen> ecran, CampaignRepository depot)
    {
        std::optional<QString> refus;
        try {
            auto appel = depot.enableInsights();
            co_await std::move(appel);
        } catch (const CampaignException &e) {
            refus = e.message();
        }
        if (refus) {
            if (ecran) {
                ecran->activation_ = false;
                ecran->actualiser();
            }
            auto dialogue = afficherErreurRacine(*refus);
            co_await std::move(dialogue);
            co_return;
        }
        if (!ecran)
            co_return;
        BarreMessage b = BarreMessage::succes(QStringLiteral("Statistiques activées ✅ Les données vont apparaître."), 4000);
        b.fond = kVertActivation;
        MessagerAuPremierPlan::afficher(ecran, b);
        ecran->activation_ = false;
        ecran->charger();
    }
};

CampaignDetailScreen::CampaignDetailScreen(QString campaignId, std::optional<Campaign> initial, QWidget *parent)
    : QWidget(parent), campaignId_(std::move(campaignId)), campagne_(std::move(initial))
{
    setObjectName(QStringLiteral("campaignDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    barre_ = new KovraAppBar(QStringLiteral("Détail de la campagne"));
    barre_->setRetour(true);
    options_ = new QToolButton;
    options_->setObjectName(QStringLiteral("optionsDetail"));
    options_->setToolTip(QStringLiteral("Options"));
    options_->setAccessibleName(QStringLiteral("Options"));
    options_->setAutoRaise(true);
    options_->setIconSize(QSize(24, 24));
    options_->setIcon(Icones::icone(QStringLiteral("more_vert"), Qt::white));
    options_->setPopupMode(QToolButton::InstantPopup);
    options_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    menu_ = new QMenu(options_);
    QAction *actualiser = menu_->addAction(Icones::icone(QStringLiteral("refresh"), KovraTheme::current().onSurfaceVariant),
                                           QStringLiteral("Actualiser les chiffres"));
    actualiser->setObjectName(QStringLiteral("actualiserChiffres"));
    actualiser->setData(QStringLiteral("refresh"));
    connect(actualiser, &QAction::triggered, this, [this] {
        if (!chargement_)
            charger();
    });
    connect(entreeAide(menu_), &QAction::triggered, this, [this] { ouvrirDialogueAide(this, kAideDetail); });
    connect(menu_, &QMenu::aboutToShow, this, [this, actualiser] { actualiser->setEnabled(!chargement_); });
    options_->setMenu(menu_);
    barre_->setActions({options_});
    layout->addWidget(barre_);
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] {
        if (!chargement_)
            charger();
    });

    defilement_ = new QScrollArea;
    defilement_->setWidgetResizable(true);
    defilement_->setFrameShape(QFrame::NoFrame);
    defilement_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(defilement_, 1);

    const ContexteSession &s = ContexteSession::instance();
    const AppUser *user = s.auth() && s.auth()->user() ? &*s.auth()->user() : nullptr;
    administrateur_ = user && user->isAdmin();
    if (user && !user->tenantId().isEmpty())
        depot_ = std::make_unique<CampaignRepository>(user->tenantId());
    charger();
}

CampaignDetailScreen::~CampaignDetailScreen() = default;

QCoro::Task<void> CampaignDetailScreen::open(QWidget *contexte, QString campaignId, std::optional<Campaign> initial)
{
    co_await montrerPage(contexte, new CampaignDetailScreen(std::move(campaignId), std::move(initial)));
}

int CampaignDetailScreen::colonnesPour(int largeur)
{
    return largeur >= 560 ? 3 : 2;
}

void CampaignDetailScreen::charger()
{
    if (!depot_) {
        chargement_ = false;
        erreur_ = QStringLiteral("Aucune entreprise.");
        actualiser();
        return;
    }
    chargement_ = true;
    ++chargementsEnCours_;
    erreur_.clear();
    actualiser();
    async::fireAndForget(ChargementDetail::executer(this, *depot_, campaignId_), kTag);
}

void CampaignDetailScreen::activerStatistiques()
{
    if (!depot_ || activation_)
        return;
    activation_ = true;
    actualiser();
    async::fireAndForget(ChargementDetail::activer(this, *depot_), kTag);
}

void CampaignDetailScreen::copier(const QString &destinataire)
{
    if (destinataire.isEmpty() || !campagne_)
        return;
    QApplication::clipboard()->setText(destinataire);
    const QString quoi = campagne_->isWhatsApp() ? QStringLiteral("Numéro") : QStringLiteral("Adresse");
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(quoi + QStringLiteral(" copié : ") + destinataire));
}

void CampaignDetailScreen::actualiser()
{
    const int position = defilement_->verticalScrollBar() ? defilement_->verticalScrollBar()->value() : 0;
    contenu_ = new QWidget;
    contenu_->setObjectName(QStringLiteral("contenuDetail"));
    auto *centre = new QHBoxLayout(contenu_);
    centre->setContentsMargins(16, 12, 16, 32);
    auto *colonneWidget = new QWidget;
    colonneWidget->setMaximumWidth(760);
    auto *colonne = new QVBoxLayout(colonneWidget);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    centre->addWidget(colonneWidget);

    if (!campagne_) {
        if (chargement_) {
            colonne->addStretch(1);
            colonne->addWidget(new IndicateurProgression(32), 0, Qt::AlignHCenter);
            colonne->addStretch(2);
        } else {
            auto *reessayer = new QPushButton(QStringLiteral("Réessayer"));
            reessayer->setObjectName(QStringLiteral("reessayer"));
            reessayer->setProperty("kovraRole", QStringLiteral("outlined"));
            connect(reessayer, &QPushButton::clicked, this, &CampaignDetailScreen::charger);
            colonne->addWidget(boiteAvis(QStringLiteral("error_outline"),
                                         erreur_.isEmpty() ? QStringLiteral("Campagne introuvable.") : erreur_, reessayer));
            colonne->addStretch(1);
        }
    } else {
        const Campaign &c = *campagne_;
        colonne->addWidget(entete(c));
        if (c.remaining > 0)
            colonne->addWidget(progression(c));
        colonne->addWidget(titreSection(QStringLiteral("Les chiffres")));
        colonne->addWidget(chiffres(c));
        colonne->addWidget(titreSection(QStringLiteral("Les taux")));
        colonne->addWidget(taux(c));
        colonne->addWidget(titreSection(QStringLiteral("Métriques Meta (modèle)")));
        colonne->addWidget(metriques(c));
        colonne->addWidget(titreSection(QStringLiteral("Contacts en échec")));
        colonne->addWidget(echecs(c));
        colonne->addStretch(1);
    }
    defilement_->setWidget(contenu_);
    defilement_->verticalScrollBar()->setValue(position);
}

QWidget *CampaignDetailScreen::entete(const Campaign &c)
{
    QFrame *b = boiteBordee(QStringLiteral("enteteCampagne"));
    auto *l = new QVBoxLayout(b);
    l->setContentsMargins(16, 14, 16, 14);
    l->setSpacing(6);
    auto *canal = new QHBoxLayout;
    canal->setSpacing(8);
    const QColor couleurCanal = c.isWhatsApp() ? kDelivres : QColor(0x15, 0x65, 0xC0);
    canal->addWidget(icone(c.isWhatsApp() ? QStringLiteral("chat") : QStringLiteral("email"), 20, encre(couleurCanal)));
    auto *texteCanal =
        libelle(c.isWhatsApp() ? QStringLiteral("Diffusion WhatsApp") : QStringLiteral("Campagne e-mail"), 13, QFont::DemiBold);
    texteCanal->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(encre(couleurCanal))));
    canal->addWidget(texteCanal, 1);
    l->addLayout(canal);
    auto *titre = libelle(c.title(), 19, QFont::Bold);
    titre->setObjectName(QStringLiteral("titreCampagne"));
    l->addWidget(titre);
    QStringList lignes;
    if (c.isWhatsApp() && !c.templateName.isEmpty())
        lignes.append(QStringLiteral("Modèle : ") + c.templateName);
    lignes.append(QStringLiteral("Audience : ") + (c.audience.isEmpty() ? QStringLiteral("—") : c.audience));
    if (!c.city.isEmpty())
        lignes.append(QStringLiteral("Succursale : ") + c.city);
    lignes.append(c.at ? campagne_format::momentLong(*c.at) : QStringLiteral("—"));
    if (!c.byName.isEmpty())
        lignes.append(QStringLiteral("Lancée par ") + c.byName);
    for (const QString &ligne : lignes) {
        auto *x = libelle(ligne, 14, QFont::Normal, true);
        x->setObjectName(QStringLiteral("ligneEntete"));
        l->addWidget(x);
    }
    return b;
}

QWidget *CampaignDetailScreen::progression(const Campaign &c)
{
    QFrame *b = boiteBordee(QStringLiteral("progressionCampagne"));
    b->setStyleSheet(b->styleSheet() + QStringLiteral(" QFrame#progressionCampagne { border-color: %1; }")
                                           .arg(KovraTheme::css(kReactions)));
    auto *l = new QVBoxLayout(b);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(8);
    auto *haut = new QHBoxLayout;
    haut->addWidget(libelle(QStringLiteral("Campagne en cours"), 15, QFont::Bold), 1);
    auto *reste = libelle(QStringLiteral("%1 restant%2").arg(c.remaining).arg(c.remaining >= 2 ? QStringLiteral("s") : QString()),
                          14, QFont::DemiBold);
    reste->setObjectName(QStringLiteral("restants"));
    reste->setWordWrap(false);
    reste->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(encre(kReactions))));
    haut->addWidget(reste);
    l->addLayout(haut);
    const int servis = c.recipients - c.remaining;
    auto *barre = new QProgressBar;
    barre->setObjectName(QStringLiteral("barreProgression"));
    barre->setTextVisible(false);
    barre->setFixedHeight(6);
    barre->setRange(0, 1000);
    barre->setValue(c.recipients <= 0 ? 0 : int(qBound(0.0, double(servis) / double(c.recipients), 1.0) * 1000));
    l->addWidget(barre);
    l->addWidget(libelle(QStringLiteral("%1 sur %2 contacts servis. Les lots suivants partent depuis l'écran Campagnes.")
                             .arg(servis)
                             .arg(c.recipients),
                         13, QFont::Normal, true));
    return b;
}

QWidget *CampaignDetailScreen::chiffres(const Campaign &c)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("chiffres"));
    auto *grille = new GrilleCartes(w);
    const auto ajouter = [&](const char *nom, const char *ic, const QString &titre, qint64 v, const QColor &couleur) {
        QWidget *carte = carteChiffre(QString::fromLatin1(nom), QString::fromLatin1(ic), titre, v, couleur);
        carte->setParent(w);
        grille->addWidget(carte);
    };
    ajouter("cibles", "groups", QStringLiteral("Ciblés"), c.recipients, kCibles);
    ajouter("envoyes", "send", QStringLiteral("Envoyés"), c.sent, kEnvoyes);
    if (c.isWhatsApp()) {
        ajouter("delivres", "done_all", QStringLiteral("Délivrés"), c.delivered, kDelivres);
        ajouter("lus", "visibility", QStringLiteral("Lus"), c.read, kLus);
        ajouter("reactions", "emoji_emotions", QStringLiteral("Réactions"), c.reactions, kReactions);
    }
    ajouter("echecs", "error_outline", QStringLiteral("Échecs"), c.failed, kEchecs);
    if (c.noEmail > 0)
        ajouter("sansEmail", "alternate_email", QStringLiteral("Sans e-mail"), c.noEmail, kManques);
    if (c.noIdm > 0)
        ajouter("sansIdm", "badge", QStringLiteral("Sans idm"), c.noIdm, kManques);
    if (c.noDate > 0)
        ajouter("sansDate", "event_busy", QStringLiteral("Sans date"), c.noDate, kManques);
    return w;
}

QWidget *CampaignDetailScreen::taux(const Campaign &c)
{
    QFrame *b = boiteBordee(QStringLiteral("tauxCampagne"));
    auto *l = new QVBoxLayout(b);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(12);
    const auto rangee = [&](const QString &titre, double valeur, const QColor &couleur, const QString &detail) {
        auto *r = new QWidget;
        r->setObjectName(QStringLiteral("rangeeTaux"));
        r->setProperty("libelle", titre);
        auto *v = new QVBoxLayout(r);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto *haut = new QHBoxLayout;
        haut->addWidget(libelle(titre, 14, QFont::DemiBold), 1);
        auto *pct = libelle(campagne_format::pourcent(valeur), 14, QFont::Bold);
        pct->setObjectName(QStringLiteral("valeurTaux"));
        pct->setWordWrap(false);
        pct->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(encre(couleur))));
        haut->addWidget(pct);
        v->addLayout(haut);
        auto *barre = new QProgressBar;
        barre->setTextVisible(false);
        barre->setFixedHeight(6);
        barre->setRange(0, 1000);
        barre->setValue(int(qBound(0.0, valeur, 1.0) * 1000));
        QColor piste = couleur;
        piste.setAlpha(45);
        barre->setStyleSheet(QStringLiteral("QProgressBar { background-color: %1; border-radius: 3px; }"
                                            " QProgressBar::chunk { background-color: %2; border-radius: 3px; }")
                                 .arg(KovraTheme::css(piste), KovraTheme::css(couleur)));
        v->addWidget(barre);
        if (!detail.isEmpty()) {
            auto *d = libelle(detail, 12, QFont::Normal, true);
            d->setObjectName(QStringLiteral("detailTaux"));
            v->addWidget(d);
        }
        l->addWidget(r);
    };
    using campagne_format::taux;
    const int tentatives = c.sent + c.failed;
    if (c.isWhatsApp()) {
        rangee(QStringLiteral("Taux de délivrance"), taux(c.delivered, c.sent), kDelivres,
               QStringLiteral("%1 délivrés sur %2 envoyés").arg(c.delivered).arg(c.sent));
        rangee(QStringLiteral("Taux de lecture"), taux(c.read, c.delivered), kLus,
               QStringLiteral("%1 lus sur %2 délivrés").arg(c.read).arg(c.delivered));
        rangee(QStringLiteral("Taux de réaction"), taux(c.reactions, c.delivered), kReactions,
               QStringLiteral("%1 réactions sur %2 délivrés").arg(c.reactions).arg(c.delivered));
        rangee(QStringLiteral("Taux d'échec"), taux(c.failed, tentatives), kEchecs,
               QStringLiteral("%1 échecs sur %2 tentatives").arg(c.failed).arg(tentatives));
        if (!c.reactionEmojis.isEmpty()) {
            QList<std::pair<QString, int>> emojis;
            for (auto it = c.reactionEmojis.cbegin(); it != c.reactionEmojis.cend(); ++it)
                emojis.append({it.key(), it.value()});
            std::stable_sort(emojis.begin(), emojis.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
            auto *zone = new QWidget;
            zone->setObjectName(QStringLiteral("emojis"));
            auto *flux = new FluxPuces(zone, 6);
            const ThemeColors &t = KovraTheme::current();
            for (int i = 0; i < qMin(12, int(emojis.size())); ++i) {
                auto *puce = new QLabel(QStringLiteral("%1 %2").arg(emojis[i].first).arg(emojis[i].second));
                puce->setObjectName(QStringLiteral("puceEmoji"));
                puce->setStyleSheet(QStringLiteral("QLabel { border-radius: 12px; padding: 3px 10px; background: %1;"
                                                   " border: 1px solid %2; }")
                                        .arg(KovraTheme::css(t.inputFill), KovraTheme::css(t.divider)));
                flux->addWidget(puce);
            }
            l->addWidget(zone);
        }
        l->addWidget(libelle(QStringLiteral("Le taux de réaction est calculé par Kovra : Meta ne le fournit pas — chaque "
                                            "emoji posé sur un message de cette campagne est compté ici, une seule fois "
                                            "par message."),
                             12, QFont::Normal, true));
    } else {
        rangee(QStringLiteral("Taux d'échec"), taux(c.failed, tentatives), kEchecs, {});
        l->addWidget(libelle(QStringLiteral("Le canal e-mail ne renvoie ni accusé de réception ni accusé de lecture : "
                                            "seuls les refus du serveur d'envoi sont connus."),
                             12, QFont::Normal, true));
    }
    return b;
}

QWidget *CampaignDetailScreen::metriques(const Campaign &c)
{
    if (chargement_ && !detail_) {
        auto *w = new QWidget;
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 12, 0, 12);
        l->addWidget(new IndicateurProgression(24), 0, Qt::AlignHCenter);
        w->setObjectName(QStringLiteral("metriquesEnAttente"));
        return w;
    }
    if (!erreur_.isEmpty()) {
        auto *reessayer = new QPushButton(QStringLiteral("Réessayer"));
        reessayer->setObjectName(QStringLiteral("reessayer"));
        reessayer->setProperty("kovraRole", QStringLiteral("outlined"));
        connect(reessayer, &QPushButton::clicked, this, &CampaignDetailScreen::charger);
        return boiteAvis(QStringLiteral("cloud_off"), erreur_, reessayer);
    }
    if (detail_ && detail_->meta) {
        const CampaignMeta &m = *detail_->meta;
        if (m.series.isEmpty())
            return boiteAvis(QStringLiteral("insights"),
                             QStringLiteral("Meta n'a encore aucun point sur la fenêtre de cette campagne. Les statistiques "
                                            "de modèles accusent souvent quelques heures de retard."));
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("metriquesMeta"));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(10);
        auto *cartes = new QWidget;
        auto *grille = new QHBoxLayout(cartes);
        grille->setContentsMargins(0, 0, 0, 0);
        grille->setSpacing(10);
        grille->addWidget(carteChiffre(QStringLiteral("envoyesMeta"), QStringLiteral("send"), QStringLiteral("Envoyés (Meta)"),
                                       m.sent, kEnvoyes));
        grille->addWidget(carteChiffre(QStringLiteral("clics"), QStringLiteral("ads_click"), QStringLiteral("Clics"), m.clicked,
                                       kClics));
        l->addWidget(cartes);
        auto *legende = new QWidget;
        legende->setObjectName(QStringLiteral("legende"));
        auto *fl = new FluxPuces(legende, 14);
        const QList<std::pair<QString, QColor>> series{{QStringLiteral("Envoyés"), kEnvoyes},
                                                       {QStringLiteral("Délivrés"), kDelivres},
                                                       {QStringLiteral("Lus"), kLus},
                                                       {QStringLiteral("Clics"), kClics}};
        for (const auto &[nom, couleur] : series) {
            auto *e = new QWidget;
            auto *h = new QHBoxLayout(e);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            auto *carre = new QLabel;
            carre->setFixedSize(10, 10);
            carre->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(KovraTheme::css(couleur)));
            h->addWidget(carre);
            h->addWidget(libelle(nom, 12));
            fl->addWidget(e);
        }
        l->addWidget(legende);
        auto *graphique = new GraphiqueJournalier(
            {{QStringLiteral("Envoyés"), kEnvoyes, [](const TemplateDailyPoint &p) { return qint64(p.sent); }},
             {QStringLiteral("Délivrés"), kDelivres, [](const TemplateDailyPoint &p) { return qint64(p.delivered); }},
             {QStringLiteral("Lus"), kLus, [](const TemplateDailyPoint &p) { return qint64(p.read); }},
             {QStringLiteral("Clics"), kClics, [](const TemplateDailyPoint &p) { return qint64(p.clicked); }}},
            m.series);
        l->addWidget(graphique);
        l->addWidget(libelle(QStringLiteral("Données Meta pour le modèle « %1 », de la date d'envoi à 7 jours après. Elles "
                                            "couvrent TOUS les envois de ce modèle sur la période, campagne comprise — "
                                            "les chiffres ci-dessus, eux, ne comptent que cette campagne.")
                                 .arg(c.templateName),
                             12, QFont::Normal, true));
        return w;
    }
    const QString raison = detail_ && !detail_->reason.isEmpty() ? detail_->reason
                                                                 : QStringLiteral("Métriques Meta indisponibles pour cette campagne.");
    const bool coupees = detail_ && detail_->insightsOff();
    QWidget *bouton = nullptr;
    if (coupees && administrateur_) {
        if (activation_) {
            bouton = new IndicateurProgression(22);
            bouton->setObjectName(QStringLiteral("activationEnCours"));
        } else {
            auto *activer = new QPushButton(QStringLiteral("Activer les statistiques"));
            activer->setObjectName(QStringLiteral("activerStatistiques"));
            activer->setProperty("kovraRole", QStringLiteral("raised"));
            connect(activer, &QPushButton::clicked, this, &CampaignDetailScreen::activerStatistiques);
            bouton = activer;
        }
    }
    return boiteAvis(QStringLiteral("insights"), raison, bouton,
                     coupees ? QStringLiteral("Les statistiques de modèles s'activent une seule fois pour ce compte WhatsApp "
                                              "Voravoda. Sinon : WhatsApp Manager → Paramètres du compte → Insights.")
                             : QString());
}

QWidget *CampaignDetailScreen::echecs(const Campaign &c)
{
    if (c.failures.isEmpty()) {
        if (c.failed < 1) {
            auto *l = libelle(QStringLiteral("Aucun échec — tout est parti."), 14, QFont::Normal, true);
            l->setObjectName(QStringLiteral("aucunEchec"));
            return l;
        }
        const bool pluriel = c.failed >= 2;
        return boiteAvis(QStringLiteral("history"),
                         QStringLiteral("%1 échec%2 compté%2, mais sans le détail : ces échecs sont antérieurs à cette "
                                        "version, qui seule enregistre le nom des contacts non joints.")
                             .arg(c.failed)
                             .arg(pluriel ? QStringLiteral("s") : QString()));
    }
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("echecs"));
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    QFrame *boite = boiteBordee(QStringLiteral("listeEchecs"));
    auto *lignes = new QVBoxLayout(boite);
    lignes->setContentsMargins(0, 4, 0, 4);
    lignes->setSpacing(0);
    const ThemeColors &t = KovraTheme::current();
    for (int i = 0; i < c.failures.size(); ++i) {
        const CampaignFailure &f = c.failures.at(i);
        if (i > 0) {
            auto *trait = new QFrame;
            trait->setFixedHeight(1);
            trait->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(KovraTheme::css(t.divider)));
            lignes->addWidget(trait);
        }
        auto *ligne = new QPushButton;
        ligne->setObjectName(QStringLiteral("ligneEchec"));
        ligne->setProperty("destinataire", f.recipient);
        ligne->setCursor(Qt::PointingHandCursor);
        ligne->setFlat(true);
        // A long reason wraps: the row takes the height of its texts.
        QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Minimum);
        politique.setHeightForWidth(true);
        ligne->setSizePolicy(politique);
        ligne->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 0; }"
                                            " QPushButton:hover { background: %1; }")
                                 .arg(KovraTheme::css(t.inputFill)));
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(14, 8, 14, 8);
        h->setSpacing(12);
        h->addWidget(icone(QStringLiteral("person_off"), 22, encre(kEchecs)), 0, Qt::AlignTop);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        auto *nom = libelle(f.label, 14, QFont::DemiBold);
        nom->setObjectName(QStringLiteral("nomEchec"));
        nom->setAttribute(Qt::WA_TransparentForMouseEvents);
        textes->addWidget(nom);
        if (!f.error.isEmpty()) {
            auto *erreur = libelle(f.error, 12, QFont::Normal, true);
            erreur->setObjectName(QStringLiteral("erreurEchec"));
            erreur->setAttribute(Qt::WA_TransparentForMouseEvents);
            textes->addWidget(erreur);
        }
        h->addLayout(textes, 1);
        h->addWidget(icone(QStringLiteral("content_copy"), 18, t.onSurfaceVariant), 0, Qt::AlignVCenter);
        const QString destinataire = f.recipient;
        connect(ligne, &QPushButton::clicked, this, [this, destinataire] { copier(destinataire); });
        // The row's height follows its texts, not a push button's usual one.
        ligne->setMinimumHeight(h->sizeHint().height());
        lignes->addWidget(ligne);
    }
    l->addWidget(boite);
    auto *note = libelle(c.isWhatsApp() ? QStringLiteral("Appuyez sur une ligne pour copier le numéro et rappeler le contact. "
                                                         "Détail limité aux 200 premiers échecs.")
                                        : QStringLiteral("Appuyez sur une ligne pour copier l'adresse. Détail limité aux 200 "
                                                         "premiers échecs."),
                         12, QFont::Normal, true);
    l->addWidget(note);
    if (c.failures.size() < c.failed) {
        auto *plus = libelle(QStringLiteral("%1 échec(s) supplémentaire(s) comptés au-delà du plafond de détail.")
                                 .arg(c.failed - int(c.failures.size())),
                             12, QFont::Normal, true);
        plus->setObjectName(QStringLiteral("echecsSupplementaires"));
        l->addWidget(plus);
    }
    return w;
}

} // namespace kovra
