#include "ui/handoffs/handoffs_screen.h"

#include "services/texte_erreur.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/bandeau_plafond.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/handoffs/contact_client.h"
#include "ui/handoffs/handoff_digest_sheet.h"
#include "ui/handoffs/rangee_filtres.h"
#include "utils/async.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kovra {

const AideEcran kAideHandoffs{
    .titre = QStringLiteral("Les clients à rappeler"),
    .introduction = QStringLiteral(
        "L'écran rassemble les clients qui attendent un humain : une commande prise par l'agent IA, une question "
        "qu'il a passée à l'équipe, ou un client mis en attente par un agent. Un client reste dans la liste jusqu'à "
        "ce qu'une personne le marque résolu."),
    .etapes =
        {{QStringLiteral("Filtrer"),
          QStringLiteral("« En attente » ou « Résolus » choisit la liste. « Période » s'ouvre sur « Toutes les dates » ; "
                         "« Aujourd'hui », « Cette semaine », « Ce mois » et « Entre deux dates » la réduisent. « Ville » "
                         "apparaît quand plusieurs villes sont concernées. Le champ « Nom, entreprise, numéro, ville… » "
                         "cherche dans la liste.")},
         {QStringLiteral("Repérer l'urgence"),
          QStringLiteral("Un bandeau rouge compte les clients qui attendent depuis plus de 24 h, et ceux qui attendent "
                         "depuis plus de trois jours. Sur chaque carte, la pastille donne l'attente : orange après 24 h, "
                         "rouge après 72 h. Les cartes sont rangées en deux groupes : « Commandes à traiter » et « En "
                         "attente d'un humain ».")},
         {QStringLiteral("Lire une carte"),
          QStringLiteral("La carte porte le client, son entreprise, ce qu'il demande, son numéro, sa ville, « relancé … "
                         "fois » s'il est revenu sans réponse, et « mis en attente par l'équipe » quand ce n'est pas "
                         "l'IA qui l'a passé.")},
         {QStringLiteral("Contacter le client"),
          QStringLiteral("Touchez la carte pour ouvrir la discussion. Les boutons ronds « Écrire sur WhatsApp », "
                         "« Appeler » et « Envoyer un e-mail » s'utilisent directement ; un bouton grisé signale une "
                         "coordonnée absente.")},
         {QStringLiteral("Clore ou rouvrir"),
          QStringLiteral("« Résolu » retire le client de l'attente, à votre nom. Dans « Résolus », « Rouvrir » le remet "
                         "en attente.")},
         {QStringLiteral("Le résumé du jour"),
          QStringLiteral(
              "L'icône « Résumé WhatsApp du jour » règle l'envoi automatique, chaque jour, au responsable de chaque "
              "ville, des clients que l'agent IA a mis en attente (commandes et reprises) ET qui sont à l'étape "
              "« Livraison planifiée ». Un client mis en attente par un collègue n'y figure pas : ce collègue le suit "
              "déjà. Sans étape « Livraison planifiée », toutes les mises en attente de l'agent. « Envoyer le résumé "
              "chaque jour », « Heure d'envoi », un numéro par ville, un « Numéro de repli (toutes les autres) » et le "
              "modèle approuvé utilisé hors fenêtre de 24 h.")}},
    .casTitre = QStringLiteral("Une commande passée par l'agent IA un samedi soir"),
    .cas = {QStringLiteral("Samedi à 21 h, un client de Lubumbashi commande 3 rouleaux de papier thermique (15 USD) à "
                           "l'agent IA, qui lui promet un rappel."),
            QStringLiteral("Lundi à 9 h, la carte est sous « Commandes à traiter » avec la pastille orange : plus de "
                           "24 h d'attente. Le bandeau rouge dit « 1 client(s) attendent depuis plus de 24 h »."),
            QStringLiteral("Vous touchez « Appeler », confirmez la livraison de l'après-midi, puis touchez « Résolu ». "
                           "La carte passe dans « Résolus », à votre nom.")},
    .bonASavoir =
        {QStringLiteral("Seul un humain retire un client de la liste : le temps qui passe ne le fait jamais. C'est "
                        "pourquoi la période s'ouvre sur « Toutes les dates » : un client oublié depuis un mois doit "
                        "rester visible."),
         QStringLiteral("La liste lit les 1 000 premiers clients. Au-delà, un bandeau le dit et « Charger plus » en "
                        "ajoute 1 000."),
         QStringLiteral("Sortir un client de l'attente depuis sa discussion le retire aussi d'ici."),
         QStringLiteral("L'icône du résumé du jour n'apparaît qu'aux comptes qui ont le droit « Voir les clients à "
                        "rappeler ». Rien ne part tant que « Envoyer le résumé chaque jour » est éteint.")},
};

