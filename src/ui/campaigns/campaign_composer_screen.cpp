#include "ui/campaigns/campaign_composer_screen.h"

#include "data/callable_client.h"
#include "data/city_repository.h"
#include "data/courrier_repositories.h"
#include "data/stage_repository.h"
#include "data/template_repository.h"
#include "models/campaign.h"
#include "models/map_fields.h"
#include "platform/plugins/file_cache.h"
#include "state/auth_controller.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/templates/audience_preview_dialog.h"
#include "ui/common/champs_cote.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/formulaire_centre.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/common/section_formulaire.h"
#include "ui/reminders/puces_relances.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/log.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("CAMPAGNE");
const QString kEmail = QStringLiteral("email");
const QString kWhatsapp = QStringLiteral("whatsapp");
const QColor kVert(0x38, 0x8E, 0x3C);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRouge(0xE4, 0x32, 0x2B);

const AideEcran kAideComposer{
    .titre = QStringLiteral("Nouvelle campagne"),
    .introduction = QStringLiteral(
        "Une campagne envoie le même message à toute une catégorie de clients : tout le carnet de contacts, une ou "
        "plusieurs étapes de vente, une succursale, ou les contacts arrivés depuis un certain nombre de jours. Elle part "
        "par e-mail ou par WhatsApp, selon les canaux ouverts pour l'entreprise. Les campagnes envoyées se suivent dans "
        "la liste « Campagnes », d'où l'on ouvre celle-ci par « Nouvelle »."),
    .etapes =
        {{QStringLiteral("Choisir le canal"),
          QStringLiteral("Sous « Canal », choisir « E-mail » ou « WhatsApp ». Sur WhatsApp, une campagne passe toujours par "
                         "un modèle approuvé par Meta, seul accepté hors de la fenêtre de 24 heures.")},
         {QStringLiteral("Choisir l'audience"),
          QStringLiteral("Sous « Audience » : « Tout le carnet de contacts », ou une ou plusieurs puces « Par étape de "
                         "vente » (un contact placé à l'une ou l'autre reçoit le message une seule fois). « Par "
                         "succursale » restreint à une succursale ; choisie seule, elle vaut tous les contacts de cette "
                         "succursale.")},
         {QStringLiteral("Filtrer par ancienneté"),
          QStringLiteral("« Par ancienneté » : « Depuis ≥ (jours) » et « Jusqu'à ≤ (jours) » gardent les contacts "
                         "enregistrés depuis au moins ou au plus ce nombre de jours. Laissés vides, ils ne filtrent rien. "
                         "Un contact sans date d'arrivée est alors exclu.")},
         {QStringLiteral("Vérifier les destinataires"),
          QStringLiteral("« Aperçu des destinataires » affiche la liste, dix par page (« Précédent », « Suivant »), avec "
                         "numéro, adresse et ancienneté. Sous le message, une ligne donne le total, les perdus, les "
                         "travailleurs exclus et le nombre réellement servi (« envoi à … »).")},
         {QStringLiteral("Écrire le message"),
          QStringLiteral("En e-mail : « Envoyer depuis » (si plusieurs adresses sont déclarées), « Objet » et « Message » "
                         "; {nom} est remplacé par le nom du contact. En WhatsApp : choisir le « Modèle approuvé », dont "
                         "le texte s'affiche. Un modèle à en-tête image exige un visuel, composé dans « Écrire une "
                         "annonce ».")},
         {QStringLiteral("Envoyer par lots"),
          QStringLiteral("« Nombre à envoyer par lot » : entre 1 et 500, 300 par défaut. « Lancer la campagne » envoie le "
                         "premier lot. S'il reste des destinataires, l'écran affiche « … envoyé(s) — … restant(s) » et le "
                         "bouton devient « Envoyer les … suivants ». Personne ne reçoit deux fois.")}},
    .casTitre = QStringLiteral("Cas pratique : relancer les démonstrations"),
    .cas = {QStringLiteral("Une entreprise veut relancer les contacts à l'étape « Démo programmée » de sa succursale de "
                           "Lubumbashi, arrivés depuis au moins 15 jours."),
            QStringLiteral("Elle choisit WhatsApp, coche la puce « Démo programmée », choisit Lubumbashi dans « Par "
                           "succursale » et écrit 15 dans « Depuis ≥ (jours) ». La ligne affiche « Total : 820 · dont "
                           "perdus : 12 · travailleurs exclus : 8 → envoi à 800 »."),
            QStringLiteral("Avec un lot de 300, « Lancer la campagne » envoie 300 messages. Le bouton devient « Envoyer les "
                           "300 suivants (500 restants) », puis « Envoyer les 200 suivants (200 restants) » : trois appuis "
                           "servent les 800 contacts.")},
    .bonASavoir = {QStringLiteral("Changer de canal, d'audience ou de modèle démarre une nouvelle campagne : les lots déjà "
                                  "envoyés ne se poursuivent plus."),
                   QStringLiteral("Sans aucun canal ouvert, l'écran demande d'activer WhatsApp ou l'e-mail dans les "
                                  "Réglages."),
                   QStringLiteral("Un modèle WhatsApp se crée dans l'onglet Modèles ; l'approbation de Meta prend quelques "
                                  "heures."),
                   QStringLiteral("Les campagnes envoyées apparaissent dans « Campagnes » avec leurs chiffres : ciblés, "
                                  "envoyés, délivrés, lus, réactions, échecs.")},
};

