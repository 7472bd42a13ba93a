#include "ui/donnees/donnees_screen.h"

#include "services/texte_erreur.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/donnees/fiche_registre.h"
#include "utils/async.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("DONNEES");
const QColor kRouge = QColor(0xD3, 0x2F, 0x2F);

const AideEcran kAideDonnees{
    .titre = QStringLiteral("Données personnelles et incidents"),
    .introduction = QStringLiteral(
        "Deux registres que la loi et le Manuel des procédures imposent : les demandes des clients sur leurs données "
        "(accès, effacement, suppression du compte…), à traiter sous trente jours, et les incidents de sécurité "
        "(appareil perdu, mot de passe divulgué…), à signaler le jour même."),
    .etapes = {{QStringLiteral("Enregistrer une demande"),
                QStringLiteral("Onglet « Demandes » › « Enregistrer une demande » : le nom, le téléphone, la nature et ce "
                               "que la personne demande. Faites-le le jour même ; n'y répondez pas vous-même. Le "
                               "référent désigné est prévenu.")},
               {QStringLiteral("Instruire (référent)"),
                QStringLiteral("« Identité vérifiée » (dites comment : numéro rappelé, élément connu de la personne "
                               "seule), puis « Exécutée » avec la décision, ou « Refusée » avec le motif. « Prolonger » "
                               "repousse l'échéance de trente jours une fois, motif à communiquer au demandeur.")},
               {QStringLiteral("Signaler un incident"),
                QStringLiteral("Onglet « Incidents » › « Signaler un incident » : la nature, quand vous l'avez constaté, "
                               "ce qui s'est passé. Le Responsable des Opérations et la Direction sont prévenus "
                               "aussitôt.")},
               {QStringLiteral("Consigner (Direction)"),
                QStringLiteral("« Consigner » sur l'incident : données et personnes concernées, cause probable, mesures "
                               "prises et leur effet, autorité ou personnes informées.")}},
    .casTitre = QStringLiteral("Une cliente veut supprimer son compte"),
    .cas = {QStringLiteral("Lundi, une gérante écrit sur WhatsApp qu'elle veut supprimer son compte. L'agent enregistre "
                           "la demande « Suppression du compte » : échéance dans 30 jours."),
            QStringLiteral("Mardi, le référent la rappelle au numéro du dossier et vérifie la date de son dernier "
                           "abonnement : « Identité vérifiée »."),
            QStringLiteral("Jeudi, le compte est supprimé : « Exécutée », décision « compte supprimé, données hébergées "
                           "effacées dans 90 jours, pièces comptables conservées ».")},
    .bonASavoir = {QStringLiteral("Une demande dont l'auteur n'est pas identifié n'est jamais exécutée."),
                   QStringLiteral("Le référent reçoit chaque matin les demandes à cinq jours ou moins de leur échéance. "
                                  "L'administration le désigne avec « Désigner le référent des données »."),
                   QStringLiteral("Le registre des incidents n'est lu que par la Direction ; chacun voit ses propres "
                                  "signalements."),
                   QStringLiteral("Aucun incident ne se communique à un client ni sur un réseau social : cela relève "
                                  "de la Direction.")},
};

// The error's text for the user: a server function's own message, else the
// failure's text form.
QString messageDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const CallableException &c) {
        return c.message();
    } catch (...) {
        return texteErreur(std::current_exception());
    }
}

QCoro::Task<void> lister(DonneesRepository depot, std::function<void(std::optional<RegistresDonnees>, QString)> fin)
{
    try {
        fin(co_await depot.lister(), QString());
    } catch (...) {
        fin(std::nullopt, messageDe(std::current_exception()));
    }
}

QCoro::Task<void> envoyer(DonneesRepository depot, EntreeRegistre entree, std::function<void(std::optional<QString>)> fin)
{
    try {
        co_await depot.appeler(std::move(entree));
    } catch (...) {
        fin(messageDe(std::current_exception()));
        co_return;
    }
    fin(std::nullopt);
}

QCoro::Task<void> candidats(QString tenantId, std::function<void(QList<CandidatReferent>)> fin)
{
    try {
        fin(co_await DonneesRepository::candidatsReferent(std::move(tenantId)));
    } catch (...) {
        // The choice ends silently when the users cannot be read.
    }
}

QLabel *ligne(const QString &texte, bool gris = false)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (gris)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

