#include "ui/conversation/fiche/contact_details_block.h"

#include "models/map_fields.h"
#include "models/message_extras.h"
#include "models/number_fields.h"
#include "models/permission_appel.h"
#include "platform/plugins/external_links.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/typo.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/conversation/actions/feuille_action_client.h"
#include "ui/conversation/fiche/elements_fiche.h"
#include "ui/conversation/fiche/lectures_fiche.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

using namespace fiche;

namespace {

const QString kTag = QStringLiteral("FICHE");
const QString kModuleAppareils = QStringLiteral("Appareils : numéros de série, préparation, antivol, réparations et retours");

QPushButton *boutonTexte(const QString &texte, const QString &icone = {})
{
    auto *b = new QPushButton(texte);
    b->setProperty("kovraRole", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    if (!icone.isEmpty())
        b->setIcon(Icones::icone(icone, KovraTheme::current().primary));
    return b;
}

void ajouter(QVBoxLayout *colonne, QWidget *w)
{
    if (w)
        colonne->addWidget(w);
}

void ligne(QVBoxLayout *colonne, const QString &libelle, const QString &valeur, const OptionsLigne &o = {})
{
    ajouter(colonne, ligneFiche(libelle, valeur, o));
}

OptionsLigne couleur(const QColor &c)
{
    OptionsLigne o;
    o.couleur = c;
    return o;
}

OptionsLigne copiable()
{
    OptionsLigne o;
    o.copiable = true;
    return o;
}

QString joindreNonVides(const QStringList &parts, const QString &sep)
{
    QStringList out;
    for (const QString &p : parts)
        if (!p.isEmpty())
            out << p;
    return out.join(sep);
}

// Leaves the layout empty, its widgets deleted.
void vider(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *l = item->layout())
            vider(l);
        delete item;
    }
}

} // namespace