const AppUser *utilisateur()
{
    const ContexteSession &s = ContexteSession::instance();
    return s.auth() && s.auth()->user() ? &*s.auth()->user() : nullptr;
}

const Tenant *espace()
{
    const ContexteSession &s = ContexteSession::instance();
    return s.tenant() && s.tenant()->tenant() ? &*s.tenant()->tenant() : nullptr;
}

QLabel *note(const QString &t, bool indice = true)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(13);
    l->setFont(f);
    if (indice) {
        // The hint colour of the theme; the role's own size (14 px) is not this text's.
        l->setProperty("kovraRole", QStringLiteral("emptyText"));
        l->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(13));
    }
    return l;
}

QLabel *intertitre(const QString &t)
{
    auto *l = new QLabel(t);
    QFont f = l->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setContentsMargins(0, 6, 0, 0);
    return l;
}

QString messageDe(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const CallableException &x) {
        return x.message();
    } catch (const TemplateException &x) {
        return x.message();
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("Échec de l'opération. Réessayez.");
}

// What one batch asked for, kept with the answer.
struct Lot
{
    QString canal;
    quint64 generation = 0;
    std::optional<QString> campagne;
    bool tous = false;
    QStringList etapes;
    std::optional<QString> succursale;
    std::optional<int> ageMin;
    std::optional<int> ageMax;
    int taille = 300;
    QString sujet;
    QString message;
    std::optional<QString> expediteur;
    std::optional<WhatsAppTemplate> modele;
    std::optional<QString> imageEnTete;
    QString auteur;
};

QVariantMap donneesEmail(const Lot &l)
{
    QVariantMap d{{QStringLiteral("subject"), l.sujet},
                  {QStringLiteral("body"), l.message},
                  {QStringLiteral("all"), l.tous},
                  {QStringLiteral("stages"), l.etapes},
                  {QStringLiteral("batchSize"), l.taille}};
    if (l.succursale)
        d.insert(QStringLiteral("city"), *l.succursale);
    if (l.ageMin)
        d.insert(QStringLiteral("minDaysOld"), *l.ageMin);
    if (l.ageMax)
        d.insert(QStringLiteral("maxDaysOld"), *l.ageMax);
    if (l.ageMin || l.ageMax)
        d.insert(QStringLiteral("tzOffset"), TemplateRepository::tzOffsetMinutes());
    if (l.expediteur && !l.expediteur->isEmpty())
        d.insert(QStringLiteral("fromEmail"), *l.expediteur);
    if (l.campagne)
        d.insert(QStringLiteral("campaignId"), *l.campagne);
    return d;
}

// The answer of one batch, as the page reads it.
struct Reponse
{
    int envoyes = 0;
    int sansEmail = 0;
    int echecs = 0;
    int restants = 0;
    std::optional<QString> campagne;
};

} // namespace

namespace composer_campagne {

int tailleLot(const QString &texte)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok);
    return qBound(1, ok ? n : 300, 500);
}

std::optional<int> jours(const QString &texte)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

QString ligneAudience(int total, int perdus, int travailleurs, int sansDate, bool ageActif, int net)
{
    QStringList parts{QStringLiteral("Total : %1").arg(total)};
    if (perdus > 0)
        parts.append(QStringLiteral("dont perdus : %1").arg(perdus));
    if (travailleurs > 0)
        parts.append(QStringLiteral("travailleurs exclus : %1").arg(travailleurs));
    if (ageActif && sansDate > 0)
        parts.append(QStringLiteral("sans date d'arrivée : %1 (exclus)").arg(sansDate));
    return parts.join(QStringLiteral(" · ")) + QStringLiteral(" → envoi à %1").arg(net);
}

QString libelleBouton(bool envoi, bool audience, int restants, int taille)
{
    if (envoi)
        return QStringLiteral("Envoi en cours…");
    if (!audience)
        return QStringLiteral("Choisissez une audience");
    if (restants < 1)
        return QStringLiteral("Lancer la campagne");
    return QStringLiteral("Envoyer les %1 suivants (%2 restants)").arg(qMin(restants, taille)).arg(restants);
}

} // namespace composer_campagne

using namespace composer_campagne;