namespace {

const QColor kTeal(0x00, 0x89, 0x7B);
const QColor kIndigo(0x39, 0x49, 0xAB);
const QColor kRouge(0xE4, 0x32, 0x2B);
const QColor kOrange(0xF5, 0x7C, 0x00);
const QColor kVert(0x38, 0x8E, 0x3C);
const QString kSep = QStringLiteral("  ·  ");

const AppUser *utilisateur()
{
    const ContexteSession &s = ContexteSession::instance();
    return s.auth() && s.auth()->user() ? &*s.auth()->user() : nullptr;
}

QString styleSegment()
{
    const ThemeColors &t = KovraTheme::current();
    return QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px solid %2;"
                          " padding: 6px 14px; min-height: 20px; }"
                          "QPushButton#segmentGauche { border-top-left-radius: 16px; border-bottom-left-radius: 16px;"
                          " border-right: none; }"
                          "QPushButton#segmentDroit { border-top-right-radius: 16px; border-bottom-right-radius: 16px; }"
                          "QPushButton:checked { background-color: %3; color: %4; font-weight: 600; }")
        .arg(KovraTheme::css(t.onSurfaceVariant), KovraTheme::css(t.outline), KovraTheme::css(t.primaryContainer),
             KovraTheme::css(t.onPrimaryContainer));
}

QLabel *libelle(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setProperty("kovraRole", QStringLiteral("emptyText"));
    return l;
}

CarteClient carteDe(const AiHandoff &h, const QDateTime &maintenant)
{
    const QColor groupe = h.estCommande() ? kTeal : kIndigo;
    const int u = h.urgence(maintenant);
    const QColor urgence = u >= 3 ? kRouge : u == 2 ? kOrange : KovraTheme::current().onSurfaceVariant;
    CarteClient c;
    c.cle = h.conversationId;
    c.titre = h.titre();
    c.initiales = initialesHandoff(c.titre);
    c.couleurAvatar = groupe;
    if (!h.entreprise.isEmpty() && h.entreprise != h.contactName)
        c.sousTitre = h.entreprise;
    if (u >= 2)
        c.bordure = urgence;
    if (h.estResolu()) {
        c.pastille = QStringLiteral("résolu");
        c.couleurPastille = kVert;
    } else {
        c.pastille = h.age(maintenant);
        c.couleurPastille = urgence;
        c.alerte = u >= 2;
    }
    c.demande = h.detail.isEmpty() ? h.motif : h.detail;
    QStringList infos;
    if (!h.phone.isEmpty())
        infos.append(telephoneAffiche(h.phone));
    if (!h.city.isEmpty())
        infos.append(h.city);
    if (h.rappels > 0)
        infos.append(QStringLiteral("relancé %1 fois").arg(h.rappels));
    if (!h.estResolu() && !h.parIa)
        infos.append(QStringLiteral("mis en attente par l'équipe"));
    if (h.estResolu() && !h.resolvedByName.isEmpty())
        infos.append(QStringLiteral("par ") + h.resolvedByName);
    c.infos = infos.join(kSep);
    c.appelPossible = !h.phone.isEmpty();
    c.emailPossible = !h.email.isEmpty();
    if (h.estResolu()) {
        c.action = QStringLiteral("Rouvrir");
        c.iconeAction = QStringLiteral("undo");
        c.couleurAction = groupe;
        c.actionPleine = false;
    } else {
        c.action = QStringLiteral("Résolu");
        c.iconeAction = QStringLiteral("check");
        c.couleurAction = groupe;
    }
    return c;
}

LigneCartes entete(const QString &icone, const QString &titre, const QColor &couleur, qsizetype n)
{
    LigneCartes l;
    l.entete = true;
    l.icone = icone;
    l.titre = titre + QStringLiteral(" · ") + QString::number(n);
    l.couleur = couleur;
    return l;
}

} // namespace

QString texteErreurListe(const QString &erreur)
{
    return erreur.contains(QStringLiteral("index")) ? HandoffsScreen::kTexteIndex : erreur;
}

