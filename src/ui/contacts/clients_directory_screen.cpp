#include "ui/contacts/clients_directory_screen.h"

#include "data/callable_client.h"
#include "data/collaboration_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "state/auth_controller.h"
#include "sync/sync_coordinator.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/contacts/corps_liste_contacts.h"
#include "ui/contacts/crochets_contacts.h"
#include "ui/contacts/liste_contacts.h"
#include "ui/conversation/composants/contact_avatar.h"
#include "ui/handoffs/contact_client.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("ANNUAIRE");
const QColor kRouge = QColor::fromRgb(0xFFE4322Bu);

const AideEcran &aide()
{
    static const AideEcran a{
        .titre = QStringLiteral("L'annuaire des clients"),
        .introduction = QStringLiteral(
            "L'annuaire liste les contacts de l'entreprise, ou seulement ceux de votre portefeuille quand votre profil "
            "est commercial (la ligne du haut le dit : « … client(s) de votre portefeuille »). Il sert à retrouver un "
            "client et à agir pour lui, même quand sa discussion est suivie par un collègue."),
        .etapes =
            {
                {QStringLiteral("Rechercher"),
                 QStringLiteral("« Rechercher un nom… » filtre la liste. La liste se charge par pages : faites défiler "
                                "pour la suite.")},
                {QStringLiteral("Ouvrir un client"),
                 QStringLiteral("Touchez une ligne. Si le client vous est assigné, s'il n'est assigné à personne, ou si "
                                "vous êtes administrateur, la discussion s'ouvre. Un client assigné à personne vous est "
                                "alors assigné.")},
                {QStringLiteral("Un client suivi par un collègue"),
                 QStringLiteral("Pour un profil commercial, un client suivi par un autre agent ouvre une fiche à la place "
                                "de la discussion : entreprise, téléphone, e-mail, et le nom de l'agent qui le suit. Les "
                                "actions de terrain restent possibles selon vos droits : « Encaisser », « Générer le "
                                "contrat », « Enregistrer l'intervention », « Facture proforma », « Ouvrir dans "
                                "WhatsApp ».")},
                {QStringLiteral("Enregistrer un prospect"),
                 QStringLiteral("« Enregistrer » (si votre compte peut créer des contacts) ouvre la même fiche d'ajout "
                                "que l'onglet Clients : saisie manuelle ou import Excel. La liste repart ensuite du "
                                "début.")},
            },
        .casTitre = QStringLiteral("Encaisser chez un client suivi par un collègue"),
        .cas =
            {
                QStringLiteral("Un technicien livre une imprimante vendue 85 USD à un client dont la discussion est "
                               "suivie par une collègue du bureau."),
                QStringLiteral("Dans l'annuaire, il retrouve le client : la fiche indique que sa collègue le suit."),
                QStringLiteral("Il touche « Encaisser » et enregistre les 85 USD reçus en espèces : la vente est au nom "
                               "du client, et sa discussion reste à la collègue."),
            },
        .bonASavoir =
            {
                QStringLiteral("La recherche lit d'abord la base de l'appareil : un client déjà consulté se retrouve "
                               "même sans réseau."),
                QStringLiteral("L'étendue de la liste est décidée par le serveur selon le rôle : un profil commercial ne "
                               "voit que son portefeuille."),
            },
    };
    return a;
}

const AppUser *utilisateur()
{
    AuthController *auth = ContexteSession::instance().auth();
    return auth && auth->user() ? &*auth->user() : nullptr;
}

struct PageAnnuaire
{
    QList<ContactAnnuaire> contacts;
    bool scoped = false;
};

PageAnnuaire lirePage(const QVariantMap &reponse)
{
    PageAnnuaire page;
    const QVariant contacts = reponse.value(QStringLiteral("contacts"));
    if (contacts.typeId() == QMetaType::QVariantList)
        for (const QVariant &v : contacts.toList())
            if (v.typeId() == QMetaType::QVariantMap)
                page.contacts.append(ContactAnnuaire::fromMap(v.toMap()));
    const QVariant scoped = reponse.value(QStringLiteral("scoped"));
    page.scoped = scoped.typeId() == QMetaType::Bool && scoped.toBool();
    return page;
}

