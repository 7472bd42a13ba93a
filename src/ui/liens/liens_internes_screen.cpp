#include "ui/liens/liens_internes_screen.h"

#include "services/texte_erreur.h"
#include "theme/kovra_theme.h"
#include "platform/plugins/external_links.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/in_app_browser.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "ui/liens/fiche_lien.h"
#include "utils/async.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("LIENS");

const AideEcran kAideLiens{
    .titre = QStringLiteral("Liens de l'entreprise"),
    .introduction = QStringLiteral("Les adresses des consoles web et des pages internes de l'entreprise, réunies en un "
                                   "seul endroit : l'administrateur les tient à jour et choisit qui peut ouvrir chacune."),
    .etapes = {{QStringLiteral("Ajouter un lien (administrateur)"),
                QStringLiteral("« Nouveau lien » : « Titre », « Description », « Lien » (le https:// est ajouté s'il "
                               "manque). Sous « Qui y a accès », cochez les comptes concernés, puis « Enregistrer ». "
                               "Ajoutez-en autant qu'il faut.")},
               {QStringLiteral("Modifier ou retirer"),
                QStringLiteral("Le crayon d'une carte rouvre la fiche : on y change le texte, le lien ou les personnes "
                               "cochées. La corbeille retire le lien pour tout le monde, après confirmation.")},
               {QStringLiteral("Ouvrir"),
                QStringLiteral("« Ouvrir ici » affiche la page dans l'application : on peut y envoyer et télécharger des "
                               "fichiers, et la connexion au site reste retenue d'une fois sur l'autre. « Navigateur » "
                               "l'ouvre dans le navigateur de l'appareil. Le réglage « Ouverture » de la fiche choisit, "
                               "lien par lien, « Dans l'application » (bouton « Ouvrir ici ») ou « Navigateur du "
                               "système » (bouton « Ouvrir ») : Chrome sur Android, Safari sur iPhone, ouverts dans "
                               "l'application avec toutes leurs fonctions (voix, mots de passe, connexion Google) ; sur "
                               "ordinateur, le navigateur de l'appareil.")},
               {QStringLiteral("Côté agent"),
                QStringLiteral("Un agent ne voit que les liens qui le nomment, dans le menu ⋮ de ses Activités "
                               "(« Liens de l'entreprise »). Un agent peut avoir plusieurs liens.")}},
    .casTitre = QStringLiteral("Exemple : la console de publication"),
    .cas = {QStringLiteral("1. L'administrateur ajoute un lien vers la console de publication des applications, avec "
                           "une description."),
            QStringLiteral("2. Il coche deux agents et enregistre."),
            QStringLiteral("3. L'une d'elles ouvre la carte depuis le menu ⋮ de ses Activités : « Ouvrir ici » affiche "
                           "la console, où elle envoie la nouvelle version."),
            QStringLiteral("4. Quand l'autre change de poste, l'administrateur la décoche : le lien disparaît aussitôt "
                           "de son appareil.")},
    .bonASavoir = {QStringLiteral("Seul l'administrateur crée, modifie et retire un lien ; un agent ne peut qu'ouvrir "
                                  "ceux qui le nomment."),
                   QStringLiteral("Le partage est tenu par le serveur : un agent non coché ne peut pas lire le lien, "
                                  "même en cherchant."),
                   QStringLiteral("Un lien donne accès à une page, pas à son mot de passe : le site demande toujours sa "
                                  "propre connexion.")},
};

QCoro::Task<void> chargerNoms(QPointer<LiensInternesScreen> ecran, LiensInternesRepository depot,
                              std::function<void(QList<CompteEspace>)> fin)
{
    try {
        QList<CompteEspace> comptes = co_await depot.comptes();
        if (ecran)
            fin(std::move(comptes));
    } catch (...) {
        // The access lines simply show no names.
    }
}

QCoro::Task<void> ouvrirFiche(QPointer<LiensInternesScreen> ecran, LiensInternesRepository depot,
                              std::function<void(QList<CompteEspace>)> fin)
{
    QList<CompteEspace> comptes;
    try {
        comptes = co_await depot.comptes();
    } catch (...) {
        // The form opens with "Aucun compte agent.".
    }
    if (ecran)
        fin(std::move(comptes));
}