QString initialesHandoff(const QString &titre)
{
    QString t = titre;
    t.remove(QLatin1Char('+'));
    const QStringList mots = t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (mots.isEmpty())
        return QStringLiteral("?");
    if (mots.size() == 1)
        return mots.first().left(2).toUpper();
    return (mots.at(0).left(1) + mots.at(1).left(1)).toUpper();
}

// The status change of one card, kept by the task while the screen may go.
struct ChangementStatut
{
    static QCoro::Task<void> executer(QPointer<HandoffsScreen> ecran, AiHandoffRepository depot, AiHandoff record,
                                      QString status, QString nom)
    {
        std::exception_ptr echec;
        try {
            QCoro::Task<void> appel = depot.setStatus(status, nom, record.conversationId, record.id);
            co_await std::move(appel);
        } catch (...) {
            echec = std::current_exception();
        }
        if (ecran)
            ecran->terminer(record.conversationId);
        if (echec) {
            QCoro::Task<void> dialogue = afficherErreurRacine(echec);
            co_await std::move(dialogue);
            co_return;
        }
        const QString texte = record.titre() + (status == AiHandoff::kResolved ? QStringLiteral(" : marqué résolu.")
                                                                                : QStringLiteral(" : remis en attente."));
        MessagerAuPremierPlan::afficher(ecran, status == AiHandoff::kResolved ? BarreMessage::succes(texte)
                                                                               : BarreMessage::info(texte));
    }
};

HandoffsScreen::HandoffsScreen(bool showBack, QWidget *parent) : HandoffsScreen(showBack, Options{}, parent) {}

HandoffsScreen::HandoffsScreen(bool showBack, Options options, QWidget *parent)
    : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("handoffsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    barre_ = new KovraAppBar(QStringLiteral("Clients à rappeler"));
    barre_->setRetour(showBack);
    layout->addWidget(barre_);

    const AppUser *user = utilisateur();
    if (!user || user->tenantId().isEmpty()) {
        auto *aucune = libelle(QStringLiteral("Aucune entreprise."));
        aucune->setObjectName(QStringLiteral("aucuneEntreprise"));
        aucune->setAlignment(Qt::AlignCenter);
        layout->addWidget(aucune, 1);
        return;
    }
    nomUtilisateur_ = user->displayName();
    depot_ = std::make_unique<AiHandoffRepository>(user->tenantId(), nullptr,
                                                   options_.client.value_or(CallableClient()));

    QList<QWidget *> actions;
    if (user->mayHandoffs()) {
        resume_ = new QToolButton;
        resume_->setObjectName(QStringLiteral("boutonResume"));
        resume_->setIcon(Icones::icone(QStringLiteral("schedule_send"), Qt::white));
        resume_->setIconSize(QSize(24, 24));
        resume_->setToolTip(QStringLiteral("Résumé WhatsApp du jour"));
        resume_->setAutoRaise(true);
        resume_->setCursor(Qt::PointingHandCursor);
        connect(resume_, &QToolButton::clicked, this, &HandoffsScreen::ouvrirResume);
        actions.append(resume_);
    }
    actions.append(menuAide(kAideHandoffs));
    barre_->setActions(actions);

    // Filters, search, cap and urgency above the cards.
    auto *haut = new QWidget;
    haut->setObjectName(QStringLiteral("hautHandoffs"));
    auto *colonne = new QVBoxLayout(haut);
    colonne->setContentsMargins(0, 6, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(construireFiltres());
    recherche_ = new KovraSearchField([this](const QString &t) { chercher(t); },
                                      QStringLiteral("Nom, entreprise, numéro, ville…"), QMargins(16, 4, 16, 6));
    colonne->addWidget(recherche_);
    bandeau_ = new BandeauPlafond;
    bandeau_->setVisible(false);
    colonne->addWidget(bandeau_);
    alerte_ = new QFrame;
    alerte_->setObjectName(QStringLiteral("alerteUrgence"));
    alerte_->setStyleSheet(QStringLiteral("QFrame#alerteUrgence { border: 1px solid %1; border-radius: 10px;"
                                          " background: %2; }")
                               .arg(KovraTheme::css(kRouge), KovraTheme::css(QColor(0xE4, 0x32, 0x2B, 22))));
    auto *ligneAlerte = new QHBoxLayout(alerte_);
    ligneAlerte->setContentsMargins(12, 8, 12, 8);
    ligneAlerte->setSpacing(10);
    auto *iconeAlerte = new QLabel;
    iconeAlerte->setPixmap(Icones::pixmap(QStringLiteral("error"), 20, kRouge, devicePixelRatioF()));
    ligneAlerte->addWidget(iconeAlerte, 0, Qt::AlignTop);
    alerteTexte_ = new QLabel;
    alerteTexte_->setObjectName(QStringLiteral("texteAlerte"));
    alerteTexte_->setWordWrap(true);
    alerteTexte_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(KovraTheme::css(kRouge)));
    ligneAlerte->addWidget(alerteTexte_, 1);
    auto *marges = new QHBoxLayout;
    marges->setContentsMargins(16, 4, 16, 4);
    marges->addWidget(alerte_);
    colonne->addLayout(marges);
    alerte_->setVisible(false);
    // Over the cards' column, not the whole width of a wide window.
    haut->setMaximumWidth(DelegueCartes::kLargeurMax + 32);
    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(haut);
    layout->addLayout(centre);

    // Loading, error, empty state or the cards.
    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    pile_->addWidget(IndicateurProgression::pageAttente(32));
    erreur_ = libelle(QString());
    erreur_->setObjectName(QStringLiteral("erreurListe"));
    erreur_->setAlignment(Qt::AlignCenter);
    erreur_->setWordWrap(true);
    erreur_->setContentsMargins(24, 24, 24, 24);
    pile_->addWidget(erreur_);
    auto *vide = new QWidget;
    auto *videLayout = new QVBoxLayout(vide);
    videLayout->addStretch(1);
    videIcone_ = new QLabel;
    videIcone_->setAlignment(Qt::AlignCenter);
    videLayout->addWidget(videIcone_);
    videTexte_ = libelle(QString());
    videTexte_->setObjectName(QStringLiteral("texteVide"));
    videTexte_->setAlignment(Qt::AlignCenter);
    videTexte_->setWordWrap(true);
    videLayout->addWidget(videTexte_);
    videLayout->addStretch(2);
    pile_->addWidget(vide);
    liste_ = new ListeCartes;
    liste_->setObjectName(QStringLiteral("listeHandoffs"));
    connect(liste_, &ListeCartes::zoneTouchee, this, &HandoffsScreen::toucher);
    pile_->addWidget(liste_);
    layout->addWidget(corps, 1);

    relancer();
}

