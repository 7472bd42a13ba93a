#include "ui/contacts/contacts_screen.h"

#include "data/stage_repository.h"
#include "services/notification_service.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/navigateur.h"
#include "ui/contacts/corps_liste_contacts.h"
#include "ui/contacts/crochets_contacts.h"
#include "ui/contacts/liste_contacts.h"
#include "ui/contacts/recherche_contacts.h"
#include "ui/contacts/villes_sans_affectation_screen.h"
#include "ui/responsive.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("CONTACTS");

const AideEcran &aide()
{
    static const AideEcran a{
        .titre = QStringLiteral("Les clients"),
        .introduction = QStringLiteral(
            "La liste des fiches clients de l'entreprise : nom, entreprise et secteur, numéro WhatsApp, étape de vente. "
            "Toucher une fiche ouvre la discussion avec ce client."),
        .etapes =
            {
                {QStringLiteral("Parcourir"),
                 QStringLiteral("La liste se charge par pages ; la ligne du haut dit combien de contacts sont chargés, et "
                                "« faites défiler pour la suite » tant qu'il en reste. Sur un grand écran, elle s'affiche "
                                "en tableau : Nom, Entreprise, WhatsApp, Téléphone, Étape de vente. L'étape gagnante "
                                "s'affiche en vert.")},
                {QStringLiteral("Rechercher"),
                 QStringLiteral("« Rechercher (nom, entreprise, numéro, email…) » : dès deux caractères, les fiches déjà "
                                "chargées s'affichent aussitôt, puis le serveur élargit la recherche. Plusieurs mots "
                                "doivent tous se trouver dans la fiche. Au-delà du nombre de résultats affichable, "
                                "l'écran demande de préciser.")},
                {QStringLiteral("Ouvrir ou modifier"),
                 QStringLiteral("Touchez une fiche pour ouvrir la discussion. Le crayon « Modifier la fiche » change le "
                                "nom, l'entreprise, les coordonnées et l'étape sans quitter la liste.")},
                {QStringLiteral("Ajouter"),
                 QStringLiteral("« Ajouter » ouvre trois façons d'enregistrer. « Manuel » : « Numéro WhatsApp », « Nom "
                                "du contact », « Nom de l'entreprise », « Secteur d'activité », « Étape de vente », "
                                "« Téléphone d'appel », « Email », « Adresse », puis « Enregistrer ». « Excel » : "
                                "« Télécharger le modèle Excel », le remplir, puis « Choisir un fichier (CSV / XLSX) » ; "
                                "l'écran dit combien de contacts il a lus avant l'import. Un numéro déjà connu demande "
                                "« Ne rien changer » ou « Mettre à jour ».")},
                {QStringLiteral("Clients sans succursale"),
                 QStringLiteral("Le menu ⋮ propose « Clients sans succursale » : la liste des fiches rattachées à aucune "
                                "ville, à rattacher d'un coup.")},
            },
        .casTitre = QStringLiteral("Importer 150 clients d'un ancien fichier"),
        .cas =
            {
                QStringLiteral("La boutique tenait ses clients dans un tableur : 150 lignes avec nom, entreprise et "
                               "numéro."),
                QStringLiteral("« Ajouter » → « Excel » → « Télécharger le modèle Excel ». Vous recopiez les 150 lignes "
                               "dans les colonnes du modèle."),
                QStringLiteral("« Choisir un fichier (CSV / XLSX) » : l'écran annonce « 150 contact(s) détecté(s) ». Vous "
                               "choisissez l'étape de vente des contacts importés, puis touchez « Enregistrer »."),
                QStringLiteral("Le compte rendu dit combien de fiches sont créées et combien sont mises à jour. Trois "
                               "numéros mal écrits sont importés avec la mention « Numéro invalide » si la case "
                               "« Importer les fiches au numéro invalide (à corriger) » est cochée : on les corrige "
                               "dans la fiche, et aucun message WhatsApp ne leur part avant."),
            },
        .bonASavoir =
            {
                QStringLiteral("« Ajouter » n'apparaît qu'avec le droit de créer des contacts ; le crayon et le menu ⋮, "
                               "qu'avec le droit de les modifier."),
                QStringLiteral("Le numéro WhatsApp identifie le client : un numéro déjà enregistré ne crée pas une "
                               "seconde fiche, l'écran propose de mettre à jour la première."),
            },
    };
    return a;
}