// The page's long steps, kept by their tasks while the page may go.
struct TachesComposer
{
    static QCoro::Task<void> charger(QPointer<CampaignComposerScreen> ecran, QString tenantId, bool whatsapp)
    {
        QList<SaleStage> etapes;
        QList<WhatsAppTemplate> modeles;
        std::exception_ptr echec;
        try {
            StageRepository depotEtapes(tenantId);
            auto lecture = depotEtapes.fetch();
            etapes = co_await std::move(lecture);
            if (whatsapp) {
                TemplateRepository depotModeles;
                auto liste = depotModeles.list();
                modeles = co_await std::move(liste);
            }
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec) {
            if (ecran) {
                ecran->erreur_ = messageDe(echec);
                ecran->chargement_ = false;
                ecran->actualiser();
            }
            co_return;
        }
        QStringList succursales;
        try {
            CityRepository villes(tenantId);
            auto lecture = villes.fetch();
            for (const City &c : co_await std::move(lecture))
                succursales.append(c.name);
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("succursales illisibles"), QString::fromUtf8(e.what()));
        }
        EmailInboxRepository boite(tenantId);
        auto lectureAdresses = boite.senderAddresses();
        QStringList adresses = co_await std::move(lectureAdresses);
        if (adresses.size() <= 1)
            adresses.clear();
        if (!ecran)
            co_return;
        ecran->succursales_ = succursales;
        ecran->adresses_ = adresses;
        ecran->etapes_ = etapes;
        ecran->etapesLues_ = true;
        ecran->modeles_.clear();
        for (const WhatsAppTemplate &m : modeles)
            if (m.status.toUpper() == QLatin1String("APPROVED"))
                ecran->modeles_.append(m);
        ecran->chargement_ = false;
        ecran->construirePuces();
        ecran->actualiser();
    }

    static QCoro::Task<void> compter(QPointer<CampaignComposerScreen> ecran, quint64 sequence, std::optional<QString> ville,
                                     std::optional<int> ageMax, std::optional<int> ageMin,
                                     std::optional<QStringList> etapes)
    {
        std::optional<ConversationCounts> compte;
        try {
            TemplateRepository depot;
            auto appel = depot.counts(ville, ageMax, ageMin, std::nullopt, etapes);
            compte = co_await std::move(appel);
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("audience non comptée"), QString::fromUtf8(e.what()));
        }
        if (!ecran || ecran->sequence_ != sequence)
            co_return;
        ecran->comptage_ = false;
        if (compte) {
            ecran->total_ = compte->filtered;
            ecran->perdus_ = compte->lost;
            ecran->travailleurs_ = compte->workers;
            ecran->sansDate_ = compte->noDate;
            ecran->net_ = compte->net;
        } else {
            ecran->total_.reset();
        }
        ecran->actualiser();
    }

    static QCoro::Task<void> envoyer(QPointer<CampaignComposerScreen> ecran, Lot lot)
    {
        std::optional<Reponse> r;
        std::exception_ptr echec;
        try {
            if (lot.canal == kEmail) {
                auto appel = CallableClient().call(QStringLiteral("sendEmailCampaign"), donneesEmail(lot));
                const QVariantMap m = co_await std::move(appel);
                const QString record = QStringLiteral("sendEmailCampaign");
                Reponse x;
                x.envoyes = analytics_fields::integer(m, QStringLiteral("sent"), record);
                x.sansEmail = analytics_fields::integer(m, QStringLiteral("noEmail"), record);
                x.echecs = analytics_fields::integer(m, QStringLiteral("failed"), record);
                x.restants = analytics_fields::integer(m, QStringLiteral("remaining"), record);
                const QVariant id = m.value(QStringLiteral("id"));
                if (!fields::isNull(id) && !campaign_fields::text(m, QStringLiteral("id")).isEmpty())
                    x.campagne = campaign_fields::text(m, QStringLiteral("id"));
                r = x;
            } else {
                BroadcastOptions o;
                o.stages = lot.tous ? std::nullopt : std::optional<QStringList>(lot.etapes);
                o.city = lot.succursale;
                o.minDaysOld = lot.ageMin;
                o.maxDaysOld = lot.ageMax;
                if (lot.modele->headerFormat() == QLatin1String("IMAGE"))
                    o.headerImageUrl = lot.imageEnTete;
                o.batchSize = lot.taille;
                o.campaignId = lot.campagne;
                TemplateRepository depot;
                auto appel = depot.broadcast(lot.modele->name, lot.modele->language, lot.modele->bodyText(), lot.auteur, o);
                const BroadcastResult b = co_await std::move(appel);
                Reponse x;
                x.envoyes = b.queued;
                x.restants = b.remaining;
                if (b.campaignId && !b.campaignId->isEmpty())
                    x.campagne = b.campaignId;
                r = x;
            }
        } catch (...) {
            echec = std::current_exception();
        }
        if (!ecran)
            co_return;
        ecran->envoi_ = false;
        if (echec) {
            ecran->erreur_ = messageDe(echec);
            log::failure(kTag, QStringLiteral("lot non envoyé"), ecran->erreur_);
            ecran->actualiser();
            co_return;
        }
        const int cumul = (lot.generation == ecran->generationLot_ ? ecran->envoyesAvant_ : 0) + r->envoyes;
        if (r->restants > 0) {
            if (lot.generation != ecran->generationLot_) {
                // The audience changed while this batch was out: its campaign is not the one now prepared.
                ecran->actualiser();
                co_return;
            }
            ecran->envoyesAvant_ = cumul;
            ecran->restants_ = r->restants;
            if (r->campagne) {
                ecran->campagneId_ = r->campagne;
            } else {
                // Without its identifier the next batch would start the campaign again and reach
                // the same contacts twice.
                ecran->campagneId_.reset();
                ecran->bloque_ = true;
                ecran->erreur_ = QStringLiteral("Le serveur n'a pas rendu l'identifiant de la campagne : les %1 contacts "
                                                "restants ne peuvent pas être servis d'ici sans risque de double envoi.")
                                     .arg(r->restants);
            }
            ecran->actualiser();
            co_return;
        }
        BarreMessage b;
        if (lot.canal == kEmail) {
            QString texte = QStringLiteral("Campagne envoyée à %1 destinataire(s).").arg(cumul);
            if (r->sansEmail > 0)
                texte += QStringLiteral(" %1 contact(s) sans adresse e-mail.").arg(r->sansEmail);
            if (r->echecs > 0)
                texte += QStringLiteral(" %1 échec(s).").arg(r->echecs);
            b = r->echecs != 0 ? BarreMessage::erreur(texte, 8000) : BarreMessage::succes(texte, 8000);
            if (r->echecs != 0)
                b.fond = kOrange;
        } else {
            b = BarreMessage::succes(QStringLiteral("Modèle envoyé à %1 contact(s).").arg(cumul));
        }
        QPointer<QWidget> racine = Navigateur::racine();
        MessagerAuPremierPlan::afficher(racine ? racine.data() : ecran.data(), b);
        ecran->fermer();
    }
};