QWidget *defilant(QWidget *contenu)
{
    auto *zone = new QScrollArea;
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidget(contenu);
    return zone;
}

QFrame *cadre(const QString &nom)
{
    const ThemeColors &c = KovraTheme::current();
    auto *f = new QFrame;
    f->setObjectName(nom);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                         .arg(nom, KovraTheme::css(c.surface), KovraTheme::css(c.divider)));
    return f;
}

// A request's card: its head opens and closes its details on a click.
class CarteDemande : public QFrame
{
public:
    CarteDemande(const QString &nom, QWidget *details) : details_(details)
    {
        setObjectName(nom);
        setCursor(Qt::PointingHandCursor);
        details_->setVisible(false);
    }
    void basculer() { details_->setVisible(!details_->isVisible()); }
    bool ouverte() const { return details_->isVisible(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            basculer();
        QFrame::mouseReleaseEvent(event);
    }

private:
    QWidget *details_;
};

} // namespace

DonneesScreen::DonneesScreen(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("donneesScreen"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    racine->addWidget(construireBarre());

    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    racine->addWidget(corps, 1);

    auto *attente = new QWidget;
    auto *attenteLayout = new QVBoxLayout(attente);
    auto *progres = new QProgressBar;
    progres->setRange(0, 0);
    progres->setTextVisible(false);
    progres->setMaximumWidth(160);
    attenteLayout->addStretch(1);
    attenteLayout->addWidget(progres, 0, Qt::AlignCenter);
    attenteLayout->addStretch(1);
    pile_->addWidget(attente);

    texteErreur_ = new QLabel;
    texteErreur_->setObjectName(QStringLiteral("donneesErreur"));
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    texteErreur_->setMargin(24);
    pile_->addWidget(texteErreur_);

    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("donneesPages"));
    pile_->addWidget(pages_);
    connect(onglets_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    charger();
}

QWidget *DonneesScreen::construireBarre()
{
    auto *barre = new KovraAppBar(QStringLiteral("Données et incidents"));
    barre->setRetour(options_.retour);
    onglets_ = new QTabBar;
    onglets_->setObjectName(QStringLiteral("donneesOnglets"));
    onglets_->setExpanding(true);
    onglets_->setDrawBase(false);
    onglets_->addTab(QStringLiteral("Demandes"));
    onglets_->addTab(QStringLiteral("Incidents"));
    onglets_->setVisible(false);
    barre->setBottom(onglets_);
    barre->setActions({static_cast<QWidget *>(menuAide(kAideDonnees))});
    return barre;
}

void DonneesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (premiereImage_)
        return;
    premiereImage_ = true;
    if (!options_.personne.isEmpty()) {
        QPointer<DonneesScreen> moi(this);
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                moi->nouvelleDemande();
        });
    }
}

void DonneesScreen::charger()
{
    const quint64 g = ++generation_;
    QPointer<DonneesScreen> moi(this);
    async::fireAndForget(lister(depot_,
                                [moi, g](std::optional<RegistresDonnees> r, QString erreur) {
                                    if (!moi || moi->generation_ != g)
                                        return;
                                    if (r)
                                        moi->registres_ = std::move(r);
                                    else
                                        moi->erreur_ = erreur;
                                    moi->afficher();
                                    Q_EMIT moi->charge();
                                }),
                         kTag);
}

void DonneesScreen::afficher()
{
    if (erreur_) {
        texteErreur_->setText(*erreur_);
        onglets_->setVisible(false);
        pile_->setCurrentWidget(texteErreur_);
        return;
    }
    if (!registres_)
        return;
    while (pages_->count() > 0) {
        QWidget *w = pages_->widget(0);
        pages_->removeWidget(w);
        w->deleteLater();
    }
    pages_->addWidget(ongletDemandes(*registres_));
    pages_->addWidget(ongletIncidents(*registres_));
    pages_->setCurrentIndex(onglets_->currentIndex());
    onglets_->setVisible(true);
    pile_->setCurrentWidget(pages_);
}