// Asks, then deletes; a failure shows on the root window (the screen may be
// gone by then).
QCoro::Task<void> effacer(QPointer<LiensInternesScreen> ecran, LiensInternesRepository depot, LienInterne lien)
{
    const bool oui = co_await confirmer(QPointer<QWidget>(ecran.data()), QStringLiteral("Supprimer ce lien ?"),
                                        QStringLiteral("« ") + lien.titre +
                                            QStringLiteral(" » disparaîtra pour toutes les personnes qui y ont accès."),
                                        QStringLiteral("Supprimer"), true);
    if (!oui)
        co_return;
    std::exception_ptr echec;
    try {
        co_await depot.supprimer(lien.id);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_await afficherErreurRacine(echec, QStringLiteral("Suppression impossible"));
}

QLabel *texteGris(const QString &t)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

} // namespace

LiensInternesScreen::LiensInternesScreen(Options options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), depot_(options_.tenantId)
{
    setObjectName(QStringLiteral("liensInternesScreen"));

    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    barre_ = construireBarre();
    racine->addWidget(barre_);

    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    racine->addWidget(corps, 1);

    auto *attente = new QWidget;
    auto *attenteLayout = new QVBoxLayout(attente);
    auto *barreProgres = new QProgressBar;
    barreProgres->setRange(0, 0);
    barreProgres->setMaximumWidth(160);
    barreProgres->setTextVisible(false);
    attenteLayout->addStretch(1);
    attenteLayout->addWidget(barreProgres, 0, Qt::AlignCenter);
    attenteLayout->addStretch(1);
    pile_->addWidget(attente);

    erreur_ = new QLabel;
    erreur_->setObjectName(QStringLiteral("liensErreur"));
    erreur_->setAlignment(Qt::AlignCenter);
    erreur_->setWordWrap(true);
    erreur_->setMargin(24);
    pile_->addWidget(erreur_);

    vide_ = new QWidget;
    auto *videLayout = new QVBoxLayout(vide_);
    auto *icone = new QLabel;
    icone->setAlignment(Qt::AlignCenter);
    icone->setPixmap(Icones::pixmap(QStringLiteral("link_off"), 48, KovraTheme::current().onSurfaceVariant,
                                    devicePixelRatioF()));
    auto *videTexte = texteGris(options_.admin ? QStringLiteral("Aucun lien pour le moment.") : QStringLiteral("Aucun lien."));
    videTexte->setObjectName(QStringLiteral("liensVides"));
    videTexte->setAlignment(Qt::AlignCenter);
    videLayout->addStretch(1);
    videLayout->addWidget(icone);
    videLayout->addWidget(videTexte);
    videLayout->addStretch(1);
    pile_->addWidget(vide_);

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    liste_ = new QWidget;
    cartes_ = new QVBoxLayout(liste_);
    cartes_->setContentsMargins(16, 16, 16, 88);
    cartes_->setSpacing(12);
    defilement->setWidget(liste_);
    pile_->addWidget(defilement);

    if (options_.admin) {
        nouveau_ = new QPushButton(QStringLiteral("+  Nouveau lien"), corps);
        nouveau_->setObjectName(QStringLiteral("nouveauLien"));
        nouveau_->setProperty("kovraRole", QStringLiteral("fab"));
        nouveau_->setMinimumHeight(48);
        connect(nouveau_, &QPushButton::clicked, this, [this] { fiche(std::nullopt); });
        nouveau_->raise();

        QPointer<LiensInternesScreen> moi(this);
        async::fireAndForget(chargerNoms(moi, depot_,
                                         [moi](QList<CompteEspace> comptes) {
                                             for (const CompteEspace &c : comptes)
                                                 moi->noms_.insert(c.uid, c.nom);
                                             moi->reconstruire();
                                         }),
                             kTag);
    }

    auto surListe = [this](QList<LienInterne> l) { this->surListe(std::move(l)); };
    auto surErreur = [this](const QString &e) { this->surErreur(e); };
    flux_ = options_.admin ? depot_.watchTous(surListe, surErreur) : depot_.watchMesLiens(options_.uid, surListe, surErreur);
}

LiensInternesScreen::~LiensInternesScreen() = default;

void LiensInternesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (nouveau_) {
        nouveau_->adjustSize();
        QWidget *corps = nouveau_->parentWidget();
        nouveau_->move(corps->width() - nouveau_->width() - 20, corps->height() - nouveau_->height() - 20);
    }
}

void LiensInternesScreen::surListe(QList<LienInterne> liens)
{
    liens_ = std::move(liens);
    recu_ = true;
    reconstruire();
}

void LiensInternesScreen::surErreur(const QString &erreur)
{
    erreur_->setText(QStringLiteral("Liens illisibles : ") + erreur);
    pile_->setCurrentWidget(erreur_);
}