CampaignComposerScreen::CampaignComposerScreen(EntreesComposer entrees, Horloge *horloge, QWidget *parent)
    : QWidget(parent), entrees_(std::move(entrees)), horloge_(horloge ? horloge : &Horloge::systeme())
{
    setObjectName(QStringLiteral("campaignComposerScreen"));
    if (entrees_.canal == kWhatsapp || entrees_.canal == kEmail)
        canal_ = *entrees_.canal;
    construire();
    const ContexteSession &s = ContexteSession::instance();
    if (s.auth())
        connect(s.auth(), &AuthController::changed, this, [this] {
            // The lists are read once, when a workspace is first known.
            if (chargement_ && !chargeLance_)
                charger();
            actualiser();
        });
    if (s.tenant())
        connect(s.tenant(), &TenantController::changed, this, [this] { actualiser(); });
    charger();
}

CampaignComposerScreen::~CampaignComposerScreen()
{
    minuterieAge_.cancel();
}

void CampaignComposerScreen::construire()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *barre = new KovraAppBar(QStringLiteral("Nouvelle campagne"));
    barre->setRetour(true);
    barre->setActions({menuAide(kAideComposer)});
    layout->addWidget(barre);
    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    layout->addWidget(corps, 1);
    pile_->addWidget(IndicateurProgression::pageAttente(32));

    auto *sansCanal = new QWidget;
    auto *sc = new QVBoxLayout(sansCanal);
    sc->addStretch(1);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("campaign"), 56, KovraTheme::current().onSurfaceVariant));
    icone->setAlignment(Qt::AlignCenter);
    sc->addWidget(icone);
    aucunCanal_ = note(QStringLiteral("Aucun canal ouvert — activez WhatsApp ou l'e-mail dans les Réglages."));
    aucunCanal_->setObjectName(QStringLiteral("aucunCanal"));
    aucunCanal_->setAlignment(Qt::AlignCenter);
    sc->addWidget(aucunCanal_);
    sc->addStretch(2);
    pile_->addWidget(sansCanal);

    auto *page = new FormulaireCentre;
    formulaire_ = page;
    pile_->addWidget(page);

    // Channel.
    auto *canaux = new QWidget;
    auto *hc = new QHBoxLayout(canaux);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(0);
    groupeCanal_ = new QButtonGroup(this);
    groupeCanal_->setExclusive(true);
    const ThemeColors &t = KovraTheme::current();
    const auto segment = [&](const QString &texte, const QString &nom, const QString &ic, const char *coins) {
        auto *b = new QPushButton(Icones::icone(ic, t.onSurface), texte);
        b->setObjectName(nom);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(38);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 6px 18px; background: transparent;"
                                        " color: %2; %3 }"
                                        " QPushButton:checked { background: %4; color: white; border-color: %4;"
                                        " font-weight: 600; }")
                             .arg(KovraTheme::css(t.outline), KovraTheme::css(t.onSurface), QString::fromLatin1(coins),
                                  KovraTheme::css(KovraTheme::kDefaultBrand)));
        // Room for the bold text of the chosen channel.
        QFont gras = b->font();
        gras.setWeight(QFont::DemiBold);
        b->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(texte) + 36 + 24);
        groupeCanal_->addButton(b);
        hc->addWidget(b);
        return b;
    };
    canalEmail_ = segment(QStringLiteral("E-mail"), QStringLiteral("canalEmail"), QStringLiteral("email"),
                          "border-top-left-radius: 19px; border-bottom-left-radius: 19px;");
    canalWhatsapp_ = segment(QStringLiteral("WhatsApp"), QStringLiteral("canalWhatsapp"), QStringLiteral("chat"),
                             "border-top-right-radius: 19px; border-bottom-right-radius: 19px;");
    hc->addStretch(1);
    connect(canalEmail_, &QPushButton::clicked, this, [this] { choisirCanal(kEmail); });
    connect(canalWhatsapp_, &QPushButton::clicked, this, [this] { choisirCanal(kWhatsapp); });
    noteWhatsapp_ = note(QStringLiteral("Hors fenêtre de 24 h, Meta n'accepte qu'un modèle approuvé — c'est pourquoi une "
                                        "campagne WhatsApp passe toujours par un modèle."));
    page->ajouter(new SectionFormulaire(QStringLiteral("Canal"), QStringLiteral("forum"), {canaux, noteWhatsapp_}));

    // Audience.
    tous_ = puceRelance(QStringLiteral("Tout le carnet de contacts"));
    tous_->setObjectName(QStringLiteral("toutLeCarnet"));
    connect(tous_, &QPushButton::clicked, this, [this](bool coche) { basculerTous(coche); });
    auto *ligneTous = new QWidget;
    auto *lt = new QHBoxLayout(ligneTous);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(tous_);
    lt->addStretch(1);
    zoneEtapes_ = new QWidget;
    auto *ze = new QVBoxLayout(zoneEtapes_);
    ze->setContentsMargins(0, 0, 0, 0);
    ze->setSpacing(8);
    ze->addWidget(intertitre(QStringLiteral("Par étape de vente")));
    auto *pucesZone = new QWidget;
    puces_ = new FluxPuces(pucesZone);
    puces_->setContentsMargins(0, 0, 0, 0);
    ze->addWidget(pucesZone);
    zoneSuccursale_ = new QWidget;
    auto *zs = new QVBoxLayout(zoneSuccursale_);
    zs->setContentsMargins(0, 0, 0, 0);
    zs->setSpacing(8);
    zs->addWidget(intertitre(QStringLiteral("Par succursale")));
    succursale_ = new QComboBox;
    succursale_->setObjectName(QStringLiteral("choixSuccursale"));
    connect(succursale_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        choisirSuccursale(i <= 0 ? std::nullopt : std::optional<QString>(succursale_->itemText(i)));
    });
    zs->addWidget(decorationChamp(succursale_, DecorationChamp()));
    noteSuccursale_ = note(QStringLiteral("Aucune succursale définie — Réglages → Succursales."));
    noteSuccursale_->setObjectName(QStringLiteral("noteSuccursale"));
    ageMin_ = new QLineEdit;
    ageMin_->setObjectName(QStringLiteral("ageMin"));
    ageMin_->setInputMethodHints(Qt::ImhDigitsOnly);
    ageMax_ = new QLineEdit;
    ageMax_->setObjectName(QStringLiteral("ageMax"));
    ageMax_->setInputMethodHints(Qt::ImhDigitsOnly);
    const auto surAge = [this] {
        QPointer<CampaignComposerScreen> moi(this);
        minuterieAge_ = horloge_->apres(kDelaiAgeMs, [moi] {
            if (moi)
                moi->reinitialiserLot();
        });
    };
    connect(ageMin_, &QLineEdit::textChanged, this, surAge);
    connect(ageMax_, &QLineEdit::textChanged, this, surAge);
    auto *ages = new ChampsCote(decorationChamp(ageMin_, DecorationChamp(QStringLiteral("Depuis ≥ (jours)"))),
                                decorationChamp(ageMax_, DecorationChamp(QStringLiteral("Jusqu'à ≤ (jours)"))), 1, 360);
    apercu_ = new QPushButton(Icones::icone(QStringLiteral("visibility"), t.primary), QStringLiteral("Aperçu des destinataires"));
    apercu_->setObjectName(QStringLiteral("apercuDestinataires"));
    apercu_->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(apercu_, &QPushButton::clicked, this, &CampaignComposerScreen::ouvrirApercu);
    page->ajouter(new SectionFormulaire(
        QStringLiteral("Audience"), QStringLiteral("groups"),
        {note(QStringLiteral("Plusieurs étapes se cumulent : un contact placé à l'une OU l'autre reçoit le message — une "
                             "seule fois.")),
         ligneTous, zoneEtapes_, zoneSuccursale_, noteSuccursale_, intertitre(QStringLiteral("Par ancienneté")), ages,
         note(QStringLiteral("Contacts arrivés depuis au moins / au plus N jours, comptés depuis leur enregistrement dans "
                             "Kovra. Laissez vide pour ne pas filtrer.")),
         apercu_},
        {}, nullptr, 10));

    // Message.
    zoneEmail_ = new QWidget;
    auto *zm = new QVBoxLayout(zoneEmail_);
    zm->setContentsMargins(0, 0, 0, 0);
    zm->setSpacing(14);
    expediteur_ = new QComboBox;
    expediteur_->setObjectName(QStringLiteral("choixExpediteur"));
    zoneExpediteur_ = decorationChamp(expediteur_, DecorationChamp(QStringLiteral("Envoyer depuis")));
    zm->addWidget(zoneExpediteur_);
    sujet_ = new QLineEdit(entrees_.sujet.value_or(QString()));
    sujet_->setObjectName(QStringLiteral("champObjet"));
    zm->addWidget(decorationChamp(sujet_, DecorationChamp(QStringLiteral("Objet"))));
    message_ = new QPlainTextEdit(entrees_.message.value_or(QString()));
    message_->setObjectName(QStringLiteral("champMessage"));
    const int ligne = QFontMetrics(message_->font()).lineSpacing();
    message_->setMinimumHeight(ligne * 4 + 16);
    message_->setMaximumHeight(ligne * 8 + 16);
    DecorationChamp dm(QStringLiteral("Message"));
    dm.aide = QStringLiteral("{nom} est remplacé par le nom du contact.");
    zm->addWidget(decorationChamp(message_, dm));

    zoneWhatsapp_ = new QWidget;
    auto *zw = new QVBoxLayout(zoneWhatsapp_);
    zw->setContentsMargins(0, 0, 0, 0);
    zw->setSpacing(12);
    zoneChoixModele_ = new QWidget;
    auto *zcm = new QVBoxLayout(zoneChoixModele_);
    zcm->setContentsMargins(0, 0, 0, 0);
    zcm->setSpacing(12);
    modele_ = new QComboBox;
    modele_->setObjectName(QStringLiteral("choixModele"));
    modele_->setPlaceholderText(QStringLiteral("Choisissez un modèle"));
    connect(modele_, qOverload<int>(&QComboBox::activated), this, &CampaignComposerScreen::choisirModele);
    zcm->addWidget(decorationChamp(modele_, DecorationChamp(QStringLiteral("Modèle approuvé"))));
    corpsModele_ = note(QString(), false);
    corpsModele_->setObjectName(QStringLiteral("corpsModele"));
    corpsModele_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    corpsModele_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 12px; }")
                                    .arg(KovraTheme::css(t.inputFill)));
    zcm->addWidget(corpsModele_);
    zoneImage_ = new QWidget;
    auto *zi = new QHBoxLayout(zoneImage_);
    zi->setContentsMargins(0, 0, 0, 0);
    zi->setSpacing(12);
    vignette_ = new QLabel;
    vignette_->setObjectName(QStringLiteral("vignetteEnTete"));
    vignette_->setFixedSize(64, 64);
    vignette_->setAlignment(Qt::AlignCenter);
    vignette_->setPixmap(Icones::pixmap(QStringLiteral("broken_image"), 32, t.onSurfaceVariant));
    zi->addWidget(vignette_);
    zi->addWidget(note(QStringLiteral("Ce visuel partira en en-tête du modèle."), false), 1);
    zcm->addWidget(zoneImage_);
    avertissementImage_ = note(QStringLiteral("Ce modèle attend une image en en-tête, et aucune n'est jointe : Meta refuserait "
                                              "toute la campagne. Composez un visuel dans « Écrire une annonce », puis "
                                              "revenez par le bouton « Lancer la campagne »."),
                               false);
    avertissementImage_->setObjectName(QStringLiteral("avertissementImage"));
    avertissementImage_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1;"
                                                      " border-radius: 10px; padding: 12px; }")
                                           .arg(kOrange.name(), KovraTheme::css(QColor(0xEF, 0x6C, 0x00, 28))));
    zcm->addWidget(avertissementImage_);
    zw->addWidget(zoneChoixModele_);
    aucunModele_ = note(QStringLiteral("Aucun modèle approuvé. Créez-en un dans l'onglet Modèles — l'approbation Meta prend "
                                       "quelques heures."));
    aucunModele_->setObjectName(QStringLiteral("aucunModele"));
    zw->addWidget(aucunModele_);

    // Count, batch, progress, error, main button.
    zoneComptage_ = new QWidget;
    auto *zc = new QHBoxLayout(zoneComptage_);
    zc->setContentsMargins(0, 0, 0, 0);
    zc->setSpacing(8);
    comptageAttente_ = new QWidget;
    auto *ca = new QHBoxLayout(comptageAttente_);
    ca->setContentsMargins(0, 0, 0, 0);
    ca->setSpacing(8);
    ca->addWidget(new IndicateurProgression(16));
    ca->addWidget(note(QStringLiteral("Comptage de l'audience…")), 1);
    zc->addWidget(comptageAttente_, 1);
    ligneAudience_ = note(QString(), false);
    ligneAudience_->setObjectName(QStringLiteral("ligneAudience"));
    QFont gras = ligneAudience_->font();
    gras.setWeight(QFont::Bold);
    ligneAudience_->setFont(gras);
    zc->addWidget(ligneAudience_, 1);
    lot_ = new QLineEdit(QStringLiteral("300"));
    lot_->setObjectName(QStringLiteral("champLot"));
    lot_->setInputMethodHints(Qt::ImhDigitsOnly);

    connect(lot_, &QLineEdit::textChanged, this, [this] { actualiser(); });
    DecorationChamp dl(QStringLiteral("Nombre à envoyer par lot"));
    dl.aide = QStringLiteral("Entre 1 et 500 (300 par défaut).");
    zoneLot_ = decorationChamp(lot_, dl);
    zoneLot_->setMaximumWidth(320);
    progression_ = note(QString(), false);
    progression_->setObjectName(QStringLiteral("progressionLots"));
    progression_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(kVert.name()));
    erreurTexte_ = note(QString(), false);
    erreurTexte_->setObjectName(QStringLiteral("erreurCampagne"));
    erreurTexte_->setStyleSheet(QStringLiteral("color: %1;").arg(kRouge.name()));
    principal_ = new QPushButton;
    principal_->setObjectName(QStringLiteral("boutonPrincipal"));
    principal_->setProperty("kovraRole", QStringLiteral("raised"));
    principal_->setMinimumHeight(44);
    auto *hp = new QHBoxLayout(principal_);
    hp->setContentsMargins(16, 0, 0, 0);
    anneauEnvoi_ = new IndicateurProgression(18);
    anneauEnvoi_->setCouleur(Qt::white);
    hp->addWidget(anneauEnvoi_);
    hp->addStretch(1);
    connect(principal_, &QPushButton::clicked, this, &CampaignComposerScreen::envoyer);
    page->ajouter(new SectionFormulaire(QStringLiteral("Message"), QStringLiteral("edit_note"),
                                        {zoneEmail_, zoneWhatsapp_, zoneComptage_, zoneLot_, progression_, erreurTexte_,
                                         principal_}));
}