// A menu entry with a subtitle under its title.
QWidgetAction *entreeAvecSousTitre(QMenu *menu, const QString &cle, const QString &titre, const QString &sousTitre)
{
    auto *action = new QWidgetAction(menu);
    action->setData(cle);
    action->setText(titre);
    auto *ligne = new QToolButton;
    ligne->setObjectName(QStringLiteral("entree_") + cle);
    ligne->setAutoRaise(true);
    ligne->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ligne->setText(titre + QLatin1Char('\n') + sousTitre);
    ligne->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 14px; }"));
    ligne->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QObject::connect(ligne, &QToolButton::clicked, menu, [menu, action] {
        menu->close();
        action->trigger();
    });
    action->setDefaultWidget(ligne);
    menu->addAction(action);
    return action;
}

} // namespace

ContactsScreen::ContactsScreen(OuvrirContact ouvrir, ContactsTimings timings, ChatController *chat, QWidget *parent)
    : QWidget(parent), ouvrir_(std::move(ouvrir)), timings_(timings),
      chat_(chat ? chat : ContexteSession::instance().chat())
{
    setObjectName(QStringLiteral("contactsScreen"));
    if (AuthController *auth = ContexteSession::instance().auth(); auth && auth->user()) {
        const AppUser &u = *auth->user();
        tenantId_ = u.tenantId();
        peutModifier_ = u.mayEditContact();
        peutCreer_ = u.mayCreateContact();
    }
    minuteur_.setSingleShot(true);
    connect(&minuteur_, &QTimer::timeout, this, [this] { async::fireAndForget(lancerRecherche(), kTag); });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new KovraAppBar(QStringLiteral("Clients"));
    if (peutModifier_) {
        auto *menu = new QToolButton;
        menu->setObjectName(QStringLiteral("menuClients"));
        menu->setToolTip(QStringLiteral("Plus"));
        menu->setAutoRaise(true);
        menu->setIconSize(QSize(24, 24));
        menu->setPopupMode(QToolButton::InstantPopup);
        menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        menu->setIcon(Icones::icone(QStringLiteral("more_vert")));
        auto *liste = new QMenu(menu);
        liste->setObjectName(QStringLiteral("menuClientsListe"));
        entreeAvecSousTitre(liste, QStringLiteral("villes"), QStringLiteral("Clients sans succursale"),
                            QStringLiteral("Les rattacher d'un coup"));
        entreeAide(liste);
        menu->setMenu(liste);
        connect(liste, &QMenu::triggered, this, [this](QAction *a) { choisirMenu(a->data().toString()); });
        connect(liste, &QMenu::aboutToShow, menu, [menu] {
            const QIcon grille = iconeMenuEcran(menu);
            menu->setIcon(grille.isNull() ? Icones::icone(QStringLiteral("more_vert")) : grille);
        });
        bar_->setActions({menu});
    } else {
        bar_->setActions({menuAide(aide())});
    }
    col->addWidget(bar_);

    recherche_ = new KovraSearchField([this](const QString &t) { surRecherche(t); },
                                      QStringLiteral("Rechercher (nom, entreprise, numéro, email…)"));
    col->addWidget(recherche_);

    modele_ = new ModeleContacts(this);
    modele_->setModifiable(peutModifier_);
    formes_ = new QStackedWidget;
    pageTable_ = new QWidget;
    auto *colTable = new QVBoxLayout(pageTable_);
    colTable->setContentsMargins(16, 0, 16, 0);
    colTable->setSpacing(8);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("tableContacts"));
    table_->setModel(modele_);
    table_->setItemDelegate(new DelegueTableContacts(table_));
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setMouseTracking(true);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(DelegueTableContacts::kHauteurLigne);
    QHeaderView *entete = table_->horizontalHeader();
    entete->setFixedHeight(40);
    entete->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    entete->setHighlightSections(false);
    entete->setMinimumSectionSize(56);
    entete->setStyleSheet(QStringLiteral("QHeaderView::section { padding-left: 12px; border: none; border-bottom: 1px "
                                         "solid %1; font-weight: 600; }")
                              .arg(KovraTheme::css(KovraTheme::current().divider)));
    table_->viewport()->installEventFilter(this);
    colTable->addWidget(table_, 1);
    anneauTable_ = new IndicateurProgression(22);
    colTable->addWidget(anneauTable_, 0, Qt::AlignHCenter);
    formes_->addWidget(pageTable_);

    cartes_ = new QListView;
    cartes_->setObjectName(QStringLiteral("cartesContacts"));
    cartes_->setModel(modele_);
    cartes_->setModelColumn(ModeleContacts::Nom);
    cartes_->setItemDelegate(new DelegueCarteContact(cartes_));
    cartes_->setFrameShape(QFrame::NoFrame);
    cartes_->setSelectionMode(QAbstractItemView::NoSelection);
    cartes_->setFocusPolicy(Qt::NoFocus);
    cartes_->setMouseTracking(true);
    cartes_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cartes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    formes_->addWidget(cartes_);
    corps_ = new CorpsListeContacts(formes_, QStringLiteral("Liste des contacts indisponible."));
    connect(corps_, &CorpsListeContacts::reessayer, this, [this] { async::fireAndForget(chargerPageSuivante(), kTag); });
    col->addWidget(corps_, 1);

    for (QAbstractItemView *vue : {static_cast<QAbstractItemView *>(table_), static_cast<QAbstractItemView *>(cartes_)}) {
        vue->viewport()->installEventFilter(this);
        connect(vue->verticalScrollBar(), &QScrollBar::valueChanged, this, &ContactsScreen::surDefilement);
        connect(vue->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ContactsScreen::surDefilement);
    }

    if (peutCreer_) {
        ajouter_ = CorpsListeContacts::boutonAjout(QStringLiteral("Ajouter"), QStringLiteral("ajouterContact"), this);
        connect(ajouter_, &QPushButton::clicked, this, [this] { async::fireAndForget(ajouter(), kTag); });
    }

    choisirForme();
    actualiser();
    async::fireAndForget(chargerPageSuivante(), kTag);
    async::fireAndForget(chargerEtapesGagnees(), kTag);
}