HandoffsScreen::~HandoffsScreen()
{
    flux_.cancel();
}

QWidget *HandoffsScreen::construireFiltres()
{
    auto *zone = new QWidget;
    auto *rangee = new RangeeFiltres(zone);
    rangee->setContentsMargins(16, 4, 16, 4);

    auto *segments = new QWidget;
    auto *ligne = new QHBoxLayout(segments);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(0);
    enAttente_ = new QPushButton(QStringLiteral("En attente"));
    enAttente_->setObjectName(QStringLiteral("segmentGauche"));
    resolusBouton_ = new QPushButton(QStringLiteral("Résolus"));
    resolusBouton_->setObjectName(QStringLiteral("segmentDroit"));
    auto *groupe = new QButtonGroup(segments);
    for (QPushButton *b : {enAttente_, resolusBouton_}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(styleSegment());
        groupe->addButton(b);
        ligne->addWidget(b);
    }
    enAttente_->setChecked(true);
    // Room for the bold text of the chosen side.
    for (QPushButton *b : {enAttente_, resolusBouton_}) {
        QFont gras = b->font();
        gras.setWeight(QFont::DemiBold);
        b->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(b->text()) + 34);
    }
    connect(groupe, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton *b) { choisirListe(b == resolusBouton_); });
    rangee->addWidget(segments);

    auto *periode = new QWidget;
    auto *lp = new QHBoxLayout(periode);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(8);
    lp->addWidget(libelle(QStringLiteral("Période")));
    choixPeriode_ = new QComboBox;
    choixPeriode_->setObjectName(QStringLiteral("choixPeriode"));
    for (PeriodeHandoff p : kPeriodesHandoff)
        choixPeriode_->addItem(libellePeriode(p), int(p));
    connect(choixPeriode_, &QComboBox::activated, this, [this](int index) {
        const auto p = PeriodeHandoff(choixPeriode_->itemData(index).toInt());
        if (p == PeriodeHandoff::Personnalisee)
            async::fireAndForget(choisirDeuxDates(indexPeriode_), QStringLiteral("HANDOFF"));
        else
            choisirPeriode(p);
    });
    lp->addWidget(choixPeriode_);
    rangee->addWidget(periode);

    zoneVille_ = new QWidget;
    auto *lv = new QHBoxLayout(zoneVille_);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(8);
    lv->addWidget(libelle(QStringLiteral("Ville")));
    choixVille_ = new QComboBox;
    choixVille_->setObjectName(QStringLiteral("choixVille"));
    choixVille_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(choixVille_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!majVilles_ && index >= 0)
            choisirVille(choixVille_->itemData(index).toString());
    });
    lv->addWidget(choixVille_);
    zoneVille_->setVisible(false);
    rangee->addWidget(zoneVille_);
    return zone;
}