QWidget *DonneesScreen::ongletDemandes(const RegistresDonnees &r)
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("ongletDemandes"));
    auto *v = new QVBoxLayout(contenu);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    auto *nouvelle = new QPushButton(Icones::icone(QStringLiteral("add"), KovraTheme::current().onPrimary),
                                     QStringLiteral("Enregistrer une demande"));
    nouvelle->setObjectName(QStringLiteral("enregistrerDemande"));
    nouvelle->setProperty("kovraRole", QStringLiteral("raised"));
    nouvelle->setMinimumHeight(40);
    connect(nouvelle, &QPushButton::clicked, this, [this] { nouvelleDemande(); });
    v->addWidget(nouvelle);
    if (r.direction) {
        auto *referent = new QPushButton(
            Icones::icone(QStringLiteral("manage_accounts"), KovraTheme::current().primary),
            (r.referentUid.isEmpty() ? QStringLiteral("Désigner") : QStringLiteral("Changer"))
                + QStringLiteral(" le référent des données"));
        referent->setObjectName(QStringLiteral("designerReferent"));
        referent->setProperty("kovraRole", QStringLiteral("text"));
        connect(referent, &QPushButton::clicked, this, [this] { designerReferent(); });
        v->addWidget(referent, 0, Qt::AlignLeft);
    }
    if (!r.instruit) {
        auto *note = ligne(QStringLiteral("La demande est transmise au référent des données, qui l’instruit. "
                                          "N’y répondez pas vous-même."),
                           true);
        note->setObjectName(QStringLiteral("noteReferent"));
        v->addWidget(note);
    }
    for (const DemandeDonnees &d : r.demandes)
        v->addWidget(carteDemande(d));
    v->addStretch(1);
    return defilant(contenu);
}

QWidget *DonneesScreen::carteDemande(const DemandeDonnees &d)
{
    auto *details = new QWidget;
    auto *dv = new QVBoxLayout(details);
    dv->setContentsMargins(36, 4, 0, 0);
    if (!d.details.isEmpty())
        dv->addWidget(ligne(d.details));
    if (!d.verification.isEmpty())
        dv->addWidget(ligne(QStringLiteral("Vérification : ") + d.verification));
    if (!d.decision.isEmpty())
        dv->addWidget(ligne(QStringLiteral("Décision : ") + d.decision));
    if (!d.motif.isEmpty())
        dv->addWidget(ligne(QStringLiteral("Motif : ") + d.motif));
    if (const QStringList actions = d.actions(); !actions.isEmpty()) {
        auto *rangee = new QHBoxLayout;
        rangee->setSpacing(8);
        for (const QString &statut : actions) {
            const ActionDemande action = *ActionDemande::pour(statut);
            auto *b = new QPushButton(action.bouton);
            b->setObjectName(QStringLiteral("action_") + statut);
            b->setProperty("kovraRole", QStringLiteral("outlined"));
            connect(b, &QPushButton::clicked, this, [this, d, action] { this->statut(d, action); });
            rangee->addWidget(b);
        }
        rangee->addStretch(1);
        dv->addLayout(rangee);
    }

    auto *carte = new CarteDemande(QStringLiteral("demande_") + d.id, details);
    const ThemeColors &c = KovraTheme::current();
    carte->setStyleSheet(QStringLiteral("QFrame#demande_%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(d.id, KovraTheme::css(c.surface), KovraTheme::css(c.divider)));
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(12, 10, 12, 10);
    auto *tete = new QHBoxLayout;
    auto *icone = new QLabel;
    icone->setObjectName(QStringLiteral("iconeDemande"));
    icone->setProperty("urgente", d.urgente());
    icone->setPixmap(Icones::pixmap(QStringLiteral("lock_person"), 22,
                                    d.urgente() ? kRouge : KovraTheme::current().onSurface, devicePixelRatioF()));
    tete->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    auto *titre = new QLabel(d.client + QStringLiteral(" · ") + d.natureLibelle);
    QFont ft = titre->font();
    ft.setBold(true);
    titre->setFont(ft);
    titre->setWordWrap(true);
    textes->addWidget(titre);
    QString sous = d.statutLibelle;
    if (d.joursRestants)
        sous += QStringLiteral(" · %1 j restants").arg(*d.joursRestants);
    sous += QStringLiteral(" · reçue le ") + registre::dateFr(d.recueLe);
    auto *sousTitre = ligne(sous, true);
    sousTitre->setObjectName(QStringLiteral("sousTitreDemande"));
    if (d.urgente())
        sousTitre->setStyleSheet(QStringLiteral("color: %1;").arg(kRouge.name()));
    textes->addWidget(sousTitre);
    tete->addLayout(textes, 1);
    v->addLayout(tete);
    v->addWidget(details);
    return carte;
}

QWidget *DonneesScreen::ongletIncidents(const RegistresDonnees &r)
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("ongletIncidents"));
    auto *v = new QVBoxLayout(contenu);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    auto *signalement = new QPushButton(Icones::icone(QStringLiteral("warning_amber"), Qt::white),
                                        QStringLiteral("Signaler un incident"));
    signalement->setObjectName(QStringLiteral("signalerIncident"));
    signalement->setMinimumHeight(40);
    signalement->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 20px;"
                                              " padding: 0 20px; font-weight: 600; }")
                                   .arg(kRouge.name()));
    connect(signalement, &QPushButton::clicked, this, [this] { signaler(); });
    v->addWidget(signalement);
    if (!r.direction) {
        auto *note = ligne(QStringLiteral("Le registre est tenu par la Direction. Vous voyez ici vos propres signalements."), true);
        note->setObjectName(QStringLiteral("noteDirection"));
        v->addWidget(note);
    }
    for (const IncidentDonnees &i : r.incidents)
        v->addWidget(carteIncident(i, r.direction));
    v->addStretch(1);
    return defilant(contenu);
}