QCoro::Task<PageAnnuaire> appelerAnnuaire(QString tenantId, QString requete, QString apres, int limite)
{
    QVariantMap envoi{{QStringLiteral("tenantId"), tenantId}, {QStringLiteral("limit"), limite}};
    if (!requete.isEmpty())
        envoi.insert(QStringLiteral("query"), requete);
    if (!apres.isEmpty())
        envoi.insert(QStringLiteral("afterNameLower"), apres);
    CallableClient client;
    auto appel = client.call(QStringLiteral("listDirectoryContacts"), envoi);
    const QVariantMap reponse = co_await std::move(appel);
    co_return lirePage(reponse);
}

QWidget *ligneFiche(const QString &icone, const QString &texte)
{
    auto *ligne = new QWidget;
    auto *h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(12);
    auto *i = new QLabel;
    i->setPixmap(Icones::pixmap(icone, 20, KovraTheme::current().onSurfaceVariant, ligne->devicePixelRatioF()));
    h->addWidget(i);
    auto *t = new QLabel(texte);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    t->setWordWrap(true);
    h->addWidget(t, 1);
    return ligne;
}

// The record sheet's content; it closes with the chosen action's key.
SheetBuilder constructeurFiche(ContactAnnuaire contact, QList<ActionTerrain> actions)
{
    return [contact, actions](KovraSheet &sheet) {
        auto *contenu = new QWidget;
        contenu->setObjectName(QStringLiteral("ficheAnnuaire"));
        auto *col = new QVBoxLayout(contenu);
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(10);
        auto *tete = new QHBoxLayout;
        tete->setSpacing(14);
        tete->addWidget(new ContactAvatar(contact.initiales(), QString(), 22));
        auto *nom = new QLabel(contact.nom.isEmpty() ? QStringLiteral("+") + contact.telephone : contact.nom);
        nom->setObjectName(QStringLiteral("nomFiche"));
        nom->setWordWrap(true);
        QFont f = nom->font();
        f.setPixelSize(20);
        f.setBold(true);
        nom->setFont(f);
        tete->addWidget(nom, 1);
        col->addLayout(tete);
        if (!contact.entreprise.isEmpty())
            col->addWidget(ligneFiche(QStringLiteral("business"), contact.entreprise));
        if (!contact.telephone.isEmpty())
            col->addWidget(ligneFiche(QStringLiteral("phone"), QStringLiteral("+") + contact.telephone));
        if (!contact.email.isEmpty())
            col->addWidget(ligneFiche(QStringLiteral("mail"), contact.email));
        auto *suivi = new QLabel(
            QStringLiteral("Ce client est suivi par %1. Sa DISCUSSION lui reste réservée — mais votre travail sur le "
                           "terrain, lui, ne dépend pas de qui répond aux messages.")
                .arg(contact.nomAssigne.isEmpty() ? QStringLiteral("un autre agent") : contact.nomAssigne));
        suivi->setObjectName(QStringLiteral("texteSuivi"));
        suivi->setWordWrap(true);
        suivi->setProperty("kovraRole", QStringLiteral("emptyText"));
        col->addWidget(suivi);
        auto *trait = new QFrame;
        trait->setFrameShape(QFrame::HLine);
        trait->setFixedHeight(1);
        trait->setStyleSheet(
            QStringLiteral("background: %1; border: none;").arg(KovraTheme::css(KovraTheme::current().divider)));
        col->addWidget(trait);
        for (const ActionTerrain &a : actions) {
            auto *b = new QToolButton;
            b->setObjectName(QStringLiteral("action_") + a.cle);
            b->setIcon(Icones::icone(a.icone, kRouge));
            b->setIconSize(QSize(22, 22));
            b->setText(a.libelle);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setMinimumHeight(40);
            b->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 4px 6px; }"));
            QObject::connect(b, &QToolButton::clicked, &sheet, [&sheet, cle = a.cle] { sheet.fermer(cle); });
            col->addWidget(b);
        }
        return contenu;
    };
}

} // namespace