ContactDetailsBlock::ContactDetailsBlock(Conversation conversation, ServicesFiche services, QWidget *parent)
    : QWidget(parent), conversation_(std::move(conversation)), services_(services.complets())
{
    setObjectName(QStringLiteral("contactDetailsBlock"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto *entete = new LigneCliquable(this);
    entete->setObjectName(QStringLiteral("enteteDetails"));
    auto *ligneEntete = new QHBoxLayout(entete);
    ligneEntete->setContentsMargins(4, 10, 4, 10);
    ligneEntete->setSpacing(14);
    auto *icone = new QLabel(entete);
    icone->setPixmap(Icones::pixmap(QStringLiteral("checklist"), 22, KovraTheme::current().onSurfaceVariant,
                                    devicePixelRatioF()));
    ligneEntete->addWidget(icone, 0, Qt::AlignVCenter);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *titre = new QLabel(QStringLiteral("Tous les détails de la fiche"), entete);
    titre->setObjectName(QStringLiteral("titreDetails"));
    titre->setFont(policeDeTaille(titre->font(), 15, QFont::DemiBold));
    textes->addWidget(titre);
    const QString zomt = texteZomt(QString());
    sousTitre_ = new QLabel(zomt.isEmpty() ? QStringLiteral("Jamais actualisée depuis ZOMT")
                                           : QStringLiteral("ZOMT : ") + zomt,
                            entete);
    sousTitre_->setObjectName(QStringLiteral("sousTitreDetails"));
    sousTitre_->setFont(policeDeTaille(sousTitre_->font(), 12.5));
    sousTitre_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
    sousTitre_->setWordWrap(true);
    textes->addWidget(sousTitre_);
    ligneEntete->addLayout(textes, 1);
    fleche_ = new QLabel(entete);
    ligneEntete->addWidget(fleche_, 0, Qt::AlignVCenter);
    for (QLabel *l : {icone, titre, sousTitre_, fleche_})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(entete, &LigneCliquable::clicked, this, [this] { setDeplie(!deplie_); });
    entete_ = entete;
    colonne->addWidget(entete_);

    corps_ = new QWidget(this);
    corps_->setObjectName(QStringLiteral("corpsDetails"));
    auto *colonneCorps = new QVBoxLayout(corps_);
    colonneCorps->setContentsMargins(8, 0, 8, 12);
    colonneCorps->setSpacing(2);
    corps_->setVisible(false);
    colonne->addWidget(corps_);
    fleche_->setPixmap(Icones::pixmap(QStringLiteral("expand_more"), 24, couleurIndice(), devicePixelRatioF()));
}

ContactDetailsBlock::~ContactDetailsBlock() = default;

QString ContactDetailsBlock::texteZomt(const QString &jamais) const
{
    const std::optional<QDateTime> &le = conversation_.voravoda.zomtSyncAt;
    if (!le || !le->isValid())
        return jamais;
    return QStringLiteral("%1 (%2)").arg(moment(*le), ago(*le, services_.now()));
}

void ContactDetailsBlock::setDeplie(bool deplie)
{
    if (deplie_ == deplie)
        return;
    deplie_ = deplie;
    fleche_->setPixmap(Icones::pixmap(deplie ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 24,
                                      couleurIndice(), devicePixelRatioF()));
    if (deplie) {
        reconstruire();
        charger();
    }
    corps_->setVisible(deplie);
}

void ContactDetailsBlock::charger()
{
    if (!permissionDemandee_) {
        permissionDemandee_ = true;
        lirePermission(this, services_, conversation_.id);
    }
    if (chargement_ || reponse_)
        return;
    chargement_ = true;
    erreur_.reset();
    reconstruire();
    chargerAsync(this, services_, conversation_.id);
}

QCoro::Task<void> ContactDetailsBlock::chargerAsync(QPointer<ContactDetailsBlock> self, ServicesFiche services,
                                                    QString conversationId)
{
    std::optional<QVariantMap> reponse;
    std::optional<QString> erreur;
    try {
        auto appel = services.appeler(QStringLiteral("ficheClientComplete"),
                                      QVariantMap{{QStringLiteral("conversationId"), conversationId}}, std::nullopt);
        reponse = co_await std::move(appel);
    } catch (...) {
        erreur = messageErreur(std::current_exception());
    }
    if (!self)
        co_return;
    if (reponse)
        self->reponse_ = std::move(reponse);
    else
        self->erreur_ = std::move(erreur);
    self->chargement_ = false;
    self->reconstruire();
}

QCoro::Task<void> ContactDetailsBlock::lirePermission(QPointer<ContactDetailsBlock> self, ServicesFiche services,
                                                      QString conversationId)
{
    const std::optional<AppUser> user = services.user();
    const QString tenantId = user ? user->tenantId() : QString();
    if (tenantId.isEmpty())
        co_return;
    try {
        auto lecture = services.permissionAppel(tenantId, conversationId);
        std::optional<QVariantMap> permission = co_await std::move(lecture);
        if (!self)
            co_return;
        self->permission_ = std::move(permission);
        self->reconstruire();
        auto produits = services.produitsSuivis(tenantId);
        QList<ProduitSuivi> liste = co_await std::move(produits);
        if (!self)
            co_return;
        self->produits_ = std::move(liste);
        self->reconstruire();
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("Permission d'appel ou produits suivis illisibles : %1")
                            .arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<void> ContactDetailsBlock::consigner()
{
    const std::optional<AppUser> user = services_.user();
    if (!user)
        co_return;
    QPointer<ContactDetailsBlock> self(this);
    auto feuille =
        consignerActionClient(self.data(), user->displayName(), user->uid(), conversation_.id, user->tenantId());
    const std::optional<QString> texte = co_await std::move(feuille);
    if (!texte || !self)
        co_return;
    QVariantMap reponse = self->reponse_.value_or(QVariantMap{});
    QVariantList historique = liste(reponse.value(QStringLiteral("historique")));
    historique.prepend(QVariantMap{{QStringLiteral("le"), self->services_.now().toMSecsSinceEpoch()},
                                   {QStringLiteral("texte"), *texte},
                                   {QStringLiteral("par"), user->displayName()}});
    reponse.insert(QStringLiteral("historique"), historique);
    self->reponse_ = std::move(reponse);
    self->reconstruire();
}

void ContactDetailsBlock::toutAfficher()
{
    toutAfficher_ = true;
    reconstruire();
}

void ContactDetailsBlock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && deplie_)
        reconstruire();
}

void ContactDetailsBlock::reconstruire()
{
    auto *colonne = static_cast<QVBoxLayout *>(corps_->layout());
    corps_->setUpdatesEnabled(false);
    vider(colonne);
    partieServeur(colonne);
    partieFiche(colonne);
    corps_->setUpdatesEnabled(true);
    Q_EMIT redessine();
}

void ContactDetailsBlock::partieServeur(QVBoxLayout *colonne)
{
    if (chargement_) {
        colonne->addWidget(new IndicateurProgression(22), 0, Qt::AlignLeft);
        return;
    }
    if (erreur_) {
        auto *ligneErreur = new QWidget;
        ligneErreur->setObjectName(QStringLiteral("erreurDetails"));
        auto *l = new QHBoxLayout(ligneErreur);
        l->setContentsMargins(0, 6, 0, 6);
        auto *texte = new QLabel(*erreur_);
        texte->setObjectName(QStringLiteral("erreurChargement"));
        texte->setWordWrap(true);
        texte->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(kRouge)));
        l->addWidget(texte, 1);
        auto *reessayer = boutonTexte(QStringLiteral("Réessayer"), QStringLiteral("refresh"));
        reessayer->setObjectName(QStringLiteral("reessayer"));
        connect(reessayer, &QPushButton::clicked, this, &ContactDetailsBlock::charger);
        l->addWidget(reessayer, 0, Qt::AlignVCenter);
        colonne->addWidget(ligneErreur);
        return;
    }
    if (!reponse_)
        return;
    const QVariantMap &r = *reponse_;
    const QDateTime now = services_.now();
    const QVariantMap ops = carte(r.value(QStringLiteral("operations")));

    colonne->addWidget(titreSectionFiche(QStringLiteral("Ce client chez nous")));
    ligne(colonne, QStringLiteral("Opérations"),
          QStringLiteral("%1 (ventes %2 · factures %3 · pro formas %4)")
              .arg(entier(ops.value(QStringLiteral("total"))))
              .arg(entier(ops.value(QStringLiteral("ventes"))))
              .arg(entier(ops.value(QStringLiteral("factures"))))
              .arg(entier(ops.value(QStringLiteral("proformas")))));
    ligne(colonne, QStringLiteral("Première opération"), date(ops.value(QStringLiteral("premiere"))));
    ligne(colonne, QStringLiteral("Dernière opération"), dateAgo(ops.value(QStringLiteral("derniere")), now));
    const QVariant montantsVisibles = r.value(QStringLiteral("montants"));
    if (montantsVisibles.metaType().id() == QMetaType::Bool && montantsVisibles.toBool()) {
        ligne(colonne, QStringLiteral("Chiffre d'affaires"), montants(carte(ops.value(QStringLiteral("chiffre")))));
        const QVariantMap reste = carte(ops.value(QStringLiteral("reste")));
        if (reste.isEmpty())
            ligne(colonne, QStringLiteral("Reste à payer"), QStringLiteral("Rien"));
        else
            ligne(colonne, QStringLiteral("Reste à payer"),
                  QStringLiteral("%1 (%2 facture(s))").arg(montants(reste)).arg(entier(ops.value(QStringLiteral("facturesOuvertes")))),
                  couleur(kRouge));
    }
    const qint64 fiches = entier(r.value(QStringLiteral("fiches")));
    if (fiches > 1)
        ligne(colonne, QStringLiteral("Numéros de l'entreprise"), QString::number(fiches));

    const QVariant entreprise = r.value(QStringLiteral("entreprise"));
    if (entreprise.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap e = entreprise.toMap();
        colonne->addWidget(titreSectionFiche(
            QStringLiteral("Nos logiciels chez ce client (%1)").arg(s(e.value(QStringLiteral("source"))))));
        ligne(colonne, QStringLiteral("Utilisateurs"), entierOuVide(e.value(QStringLiteral("comptes"))));
        ligne(colonne, QStringLiteral("Saisies enregistrées"), entierOuVide(e.value(QStringLiteral("enregistrements"))));
        ligne(colonne, QStringLiteral("Dernière saisie"), texteDateAgo(e.value(QStringLiteral("derniereOperation")), now));
        ligne(colonne, QStringLiteral("Responsable"), s(e.value(QStringLiteral("responsable"))));
        const QString fin = s(e.value(QStringLiteral("abonnementFin")));
        ligne(colonne, QStringLiteral("Abonnement"),
              joindreNonVides({s(e.value(QStringLiteral("abonnementStatut"))),
                               fin.isEmpty() ? QString() : QStringLiteral("jusqu'au ") + texteDate(fin)},
                              QStringLiteral(" · ")));
    }

    const QVariant paiement = r.value(QStringLiteral("paiementMobile"));
    if (paiement.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap p = paiement.toMap();
        const QString statut = s(p.value(QStringLiteral("statut")));
        OptionsLigne o;
        if (statut == QLatin1String("fonctionnel"))
            o.couleur = kVert;
        else if (statut == QLatin1String("non_fonctionnel") || statut == QLatin1String("refuse"))
            o.couleur = kRouge;
        ligne(colonne, QStringLiteral("Paiement mobile"), s(p.value(QStringLiteral("libelle"))), o);
    }

    const QVariantList historique = liste(r.value(QStringLiteral("historique")));
    colonne->addWidget(titreSectionFiche(QStringLiteral("Actions consignées (%1)").arg(historique.size())));
    auto *consignerBouton = boutonTexte(QStringLiteral("Consigner une action"), QStringLiteral("note_add"));
    consignerBouton->setObjectName(QStringLiteral("consignerAction"));
    connect(consignerBouton, &QPushButton::clicked, this,
            [this] { async::fireAndForget(consigner(), kTag); });
    colonne->addWidget(consignerBouton, 0, Qt::AlignLeft);
    const int visibles = int(std::min<qsizetype>(historique.size(), toutAfficher_ ? kActionsMax : kActionsCourtes));
    for (int i = 0; i < visibles; ++i) {
        const QVariantMap entree = carte(historique.at(i));
        const QVariant le = entree.value(QStringLiteral("le"));
        const QString quand = entier(le) >= 1 ? moment(QDateTime::fromMSecsSinceEpoch(entier(le))) : QString();
        const QString libelle = joindreNonVides({quand, s(entree.value(QStringLiteral("par")))}, QStringLiteral("\n"));
        ligne(colonne, libelle, s(entree.value(QStringLiteral("texte"))));
    }
    if (historique.size() > kActionsCourtes && !toutAfficher_) {
        auto *tout = boutonTexte(QStringLiteral("Tout afficher (%1)").arg(historique.size()));
        tout->setObjectName(QStringLiteral("toutAfficher"));
        connect(tout, &QPushButton::clicked, this, &ContactDetailsBlock::toutAfficher);
        colonne->addWidget(tout, 0, Qt::AlignLeft);
    }

    const QVariantList produits = liste(r.value(QStringLiteral("produits")));
    colonne->addWidget(titreSectionFiche(QStringLiteral("Matériel acquis (%1)").arg(produits.size())));
    if (produits.isEmpty())
        ligne(colonne, QStringLiteral("Matériel"), QStringLiteral("Aucun"));
    for (const QVariant &p : produits)
        colonne->addWidget(produit(carte(p)));

    const QVariantList services = liste(r.value(QStringLiteral("services")));
    if (!services.isEmpty()) {
        colonne->addWidget(titreSectionFiche(QStringLiteral("Services")));
        for (const QVariant &v : services) {
            const QVariantMap service = carte(v);
            const QString dernier = date(service.value(QStringLiteral("dernier")));
            ligne(colonne, s(service.value(QStringLiteral("nom"))),
                  QStringLiteral("×%1 · dernier le %2")
                      .arg(entier(service.value(QStringLiteral("nb"))))
                      .arg(dernier.isEmpty() ? QStringLiteral("-") : dernier));
        }
    }

    const QVariantList contrats = liste(r.value(QStringLiteral("contrats")));
    colonne->addWidget(titreSectionFiche(QStringLiteral("Contrats (%1)").arg(contrats.size())));
    if (contrats.isEmpty())
        ligne(colonne, QStringLiteral("Contrat"), QStringLiteral("Aucun"));
    for (const QVariant &v : contrats) {
        const QVariantMap c = carte(v);
        ligne(colonne,
              joindreNonVides({s(c.value(QStringLiteral("modele"))), s(c.value(QStringLiteral("numero")))},
                              QStringLiteral(" ")),
              libelleContrat(c), couleur(couleurContrat(s(c.value(QStringLiteral("etat"))))));
    }

    const QVariantMap tickets = carte(r.value(QStringLiteral("tickets")));
    colonne->addWidget(titreSectionFiche(QStringLiteral("Tickets")));
    ligne(colonne, QStringLiteral("Tickets"),
          QStringLiteral("%1 (ouverts %2)")
              .arg(entier(tickets.value(QStringLiteral("total"))))
              .arg(entier(tickets.value(QStringLiteral("ouverts")))));
    QStringList intervenants;
    for (const QVariant &v : liste(tickets.value(QStringLiteral("intervenants"))))
        intervenants << s(v);
    ligne(colonne, QStringLiteral("Intervenants"), intervenants.join(QStringLiteral(", ")));
    const QVariant dernier = tickets.value(QStringLiteral("dernier"));
    if (dernier.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap d = dernier.toMap();
        ligne(colonne, QStringLiteral("Dernier ticket"),
              joindreNonVides({s(d.value(QStringLiteral("numero"))), s(d.value(QStringLiteral("titre"))),
                               s(d.value(QStringLiteral("produit")))},
                              QStringLiteral(" · ")));
        ligne(colonne, QStringLiteral("État"),
              joindreNonVides({statutTicket(s(d.value(QStringLiteral("statut")))), date(d.value(QStringLiteral("le"))),
                               s(d.value(QStringLiteral("assigne")))},
                              QStringLiteral(" · ")));
        ligne(colonne, QStringLiteral("Demande"), s(d.value(QStringLiteral("description"))));
        ligne(colonne, QStringLiteral("Conclusion"), s(d.value(QStringLiteral("conclusion"))));
    }
}

