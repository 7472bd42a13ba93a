#include "ui/admin/formulaires_compte.h"

#include "data/city_repository.h"
#include "data/preparation_appareils_repository.h"
#include "models/app_user.h"
#include "models/house_workspace.h"
#include "models/notif_discussions.h"
#include "platform/backend/backend_services.h"
#include "state/auth_controller.h"
#include "state/barre_utilisateur.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/admin/panneaux_droits.h"
#include "ui/admin/tab_layout_sheet.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "utils/async.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("COMPTES");

const QString kExplicationOnglets = QStringLiteral(
    "Ce que CE compte verra en bas de son écran — sa barre à lui, quelle que soit celle de l'entreprise. Le "
    "changement arrive sur son appareil en quelques secondes, sans qu'il redémarre, et y reste jusqu'à ce que vous "
    "en changiez. Le PREMIER écran est celui qui s'ouvre au lancement ; quatre au maximum, « Réglages » occupant la "
    "cinquième place à droite.");

QLabel *ligneErreur()
{
    auto *l = new QLabel;
    l->setVisible(false);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, KovraTheme::current().error);
    l->setPalette(p);
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    l->setContentsMargins(4, 0, 0, 0);
    return l;
}

QLabel *ligneDiscrete(const QString &texte = {})
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, KovraTheme::current().onSurfaceVariant);
    l->setPalette(p);
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    return l;
}

void montrerErreur(QLabel *l, const QString &texte)
{
    l->setText(texte);
    l->setVisible(!texte.isEmpty());
}

QString joindre(const QStringList &cles)
{
    return cles.join(QLatin1Char('|'));
}

} // namespace

ContexteComptes ContexteComptes::session()
{
    ContexteComptes c;
    c.utilisateur = []() -> std::optional<AppUser> {
        if (AuthController *auth = ContexteSession::instance().auth())
            return auth->user();
        return std::nullopt;
    };
    c.aModule = [](const QString &module) {
        const TenantController *t = ContexteSession::instance().tenant();
        return t && t->aModule(module);
    };
    c.modules = [] { return modulesActifs(ContexteSession::instance().tenant()); };
    c.peutEnvoyerWhatsapp = [] {
        const TenantController *t = ContexteSession::instance().tenant();
        return t && t->peutEnvoyerWhatsapp();
    };
    c.client = [] { return CallableClient(); };
    c.base = [] { return backend::BackendServices::current().firestore; };
    c.succursales = [](QString tenantId) { return CityRepository(std::move(tenantId)).fetch(); };
    return c;
}

// --- common part ---------------------------------------------------------------