QList<ActionTerrain> actionsTerrain(const AppUser *user, const QString &telephone)
{
    QList<ActionTerrain> out;
    if (!user)
        return out;
    const bool admin = user->isAdmin();
    if (admin || user->canViewOperations())
        out.append({QStringLiteral("encaisser"), QStringLiteral("Encaisser"), QStringLiteral("payments")});
    if (admin || user->canContracts())
        out.append({QStringLiteral("contrat"), QStringLiteral("Générer le contrat"), QStringLiteral("description")});
    out.append({QStringLiteral("intervention"), QStringLiteral("Enregistrer l'intervention"), QStringLiteral("build")});
    if (admin || user->canContracts())
        out.append({QStringLiteral("proforma"), QStringLiteral("Facture proforma"), QStringLiteral("request_quote")});
    if (chiffresTelephone(telephone).size() >= 8)
        out.append({QStringLiteral("whatsapp"), QStringLiteral("Ouvrir dans WhatsApp"), QStringLiteral("chat")});
    return out;
}

// ---------------------------------------------------------------- Model

void ModeleAnnuaire::setContacts(const QList<ContactAnnuaire> &contacts, bool pied)
{
    if (contacts == contacts_ && pied == pied_)
        return;
    beginResetModel();
    contacts_ = contacts;
    pied_ = pied;
    endResetModel();
}

int ModeleAnnuaire::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(contacts_.size()) + (pied_ ? 1 : 0);
}

QVariant ModeleAnnuaire::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() > contacts_.size())
        return {};
    const bool pied = index.row() == contacts_.size();
    if (role == PiedRole)
        return pied;
    if (pied)
        return {};
    const ContactAnnuaire &c = contacts_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return c.titre();
    if (role == IdRole)
        return c.id;
    return {};
}

// ---------------------------------------------------------------- Row

QSize DelegueAnnuaire::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 68);
}

void DelegueAnnuaire::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleAnnuaire *>(index.model());
    if (!m || index.row() >= m->contacts().size())
        return;
    const ContactAnnuaire &c = m->contacts().at(index.row());
    const ThemeColors &th = KovraTheme::current();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, th.dark ? QColor(0x20, 0x26, 0x2B) : QColor(0xF5, 0xF6, 0xF7));
    dessinerInitiales(*p, QRectF(r.left() + 16, r.center().y() - 22, 44, 44), c.initiales(), c.titre(), option.font);
    const int gauche = r.left() + 76;
    const int largeur = std::max(0, r.right() - 16 - gauche);
    const QString sous = c.sousTitre();
    QFont f = option.font;
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(th.onSurface);
    const QRect haut(gauche, sous.isEmpty() ? r.center().y() - 10 : r.top() + 13, largeur, 20);
    p->drawText(haut, Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(c.titre(), Qt::ElideRight, largeur));
    if (!sous.isEmpty()) {
        const bool entreprise = !c.entreprise.isEmpty();
        f.setPixelSize(entreprise ? 13 : 12);
        f.setWeight(QFont::Normal);
        p->setFont(f);
        p->setPen(entreprise ? th.onSurface : th.onSurfaceVariant);
        p->drawText(QRect(gauche, r.top() + 35, largeur, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(sous, Qt::ElideRight, largeur));
    }
    if (index.row() + 1 < m->contacts().size()) {
        p->setPen(th.divider);
        p->drawLine(QPoint(gauche, r.bottom()), QPoint(r.right(), r.bottom()));
    }
    p->restore();
}

// ---------------------------------------------------------------- Screen