QWidget *DonneesScreen::carteIncident(const IncidentDonnees &i, bool direction)
{
    QFrame *carte = cadre(QStringLiteral("incident_") + i.id);
    auto *h = new QHBoxLayout(carte);
    h->setContentsMargins(12, 10, 12, 10);
    auto *icone = new QLabel;
    icone->setObjectName(QStringLiteral("iconeIncident"));
    icone->setProperty("clos", i.clos());
    icone->setPixmap(Icones::pixmap(i.clos() ? QStringLiteral("verified") : QStringLiteral("warning_amber"), 22,
                                    i.clos() ? KovraTheme::current().onSurfaceVariant : kRouge, devicePixelRatioF()));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    auto *titre = new QLabel(i.natureLibelle + QStringLiteral(" · ") + i.parNom);
    QFont ft = titre->font();
    ft.setBold(true);
    titre->setFont(ft);
    titre->setWordWrap(true);
    v->addWidget(titre);
    v->addWidget(ligne(registre::dateFr(i.constatLe), true));
    if (!i.description.isEmpty())
        v->addWidget(ligne(i.description));
    if (!i.mesures.isEmpty())
        v->addWidget(ligne(QStringLiteral("Mesures : ") + i.mesures));
    h->addLayout(v, 1);
    if (direction && !i.clos()) {
        auto *consigner = new QPushButton(QStringLiteral("Consigner"));
        consigner->setObjectName(QStringLiteral("consigner_") + i.id);
        consigner->setProperty("kovraRole", QStringLiteral("text"));
        connect(consigner, &QPushButton::clicked, this, [this, i] { this->consigner(i); });
        h->addWidget(consigner, 0, Qt::AlignTop);
    }
    return carte;
}

FicheRegistre *DonneesScreen::nouvelleDemande()
{
    const QString conversationId = options_.conversationId;
    QPointer<DonneesScreen> moi(this);
    return FicheRegistre::ouvrir(
        this, QStringLiteral("Enregistrer une demande"),
        {{QStringLiteral("client"), QStringLiteral("Nom du demandeur"), 1},
         {QStringLiteral("telephone"), QStringLiteral("Téléphone"), 1},
         {QStringLiteral("canal"), QStringLiteral("Reçue par (WhatsApp, appel, e-mail…)"), 1},
         {QStringLiteral("details"), QStringLiteral("Ce que la personne demande"), 3}},
        registre::naturesDemande(), QStringLiteral("Nature de la demande"),
        {{QStringLiteral("client"), options_.personne}, {QStringLiteral("telephone"), options_.telephone}},
        [moi, conversationId](std::optional<QVariantMap> v) {
            if (moi && v)
                moi->appel(DonneesRepository::demandeCreer(*v, v->value(QStringLiteral("_choix")).toString(), conversationId));
        });
}

FicheRegistre *DonneesScreen::statut(const DemandeDonnees &demande, const ActionDemande &action)
{
    QPointer<DonneesScreen> moi(this);
    const QString id = demande.id;
    return FicheRegistre::ouvrir(this, action.titre, {{action.cle, action.libelle, 3}}, {}, {}, {},
                                 [moi, id, action](std::optional<QVariantMap> v) {
                                     if (moi && v)
                                         moi->appel(DonneesRepository::demandeStatut(id, action, v->value(action.cle).toString()));
                                 });
}