QString LiensInternesScreen::ligneAcces(const LienInterne &lien) const
{
    if (lien.agents.isEmpty())
        return QStringLiteral("Administrateurs seulement");
    QString ligne = QStringLiteral("%1 personne%2").arg(lien.agents.size()).arg(lien.agents.size() >= 2 ? "s" : "");
    QStringList connus;
    for (const QString &uid : lien.agents)
        if (noms_.contains(uid))
            connus.append(noms_.value(uid));
    if (!connus.isEmpty())
        ligne += QStringLiteral(" : ") + connus.join(QStringLiteral(", "));
    return ligne;
}

QWidget *LiensInternesScreen::carte(const QString &id) const
{
    return liste_->findChild<QWidget *>(QStringLiteral("carteLien_") + id);
}

void LiensInternesScreen::reconstruire()
{
    if (!recu_ || pile_->currentWidget() == erreur_)
        return;
    while (QLayoutItem *item = cartes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (liens_.isEmpty()) {
        pile_->setCurrentWidget(vide_);
        return;
    }
    for (const LienInterne &l : std::as_const(liens_))
        cartes_->addWidget(construireCarte(l));
    cartes_->addStretch(1);
    pile_->setCurrentIndex(3);
}

QWidget *LiensInternesScreen::construireCarte(const LienInterne &lien)
{
    const ThemeColors &c = KovraTheme::current();
    auto *carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteLien_") + lien.id);
    carte->setStyleSheet(QStringLiteral("QFrame#carteLien_%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(lien.id, KovraTheme::css(c.surface), KovraTheme::css(c.divider)));
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(16, 12, 12, 12);

    auto *tete = new QHBoxLayout;
    auto *titres = new QVBoxLayout;
    auto *titre = new QLabel(lien.titre);
    titre->setObjectName(QStringLiteral("titreLien"));
    titre->setWordWrap(true);
    QFont ft = titre->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.1);
    titre->setFont(ft);
    titres->addWidget(titre);
    if (const QString hote = lien.hote(); !hote.isEmpty()) {
        auto *h = texteGris(hote);
        h->setObjectName(QStringLiteral("hoteLien"));
        titres->addWidget(h);
    }
    tete->addLayout(titres, 1);
    if (options_.admin) {
        auto *modifier = new QToolButton;
        modifier->setObjectName(QStringLiteral("modifierLien"));
        modifier->setIcon(Icones::icone(QStringLiteral("edit")));
        modifier->setToolTip(QStringLiteral("Modifier"));
        modifier->setAutoRaise(true);
        connect(modifier, &QToolButton::clicked, this, [this, lien] { fiche(lien); });
        auto *corbeille = new QToolButton;
        corbeille->setObjectName(QStringLiteral("supprimerLien"));
        corbeille->setIcon(Icones::icone(QStringLiteral("delete_outline")));
        corbeille->setToolTip(QStringLiteral("Supprimer"));
        corbeille->setAutoRaise(true);
        connect(corbeille, &QToolButton::clicked, this, [this, lien] { supprimer(lien); });
        tete->addWidget(modifier, 0, Qt::AlignTop);
        tete->addWidget(corbeille, 0, Qt::AlignTop);
    }
    v->addLayout(tete);

    if (!lien.description.trimmed().isEmpty()) {
        auto *d = new QLabel(lien.description);
        d->setWordWrap(true);
        v->addWidget(d);
    }
    if (options_.admin) {
        auto *ligne = new QHBoxLayout;
        ligne->setSpacing(6);
        auto *icone = new QLabel;
        icone->setPixmap(Icones::pixmap(QStringLiteral("group"), 16, KovraTheme::current().onSurfaceVariant,
                                        devicePixelRatioF()));
        ligne->addWidget(icone, 0, Qt::AlignTop);
        auto *acces = texteGris(ligneAcces(lien));
        acces->setObjectName(QStringLiteral("accesLien"));
        ligne->addWidget(acces, 1);
        v->addLayout(ligne);
    }

    auto *boutons = new QHBoxLayout;
    auto *ouvrir = new QPushButton(lien.ouverture == LienInterne::kSysteme ? QStringLiteral("Ouvrir") : QStringLiteral("Ouvrir ici"));
    ouvrir->setObjectName(QStringLiteral("ouvrirLien"));
    ouvrir->setProperty("kovraRole", QStringLiteral("raised"));
    connect(ouvrir, &QPushButton::clicked, this, [this, lien] { this->ouvrir(lien); });
    auto *navigateur = new QPushButton(QStringLiteral("Navigateur"));
    navigateur->setObjectName(QStringLiteral("navigateurLien"));
    navigateur->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(navigateur, &QPushButton::clicked, this, [this, lien] { this->navigateur(lien); });
    auto *copier = new QToolButton;
    copier->setObjectName(QStringLiteral("copierLien"));
    copier->setIcon(Icones::icone(QStringLiteral("content_copy")));
    copier->setToolTip(QStringLiteral("Copier le lien"));
    copier->setAutoRaise(true);
    connect(copier, &QToolButton::clicked, this, [this, lien] { this->copier(lien); });
    boutons->addWidget(ouvrir);
    boutons->addWidget(navigateur);
    boutons->addStretch(1);
    boutons->addWidget(copier);
    v->addLayout(boutons);
    return carte;
}

void LiensInternesScreen::ouvrir(const LienInterne &lien)
{
    if (lien.ouverture == LienInterne::kSysteme)
        systeme(lien);
    else
        ouvrirIci(lien);
}

void LiensInternesScreen::navigateur(const LienInterne &lien)
{
    const QUrl url(lien.url, QUrl::StrictMode);
    bool ouvert = false;
    try {
        ouvert = url.isValid() && ExternalLinks::open(url);
    } catch (...) {
        ouvert = false;
    }
    if (!ouvert) {
        QApplication::clipboard()->setText(lien.url);
        message(QStringLiteral("Le navigateur n'a pas répondu. Le lien est copié."), 4000);
    }
}

void LiensInternesScreen::systeme(const LienInterne &lien)
{
    const QUrl url(lien.url, QUrl::StrictMode);
    bool ouvert = false;
    try {
        ouvert = url.isValid() && ExternalLinks::open(url);
    } catch (...) {
        ouvert = false;
    }
    if (!ouvert)
        navigateur(lien);
}

void LiensInternesScreen::copier(const LienInterne &lien)
{
    QApplication::clipboard()->setText(lien.url);
    message(QStringLiteral("Lien copié."), 4000);
}

void LiensInternesScreen::supprimer(const LienInterne &lien)
{
    async::fireAndForget(effacer(QPointer<LiensInternesScreen>(this), depot_, lien), kTag);
}

void LiensInternesScreen::fiche(const std::optional<LienInterne> &lien)
{
    QPointer<LiensInternesScreen> moi(this);
    async::fireAndForget(
        ouvrirFiche(moi, depot_,
                    [moi, lien](QList<CompteEspace> comptes) {
                        SheetOptions options;
                        options.isScrollControlled = true;
                        options.useSafeArea = true;
                        options.closeButton = false; // the header has its own
                        KovraSheet::ouvrir(
                            moi,
                            [moi, lien, comptes](KovraSheet &) -> QWidget * {
                                auto *feuille = new QWidget;
                                feuille->setObjectName(QStringLiteral("feuilleLien"));
                                auto *colonne = new QVBoxLayout(feuille);
                                colonne->setContentsMargins(0, 0, 0, 0);
                                colonne->addWidget(new SheetHeader(lien ? QStringLiteral("Modifier le lien")
                                                                        : QStringLiteral("Nouveau lien")));
                                auto *zone = new QScrollArea;
                                colonne->addWidget(zone, 1);
                                // The sheet's own surface shows through.
                                zone->viewport()->setAutoFillBackground(false);
                                zone->setWidgetResizable(true);
                                zone->setFrameShape(QFrame::NoFrame);
                                zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                                auto *formulaire = new FicheLien(moi->depot_, lien, comptes, moi->options_.nom);
                                zone->setWidget(formulaire);
                                formulaire->setAutoFillBackground(false);
                                QObject::connect(formulaire, &FicheLien::enregistre, formulaire,
                                                 [formulaire] { KovraSheet::fermerDepuis(formulaire); });
                                return feuille;
                            },
                            options);
                    }),
        kTag);
}

void LiensInternesScreen::message(const QString &texte, int ms)
{
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(texte, ms));
}

QWidget *LiensInternesScreen::construireBarre()
{
    auto *barre = new KovraAppBar(QStringLiteral("Liens de l'entreprise"));
    barre->setRetour(options_.retour);
    barre->setActions({static_cast<QWidget *>(menuAide(kAideLiens))});
    return barre;
}

void LiensInternesScreen::ouvrirIci(const LienInterne &lien)
{
    async::fireAndForget(InAppBrowser::open(this, lien.titre, lien.url), kTag);
}

} // namespace kovra