ClientsDirectoryScreen::ClientsDirectoryScreen(QString tenantId, QString titre, bool peutCreer, Ouvrir ouvrir,
                                               AnnuaireTimings timings, QWidget *parent)
    : QWidget(parent), tenantId_(std::move(tenantId)), peutCreer_(peutCreer), ouvrir_(std::move(ouvrir)),
      timings_(timings)
{
    setObjectName(QStringLiteral("clientsDirectoryScreen"));
    minuteur_.setSingleShot(true);
    connect(&minuteur_, &QTimer::timeout, this, [this] { async::fireAndForget(lancerRecherche(), kTag); });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new KovraAppBar(titre);
    bar_->setRetour(true);
    bar_->setActions({menuAide(aide())});
    col->addWidget(bar_);
    recherche_ = new KovraSearchField([this](const QString &t) { surRecherche(t); }, QStringLiteral("Rechercher un nom…"));
    col->addWidget(recherche_);

    modele_ = new ModeleAnnuaire(this);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeAnnuaire"));
    vue_->setModel(modele_);
    vue_->setItemDelegate(new DelegueAnnuaire(vue_));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setFocusPolicy(Qt::NoFocus);
    vue_->setMouseTracking(true);
    vue_->setUniformItemSizes(true);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vue_->viewport()->installEventFilter(this);
    connect(vue_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ClientsDirectoryScreen::surDefilement);
    connect(vue_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ClientsDirectoryScreen::surDefilement);
    corps_ = new CorpsListeContacts(vue_, QStringLiteral("Liste des clients indisponible."));
    connect(corps_, &CorpsListeContacts::reessayer, this, [this] {
        if (!requete_.isEmpty())
            async::fireAndForget(lancerRecherche(), kTag);
        else
            async::fireAndForget(chargerPageSuivante(), kTag);
    });
    col->addWidget(corps_, 1);

    if (peutCreer_) {
        enregistrer_ = CorpsListeContacts::boutonAjout(QStringLiteral("Enregistrer"), QStringLiteral("enregistrerContact"),
                                                       this);
        connect(enregistrer_, &QPushButton::clicked, this, [this] { async::fireAndForget(enregistrerContact(), kTag); });
    }
    actualiser();
    async::fireAndForget(chargerPageSuivante(), kTag);
}

ClientsDirectoryScreen::~ClientsDirectoryScreen()
{
    minuteur_.stop();
}

QCoro::Task<void> ClientsDirectoryScreen::chargerPageSuivante()
{
    if (chargement_ || !aEncore_)
        co_return;
    QPointer<ClientsDirectoryScreen> moi(this);
    chargement_ = true;
    erreur_.reset();
    actualiser();
    const quint64 liste = generationListe_;
    std::exception_ptr echec;
    PageAnnuaire page;
    try {
        ++appelsServeur_;
        auto appel = appelerAnnuaire(tenantId_, QString(), curseur_.value_or(QString()), kPage);
        page = co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi || liste != generationListe_)
        co_return;
    if (echec) {
        erreur_ = messageErreur(echec);
    } else {
        portefeuille_ = page.scoped;
        charges_.append(page.contacts);
        if (!page.contacts.isEmpty()) {
            const ContactAnnuaire &dernier = page.contacts.last();
            curseur_ = dernier.cleNom.isEmpty() ? dernier.nom.toLower() : dernier.cleNom;
        }
        aEncore_ = !page.scoped && page.contacts.size() == kPage;
    }
    chargement_ = false;
    premierChargement_ = false;
    actualiser();
}

void ClientsDirectoryScreen::surRecherche(const QString &texte)
{
    requete_ = texte.trimmed();
    minuteur_.stop();
    if (requete_.size() >= 2) {
        enRecherche_ = true;
        minuteur_.start(timings_.rechercheMs);
    } else {
        resultats_.reset();
        enRecherche_ = false;
    }
    actualiser();
}

QCoro::Task<std::optional<QList<ContactAnnuaire>>> ClientsDirectoryScreen::chercherEnLocal(QString requete)
{
    const AppUser *u = utilisateur();
    const bool commercial = u && u->isCommercial();
    const QString uid = u ? u->uid() : QString();
    QList<db::ConversationRow> lignes;
    try {
        auto lecture = SyncCoordinator::instance().db().conversationDao().searchFts(tenantId_, requete, kLimiteRecherche);
        lignes = co_await std::move(lecture);
    } catch (...) {
        log::failure(kTag, QStringLiteral("recherche locale en échec"), messageErreur(std::current_exception()));
        co_return std::nullopt;
    }
    QList<ContactAnnuaire> out;
    for (const db::ConversationRow &l : lignes) {
        if (commercial && l.assignedTo.value_or(QString()) != uid)
            continue;
        out.append(ContactAnnuaire::depuisLigne(l));
    }
    if (out.isEmpty())
        co_return std::nullopt;
    co_return out;
}