QWidget *ContactDetailsBlock::produit(const QVariantMap &item)
{
    const ThemeColors &tc = KovraTheme::current();
    auto *boite = new QFrame;
    boite->setObjectName(QStringLiteral("boiteProduit"));
    boite->setStyleSheet(QStringLiteral("QFrame#boiteProduit { border: 1px solid %1; border-radius: 10px; }")
                             .arg(KovraTheme::css(tc.outline)));
    auto *col = new QVBoxLayout(boite);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(2);

    const QVariant qte = item.value(QStringLiteral("qte"));
    const QString quantite = qte.metaType().id() == QMetaType::Double || fields::isWholeNumber(qte)
                                 ? nombre(qte.toDouble())
                                 : s(qte);
    QString titre = QStringLiteral("%1 ×%2").arg(s(item.value(QStringLiteral("produit"))), quantite);
    const QString unite = s(item.value(QStringLiteral("unite")));
    if (!unite.isEmpty())
        titre += QLatin1Char(' ') + unite;
    auto *entete = new QLabel(titre);
    entete->setObjectName(QStringLiteral("titreProduit"));
    entete->setWordWrap(true);
    entete->setFont(policeDeTaille(entete->font(), 14, QFont::DemiBold));
    col->addWidget(entete);

    ligne(col, QStringLiteral("Date"), date(item.value(QStringLiteral("le"))));
    const QVariantList series = liste(item.value(QStringLiteral("series")));
    if (series.isEmpty()) {
        ligne(col, QStringLiteral("N° de série"), QStringLiteral("Non relevé"));
    } else {
        auto *ligneSeries = new QWidget;
        auto *l = new QHBoxLayout(ligneSeries);
        l->setContentsMargins(0, 3, 0, 3);
        l->setSpacing(6);
        auto *libelle = new QLabel(QStringLiteral("N° de série"));
        libelle->setFixedWidth(150);
        libelle->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
        libelle->setFont(policeDeTaille(libelle->font(), 13));
        l->addWidget(libelle);
        for (const QVariant &v : series) {
            const QString serie = s(v);
            auto *puce = new QPushButton(serie);
            puce->setObjectName(QStringLiteral("puceSerie"));
            puce->setCursor(Qt::PointingHandCursor);
            puce->setToolTip(QStringLiteral("Ouvrir la fiche de l'appareil"));
            puce->setStyleSheet(QStringLiteral("QPushButton#puceSerie { border: 1px solid %1; border-radius: 9px;"
                                               " padding: 2px 10px; background: %2; color: %3; }")
                                    .arg(KovraTheme::css(tc.outline), KovraTheme::css(tc.inputFill),
                                         KovraTheme::css(tc.onSurface)));
            connect(puce, &QPushButton::clicked, this, [this, serie] {
                async::fireAndForget(feuilleAVenir(this, QStringLiteral("Appareil ") + serie, kModuleAppareils), kTag);
            });
            l->addWidget(puce);
        }
        l->addStretch(1);
        col->addWidget(ligneSeries);
    }
    const qint64 garantie = entier(item.value(QStringLiteral("garantieFin")));
    if (garantie > 0)
        ligne(col, QStringLiteral("Garantie"), QStringLiteral("jusqu'au ") + date(garantie),
              couleur(garantie < services_.now().toMSecsSinceEpoch() ? kRouge : kVert));
    ligne(col, QStringLiteral("Technicien"), s(item.value(QStringLiteral("technicien"))));
    ligne(col, QStringLiteral("Vendeur"), s(item.value(QStringLiteral("vendeur"))));
    ligne(col, QStringLiteral("Pièce"), s(item.value(QStringLiteral("numero"))));
    ligne(col, QStringLiteral("Succursale"), s(item.value(QStringLiteral("ville"))));
    const auto contrat = item.constFind(QStringLiteral("contrat"));
    if (contrat != item.cend()) {
        if (fields::isNull(*contrat)) {
            ligne(col, QStringLiteral("Contrat"), QStringLiteral("Aucun contrat"), couleur(kRouge));
        } else if (fields::isMap(*contrat)) {
            const QVariantMap c = contrat->toMap();
            ligne(col, QStringLiteral("Contrat"),
                  QStringLiteral("%1 · %2").arg(s(c.value(QStringLiteral("numero"))), libelleContrat(c)),
                  couleur(couleurContrat(s(c.value(QStringLiteral("etat"))))));
        }
    }
    auto *enveloppe = new QWidget;
    auto *e = new QVBoxLayout(enveloppe);
    e->setContentsMargins(0, 4, 0, 4);
    e->addWidget(boite);
    return enveloppe;
}