QDateTime HandoffsScreen::maintenant() const
{
    return options_.maintenant ? options_.maintenant() : QDateTime::currentDateTime();
}

std::pair<std::optional<QDateTime>, std::optional<QDateTime>> HandoffsScreen::bornes() const
{
    if (periode_ == PeriodeHandoff::Tout)
        return {std::nullopt, std::nullopt};
    if (periode_ == PeriodeHandoff::Personnalisee && plage_) {
        const QDateTime debut(plage_->premier, QTime(0, 0));
        return {debut, QDateTime(plage_->dernier, QTime(0, 0)).addSecs(86'400)};
    }
    const auto [debut, fin] = bornesPeriode(periode_, maintenant());
    return {debut, fin};
}

void HandoffsScreen::relancer()
{
    if (!depot_)
        return;
    const auto [debut, fin] = bornes();
    const auto texteDe = [](const std::optional<QDateTime> &d) {
        return d ? d->toString(Qt::ISODate) : QStringLiteral("null");
    };
    const QString cle = (resolus_ ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|') +
                        (periode_ != PeriodeHandoff::Tout ? QStringLiteral("true") : QStringLiteral("false")) +
                        QLatin1Char('|') + texteDe(debut) + QLatin1Char('|') + texteDe(fin) + QLatin1Char('|') +
                        QString::number(plafond_);
    if (cle == cleFlux_ && flux_.active())
        return;
    // A raised cap keeps the cards shown until the longer list arrives.
    const bool memeListe = cleFlux_.section(QLatin1Char('|'), 0, 3) == cle.section(QLatin1Char('|'), 0, 3);
    cleFlux_ = cle;
    flux_.cancel();
    erreurTexte_.clear();
    if (!memeListe || !recu_) {
        recu_ = false;
        enregistrements_.clear();
        bandeau_->setChargement(false);
        actualiser();
    }
    QPointer<HandoffsScreen> self = this;
    auto surListe = [self](QList<AiHandoff> l) {
        if (self)
            self->surListe(std::move(l));
    };
    auto surErreur = [self](const backend::BackendError &e) {
        if (self)
            self->surErreur(e.message.isEmpty() ? e.toString() : e.message);
    };
    flux_ = resolus_ ? depot_->watchResolus(debut, fin, plafond_, surListe, surErreur)
                     : depot_->watchEnAttente(debut, fin, plafond_, surListe, surErreur);
}

void HandoffsScreen::surListe(QList<AiHandoff> liste)
{
    recu_ = true;
    erreurTexte_.clear();
    enregistrements_ = std::move(liste);
    bandeau_->setChargement(false);
    actualiser();
}

void HandoffsScreen::surErreur(const QString &texte)
{
    erreurTexte_ = texte;
    bandeau_->setChargement(false);
    actualiser();
}

QStringList HandoffsScreen::villes() const
{
    QStringList out;
    for (const AiHandoff &h : enregistrements_)
        if (!h.city.isEmpty() && !out.contains(h.city))
            out.append(h.city);
    std::sort(out.begin(), out.end());
    return out;
}

QList<AiHandoff> HandoffsScreen::affiches() const
{
    const QString requete = KovraSearchField::normalise(recherche_txt_);
    QList<AiHandoff> out;
    for (const AiHandoff &h : enregistrements_) {
        if (!ville_.isEmpty() && h.city != ville_)
            continue;
        if (!requete.isEmpty()) {
            const QString texte = QStringList{h.contactName, h.entreprise, h.phone, h.city, h.motif, h.detail, h.email}
                                      .join(QLatin1Char(' '));
            if (!KovraSearchField::normalise(texte).contains(requete))
                continue;
        }
        out.append(h);
    }
    return out;
}

QString HandoffsScreen::etat() const
{
    if (!pile_)
        return QStringLiteral("vide");
    switch (pile_->currentIndex()) {
    case 0: return QStringLiteral("chargement");
    case 1: return QStringLiteral("erreur");
    case 2: return QStringLiteral("vide");
    default: return QStringLiteral("liste");
    }
}

void HandoffsScreen::actualiserVilles()
{
    const QStringList villes = this->villes();
    majVilles_ = true;
    choixVille_->clear();
    choixVille_->addItem(QStringLiteral("Toutes"), QString());
    for (const QString &v : villes)
        choixVille_->addItem(v, v);
    const int index = choixVille_->findData(ville_);
    choixVille_->setCurrentIndex(index < 0 ? 0 : index);
    majVilles_ = false;
    zoneVille_->setVisible(villes.size() >= 2);
}

void HandoffsScreen::actualiser()
{
    if (!pile_)
        return;
    if (!erreurTexte_.isEmpty()) {
        erreur_->setText(texteErreurListe(erreurTexte_));
        bandeau_->setVisible(false);
        alerte_->setVisible(false);
        pile_->setCurrentIndex(1);
        return;
    }
    if (!recu_) {
        bandeau_->setVisible(false);
        alerte_->setVisible(false);
        pile_->setCurrentIndex(0);
        return;
    }
    actualiserVilles();
    const QList<AiHandoff> montres = affiches();
    const QDateTime t = maintenant();

    const bool plafonne = enregistrements_.size() >= plafond_;
    if (plafonne) {
        BandeauPlafond::Donnees d;
        d.affiches = enregistrements_.size();
        d.cle = cleFlux_;
        d.message = QStringLiteral("Il peut y en avoir d'autres.");
        d.chargerPlus = [this] { chargerPlus(); };
        bandeau_->configurer(d);
    }
    bandeau_->setVisible(plafonne);

    int n = 0;
    int m = 0;
    if (!resolus_) {
        for (const AiHandoff &h : montres) {
            if (h.estResolu())
                continue;
            const qint64 heures = h.heures(t);
            n += heures >= 24 ? 1 : 0;
            m += heures >= 72 ? 1 : 0;
        }
    }
    if (n > 0) {
        QString texte = QString::number(n) + QStringLiteral(" client(s) attendent depuis plus de 24 h");
        if (m >= 1)
            texte += QStringLiteral(", dont ") + QString::number(m) + QStringLiteral(" depuis plus de trois jours");
        alerteTexte_->setText(texte + QLatin1Char('.'));
    }
    alerte_->setVisible(n > 0);

    if (montres.isEmpty()) {
        const ThemeColors &th = KovraTheme::current();
        if (!enregistrements_.isEmpty()) {
            videIcone_->setPixmap(Icones::pixmap(QStringLiteral("filter_alt_off"), 56, th.onSurfaceVariant,
                                                 devicePixelRatioF()));
            videTexte_->setText(QStringLiteral("Aucun client ne correspond à ces filtres."));
        } else {
            videIcone_->setPixmap(Icones::pixmap(QStringLiteral("verified"), 56, kVert, devicePixelRatioF()));
            videTexte_->setText(resolus_ ? QStringLiteral("Rien de résolu sur cette période.")
                                         : QStringLiteral("Personne n'attend.\nTout ce qui a été promis a été tenu."));
        }
        liste_->remplacer({});
        pile_->setCurrentIndex(2);
        return;
    }
    QList<LigneCartes> commandes;
    QList<LigneCartes> autres;
    for (const AiHandoff &h : montres) {
        LigneCartes l;
        l.carte = carteDe(h, t);
        (h.estCommande() ? commandes : autres).append(l);
    }
    QList<LigneCartes> lignes;
    if (!commandes.isEmpty()) {
        lignes.append(entete(QStringLiteral("shopping_bag"), QStringLiteral("Commandes à traiter"), kTeal, commandes.size()));
        lignes.append(commandes);
    }
    if (!autres.isEmpty()) {
        lignes.append(entete(QStringLiteral("support_agent"), QStringLiteral("En attente d'un humain"), kIndigo,
                             autres.size()));
        lignes.append(autres);
    }
    liste_->remplacer(std::move(lignes));
    liste_->setOccupes(occupes_);
    pile_->setCurrentIndex(3);
}

void HandoffsScreen::choisirListe(bool resolus)
{
    if (!depot_)
        return;
    resolus_ = resolus;
    (resolus ? resolusBouton_ : enAttente_)->setChecked(true);
    relancer();
}

void HandoffsScreen::choisirPeriode(PeriodeHandoff periode)
{
    if (!depot_)
        return;
    periode_ = periode;
    indexPeriode_ = choixPeriode_->findData(int(periode));
    choixPeriode_->setCurrentIndex(indexPeriode_);
    relancer();
}

QCoro::Task<void> HandoffsScreen::choisirDeuxDates(int indexAvant)
{
    QPointer<HandoffsScreen> self = this;
    const QDate aujourdhui = maintenant().date();
    const BornesCalendrier bornes{QDate(2024, 1, 1), aujourdhui.addDays(1)};
    const std::optional<PlageDates> initiale = plage_ ? plage_ : std::optional<PlageDates>(PlageDates{aujourdhui, aujourdhui});
    std::optional<PlageDates> choisie;
    if (options_.choisirDates) {
        QCoro::Task<std::optional<PlageDates>> choix = options_.choisirDates(QPointer<QWidget>(this), bornes, initiale);
        choisie = co_await std::move(choix);
    } else {
        QCoro::Task<std::optional<PlageDates>> choix =
            choisirPlageDatesTitree(QPointer<QWidget>(this), bornes, initiale, QStringLiteral("Choisir deux dates"));
        choisie = co_await std::move(choix);
    }
    if (!self)
        co_return;
    if (!choisie) {
        self->choixPeriode_->setCurrentIndex(indexAvant);
        co_return;
    }
    self->plage_ = choisie;
    self->choisirPeriode(PeriodeHandoff::Personnalisee);
}

void HandoffsScreen::choisirVille(const QString &ville)
{
    ville_ = ville;
    actualiser();
}

void HandoffsScreen::chercher(const QString &texte)
{
    const QString t = texte.trimmed().toLower();
    if (t == recherche_txt_)
        return;
    recherche_txt_ = t;
    actualiser();
}

void HandoffsScreen::chargerPlus()
{
    plafond_ += kPas;
    relancer();
    bandeau_->setChargement(true);
}

std::optional<AiHandoff> HandoffsScreen::parConversation(const QString &conversationId) const
{
    for (const AiHandoff &h : enregistrements_)
        if (h.conversationId == conversationId)
            return h;
    return std::nullopt;
}

void HandoffsScreen::toucher(const QString &conversationId, ZoneCarte zone)
{
    const std::optional<AiHandoff> h = parConversation(conversationId);
    if (!h)
        return;
    switch (zone) {
    case ZoneCarte::Whatsapp:
        if (const QString chiffres = chiffresTelephone(h->phone); !chiffres.isEmpty())
            ouvrirLienClient(this, lienWhatsapp(chiffres));
        else
            ouvrirDiscussionFlottante(this, h->conversationId, h->contactName, h->entreprise, h->phone);
        break;
    case ZoneCarte::Appel:
        ouvrirLienClient(this, lienAppel(h->phone));
        break;
    case ZoneCarte::Email:
        ecrireEmailClient(this, h->email, h->contactName, h->conversationId, QStringLiteral("Votre demande"));
        break;
    case ZoneCarte::Action:
        changer(*h, h->estResolu() ? AiHandoff::kPending : AiHandoff::kResolved);
        break;
    case ZoneCarte::Carte:
        ouvrirDiscussionFlottante(this, h->conversationId, h->contactName, h->entreprise, h->phone);
        break;
    case ZoneCarte::Aucune:
        break;
    }
}

void HandoffsScreen::changer(const AiHandoff &record, const QString &status)
{
    if (!depot_ || occupes_.contains(record.conversationId))
        return;
    occupes_.insert(record.conversationId);
    liste_->setOccupes(occupes_);
    async::fireAndForget(ChangementStatut::executer(QPointer<HandoffsScreen>(this), *depot_, record, status,
                                                    nomUtilisateur_),
                         QStringLiteral("HANDOFF"));
}

void HandoffsScreen::terminer(const QString &conversationId)
{
    occupes_.remove(conversationId);
    liste_->setOccupes(occupes_);
}

void HandoffsScreen::ouvrirResume()
{
    if (depot_)
        async::fireAndForget(HandoffDigestSheet::ouvrir(this, *depot_), QStringLiteral("HANDOFF"));
}

} // namespace kovra