QCoro::Task<void> ClientsDirectoryScreen::lancerRecherche()
{
    QPointer<ClientsDirectoryScreen> moi(this);
    const quint64 generation = ++generation_;
    const QString requete = requete_;
    auto locale = chercherEnLocal(requete);
    const std::optional<QList<ContactAnnuaire>> trouves = co_await std::move(locale);
    if (!moi || generation != generation_)
        co_return;
    if (trouves) {
        resultats_ = *trouves;
        enRecherche_ = false;
        erreur_.reset();
        actualiser();
        co_return;
    }
    std::exception_ptr echec;
    PageAnnuaire page;
    try {
        ++appelsServeur_;
        auto appel = appelerAnnuaire(tenantId_, requete, QString(), kLimiteRecherche);
        page = co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi || generation != generation_)
        co_return;
    if (echec) {
        // The matches of an earlier query would answer this one wrongly.
        resultats_ = QList<ContactAnnuaire>();
        erreur_ = messageErreur(echec);
    } else {
        resultats_ = page.contacts;
        portefeuille_ = page.scoped;
        erreur_.reset();
    }
    enRecherche_ = false;
    actualiser();
}

QCoro::Task<void> ClientsDirectoryScreen::ouvrirContact(ContactAnnuaire contact)
{
    QPointer<ClientsDirectoryScreen> moi(this);
    const AppUser *u = utilisateur();
    const QString uid = u ? u->uid() : QString();
    const bool admin = u && u->isAdmin();
    const bool commercial = u && u->isCommercial();
    const bool suiviParUnAutre = !admin && !contact.assigneA.isEmpty() && contact.assigneA != uid;
    if (suiviParUnAutre && commercial) {
        auto feuille = fiche(contact);
        co_await std::move(feuille);
        co_return;
    }
    if (!suiviParUnAutre && !admin && contact.assigneA.isEmpty() && u) {
        try {
            CollaborationRepository depot(tenantId_);
            auto prise = depot.assign(contact.id, uid, u->displayName());
            co_await std::move(prise);
        } catch (...) {
            // The conversation opens all the same.
            log::failure(kTag, QStringLiteral("prise en charge du client"), messageErreur(std::current_exception()));
        }
    }
    if (moi && ouvrir_)
        ouvrir_(contact.id);
}

QCoro::Task<void> ClientsDirectoryScreen::fiche(ContactAnnuaire contact)
{
    QPointer<ClientsDirectoryScreen> moi(this);
    SheetOptions options;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(this, constructeurFiche(contact, actionsTerrain(utilisateur(), contact.telephone)),
                                  options);
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!moi || !choix)
        co_return;
    auto action = agir(choix->toString(), contact);
    co_await std::move(action);
}

QCoro::Task<void> ClientsDirectoryScreen::agir(QString cle, ContactAnnuaire contact)
{
    QPointer<ClientsDirectoryScreen> moi(this);
    const AppUser *u = utilisateur();
    if (!u)
        co_return;
    const QString nomUtilisateur = u->displayName();
    const QString uid = u->uid();
    const Conversation conversation = contact.enConversation(QDateTime::currentDateTime());
    const CrochetsContacts &c = CrochetsContacts::instance();
    if (cle == QLatin1String("encaisser") && c.encaisser) {
        auto t = c.encaisser(QPointer<QWidget>(this), conversation, tenantId_);
        co_await std::move(t);
    } else if (cle == QLatin1String("contrat") && c.genererContrat) {
        auto t = c.genererContrat(QPointer<QWidget>(this), conversation, tenantId_, nomUtilisateur);
        co_await std::move(t);
    } else if (cle == QLatin1String("intervention") && c.enregistrerIntervention) {
        auto t = c.enregistrerIntervention(QPointer<QWidget>(this), nomUtilisateur, uid, conversation, tenantId_);
        co_await std::move(t);
    } else if (cle == QLatin1String("proforma") && c.factureProforma) {
        c.factureProforma(this, contact.id, contact.entreprise.isEmpty() ? contact.nom : contact.entreprise,
                          contact.telephone, contact.email);
    } else if (cle == QLatin1String("whatsapp")) {
        ouvrirLienClient(this, lienWhatsapp(chiffresTelephone(contact.telephone)));
    }
}