void ContactDetailsBlock::partieFiche(QVBoxLayout *colonne)
{
    const Conversation &c = conversation_;
    const ClientDetails &v = c.voravoda;

    colonne->addWidget(titreSectionFiche(QStringLiteral("Identité")));
    ligne(colonne, QStringLiteral("Nom du contact"), c.contactName);
    ligne(colonne, QStringLiteral("Entreprise"), v.entreprise);
    ligne(colonne, QStringLiteral("Secteur"), v.secteur);
    if (c.worker)
        ligne(colonne, QStringLiteral("Membre de l'équipe"), QStringLiteral("Oui"));

    colonne->addWidget(titreSectionFiche(QStringLiteral("Coordonnées")));
    ligne(colonne, QStringLiteral("WhatsApp"), c.phone, copiable());
    ligne(colonne, QStringLiteral("Téléphone d'appel"), v.telAppel, copiable());
    ligne(colonne, QStringLiteral("E-mail"), v.email, copiable());
    ligne(colonne, QStringLiteral("Adresse"), v.adresse);
    if (c.invalidPhone)
        ligne(colonne, QStringLiteral("Numéro invalide"), QStringLiteral("lu « %1 »").arg(c.rawPhone));

    const bool coordonnees = v.latitude && v.longitude;
    if (!v.lieu().isEmpty() || coordonnees) {
        colonne->addWidget(titreSectionFiche(QStringLiteral("Localisation déclarée (ZOMT)")));
        ligne(colonne, QStringLiteral("Succursale"), v.ville);
        ligne(colonne, QStringLiteral("Province / État"), v.etat);
        ligne(colonne, QStringLiteral("Pays"), v.pays);
        if (coordonnees) {
            PositionPartagee position;
            position.latitude = *v.latitude;
            position.longitude = *v.longitude;
            auto *rangee = new QWidget;
            rangee->setObjectName(QStringLiteral("ligneCarte"));
            auto *l = new QHBoxLayout(rangee);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(new LigneFiche(QStringLiteral("Coordonnées"),
                                        nombreDeCarte(position.latitude) + QStringLiteral(", ") +
                                            nombreDeCarte(position.longitude)),
                         1);
            auto *carteBouton = boutonTexte(QStringLiteral("Carte"), QStringLiteral("map"));
            carteBouton->setObjectName(QStringLiteral("ouvrirCarte"));
            connect(carteBouton, &QPushButton::clicked, this, [this, position] {
                if (!ExternalLinks::open(position.lienCarte()))
                    async::fireAndForget(afficherErreur(this, QStringLiteral("Aucune application ne peut ouvrir la carte."),
                                                        QStringLiteral("Impossible d'ouvrir")),
                                         kTag);
            });
            l->addWidget(carteBouton, 0, Qt::AlignVCenter);
            colonne->addWidget(rangee);
        }
    }

    colonne->addWidget(titreSectionFiche(QStringLiteral("Suivi commercial")));
    ligne(colonne, QStringLiteral("Succursale"), c.city.value_or(QString()));
    ligne(colonne, QStringLiteral("Étape de vente"), c.stage.value_or(QString()));
    if (c.stageAt && c.stageAt->isValid())
        ligne(colonne, QStringLiteral("Depuis le"), jour(*c.stageAt));
    ligne(colonne, QStringLiteral("Motif de perte"), c.lostReason.value_or(QString()));
    ligne(colonne, QStringLiteral("Observation"), c.stageNote.value_or(QString()));
    ligne(colonne, QStringLiteral("Agent assigné"), c.assignedToName.value_or(QString()));
    static const QHash<QString, QString> statuts{{QStringLiteral("open"), QStringLiteral("Ouvert")},
                                                 {QStringLiteral("pending"), QStringLiteral("En attente")},
                                                 {QStringLiteral("resolved"), QStringLiteral("Résolu")}};
    ligne(colonne, QStringLiteral("Statut"), statuts.value(c.status));

    if (v.hasTrukelPos) {
        colonne->addWidget(titreSectionFiche(QStringLiteral("Nos logiciels chez ce client")));
        ligne(colonne, QStringLiteral("TrukelPOS"), QStringLiteral("Oui"));
    }

    if (!produits_.isEmpty()) {
        colonne->addWidget(titreSectionFiche(QStringLiteral("Produits possédés")));
        for (const ProduitSuivi &p : produits_) {
            const QString depuis = v.possede.value(p.id);
            ligne(colonne, p.nom,
                  depuis.trimmed().isEmpty() ? QStringLiteral("Non") : QStringLiteral("Oui, depuis le ") + depuis);
        }
    }

    if (!c.phone.isEmpty()) {
        colonne->addWidget(titreSectionFiche(QStringLiteral("Appel WhatsApp")));
        ligne(colonne, QStringLiteral("Peut-on l'appeler ?"),
              permissionDemandee_ ? libellePermissionAppel(permission_, services_.now().toMSecsSinceEpoch())
                                  : QStringLiteral("…"));
    }

    if (!v.idmClient.isEmpty() || !v.finAbonnement.isEmpty()) {
        colonne->addWidget(titreSectionFiche(QStringLiteral("Abonnement ZOMT")));
        ligne(colonne, QStringLiteral("Idm client"), v.idmClient, copiable());
        ligne(colonne, QStringLiteral("Fin d'abonnement"), v.finAbonnement);
    }

    if (c.referral || c.externalOrigin) {
        colonne->addWidget(titreSectionFiche(QStringLiteral("Provenance")));
        if (c.referral) {
            ligne(colonne, QStringLiteral("Publicité"), c.referral->headline);
            ligne(colonne, QStringLiteral("Id de la publicité"), c.referral->sourceId.value_or(QString()), copiable());
        }
        if (c.externalOrigin)
            ligne(colonne, QStringLiteral("Modèle envoyé hors Kovra"), c.externalOrigin->templateName);
    }

    colonne->addWidget(titreSectionFiche(QStringLiteral("Historique")));
    if (c.lastMessageTime.isValid())
        ligne(colonne, QStringLiteral("Dernier message"), moment(c.lastMessageTime));
    ligne(colonne, QStringLiteral("Actualisée depuis ZOMT"), texteZomt(QStringLiteral("jamais")));
    auto *note = noteFiche(QStringLiteral("L'actualisation ZOMT ne reprend que les informations de l'entreprise. "
                                          "Elle ne touche ni l'étape, ni l'assignation, ni la succursale."));
    note->setContentsMargins(0, 10, 0, 0);
    colonne->addWidget(note);
}

QStringList ContactDetailsBlock::lignesAffichees() const
{
    QStringList out;
    for (QWidget *w : corps_->findChildren<QWidget *>()) {
        if (auto *l = qobject_cast<LigneFiche *>(w))
            out << l->libelle() + QStringLiteral(" : ") + l->valeur();
        else if (w->objectName() == QLatin1String("titreSection"))
            out << static_cast<QLabel *>(w)->text();
    }
    return out;
}

} // namespace kovra