QStringList CampaignComposerScreen::canauxOuverts() const
{
    QStringList out;
    const Tenant *t = espace();
    if (t && t->modules().email())
        out.append(kEmail);
    if (!t || t->modules().whatsapp())
        out.append(kWhatsapp);
    return out;
}

bool CampaignComposerScreen::hasAudience() const
{
    return tousContacts_ || !etapesChoisies_.isEmpty() || succursaleChoisie_.has_value();
}

int CampaignComposerScreen::batchSize() const
{
    return composer_campagne::tailleLot(lot_->text());
}

std::optional<int> CampaignComposerScreen::minDays() const
{
    return jours(ageMin_->text());
}

std::optional<int> CampaignComposerScreen::maxDays() const
{
    return jours(ageMax_->text());
}

bool CampaignComposerScreen::ageActive() const
{
    return minDays().has_value() || maxDays().has_value();
}

QPushButton *CampaignComposerScreen::puceEtape(const QString &nom) const
{
    for (QPushButton *b : pucesEtapes_)
        if (b->property("etape").toString() == nom)
            return b;
    return nullptr;
}

QPushButton *CampaignComposerScreen::boutonCanal(const QString &canal) const
{
    return canal == kEmail ? canalEmail_ : canal == kWhatsapp ? canalWhatsapp_ : nullptr;
}