FormulaireCompte::FormulaireCompte(Options options, ContexteComptes contexte, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), contexte_(std::move(contexte)), roleCourant_(options_.role),
      tabs_(options_.tabs)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 16);
    v->setSpacing(0);
    v->addWidget(new SheetHeader(options_.titre, options_.sousTitre));

    auto *corps = new QWidget;
    auto *c = new QVBoxLayout(corps);
    c->setContentsMargins(20, 8, 20, 0);
    c->setSpacing(10);

    auto *identite = new QHBoxLayout;
    civilite_ = new QComboBox;
    civilite_->setObjectName(QStringLiteral("choixCivilite"));
    civilite_->addItem(QStringLiteral("—"), QString());
    civilite_->addItem(QStringLiteral("M."), QStringLiteral("m"));
    civilite_->addItem(QStringLiteral("Mme"), QStringLiteral("mme"));
    civilite_->setCurrentIndex(qMax(0, civilite_->findData(options_.civilite)));
    auto *champCivilite = decorationChamp(civilite_, DecorationChamp(QStringLiteral("Civilité")));
    champCivilite->setFixedWidth(110);
    identite->addWidget(champCivilite, 0, Qt::AlignTop);
    nom_ = new QLineEdit(options_.nom);
    nom_->setObjectName(QStringLiteral("champNom"));
    auto *colNom = new QVBoxLayout;
    colNom->addWidget(decorationChamp(nom_, DecorationChamp(QStringLiteral("Nom complet"))));
    erreurNom_ = ligneErreur();
    colNom->addWidget(erreurNom_);
    identite->addLayout(colNom, 1);
    c->addLayout(identite);

    apercu_ = ligneDiscrete();
    apercu_->setObjectName(QStringLiteral("apercuMessages"));
    c->addWidget(apercu_);
    const auto majApercu = [this] {
        apercu_->setText(apercuMessages(civilite_->currentData().toString(), nom_->text()));
    };
    majApercu();
    connect(nom_, &QLineEdit::textChanged, this, majApercu);
    connect(civilite_, &QComboBox::currentIndexChanged, this, majApercu);

    email_ = new QLineEdit(options_.email);
    email_->setObjectName(QStringLiteral("champEmail"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    c->addWidget(decorationChamp(email_, DecorationChamp(options_.libelleEmail)));
    erreurEmail_ = ligneErreur();
    c->addWidget(erreurEmail_);
    if (options_.ligneEmailModifiee) {
        aideEmail_ = ligneDiscrete(QStringLiteral("L'agent se reconnectera avec cette adresse."));
        aideEmail_->setObjectName(QStringLiteral("aideEmail"));
        aideEmail_->setVisible(false);
        c->addWidget(aideEmail_);
        const QString initial = options_.email.trimmed().toLower();
        connect(email_, &QLineEdit::textChanged, this, [this, initial](const QString &t) {
            aideEmail_->setVisible(t.trimmed().toLower() != initial);
        });
    }

    motDePasse_ = new QLineEdit;
    motDePasse_->setObjectName(QStringLiteral("champMotDePasse"));
    motDePasse_->setEchoMode(QLineEdit::Password);
    QAction *oeil = motDePasse_->addAction(Icones::icone(QStringLiteral("visibility_off")), QLineEdit::TrailingPosition);
    oeil->setObjectName(QStringLiteral("oeilMotDePasse"));
    connect(oeil, &QAction::triggered, this, [this, oeil] {
        const bool cache = motDePasse_->echoMode() == QLineEdit::Password;
        motDePasse_->setEchoMode(cache ? QLineEdit::Normal : QLineEdit::Password);
        oeil->setIcon(Icones::icone(cache ? QStringLiteral("visibility") : QStringLiteral("visibility_off")));
    });
    c->addWidget(decorationChamp(motDePasse_, DecorationChamp(options_.libelleMotDePasse)));
    erreurMotDePasse_ = ligneErreur();
    c->addWidget(erreurMotDePasse_);

    if (!options_.roles.isEmpty()) {
        role_ = new QComboBox;
        role_->setObjectName(QStringLiteral("choixRole"));
        for (const RoleCompte &r : options_.roles)
            role_->addItem(r.libelle, r.valeur);
        // A role the choice does not offer shows no current item and stays.
        role_->setCurrentIndex(role_->findData(roleCourant_));
        c->addWidget(decorationChamp(role_, DecorationChamp(QStringLiteral("Rôle"))));
        explicationRole_ = ligneDiscrete(explicationRole(roleCourant_));
        explicationRole_->setObjectName(QStringLiteral("explicationRole"));
        explicationRole_->setVisible(!explicationRole_->text().isEmpty());
        c->addWidget(explicationRole_);
        connect(role_, &QComboBox::activated, this, [this](int i) {
            QString r = role_->itemData(i).toString();
            if (r.isEmpty())
                r = QStringLiteral("agent");
            surRole(r);
        });
    }

    idSuc_ = new QLineEdit(options_.idSuc);
    panneaux_ = new PanneauxDroits(options_.droits, options_.mineFirst, idSuc_);
    panneaux_->setOnglets(tabs_);
    std::optional<AppUser> viewer = contexte_.utilisateur ? contexte_.utilisateur() : std::nullopt;
    conditions_.maison = viewer && house::isHouse(viewer->tenantId());
    conditions_.immobilier = contexte_.aModule && contexte_.aModule(QStringLiteral("immobilier"));
    panneaux_->setConditions(conditions_);
    panneaux_->setSuccursales({}, options_.cityId);
    connect(panneaux_, &PanneauxDroits::droitChange, this, &FormulaireCompte::surDroit);
    connect(panneaux_, &PanneauxDroits::ongletsDemandes, this,
            [this] { async::fireAndForget(choisirOnglets(), kTag); });
    c->addWidget(panneaux_);

    envoyer_ = new QPushButton(options_.libelleBouton);
    envoyer_->setObjectName(QStringLiteral("boutonEnvoyer"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setMinimumHeight(46);
    envoyer_->setCursor(Qt::PointingHandCursor);
    auto *bh = new QHBoxLayout(envoyer_);
    bh->setContentsMargins(0, 0, 0, 0);
    anneau_ = new IndicateurProgression(20);
    anneau_->setCouleur(Qt::white);
    anneau_->setVisible(false);
    bh->addWidget(anneau_, 0, Qt::AlignCenter);
    connect(envoyer_, &QPushButton::clicked, this, [this] {
        if (!sending_)
            envoyer();
    });
    c->addSpacing(6);
    c->addWidget(envoyer_);
    v->addWidget(corps);

    async::fireAndForget(chargerSuccursales(), kTag);
    async::fireAndForget(chargerNumerosSerie(), kTag);
}

FormulaireCompte::~FormulaireCompte() = default;

void FormulaireCompte::surRole(const QString &role)
{
    roleCourant_ = role;
    if (explicationRole_) {
        explicationRole_->setText(explicationRole(role));
        explicationRole_->setVisible(!explicationRole_->text().isEmpty());
    }
}

void FormulaireCompte::surDroit(const QString &, bool) {}

bool FormulaireCompte::valider(bool emailStrict, bool motDePasseFacultatif)
{
    bool ok = true;
    if (nom_->text().trimmed().isEmpty()) {
        montrerErreur(erreurNom_, QStringLiteral("Champ requis"));
        ok = false;
    } else {
        montrerErreur(erreurNom_, {});
    }
    static const QRegularExpression forme(QStringLiteral("^[^\\s@<>()]+@[^\\s@<>()]+\\.[a-zA-Z]{2,}$"));
    const QString e = email_->text();
    if (emailStrict ? !forme.match(e.trimmed()).hasMatch() : !e.contains(QLatin1Char('@'))) {
        montrerErreur(erreurEmail_, emailStrict ? QStringLiteral("Adresse e-mail invalide") : QStringLiteral("Email invalide"));
        ok = false;
    } else {
        montrerErreur(erreurEmail_, {});
    }
    const int n = int(motDePasse_->text().size());
    if (n < 6 && !(motDePasseFacultatif && n == 0)) {
        montrerErreur(erreurMotDePasse_, QStringLiteral("6 caractères minimum"));
        ok = false;
    } else {
        montrerErreur(erreurMotDePasse_, {});
    }
    return ok;
}

void FormulaireCompte::setEnvoi(bool enCours)
{
    sending_ = enCours;
    envoyer_->setEnabled(!enCours);
    envoyer_->setText(enCours ? QString() : options_.libelleBouton);
    anneau_->setVisible(enCours);
}

void FormulaireCompte::conclure(const QString &message, bool succes)
{
    QWidget *fenetre = window();
    BarreMessage barre = succes ? BarreMessage::succes(message, 4000) : BarreMessage::info(message, 4000);
    MessagerAuPremierPlan::afficher(fenetre, barre);
    if (KovraSheet *sheet = KovraSheet::de(this))
        sheet->fermer();
}

AppUser FormulaireCompte::compteProvisoire() const
{
    std::optional<AppUser> viewer = contexte_.utilisateur ? contexte_.utilisateur() : std::nullopt;
    QVariantMap m;
    m.insert(QStringLiteral("tenantId"), viewer ? viewer->tenantId() : QString());
    m.insert(QStringLiteral("role"), roleCourant_);
    const QHash<QString, bool> d = panneaux_->droits();
    for (auto it = d.cbegin(); it != d.cend(); ++it)
        m.insert(it.key(), it.value());
    if (d.value(QStringLiteral("isCashier")))
        m.insert(QStringLiteral("cashCities"), QStringList{QStringLiteral("*")});
    for (const char *cle : {"canEditContact", "canCreateContact", "canSetStage", "ticketsFilEcran"})
        m.insert(QString::fromLatin1(cle), true);
    m.insert(QStringLiteral("notifyOperations"), false);
    m.insert(QStringLiteral("inboxMineFirst"), false);
    return AppUser::fromMap(QString(), m);
}

QCoro::Task<void> FormulaireCompte::choisirOnglets()
{
    QPointer<FormulaireCompte> self(this);
    const AppUser compte = compteProvisoire();
    const QSet<QString> modules = contexte_.modules ? contexte_.modules() : QSet<QString>();
    const bool peutEnvoyer = contexte_.peutEnvoyerWhatsapp && contexte_.peutEnvoyerWhatsapp();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QStringList actuels = tabs_;
    auto sheet = showKovraSheet(
        this,
        [=](KovraSheet &s) {
            auto *f = new TabLayoutSheet(actuels, compte, kExplicationOnglets, QStringLiteral("Écrans de ce compte"),
                                         modules, peutEnvoyer);
            KovraSheet *ps = &s;
            QObject::connect(f, &TabLayoutSheet::enregistre, ps,
                             [ps](const QStringList &choix) { ps->fermer(QVariant(choix)); });
            return f;
        },
        options);
    const std::optional<QVariant> choix = co_await std::move(sheet);
    if (!self || !choix)
        co_return;
    self->tabs_ = choix->toStringList();
    self->panneaux_->setOnglets(self->tabs_);
}

QCoro::Task<void> FormulaireCompte::chargerSuccursales()
{
    QPointer<FormulaireCompte> self(this);
    std::optional<AppUser> viewer = contexte_.utilisateur ? contexte_.utilisateur() : std::nullopt;
    if (!viewer || viewer->tenantId().isEmpty() || !contexte_.succursales)
        co_return;
    QList<City> villes;
    try {
        auto lecture = contexte_.succursales(viewer->tenantId());
        villes = co_await std::move(lecture);
    } catch (...) {
        co_return;
    }
    if (self)
        self->panneaux_->setSuccursales(villes, self->panneaux_->cityId());
}

QCoro::Task<void> FormulaireCompte::chargerNumerosSerie()
{
    QPointer<FormulaireCompte> self(this);
    std::optional<AppUser> viewer = contexte_.utilisateur ? contexte_.utilisateur() : std::nullopt;
    QString tenantId;
    if (viewer)
        tenantId = viewer->tenantId();
    auto lecture = PreparationAppareilsRepository::entrepriseAvecNumerosSerie(tenantId);
    const bool avec = co_await std::move(lecture);
    if (!self || avec == self->conditions_.numerosSerie)
        co_return;
    self->conditions_.numerosSerie = avec;
    self->panneaux_->setConditions(self->conditions_);
}

// --- creation --------------------------------------------------------------------

FormulaireCreationCompte::FormulaireCreationCompte(bool peutChoisirRole, ContexteComptes contexte, QWidget *parent)
    : FormulaireCompte(
          [peutChoisirRole] {
              Options o;
              o.titre = QStringLiteral("Nouveau compte");
              o.libelleEmail = QStringLiteral("Email");
              o.libelleMotDePasse = QStringLiteral("Mot de passe initial");
              o.libelleBouton = QStringLiteral("Créer le compte");
              if (peutChoisirRole)
                  o.roles = rolesCreation();
              o.role = QStringLiteral("agent");
              o.droits = droitsNouveauCompte();
              return o;
          }(),
          std::move(contexte), parent)
{
    setObjectName(QStringLiteral("formulaireCreationCompte"));
}

void FormulaireCreationCompte::surRole(const QString &role)
{
    FormulaireCompte::surRole(role);
    QHash<QString, bool> d;
    appliquerRoleCreation(d, role);
    for (auto it = d.cbegin(); it != d.cend(); ++it)
        panneaux_->setValeur(it.key(), it.value());
}

NouveauCompte FormulaireCreationCompte::demande() const
{
    NouveauCompte n;
    n.displayName = nom_->text().trimmed();
    n.email = email_->text().trimmed();
    n.password = motDePasse_->text();
    n.role = roleCourant_;
    n.civility = civilite_->currentData().toString();
    n.inboxMineFirst = panneaux_->mineFirst();
    n.idSuc = idSuc_->text();
    n.cityId = panneaux_->cityId();
    n.tabs = tabs_;
    n.droits = panneaux_->droits();
    return n;
}

void FormulaireCreationCompte::envoyer()
{
    if (!valider(false, false))
        return;
    async::fireAndForget(creer(), kTag);
}

QCoro::Task<void> FormulaireCreationCompte::creer()
{
    QPointer<FormulaireCreationCompte> self(this);
    if (QWidget *f = focusWidget())
        f->clearFocus();
    setEnvoi(true);
    const NouveauCompte n = demande();
    const AdminRepository depot(contexte_.client ? contexte_.client() : CallableClient());
    std::optional<QString> refus;
    try {
        auto creation = depot.createUser(n);
        co_await std::move(creation);
    } catch (const AdminException &e) {
        refus = e.message();
    }
    if (!self)
        co_return;
    self->setEnvoi(false);
    if (refus) {
        async::fireAndForget(afficherErreurRacine(*refus), kTag);
        Q_EMIT self->envoiTermine(false);
        co_return;
    }
    Q_EMIT self->envoiTermine(true);
    self->conclure(QStringLiteral("Compte ") + n.displayName + QStringLiteral(" créé ✅"), true);
}

// --- edition ---------------------------------------------------------------------

FormulaireEditionCompte::FormulaireEditionCompte(CompteEquipe compte, ContexteComptes contexte, QWidget *parent)
    : FormulaireCompte(
          [&compte] {
              Options o;
              o.titre = QStringLiteral("Modifier le compte");
              o.sousTitre = compte.email;
              o.libelleEmail = QStringLiteral("Adresse e-mail de connexion");
              o.libelleMotDePasse = QStringLiteral("Nouveau mot de passe (laisser vide = inchangé)");
              o.libelleBouton = QStringLiteral("Enregistrer");
              if (compte.role != QLatin1String("super_admin"))
                  o.roles = rolesEdition();
              o.role = compte.role;
              o.civilite = compte.civility;
              o.nom = compte.displayName;
              o.email = compte.email;
              o.idSuc = compte.idSuc;
              o.cityId = compte.cityId;
              o.tabs = compte.tabs;
              o.mineFirst = compte.mineFirst;
              o.droits = compte.droits;
              o.ligneEmailModifiee = true;
              return o;
          }(),
          std::move(contexte), parent),
      compte_(std::move(compte))
{
    setObjectName(QStringLiteral("formulaireEditionCompte"));
    notifInitiale_ = compte_.notifDiscussions
                         ? *compte_.notifDiscussions
                         : notifParDefaut(compte_.role, compte_.droit(QStringLiteral("canTicketsRelationClient")),
                                          compte_.droit(QStringLiteral("canTicketsOperations")));
    connect(panneaux_, &PanneauxDroits::notificationsChangees, this, [this](bool on) { notifChoix_ = on; });
    montrerNotifications();
}

bool FormulaireEditionCompte::notifParDefaut(const QString &role, bool relationClient, bool operations) const
{
    std::optional<AppUser> viewer = contexte_.utilisateur ? contexte_.utilisateur() : std::nullopt;
    return recoitDiscussionsParDefaut(operations, relationClient, role, viewer ? viewer->tenantId() : QString());
}

bool FormulaireEditionCompte::notification() const
{
    if (notifChoix_)
        return *notifChoix_;
    if (compte_.notifDiscussions)
        return *compte_.notifDiscussions;
    return notifParDefaut(roleCourant_, panneaux_->valeur(QStringLiteral("canTicketsRelationClient")),
                          panneaux_->valeur(QStringLiteral("canTicketsOperations")));
}

void FormulaireEditionCompte::montrerNotifications()
{
    panneaux_->setNotifications(notification(), roleCourant_ != QLatin1String("commercial"));
}

void FormulaireEditionCompte::surRole(const QString &role)
{
    FormulaireCompte::surRole(role);
    montrerNotifications();
}

void FormulaireEditionCompte::surDroit(const QString &cle, bool)
{
    if (cle == QLatin1String("canTicketsRelationClient") || cle == QLatin1String("canTicketsOperations"))
        montrerNotifications();
}

QHash<QString, bool> FormulaireEditionCompte::drapeauxInitiaux() const
{
    QHash<QString, bool> d;
    for (const QString &cle : clesDroitsBooleens())
        d.insert(cle, compte_.droit(cle));
    d.insert(QStringLiteral("notifDiscussions"), notifInitiale_);
    return d;
}

QHash<QString, bool> FormulaireEditionCompte::drapeaux() const
{
    QHash<QString, bool> d = panneaux_->droits();
    d.insert(QStringLiteral("notifDiscussions"), notification());
    return d;
}

QVariantMap FormulaireEditionCompte::etatInitial() const
{
    QVariantMap m{{QStringLiteral("displayName"), compte_.displayName},
                  {QStringLiteral("motDePasse"), false},
                  {QStringLiteral("email"), compte_.email.trimmed().toLower()},
                  {QStringLiteral("civility"), compte_.civility},
                  {QStringLiteral("inboxMineFirst"), compte_.mineFirst},
                  {QStringLiteral("idSuc"), compte_.idSuc.trimmed()},
                  {QStringLiteral("cityId"), compte_.cityId},
                  {QStringLiteral("role"), compte_.role},
                  {QStringLiteral("tabs"), joindre(compte_.tabs)}};
    const QHash<QString, bool> d = drapeauxInitiaux();
    for (auto it = d.cbegin(); it != d.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

QVariantMap FormulaireEditionCompte::etat() const
{
    QVariantMap m{{QStringLiteral("displayName"), nom_->text().trimmed()},
                  {QStringLiteral("motDePasse"), !motDePasse_->text().isEmpty()},
                  {QStringLiteral("email"), email_->text().trimmed().toLower()},
                  {QStringLiteral("civility"), civilite_->currentData().toString()},
                  {QStringLiteral("inboxMineFirst"), panneaux_->mineFirst()},
                  {QStringLiteral("idSuc"), idSuc_->text().trimmed()},
                  {QStringLiteral("cityId"), panneaux_->cityId()},
                  {QStringLiteral("role"), roleCourant_},
                  {QStringLiteral("tabs"), joindre(tabs_)}};
    const QHash<QString, bool> d = drapeaux();
    for (auto it = d.cbegin(); it != d.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

int FormulaireEditionCompte::nbDroitsChanges() const
{
    const QHash<QString, bool> avant = drapeauxInitiaux();
    const QHash<QString, bool> apres = drapeaux();
    int n = 0;
    for (auto it = avant.cbegin(); it != avant.cend(); ++it)
        if (apres.value(it.key()) != it.value())
            ++n;
    return n;
}

bool FormulaireEditionCompte::rienAEnregistrer() const
{
    return etat() == etatInitial();
}

ChangementsCompte FormulaireEditionCompte::changements() const
{
    ChangementsCompte c;
    c.uid = compte_.uid;
    const QString nom = nom_->text().trimmed();
    if (nom != compte_.displayName)
        c.displayName = nom;
    c.password = motDePasse_->text();
    const QString email = email_->text().trimmed().toLower();
    if (email != compte_.email.trimmed().toLower())
        c.email = email;
    if (civilite_->currentData().toString() != compte_.civility)
        c.civility = civilite_->currentData().toString();
    if (panneaux_->mineFirst() != compte_.mineFirst)
        c.inboxMineFirst = panneaux_->mineFirst();
    if (idSuc_->text().trimmed() != compte_.idSuc.trimmed())
        c.idSuc = idSuc_->text().trimmed();
    if (roleCourant_ != compte_.role)
        c.role = roleCourant_;
    if (panneaux_->cityId() != compte_.cityId)
        c.cityId = panneaux_->cityId();
    if (joindre(tabs_) != joindre(compte_.tabs))
        c.tabs = tabs_;
    c.notifDiscussions = notifChoix_;
    const QHash<QString, bool> d = panneaux_->droits();
    c.canEditContact = d.value(QStringLiteral("canEditContact"));
    c.canCreateContact = d.value(QStringLiteral("canCreateContact"));
    c.canSetStage = d.value(QStringLiteral("canSetStage"));
    for (auto it = d.cbegin(); it != d.cend(); ++it)
        if (it.value() != compte_.droit(it.key()))
            c.droits.insert(it.key(), it.value());
    return c;
}

QString FormulaireEditionCompte::messageSucces() const
{
    QStringList liste;
    if (joindre(tabs_) != joindre(compte_.tabs))
        liste.append(QStringLiteral("écrans du bas"));
    if (const int n = nbDroitsChanges(); n > 0)
        liste.append(QString::number(n) + QStringLiteral(" autorisation(s)"));
    if (roleCourant_ != compte_.role)
        liste.append(QStringLiteral("rôle"));
    if (!motDePasse_->text().isEmpty())
        liste.append(QStringLiteral("mot de passe"));
    if (liste.isEmpty())
        return QStringLiteral("Compte mis à jour ✅");
    return QStringLiteral("Mis à jour ✅  ") + liste.join(QStringLiteral(" · "));
}

void FormulaireEditionCompte::envoyer()
{
    if (!valider(true, true))
        return;
    if (rienAEnregistrer()) {
        conclure(QStringLiteral("Aucune modification à enregistrer."), false);
        return;
    }
    async::fireAndForget(enregistrer(), kTag);
}

QCoro::Task<void> FormulaireEditionCompte::enregistrer()
{
    QPointer<FormulaireEditionCompte> self(this);
    if (QWidget *f = focusWidget())
        f->clearFocus();
    setEnvoi(true);
    const ChangementsCompte c = changements();
    const QString message = messageSucces();
    const AdminRepository depot(contexte_.client ? contexte_.client() : CallableClient());
    std::optional<QString> refus;
    std::exception_ptr autre;
    try {
        auto miseAJour = depot.updateUser(c);
        co_await std::move(miseAJour);
    } catch (const AdminException &e) {
        refus = e.message();
    } catch (...) {
        autre = std::current_exception();
    }
    if (self)
        self->setEnvoi(false);
    if (autre)
        std::rethrow_exception(autre);
    if (refus) {
        async::fireAndForget(afficherErreurRacine(*refus), kTag);
        if (self)
            Q_EMIT self->envoiTermine(false);
        co_return;
    }
    if (!self)
        co_return;
    Q_EMIT self->envoiTermine(true);
    self->conclure(message, true);
}

// --- sheets ----------------------------------------------------------------------

namespace {

QCoro::Task<void> ouvrirFormulaire(QPointer<QWidget> contexte, std::function<QWidget *()> fabrique)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto sheet = showKovraSheet(
        contexte.data(),
        [fabrique](KovraSheet &) {
            auto *defilement = new QScrollArea;
            defilement->setObjectName(QStringLiteral("defilementFormulaire"));
            defilement->setWidgetResizable(true);
            defilement->setFrameShape(QFrame::NoFrame);
            defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            defilement->setWidget(fabrique());
            return defilement;
        },
        options);
    co_await std::move(sheet);
}

} // namespace

QCoro::Task<void> ouvrirCreationCompte(QPointer<QWidget> contexte, ContexteComptes comptes)
{
    const std::optional<AppUser> viewer = comptes.utilisateur ? comptes.utilisateur() : std::nullopt;
    const bool admin = viewer && viewer->isAdmin();
    std::function<QWidget *()> fabrique = [admin, comptes] { return new FormulaireCreationCompte(admin, comptes); };
    auto feuille = ouvrirFormulaire(contexte, std::move(fabrique));
    co_await std::move(feuille);
}

QCoro::Task<void> ouvrirEditionCompte(QPointer<QWidget> contexte, CompteEquipe compte, ContexteComptes comptes)
{
    std::function<QWidget *()> fabrique = [compte, comptes] { return new FormulaireEditionCompte(compte, comptes); };
    auto feuille = ouvrirFormulaire(contexte, std::move(fabrique));
    co_await std::move(feuille);
}

} // namespace kovra