QCoro::Task<void> ClientsDirectoryScreen::enregistrerContact()
{
    QPointer<ClientsDirectoryScreen> moi(this);
    if (const auto &feuille = CrochetsContacts::instance().ajouterContacts) {
        auto ouverture = feuille(QPointer<QWidget>(this));
        co_await std::move(ouverture);
    }
    if (!moi)
        co_return;
    ++generationListe_;
    ++generation_;
    charges_.clear();
    curseur_.reset();
    aEncore_ = true;
    premierChargement_ = true;
    resultats_.reset();
    chargement_ = false;
    minuteur_.stop();
    enRecherche_ = false;
    requete_.clear();
    recherche_->setTexte(QString());
    actualiser();
    auto page = chargerPageSuivante();
    co_await std::move(page);
}

void ClientsDirectoryScreen::surDefilement()
{
    if (!requete_.isEmpty() || corps_->page() != CorpsListeContacts::Page::liste)
        return;
    if (CorpsListeContacts::presDeLaFin(vue_, kMargeDefilement))
        async::fireAndForget(chargerPageSuivante(), kTag);
}

// ---------------------------------------------------------------- Drawing

QList<ContactAnnuaire> ClientsDirectoryScreen::listeAffichee() const
{
    if (requete_.isEmpty())
        return charges_;
    return resultats_.value_or(QList<ContactAnnuaire>());
}

QString ClientsDirectoryScreen::ligneCompte() const
{
    if (!requete_.isEmpty())
        return enRecherche_ ? QStringLiteral("Recherche…")
                            : QStringLiteral("%1 résultat(s)").arg(listeAffichee().size());
    if (portefeuille_)
        return QStringLiteral("%1 client(s) de votre portefeuille").arg(charges_.size());
    QString out = QStringLiteral("%1 contact(s) chargé(s)").arg(charges_.size());
    if (aEncore_)
        out += QStringLiteral(" — faites défiler pour la suite");
    return out;
}

QString ClientsDirectoryScreen::messageVide() const
{
    if (!requete_.isEmpty())
        return enRecherche_ ? QStringLiteral("Recherche en cours…") : QStringLiteral("Aucun contact trouvé.");
    if (peutCreer_)
        return QStringLiteral("Aucun client pour l'instant.\nTouchez « Enregistrer » pour ajouter votre premier "
                              "prospect.");
    return QStringLiteral("Aucun contact enregistré.");
}

QString ClientsDirectoryScreen::etat() const
{
    return corps_->etat();
}

QPushButton *ClientsDirectoryScreen::boutonReessayer() const
{
    return corps_->boutonReessayer();
}

void ClientsDirectoryScreen::actualiser()
{
    const QList<ContactAnnuaire> affichee = listeAffichee();
    const bool pied = requete_.isEmpty() && aEncore_ && !affichee.isEmpty();
    modele_->setContacts(affichee, pied);
    if (pied)
        CorpsListeContacts::poserAnneauDePied(vue_, modele_->index(int(affichee.size())));
    CorpsListeContacts::Etat e;
    e.rienCharge = premierChargement_ && charges_.isEmpty();
    e.enCours = enRecherche_ || chargement_;
    e.erreur = erreur_;
    // A failed search shows its error: the matches of another query would mislead.
    e.sansDonnees = affichee.isEmpty();
    e.afficheeVide = affichee.isEmpty();
    e.ligneCompte = ligneCompte();
    e.messageVide = messageVide();
    corps_->afficher(e);
    placerBouton();
}

void ClientsDirectoryScreen::placerBouton()
{
    CorpsListeContacts::placerBoutonAjout(enregistrer_, QSize(150, 48));
}

void ClientsDirectoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placerBouton();
}

bool ClientsDirectoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vue_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex index = vue_->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && index.isValid() && index.row() < modele_->contacts().size())
            async::fireAndForget(ouvrirContact(modele_->contacts().at(index.row())), kTag);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kovra