void CampaignComposerScreen::charger()
{
    const AppUser *u = utilisateur();
    if (!u || u->tenantId().isEmpty()) {
        actualiser();
        return;
    }
    const Tenant *t = espace();
    const bool whatsapp = !t || t->modules().whatsapp();
    chargeLance_ = true;
    actualiser();
    async::fireAndForget(TachesComposer::charger(this, u->tenantId(), whatsapp), kTag);
}

void CampaignComposerScreen::construirePuces()
{
    for (QPushButton *b : pucesEtapes_)
        delete b;
    pucesEtapes_.clear();
    for (const SaleStage &e : etapes_) {
        QPushButton *b = puceRelance(e.name);
        b->setObjectName(QStringLiteral("puceEtape"));
        b->setProperty("etape", e.name);
        if (e.isWon) {
            b->setIcon(Icones::icone(QStringLiteral("emoji_events"), QColor(0xF9, 0xA8, 0x25)));
            b->setMinimumWidth(b->minimumWidth() + 22);
        }
        b->setChecked(etapesChoisies_.contains(e.name));
        const QString nom = e.name;
        connect(b, &QPushButton::clicked, this, [this, nom](bool coche) { basculerEtape(nom, coche); });
        puces_->addWidget(b);
        pucesEtapes_.append(b);
    }
}

