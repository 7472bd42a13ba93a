#include "ui/handoffs/ai_muted_screen.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/bandeau_plafond.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/handoffs/contact_client.h"
#include "ui/handoffs/handoffs_screen.h"
#include "utils/async.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kOrange(0xF5, 0x7C, 0x00);
const QColor kVert(0x38, 0x8E, 0x3C);

QLabel *texteCentre(const QString &t)
{
    auto *l = new QLabel(t);
    l->setProperty("kovraRole", QStringLiteral("emptyText"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

CarteClient carteDe(const AiHandoff &h, const QDateTime &maintenant)
{
    CarteClient c;
    c.cle = h.conversationId;
    c.iconeAvatar = QStringLiteral("voice_over_off");
    c.couleurAvatar = kOrange;
    c.titre = h.titre();
    c.lignesTitre = 1;
    if (!h.entreprise.isEmpty() && h.entreprise != h.contactName)
        c.sousTitre = h.entreprise;
    c.lignesSousTitre = 1;
    c.pastille = h.age(maintenant);
    c.enPastille = false;
    QStringList infos;
    if (!h.phone.isEmpty())
        infos.append(telephoneAffiche(h.phone));
    if (!h.city.isEmpty())
        infos.append(h.city);
    c.infos = infos.join(QStringLiteral("  ·  "));
    c.appelPossible = !h.phone.isEmpty();
    c.emailPossible = !h.email.isEmpty();
    c.action = QStringLiteral("Rendre la parole");
    c.iconeAction = QStringLiteral("record_voice_over");
    c.couleurAction = kOrange;
    return c;
}

} // namespace

// Lifting one silence, kept by the task while the screen may go.
struct RetourParole
{
    static QCoro::Task<void> executer(QPointer<AiMutedScreen> ecran, CollaborationRepository depot, AiHandoff record)
    {
        std::exception_ptr echec;
        try {
            QCoro::Task<void> ecriture = depot.setAiMuted(record.conversationId, false);
            co_await std::move(ecriture);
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
        MessagerAuPremierPlan::afficher(ecran, BarreMessage::succes(record.titre() +
                                                                    QStringLiteral(" : l'agent répond de nouveau.")));
    }
};

AiMutedScreen::AiMutedScreen(std::function<QDateTime()> maintenant, QWidget *parent)
    : QWidget(parent), maintenant_(std::move(maintenant))
{
    setObjectName(QStringLiteral("aiMutedScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    barre_ = new KovraAppBar(QStringLiteral("Agent en silence"));
    barre_->setRetour(true);
    layout->addWidget(barre_);

    const ContexteSession &s = ContexteSession::instance();
    const AppUser *user = s.auth() && s.auth()->user() ? &*s.auth()->user() : nullptr;
    if (!user || user->tenantId().isEmpty()) {
        auto *aucune = texteCentre(QStringLiteral("Aucune entreprise."));
        aucune->setObjectName(QStringLiteral("aucuneEntreprise"));
        layout->addWidget(aucune, 1);
        return;
    }
    depot_ = std::make_unique<AiHandoffRepository>(user->tenantId());
    collaboration_ = std::make_unique<CollaborationRepository>(user->tenantId());

    // The header box.
    entete_ = new QFrame;
    entete_->setObjectName(QStringLiteral("enteteSilence"));
    entete_->setStyleSheet(QStringLiteral("QFrame#enteteSilence { border: 1px solid %1; border-radius: 12px;"
                                          " background: %2; }")
                               .arg(KovraTheme::css(kOrange), KovraTheme::css(QColor(0xF5, 0x7C, 0x00, 24))));
    auto *le = new QHBoxLayout(entete_);
    le->setContentsMargins(14, 12, 14, 12);
    le->setSpacing(12);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("voice_over_off"), 26, kOrange, devicePixelRatioF()));
    le->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(4);
    enteteTexte_ = new QLabel;
    enteteTexte_->setObjectName(QStringLiteral("texteEntete"));
    enteteTexte_->setWordWrap(true);
    QFont fe = enteteTexte_->font();
    fe.setPixelSize(15);
    fe.setWeight(QFont::Bold);
    enteteTexte_->setFont(fe);
    textes->addWidget(enteteTexte_);
    auto *petit = new QLabel(QStringLiteral("Tant qu'il l'est, ces clients n'obtiennent une réponse que d'un humain — y "
                                            "compris la nuit et le dimanche."));
    petit->setWordWrap(true);
    petit->setProperty("kovraRole", QStringLiteral("emptyText"));
    QFont fp = petit->font();
    fp.setPixelSize(13);
    petit->setFont(fp);
    textes->addWidget(petit);
    le->addLayout(textes, 1);
    // Over the cards' column, not the whole width of a wide window.
    auto *haut = new QWidget;
    haut->setMaximumWidth(DelegueCartes::kLargeurMax + 32);
    auto *colonne = new QVBoxLayout(haut);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *marges = new QHBoxLayout;
    marges->setContentsMargins(16, 12, 16, 6);
    marges->addWidget(entete_);
    colonne->addLayout(marges);
    entete_->setVisible(false);
    bandeau_ = new BandeauPlafond;
    bandeau_->setVisible(false);
    colonne->addWidget(bandeau_);
    recherche_ = new KovraSearchField([this](const QString &t) { chercher(t); },
                                      QStringLiteral("Nom, entreprise, numéro, ville…"), QMargins(16, 4, 16, 6));
    recherche_->setVisible(false);
    colonne->addWidget(recherche_);
    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(haut);
    layout->addLayout(centre);

    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    pile_->addWidget(IndicateurProgression::pageAttente(32));
    erreur_ = texteCentre(QString());
    erreur_->setObjectName(QStringLiteral("erreurListe"));
    erreur_->setContentsMargins(24, 24, 24, 24);
    pile_->addWidget(erreur_);
    auto *vide = new QWidget;
    auto *lv = new QVBoxLayout(vide);
    lv->addStretch(1);
    videIcone_ = new QLabel;
    videIcone_->setAlignment(Qt::AlignCenter);
    lv->addWidget(videIcone_);
    videTexte_ = texteCentre(QString());
    videTexte_->setObjectName(QStringLiteral("texteVide"));
    lv->addWidget(videTexte_);
    lv->addStretch(2);
    pile_->addWidget(vide);
    liste_ = new ListeCartes;
    liste_->setObjectName(QStringLiteral("listeSilences"));
    connect(liste_, &ListeCartes::zoneTouchee, this, &AiMutedScreen::toucher);
    pile_->addWidget(liste_);
    layout->addWidget(corps, 1);

    relancer();
}

AiMutedScreen::~AiMutedScreen()
{
    flux_.cancel();
}

QDateTime AiMutedScreen::maintenant() const
{
    return maintenant_ ? maintenant_() : QDateTime::currentDateTime();
}

void AiMutedScreen::relancer()
{
    flux_.cancel();
    recu_ = false;
    erreurTexte_.clear();
    QPointer<AiMutedScreen> self = this;
    flux_ = depot_->watchSilencieux(
        plafond_,
        [self](QList<AiHandoff> l) {
            if (!self)
                return;
            self->recu_ = true;
            self->erreurTexte_.clear();
            self->enregistrements_ = std::move(l);
            self->bandeau_->setChargement(false);
            self->actualiser();
        },
        [self](const backend::BackendError &e) {
            if (!self)
                return;
            self->erreurTexte_ = e.message.isEmpty() ? e.toString() : e.message;
            self->bandeau_->setChargement(false);
            self->actualiser();
        });
    if (enregistrements_.isEmpty())
        actualiser();
}

QList<AiHandoff> AiMutedScreen::affiches() const
{
    const QString requete = KovraSearchField::normalise(recherche_txt_);
    if (requete.isEmpty())
        return enregistrements_;
    QList<AiHandoff> out;
    for (const AiHandoff &h : enregistrements_) {
        const QString texte = QStringList{h.contactName, h.entreprise, h.phone, h.city, h.email}.join(QLatin1Char(' '));
        if (KovraSearchField::normalise(texte).contains(requete))
            out.append(h);
    }
    return out;
}

QString AiMutedScreen::etat() const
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

void AiMutedScreen::actualiser()
{
    if (!erreurTexte_.isEmpty()) {
        erreur_->setText(texteErreurListe(erreurTexte_));
        for (QWidget *w : {entete_, static_cast<QWidget *>(bandeau_), static_cast<QWidget *>(recherche_)})
            w->setVisible(false);
        pile_->setCurrentIndex(1);
        return;
    }
    if (!recu_) {
        // A longer list being read keeps the one shown until it arrives.
        if (enregistrements_.isEmpty()) {
            for (QWidget *w : {entete_, static_cast<QWidget *>(bandeau_), static_cast<QWidget *>(recherche_)})
                w->setVisible(false);
            pile_->setCurrentIndex(0);
        }
        return;
    }
    const qsizetype n = enregistrements_.size();
    const bool plafonne = n >= plafond_;
    enteteTexte_->setText(n == 0 ? QStringLiteral("L'agent parle à tout le monde.")
                                 : QStringLiteral("L'agent est muet sur ") +
                                       (plafonne ? QStringLiteral("au moins ") : QString()) + QString::number(n) +
                                       QStringLiteral(" conversation(s)."));
    entete_->setVisible(true);
    if (plafonne) {
        BandeauPlafond::Donnees d;
        d.affiches = n;
        d.cle = QString::number(plafond_);
        const AiHandoffRepository depot = *depot_;
        d.total = [depot] { return depot.compterSilencieux(); };
        d.message = QStringLiteral("Il y en a peut-être d'autres.");
        d.chargerPlus = [this] { chargerPlus(); };
        bandeau_->configurer(d);
    }
    bandeau_->setVisible(plafonne);
    recherche_->setVisible(n > 0);

    const QList<AiHandoff> montres = affiches();
    if (montres.isEmpty()) {
        const ThemeColors &t = KovraTheme::current();
        if (n > 0) {
            videIcone_->setPixmap(Icones::pixmap(QStringLiteral("filter_alt_off"), 56, t.onSurfaceVariant,
                                                 devicePixelRatioF()));
            videTexte_->setText(QStringLiteral("Aucune conversation ne correspond."));
        } else {
            videIcone_->setPixmap(Icones::pixmap(QStringLiteral("record_voice_over"), 56, kVert, devicePixelRatioF()));
            videTexte_->setText(QStringLiteral("Aucun silence en cours.\nL'agent répond partout."));
        }
        liste_->remplacer({});
        pile_->setCurrentIndex(2);
        return;
    }
    const QDateTime t = maintenant();
    QList<LigneCartes> lignes;
    lignes.reserve(montres.size());
    for (const AiHandoff &h : montres) {
        LigneCartes l;
        l.carte = carteDe(h, t);
        lignes.append(l);
    }
    liste_->remplacer(std::move(lignes));
    liste_->setOccupes(occupes_);
    pile_->setCurrentIndex(3);
}

void AiMutedScreen::chercher(const QString &texte)
{
    const QString t = texte.trimmed().toLower();
    if (t == recherche_txt_)
        return;
    recherche_txt_ = t;
    actualiser();
}

void AiMutedScreen::chargerPlus()
{
    if (!depot_)
        return;
    plafond_ += kPas;
    bandeau_->setChargement(true);
    relancer();
}

void AiMutedScreen::toucher(const QString &conversationId, ZoneCarte zone)
{
    const AiHandoff *h = nullptr;
    for (const AiHandoff &e : enregistrements_)
        if (e.conversationId == conversationId)
            h = &e;
    if (!h)
        return;
    const AiHandoff record = *h;
    switch (zone) {
    case ZoneCarte::Whatsapp:
        if (const QString chiffres = chiffresTelephone(record.phone); !chiffres.isEmpty())
            ouvrirLienClient(this, lienWhatsapp(chiffres));
        break;
    case ZoneCarte::Appel:
        ouvrirLienClient(this, lienAppel(record.phone));
        break;
    case ZoneCarte::Email:
        ecrireEmailClient(this, record.email, record.contactName, record.conversationId);
        break;
    case ZoneCarte::Action:
        rendreLaParole(record);
        break;
    case ZoneCarte::Carte:
        ouvrirDiscussionClient(this, record.conversationId);
        break;
    case ZoneCarte::Aucune:
        break;
    }
}

void AiMutedScreen::rendreLaParole(const AiHandoff &record)
{
    if (!collaboration_ || occupes_.contains(record.conversationId))
        return;
    occupes_.insert(record.conversationId);
    liste_->setOccupes(occupes_);
    async::fireAndForget(RetourParole::executer(QPointer<AiMutedScreen>(this), *collaboration_, record),
                         QStringLiteral("HANDOFF"));
}

void AiMutedScreen::terminer(const QString &conversationId)
{
    occupes_.remove(conversationId);
    liste_->setOccupes(occupes_);
}

} // namespace kovra