FicheRegistre *DonneesScreen::signaler()
{
    QPointer<DonneesScreen> moi(this);
    return FicheRegistre::ouvrir(
        this, QStringLiteral("Signaler un incident"),
        {{QStringLiteral("description"), QStringLiteral("Ce qui s’est passé, quand et comment vous l’avez constaté"), 4}},
        registre::naturesIncident(), QStringLiteral("Nature"), {}, [moi](std::optional<QVariantMap> v) {
            if (moi && v)
                moi->appel(DonneesRepository::incidentSignaler(v->value(QStringLiteral("_choix")).toString(),
                                                               v->value(QStringLiteral("description")).toString()));
        });
}

FicheRegistre *DonneesScreen::consigner(const IncidentDonnees &incident)
{
    QPointer<DonneesScreen> moi(this);
    const QString id = incident.id;
    return FicheRegistre::ouvrir(
        this, QStringLiteral("Consigner l’incident"),
        {{QStringLiteral("donnees"), QStringLiteral("Données concernées"), 2},
         {QStringLiteral("personnes"), QStringLiteral("Personnes concernées"), 2},
         {QStringLiteral("cause"), QStringLiteral("Cause probable"), 2},
         {QStringLiteral("mesures"), QStringLiteral("Mesures prises (obligatoire)"), 3},
         {QStringLiteral("effet"), QStringLiteral("Effet des mesures"), 2}},
        registre::informations(), QStringLiteral("Information"), {}, [moi, id](std::optional<QVariantMap> v) {
            if (moi && v)
                moi->appel(DonneesRepository::incidentConsigner(id, *v, v->value(QStringLiteral("_choix")).toString()));
        });
}

void DonneesScreen::designerReferent()
{
    QPointer<DonneesScreen> moi(this);
    async::fireAndForget(
        candidats(options_.tenantId,
                  [moi](QList<CandidatReferent> liste) {
                      if (!moi)
                          return;
                      KovraSheet *feuille = KovraSheet::ouvrir(moi, [liste](KovraSheet &sheet) -> QWidget * {
                          auto *contenu = new QWidget;
                          contenu->setObjectName(QStringLiteral("choixReferent"));
                          auto *v = new QVBoxLayout(contenu);
                          v->setContentsMargins(0, 0, 0, 12);
                          v->addWidget(new SheetHeader(QStringLiteral("Référent des données")));
                          auto *noms = new QListWidget;
                          noms->setObjectName(QStringLiteral("listeReferents"));
                          noms->setFrameShape(QFrame::NoFrame);
                          for (const CandidatReferent &c : liste) {
                              auto *item = new QListWidgetItem(c.nom, noms);
                              item->setData(Qt::UserRole, c.uid);
                              item->setSizeHint(QSize(0, 44));
                          }
                          v->addWidget(noms, 1);
                          QObject::connect(noms, &QListWidget::itemClicked, &sheet, [&sheet](QListWidgetItem *item) {
                              sheet.fermer(item->data(Qt::UserRole));
                          });
                          return contenu;
                      }, [] {
                          SheetOptions o;
                          o.closeButton = false; // the header has its own
                          return o;
                      }());
                      if (!feuille)
                          return;
                      QObject::connect(feuille, &KovraSheet::fermee, moi,
                                       [moi](const QVariant &uid, bool choisi) {
                                           if (moi && choisi)
                                               moi->appel(DonneesRepository::referent(uid.toString()));
                                       });
                  }),
        kTag);
}

void DonneesScreen::appel(EntreeRegistre entree)
{
    QPointer<DonneesScreen> moi(this);
    const QString titre = entree.titreErreur;
    async::fireAndForget(envoyer(depot_, std::move(entree),
                                 [moi, titre](std::optional<QString> erreur) {
                                     if (!moi)
                                         return;
                                     if (erreur)
                                         moi->montrerErreur(titre, *erreur);
                                     else
                                         moi->charger();
                                 }),
                         kTag);
}

void DonneesScreen::montrerErreur(const QString &titre, const QString &texte)
{
    async::fireAndForget(afficherErreur(QPointer<QWidget>(this), texte, titre), kTag);
}

} // namespace kovra