void CampaignComposerScreen::choisirCanal(const QString &canal)
{
    if (canal == canal_) {
        actualiser();
        return;
    }
    canal_ = canal;
    reinitialiserLot();
}

void CampaignComposerScreen::basculerTous(bool tous)
{
    tousContacts_ = tous;
    if (tous)
        etapesChoisies_.clear();
    reinitialiserLot();
}

void CampaignComposerScreen::basculerEtape(const QString &nom, bool choisie)
{
    if (choisie)
        etapesChoisies_.insert(nom);
    else
        etapesChoisies_.remove(nom);
    reinitialiserLot();
}

void CampaignComposerScreen::choisirSuccursale(const std::optional<QString> &nom)
{
    succursaleChoisie_ = nom;
    reinitialiserLot();
}

void CampaignComposerScreen::choisirModele(int index)
{
    modeleChoisi_ = index >= 0 && index < modeles_.size() ? std::optional<int>(index) : std::nullopt;
    if (modeleChoisi_ && entrees_.imageEnTete && modeles_.at(*modeleChoisi_).headerFormat() == QLatin1String("IMAGE")) {
        QPointer<QLabel> vignette = vignette_;
        const QUrl adresse(*entrees_.imageEnTete);
        async::fireAndForget(
            [](QPointer<QLabel> cible, QUrl url) -> QCoro::Task<void> {
                QByteArray octets;
                try {
                    auto lecture = FileCache::instance().octets(url);
                    octets = co_await std::move(lecture);
                } catch (...) {
                }
                QPixmap image;
                if (cible && image.loadFromData(octets))
                    cible->setPixmap(image.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            }(vignette, adresse),
            kTag);
    }
    reinitialiserLot();
}

QStringList CampaignComposerScreen::etapesChoisies() const
{
    // In the pipeline's order, so that the same choice always reads the same.
    QStringList out;
    for (const SaleStage &e : etapes_)
        if (etapesChoisies_.contains(e.name) && !out.contains(e.name))
            out.append(e.name);
    for (const QString &n : etapesChoisies_)
        if (!out.contains(n))
            out.append(n);
    return out;
}

void CampaignComposerScreen::reinitialiserLot()
{
    campagneId_.reset();
    restants_ = 0;
    envoyesAvant_ = 0;
    bloque_ = false;
    ++generationLot_;
    compter();
    actualiser();
}

void CampaignComposerScreen::compter()
{
    const quint64 sequence = ++sequence_;
    if (!hasAudience()) {
        total_.reset();
        comptage_ = false;
        return;
    }
    comptage_ = true;
    const QStringList etapes = etapesChoisies();
    const std::optional<QStringList> filtre =
        tousContacts_ || etapes.isEmpty() ? std::nullopt : std::optional<QStringList>(etapes);
    async::fireAndForget(TachesComposer::compter(this, sequence, succursaleChoisie_, maxDays(),
                                                 minDays(), filtre),
                         kTag);
}

void CampaignComposerScreen::envoyer()
{
    if (envoi_ || !hasAudience() || bloque_)
        return;
    erreur_.clear();
    if (canal_ == kWhatsapp && !modeleChoisi_) {
        erreur_ = QStringLiteral("Choisissez un modèle approuvé.");
        actualiser();
        return;
    }
    Lot l;
    l.canal = canal_;
    l.generation = generationLot_;
    l.campagne = campagneId_;
    l.tous = tousContacts_;
    l.etapes = etapesChoisies();
    l.succursale = succursaleChoisie_;
    l.ageMin = minDays();
    l.ageMax = maxDays();
    l.taille = batchSize();
    l.sujet = sujet_->text().trimmed();
    l.message = message_->toPlainText().trimmed();
    if (!adresses_.isEmpty() && expediteur_->currentIndex() >= 0)
        l.expediteur = expediteur_->currentText();
    if (modeleChoisi_)
        l.modele = modeles_.at(*modeleChoisi_);
    l.imageEnTete = entrees_.imageEnTete;
    if (const AppUser *u = utilisateur())
        l.auteur = u->displayName();
    envoi_ = true;
    actualiser();
    async::fireAndForget(TachesComposer::envoyer(this, std::move(l)), kTag);
}

void CampaignComposerScreen::ouvrirApercu()
{
    if (!hasAudience())
        return;
    const QStringList etapes = etapesChoisies();
    async::fireAndForget(AudiencePreviewDialog::show(this, tousContacts_, canal_, succursaleChoisie_, maxDays(),
                                                     minDays(),
                                                     tousContacts_ || etapes.isEmpty() ? std::nullopt
                                                                                       : std::optional<QStringList>(etapes)),
                         kTag);
}

void CampaignComposerScreen::fermer()
{
    Navigateur *n = Navigateur::de(this);
    if (n && n->pageCourante() == this && n->demanderRetour())
        return;
    if (n && n->pageDe(this) == this)
        return;
    close();
}

void CampaignComposerScreen::actualiser()
{
    const AppUser *u = utilisateur();
    if (chargement_) {
        pile_->setCurrentIndex(0);
        return;
    }
    const QStringList ouverts = canauxOuverts();
    if (ouverts.isEmpty()) {
        pile_->setCurrentIndex(1);
        return;
    }
    pile_->setCurrentIndex(2);
    if (!ouverts.contains(canal_))
        canal_ = ouverts.first();
    canalEmail_->setVisible(ouverts.contains(kEmail));
    canalWhatsapp_->setVisible(ouverts.contains(kWhatsapp));
    canalEmail_->setChecked(canal_ == kEmail);
    canalWhatsapp_->setChecked(canal_ == kWhatsapp);
    noteWhatsapp_->setVisible(canal_ == kWhatsapp);

    tous_->setChecked(tousContacts_);
    zoneEtapes_->setVisible(!tousContacts_);
    for (QPushButton *b : pucesEtapes_)
        b->setChecked(etapesChoisies_.contains(b->property("etape").toString()));
    const bool branches = !succursales_.isEmpty();
    zoneSuccursale_->setVisible(branches);
    noteSuccursale_->setVisible(!branches && u && u->isAdmin());
    if (succursale_->count() != succursales_.size() + 1) {
        const QSignalBlocker bloque(succursale_);
        succursale_->clear();
        succursale_->addItem(QStringLiteral("Toutes les succursales"));
        succursale_->addItems(succursales_);
    }
    succursale_->setCurrentIndex(succursaleChoisie_ ? qMax(0, int(succursales_.indexOf(*succursaleChoisie_)) + 1) : 0);
    const bool audience = hasAudience();
    apercu_->setEnabled(audience);

    zoneEmail_->setVisible(canal_ == kEmail);
    zoneExpediteur_->setVisible(adresses_.size() > 1);
    if (expediteur_->count() != adresses_.size()) {
        const QSignalBlocker bloque(expediteur_);
        expediteur_->clear();
        expediteur_->addItems(adresses_);
        expediteur_->setCurrentIndex(adresses_.isEmpty() ? -1 : 0);
    }
    zoneWhatsapp_->setVisible(canal_ == kWhatsapp);
    zoneChoixModele_->setVisible(!modeles_.isEmpty());
    aucunModele_->setVisible(modeles_.isEmpty());
    if (modele_->count() != modeles_.size()) {
        const QSignalBlocker bloque(modele_);
        modele_->clear();
        for (const WhatsAppTemplate &m : modeles_)
            modele_->addItem(m.name);
    }
    modele_->setCurrentIndex(modeleChoisi_.value_or(-1));
    const WhatsAppTemplate *m = modeleChoisi_ ? &modeles_.at(*modeleChoisi_) : nullptr;
    corpsModele_->setVisible(m);
    corpsModele_->setText(m ? m->bodyText() : QString());
    const bool image = m && m->headerFormat() == QLatin1String("IMAGE");
    zoneImage_->setVisible(image && entrees_.imageEnTete.has_value());
    avertissementImage_->setVisible(image && !entrees_.imageEnTete.has_value());

    zoneComptage_->setVisible(audience && (comptage_ || total_.has_value()));
    comptageAttente_->setVisible(comptage_);
    ligneAudience_->setVisible(!comptage_ && total_.has_value());
    const bool ageActif = ageActive();
    if (total_)
        ligneAudience_->setText(composer_campagne::ligneAudience(*total_, perdus_, travailleurs_, sansDate_, ageActif, net_));
    zoneLot_->setVisible(audience);
    progression_->setVisible(campagneId_.has_value() && restants_ > 0);
    progression_->setText(QStringLiteral("%1 envoyé(s) — %2 restant(s)").arg(envoyesAvant_).arg(restants_));
    erreurTexte_->setVisible(!erreur_.isEmpty());
    erreurTexte_->setText(erreur_);
    principal_->setEnabled(!envoi_ && audience && !bloque_);
    principal_->setText(libelleBouton(envoi_, audience, restants_, batchSize()));
    principal_->setIcon(envoi_ || !audience ? QIcon() : Icones::icone(QStringLiteral("send"), Qt::white));
    anneauEnvoi_->setVisible(envoi_);
}

} // namespace kovra