ContactsScreen::~ContactsScreen()
{
    minuteur_.stop();
}

ContactsScreen::OuvrirContact ContactsScreen::ouvrirDansLeShell()
{
    return [](const Conversation &contact) {
        if (ChatController *chat = ContexteSession::instance().chat())
            chat->select(contact.id, contact);
        NotificationService::instance().setConversationAOuvrir(contact.id);
    };
}

// ---------------------------------------------------------------- Loading

QCoro::Task<void> ContactsScreen::chargerPageSuivante()
{
    if (chargementPage_ || !aEncore_)
        co_return;
    QPointer<ContactsScreen> moi(this);
    chargementPage_ = true;
    ++pagesDemandees_;
    erreur_.reset();
    actualiser();
    const quint64 liste = generationListe_;
    std::exception_ptr echec;
    ChatController::ContactsPage page;
    try {
        if (!chat_)
            throw std::runtime_error("La session de discussion n'est pas ouverte : reconnectez-vous.");
        auto lecture = chat_->listContactsPage(curseur_);
        page = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    // A list restarted meanwhile (contacts added) drops this page; the
    // restarted list's own page holds the flags.
    if (!moi || liste != generationListe_)
        co_return;
    if (echec) {
        erreur_ = messageErreur(echec);
    } else {
        charges_.append(page.page);
        curseur_ = page.cursor;
        aEncore_ = page.hasMore;
    }
    chargementPage_ = false;
    premierChargement_ = false;
    actualiser();
}

QCoro::Task<void> ContactsScreen::chargerEtapesGagnees()
{
    if (tenantId_.isEmpty())
        co_return;
    QPointer<ContactsScreen> moi(this);
    QList<SaleStage> etapes;
    try {
        StageRepository depot(tenantId_);
        auto lecture = depot.fetch();
        etapes = co_await std::move(lecture);
    } catch (...) {
        // Unreadable stages leave every chip red.
        co_return;
    }
    if (!moi)
        co_return;
    QSet<QString> gagnees;
    for (const SaleStage &e : etapes)
        if (e.isWon)
            gagnees.insert(e.name);
    gagnees_ = gagnees;
    modele_->setEtapesGagnees(gagnees_);
}

// ---------------------------------------------------------------- Search

void ContactsScreen::surRecherche(const QString &texte)
{
    requete_ = texte.trimmed();
    minuteur_.stop();
    if (requete_.size() >= 2) {
        resultats_ = contacts::chercherLocalement(requete_, charges_);
        enRecherche_ = true;
        actualiser();
        minuteur_.start(timings_.rechercheMs);
    } else {
        resultats_.reset();
        enRecherche_ = false;
        actualiser();
    }
}

QCoro::Task<void> ContactsScreen::lancerRecherche()
{
    QPointer<ContactsScreen> moi(this);
    const quint64 generation = ++generation_;
    const QList<Conversation> locaux = resultats_.value_or(QList<Conversation>());
    const QString requete = requete_;
    std::exception_ptr echec;
    QList<Conversation> trouves;
    try {
        if (!chat_)
            throw std::runtime_error("La session de discussion n'est pas ouverte : reconnectez-vous.");
        auto recherche = chat_->listContacts(requete, kLimiteRecherche);
        trouves = co_await std::move(recherche);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi || generation != generation_)
        co_return;
    if (echec) {
        if (locaux.isEmpty())
            erreur_ = messageErreur(echec);
        else
            erreur_.reset();
    } else {
        resultats_ = contacts::fusionner(trouves, locaux);
    }
    enRecherche_ = false;
    actualiser();
}

// ---------------------------------------------------------------- Actions

QCoro::Task<void> ContactsScreen::modifier(Conversation contact)
{
    QPointer<ContactsScreen> moi(this);
    const auto &fiche = CrochetsContacts::instance().ficheClient;
    if (!fiche)
        co_return;
    auto ouverture = fiche(QPointer<QWidget>(this), contact);
    const std::optional<Conversation> modifie = co_await std::move(ouverture);
    if (!moi || !modifie)
        co_return;
    moi->remplacer(*modifie);
}

void ContactsScreen::remplacer(const Conversation &contact)
{
    for (Conversation &c : charges_)
        if (c.id == contact.id)
            c = contact;
    if (resultats_)
        for (Conversation &c : *resultats_)
            if (c.id == contact.id)
                c = contact;
    actualiser();
}

QCoro::Task<void> ContactsScreen::ajouter()
{
    QPointer<ContactsScreen> moi(this);
    const auto &feuille = CrochetsContacts::instance().ajouterContacts;
    if (feuille) {
        auto ouverture = feuille(QPointer<QWidget>(this));
        co_await std::move(ouverture);
    }
    if (!moi)
        co_return;
    ++generationListe_;
    charges_.clear();
    curseur_.reset();
    aEncore_ = true;
    resultats_.reset();
    premierChargement_ = true;
    // A page of the old list still running must not block the new one.
    chargementPage_ = false;
    actualiser();
    auto chargement = chargerPageSuivante();
    co_await std::move(chargement);
}

void ContactsScreen::choisirMenu(const QString &cle)
{
    if (cle == QLatin1String("villes")) {
        if (Navigateur *n = Navigateur::de(this))
            n->pousser(new VillesSansAffectationScreen);
    } else if (cle == kValeurEntreeAide) {
        async::fireAndForget(ouvrirAide(QPointer<QWidget>(this), aide()), kTag);
    }
}

void ContactsScreen::surDefilement()
{
    if (!requete_.isEmpty() || formes_->currentWidget() == nullptr || corps_->page() != CorpsListeContacts::Page::liste)
        return;
    QAbstractItemView *vue = formes_->currentWidget() == pageTable_ ? static_cast<QAbstractItemView *>(table_)
                                                                     : static_cast<QAbstractItemView *>(cartes_);
    if (CorpsListeContacts::presDeLaFin(vue, kMargeDefilement))
        async::fireAndForget(chargerPageSuivante(), kTag);
}

void ContactsScreen::cliquer(QWidget *viewport, const QPoint &pos)
{
    const bool enTable = viewport == table_->viewport();
    QAbstractItemView *vue = enTable ? static_cast<QAbstractItemView *>(table_) : static_cast<QAbstractItemView *>(cartes_);
    const QModelIndex index = vue->indexAt(pos);
    if (!index.isValid() || index.row() >= modele_->contacts().size())
        return;
    const Conversation contact = modele_->contacts().at(index.row());
    const QRect zone = vue->visualRect(index);
    if (enTable) {
        if (index.column() == ModeleContacts::Action) {
            if (peutModifier_ && DelegueTableContacts::zoneCrayon(zone).contains(pos))
                async::fireAndForget(modifier(contact), kTag);
            return;
        }
    } else {
        if (peutModifier_ && DelegueCarteContact::zoneCrayon(zone).contains(pos)) {
            async::fireAndForget(modifier(contact), kTag);
            return;
        }
        if (DelegueCarteContact::zoneHistorique(zone, peutModifier_).contains(pos)) {
            if (const auto &historique = CrochetsContacts::instance().historiqueAchats)
                historique(this, contact.id, contact.contactName);
            return;
        }
    }
    if (ouvrir_)
        ouvrir_(contact);
}

bool ContactsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == table_->viewport())
        ajusterColonnes();
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == table_->viewport() || watched == cartes_->viewport())) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton)
            cliquer(static_cast<QWidget *>(watched), e->position().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- Drawing

QList<Conversation> ContactsScreen::listeAffichee() const
{
    if (requete_.isEmpty())
        return charges_;
    return resultats_.value_or(QList<Conversation>());
}

QString ContactsScreen::ligneCompte() const
{
    const bool avecRequete = !requete_.isEmpty();
    const int n = avecRequete ? int(listeAffichee().size()) : int(charges_.size());
    return contacts::ligneCompte(avecRequete, enRecherche_, n, aEncore_);
}

QString ContactsScreen::messageVide() const
{
    if (!requete_.isEmpty())
        return enRecherche_ ? QStringLiteral("Recherche en cours…") : QStringLiteral("Aucun contact trouvé.");
    return QStringLiteral("Aucun contact enregistré.");
}

QString ContactsScreen::etat() const
{
    return corps_->etat();
}

QPushButton *ContactsScreen::boutonReessayer() const
{
    return corps_->boutonReessayer();
}

QString ContactsScreen::forme() const
{
    return formes_->currentWidget() == pageTable_ ? QStringLiteral("table") : QStringLiteral("cartes");
}

void ContactsScreen::actualiser()
{
    QList<Conversation> affichee = listeAffichee();
    const bool avecRequete = !requete_.isEmpty();
    if (avecRequete && affichee.size() > contacts::kPlafondResultats)
        affichee = affichee.mid(0, contacts::kPlafondResultats);
    const bool pied = !avecRequete && aEncore_;

    if (modele_->contacts() != affichee || modele_->aUnPied() != (pied && !affichee.isEmpty())) {
        modele_->setContacts(affichee);
        modele_->setPied(pied && !affichee.isEmpty());
        if (modele_->aUnPied())
            CorpsListeContacts::poserAnneauDePied(cartes_, modele_->index(int(affichee.size()), ModeleContacts::Nom));
    }
    anneauTable_->setVisible(pied);

    CorpsListeContacts::Etat e;
    e.rienCharge = premierChargement_ && charges_.isEmpty();
    e.enCours = enRecherche_ || chargementPage_;
    e.erreur = erreur_;
    // Contacts already loaded are shown rather than a search's failure.
    e.sansDonnees = charges_.isEmpty();
    e.afficheeVide = affichee.isEmpty();
    e.ligneCompte = ligneCompte();
    e.messageVide = messageVide();
    corps_->afficher(e);
    placerBouton();
}

void ContactsScreen::choisirForme()
{
    const bool large = Responsive::isWide(this);
    formes_->setCurrentWidget(large ? pageTable_ : static_cast<QWidget *>(cartes_));
    if (large)
        ajusterColonnes();
}

void ContactsScreen::ajusterColonnes()
{
    QHeaderView *entete = table_->horizontalHeader();
    static constexpr int kLargeurs[] = {0, 200, 150, 140, 170, 64};
    int fixes = 0;
    for (int c = 1; c < ModeleContacts::NombreColonnes; ++c) {
        entete->setSectionResizeMode(c, QHeaderView::Fixed);
        if (entete->sectionSize(c) != kLargeurs[c])
            entete->resizeSection(c, kLargeurs[c]);
        fixes += kLargeurs[c];
    }
    // The name takes what the viewport leaves, never less than 220 px: past
    // that the table scrolls sideways.
    entete->setSectionResizeMode(ModeleContacts::Nom, QHeaderView::Fixed);
    const int nom = std::max(220, table_->viewport()->width() - fixes);
    if (entete->sectionSize(ModeleContacts::Nom) != nom)
        entete->resizeSection(ModeleContacts::Nom, nom);
}

void ContactsScreen::placerBouton()
{
    CorpsListeContacts::placerBoutonAjout(ajouter_, QSize(132, 48));
}

void ContactsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    choisirForme();
    placerBouton();
}

void ContactsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    choisirForme();
    placerBouton();
}

} // namespace kovra
