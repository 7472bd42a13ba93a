#include "ui/conversation/fiche/historique_achats_screen.h"

#include "data/callable_client.h"
#include "models/map_fields.h"
#include "models/number_fields.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/common/typo.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "ui/conversation/fiche/elements_fiche.h"
#include "ui/conversation/fiche/lectures_fiche.h"
#include "utils/async.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

const AideEcran kAideHistoriqueAchats{
    .titre = QStringLiteral("Historique d'achat"),
    .introduction = QStringLiteral(
        "Tout ce que ce client a acheté dans l'entreprise, facture par facture, de la plus récente à la plus ancienne. "
        "Ses achats sont réunis par son numéro WhatsApp, et aussi par l'idm de son entreprise (client ZOMT) ou "
        "l'identifiant de son entreprise (client équipé de l'application) : les autres numéros de la même entreprise "
        "apportent leurs factures."),
    .etapes =
        {
            {QStringLiteral("Ouvrir"),
             QStringLiteral("Dans la discussion du client : menu ⋮ › « Historique d'achat ». Ou depuis la liste des "
                            "contacts : l'icône reçu au bout de la ligne.")},
            {QStringLiteral("Lire une carte"),
             QStringLiteral("Le numéro de la facture, la date, le montant total, l'agent qui a servi le client et la "
                            "provenance (« Publicité « … » » ou « Sans publicité »). Un reste à payer s'affiche en rouge.")},
            {QStringLiteral("Voir le détail"),
             QStringLiteral("Toucher une carte : les produits, quantités, prix, numéros de série, le total et le reste à "
                            "payer.")},
            {QStringLiteral("Filtrer et chercher"),
             QStringLiteral("L'icône calendrier « Entre deux dates » limite la liste à une période (la croix de "
                            "l'étiquette la retire). Le champ de recherche trouve un numéro de facture, un produit, un "
                            "agent ou une succursale. Le total en haut est celui des factures affichées.")},
        },
    .casTitre = QStringLiteral("Exemple : le client demande ce qu'il a déjà pris"),
    .cas =
        {
            QStringLiteral("Total : 1 270 USD sur 6 achats, dont 2 fiches de la même entreprise."),
            QStringLiteral("Il cherche « rouleau » : 3 factures, 60 USD. Entre deux dates, du 1er au 30 septembre : une "
                           "seule facture, FAC-0142, 400 USD, servie par Jonas, provenance « Publicité « Rentrée » »."),
        },
    .bonASavoir =
        {
            QStringLiteral("Les proformas, les démonstrations et les pièces annulées ne sont pas des achats : elles n'y "
                           "figurent pas."),
            QStringLiteral("Les montants ne s'affichent qu'à l'administration et aux comptes qui voient la caisse, les "
                           "dettes ou les opérations ; les autres voient les factures sans les chiffres."),
            QStringLiteral("Plusieurs devises ne s'additionnent pas : le total les donne côte à côte."),
        },
};

namespace {

const QString kTag = QStringLiteral("ACHATS");
const QColor kRougeReste(0xD3, 0x2F, 0x2F);
constexpr int kMarge = 16;
constexpr int kHauteurCarte = 118;

QString jourHeure(const QDateTime &t)
{
    return fiche::moment(t);
}

QCoro::Task<QVariantMap> appelerServeur(QString nom, QVariantMap donnees, std::optional<int> delaiMs)
{
    CallableClient client;
    auto appel = client.call(std::move(nom), std::move(donnees), delaiMs);
    co_return co_await std::move(appel);
}

// A chip: its icon, its text; the width it took.
int dessinerPuce(QPainter *p, int x, int y, const QString &icone, const QString &texte, const QColor &encre,
                 const QColor &fond, const QFont &police, int largeurMax)
{
    const QFontMetrics fm(police);
    const int hauteur = 24;
    const int largeurIcone = icone.isEmpty() ? 0 : 16;
    const int espace = icone.isEmpty() ? 0 : 4;
    const QString t = fm.elidedText(texte, Qt::ElideRight, std::max(20, largeurMax - 20 - largeurIcone - espace));
    const int largeur = std::min(largeurMax, 20 + largeurIcone + espace + fm.horizontalAdvance(t));
    p->setPen(Qt::NoPen);
    p->setBrush(fond);
    p->drawRoundedRect(QRectF(x, y, largeur, hauteur), 12, 12);
    int cx = x + 10;
    if (!icone.isEmpty()) {
        Icones::dessiner(*p, QRectF(cx, y + 4, 16, 16), icone, encre);
        cx += largeurIcone + espace;
    }
    p->setFont(police);
    p->setPen(encre);
    p->drawText(QRect(cx, y, largeur - (cx - x) - 8, hauteur), Qt::AlignLeft | Qt::AlignVCenter, t);
    return largeur;
}

} // namespace

ServicesHistorique ServicesHistorique::complets() const
{
    ServicesHistorique s = *this;
    if (!s.appeler)
        s.appeler = appelerServeur;
    return s;
}

// --------------------------------------------------------------------- Model

int ModeleAchats::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(achats_.size());
}

QVariant ModeleAchats::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= achats_.size())
        return {};
    const Achat &a = achats_.at(index.row());
    if (role == AchatRole)
        return QVariant::fromValue(a);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QStringLiteral("%1 %2").arg(a.nature, a.numero);
    return {};
}

void ModeleAchats::setAchats(QList<Achat> achats)
{
    beginResetModel();
    achats_ = std::move(achats);
    endResetModel();
}

// ------------------------------------------------------------------ Delegate

QString DelegueAchat::resumeLignes(const Achat &achat)
{
    QStringList noms;
    for (int i = 0; i < achat.lignes.size() && i < 3; ++i)
        noms << fiche::s(achat.lignes.at(i).value(QStringLiteral("nom")));
    QString out = noms.join(QStringLiteral(" · "));
    if (achat.lignes.size() > 3)
        out += QStringLiteral(" …");
    return out;
}

QSize DelegueAchat::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Achat a = index.data(ModeleAchats::AchatRole).value<Achat>();
    return QSize(option.rect.width(), a.lignes.isEmpty() ? kHauteurCarte - 22 : kHauteurCarte);
}

void DelegueAchat::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    const Achat a = index.data(ModeleAchats::AchatRole).value<Achat>();
    const QRect carte = option.rect.adjusted(kMarge, 5, -kMarge, -5);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor fond = c.surface;
    if (option.state & QStyle::State_MouseOver)
        fond = c.dark ? fond.lighter(118) : fond.darker(103);
    p->setPen(QPen(c.outline, 1));
    p->setBrush(fond);
    p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const int gauche = carte.left() + 14;
    const int droite = carte.right() - 14;
    int y = carte.top() + 10;
    QFont titre = policeDeTaille(option.font, 14.5, QFont::Bold);
    const QFontMetrics ft(titre);
    QString montant;
    if (montants_)
        montant = montantsEnClair(a.totaux);
    const int largeurMontant = montant.isEmpty() ? 0 : ft.horizontalAdvance(montant) + 12;
    p->setFont(titre);
    p->setPen(c.onSurface);
    p->drawText(QRect(gauche, y, droite - gauche - largeurMontant, 22), Qt::AlignLeft | Qt::AlignVCenter,
                ft.elidedText(QStringLiteral("%1 %2").arg(a.nature, a.numero), Qt::ElideRight,
                              droite - gauche - largeurMontant));
    if (!montant.isEmpty())
        p->drawText(QRect(droite - largeurMontant, y, largeurMontant, 22), Qt::AlignRight | Qt::AlignVCenter,
                    ft.elidedText(montant, Qt::ElideLeft, std::min(largeurMontant, (droite - gauche) / 2)));
    y += 22;

    const QFont petit = policeDeTaille(option.font, 12.5);
    p->setFont(petit);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRect(gauche, y, droite - gauche, 18), Qt::AlignLeft | Qt::AlignVCenter, jourHeure(a.le));
    y += 24;

    const QFont puce = policeDeTaille(option.font, 12, QFont::Medium);
    QColor fondPuce = c.inputFill;
    int x = gauche;
    const int largeurMax = std::max(60, (droite - gauche) / 2);
    if (!a.agent.isEmpty())
        x += dessinerPuce(p, x, y, QStringLiteral("person"), a.agent, c.onSurface, fondPuce, puce, largeurMax) + 6;
    if (x < droite - 40)
        x += dessinerPuce(p, x, y, a.publicite ? QStringLiteral("campaign") : QStringLiteral("storefront"),
                          a.libelleProvenance, c.onSurface, fondPuce, puce, std::min(largeurMax, droite - x)) +
             6;
    if (montants_ && !a.reste.isEmpty() && x < droite - 40) {
        QColor fondRouge = kRougeReste;
        fondRouge.setAlphaF(c.dark ? 0.25f : 0.12f);
        dessinerPuce(p, x, y, QString(), QStringLiteral("Reste ") + montantsEnClair(a.reste),
                     c.dark ? kRougeReste.lighter(150) : kRougeReste, fondRouge, puce, droite - x);
    }
    y += 30;

    if (!a.lignes.isEmpty()) {
        p->setFont(petit);
        p->setPen(c.onSurfaceVariant);
        const QFontMetrics fm(petit);
        p->drawText(QRect(gauche, y, droite - gauche, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(resumeLignes(a), Qt::ElideRight, droite - gauche));
    }
    p->restore();
}

// -------------------------------------------------------------------- Screen

HistoriqueAchatsScreen::HistoriqueAchatsScreen(QString conversationId, QString contactName,
                                               ServicesHistorique services, QWidget *parent)
    : QWidget(parent), conversationId_(std::move(conversationId)), contactName_(std::move(contactName)),
      services_(services.complets())
{
    setObjectName(QStringLiteral("historiqueAchatsScreen"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    bar_ = new KovraAppBar(contactName_.isEmpty() ? QStringLiteral("Historique d'achat")
                                                  : QStringLiteral("Achats · ") + contactName_);
    bar_->setRetour(true);
    bar_->setActions({menuAide(kAideHistoriqueAchats)});
    colonne->addWidget(bar_);

    pile_ = new QStackedWidget;
    colonne->addWidget(pile_, 1);

    auto *attente = new QWidget;
    auto *colAttente = new QVBoxLayout(attente);
    colAttente->addWidget(new IndicateurProgression(32), 0, Qt::AlignCenter);
    pile_->addWidget(attente);

    auto *erreur = new QWidget;
    auto *colErreur = new QVBoxLayout(erreur);
    colErreur->addStretch(1);
    texteErreur_ = new QLabel;
    texteErreur_->setObjectName(QStringLiteral("texteErreur"));
    texteErreur_->setWordWrap(true);
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setContentsMargins(32, 0, 32, 0);
    colErreur->addWidget(texteErreur_);
    auto *reessayer = new QPushButton(QStringLiteral("Réessayer"));
    reessayer->setObjectName(QStringLiteral("reessayer"));
    reessayer->setProperty("kovraRole", QStringLiteral("raised"));
    connect(reessayer, &QPushButton::clicked, this, &HistoriqueAchatsScreen::charger);
    colErreur->addWidget(reessayer, 0, Qt::AlignCenter);
    colErreur->addStretch(1);
    pile_->addWidget(erreur);

    auto *contenu = new QWidget;
    auto *col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(6);
    auto *ligneRecherche = new QHBoxLayout;
    ligneRecherche->setContentsMargins(0, 0, kMarge, 0);
    ligneRecherche->setSpacing(4);
    recherche_ = new KovraSearchField([this](const QString &t) { setRequete(t); },
                                      QStringLiteral("N° de facture, produit, agent…"), QMargins(kMarge, 4, 4, 4));
    ligneRecherche->addWidget(recherche_, 1);
    periode_ = new QPushButton;
    periode_->setObjectName(QStringLiteral("entreDeuxDates"));
    periode_->setProperty("kovraRole", QStringLiteral("outlined"));
    periode_->setToolTip(QStringLiteral("Entre deux dates"));
    periode_->setIcon(Icones::icone(QStringLiteral("date_range")));
    periode_->setIconSize(QSize(20, 20));
    periode_->setFixedSize(44, 40);
    connect(periode_, &QPushButton::clicked, this, [this] { async::fireAndForget(choisirPeriode(), kTag); });
    ligneRecherche->addWidget(periode_);
    col->addLayout(ligneRecherche);

    pucePeriode_ = new QWidget;
    pucePeriode_->setObjectName(QStringLiteral("pucePeriode"));
    auto *lignePuce = new QHBoxLayout(pucePeriode_);
    lignePuce->setContentsMargins(kMarge, 0, kMarge, 0);
    auto *cadrePuce = new QFrame;
    cadrePuce->setObjectName(QStringLiteral("cadrePuce"));
    auto *hp = new QHBoxLayout(cadrePuce);
    hp->setContentsMargins(12, 2, 4, 2);
    textePeriode_ = new QLabel;
    hp->addWidget(textePeriode_);
    auto *retirer = new QToolButton;
    retirer->setObjectName(QStringLiteral("retirerPeriode"));
    retirer->setAutoRaise(true);
    retirer->setToolTip(QStringLiteral("Retirer la période"));
    retirer->setIcon(Icones::icone(QStringLiteral("close")));
    connect(retirer, &QToolButton::clicked, this, [this] { setPeriode(std::nullopt); });
    hp->addWidget(retirer);
    lignePuce->addWidget(cadrePuce);
    lignePuce->addStretch(1);
    col->addWidget(pucePeriode_);

    boiteResume_ = new QFrame;
    boiteResume_->setObjectName(QStringLiteral("boiteResume"));
    auto *colResume = new QVBoxLayout(boiteResume_);
    colResume->setContentsMargins(14, 10, 14, 10);
    colResume->setSpacing(2);
    resume_ = new QLabel;
    resume_->setObjectName(QStringLiteral("resumeAchats"));
    resume_->setWordWrap(true);
    colResume->addWidget(resume_);
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("totalAchats"));
    total_->setWordWrap(true);
    total_->setFont(policeDeTaille(total_->font(), 19, QFont::Bold));
    colResume->addWidget(total_);
    auto *enveloppe = new QWidget;
    auto *e = new QVBoxLayout(enveloppe);
    e->setContentsMargins(kMarge, 2, kMarge, 2);
    e->addWidget(boiteResume_);
    col->addWidget(enveloppe);

    pileListe_ = new QStackedWidget;
    modele_ = new ModeleAchats(this);
    delegue_ = new DelegueAchat(this);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeAchats"));
    vue_->setModel(modele_);
    vue_->setItemDelegate(delegue_);
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setMouseTracking(true);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setUniformItemSizes(false);
    vue_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(vue_, &QListView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            ouvrirDetail(modele_->achats().at(i.row()));
    });
    pileListe_->addWidget(vue_);
    auto *aucun = new QLabel(QStringLiteral("Aucun achat"));
    aucun->setObjectName(QStringLiteral("aucunAchat"));
    aucun->setAlignment(Qt::AlignCenter);
    aucun->setProperty("kovraRole", QStringLiteral("emptyText"));
    pileListe_->addWidget(aucun);
    col->addWidget(pileListe_, 1);
    pile_->addWidget(contenu);

    // The desktop form of a pull downwards.
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, &HistoriqueAchatsScreen::charger);

    actualiser();
    charger();
}

HistoriqueAchatsScreen *HistoriqueAchatsScreen::ouvrir(QWidget *contexte, const QString &conversationId,
                                                       const QString &contactName, ServicesHistorique services)
{
    Navigateur *n = contexte ? Navigateur::de(contexte) : nullptr;
    if (!n)
        n = Navigateur::racine();
    if (!n)
        return nullptr;
    auto *ecran = new HistoriqueAchatsScreen(conversationId, contactName, std::move(services));
    n->pousser(ecran);
    return ecran;
}

void HistoriqueAchatsScreen::charger()
{
    erreur_.reset();
    enChargement_ = true;
    actualiser();
    chargerAsync(this, services_, conversationId_);
}

QCoro::Task<void> HistoriqueAchatsScreen::chargerAsync(QPointer<HistoriqueAchatsScreen> self,
                                                       ServicesHistorique services, QString conversationId)
{
    std::optional<HistoriqueAchats> historique;
    std::exception_ptr echec;
    try {
        auto appel = services.appeler(QStringLiteral("historiqueAchats"),
                                      QVariantMap{{QStringLiteral("conversationId"), conversationId}}, kDelaiMs);
        const QVariantMap reponse = co_await std::move(appel);
        historique = HistoriqueAchats::fromAnswer(reponse);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    self->enChargement_ = false;
    if (historique) {
        self->achats_ = std::move(historique->achats);
        self->montants_ = historique->montants;
        self->fiches_ = historique->fiches;
    } else {
        self->erreur_ = messageErreur(echec);
    }
    self->actualiser();
    Q_EMIT self->charge();
}

void HistoriqueAchatsScreen::setRequete(const QString &requete)
{
    requete_ = requete;
    actualiser();
}

void HistoriqueAchatsScreen::setPeriode(std::optional<PlageDates> periode)
{
    periodeChoisie_ = std::move(periode);
    actualiser();
}

QCoro::Task<void> HistoriqueAchatsScreen::choisirPeriode()
{
    QPointer<HistoriqueAchatsScreen> self(this);
    const QDate aujourdhui = QDate::currentDate();
    QPointer<ChoixPlageDates> dialogue =
        new ChoixPlageDates(QDate(2020, 1, 1), QDate(aujourdhui.year() + 1, 1, 1), periodeChoisie_, window());
    dialogue->setObjectName(QStringLiteral("choixPeriodeAchats"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(QStringLiteral("Entre deux dates"));
    dialogue->boutonValider()->setText(QStringLiteral("Appliquer"));
    auto plage = std::make_shared<std::optional<PlageDates>>();
    QObject::connect(dialogue, &QDialog::accepted, dialogue, [plage, d = dialogue.data()] { *plage = d->plage(); });
    dialogue->open();
    const int code = co_await attendreFermeture(dialogue);
    if (code == QDialog::Accepted && *plage && self)
        self->setPeriode(*plage);
}

QList<Achat> HistoriqueAchatsScreen::achatsListes() const
{
    if (!achats_)
        return {};
    QList<Achat> out = periodeChoisie_ ? achatsDansLaPeriode(*achats_, periodeChoisie_->premier, periodeChoisie_->dernier)
                                       : *achats_;
    out.removeIf([this](const Achat &a) { return !a.correspond(requete_); });
    return out;
}

QString HistoriqueAchatsScreen::etat() const
{
    if (erreur_)
        return QStringLiteral("erreur");
    if (!achats_)
        return QStringLiteral("chargement");
    return modele_->rowCount() == 0 ? QStringLiteral("vide") : QStringLiteral("liste");
}

void HistoriqueAchatsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        actualiser();
}

void HistoriqueAchatsScreen::actualiser()
{
    const ThemeColors &c = KovraTheme::current();
    if (erreur_) {
        texteErreur_->setText(*erreur_);
        pile_->setCurrentIndex(1);
        return;
    }
    if (!achats_) {
        pile_->setCurrentIndex(0);
        return;
    }
    pile_->setCurrentIndex(2);
    const QList<Achat> listes = achatsListes();
    delegue_->setMontants(montants_);
    modele_->setAchats(listes);
    pileListe_->setCurrentIndex(listes.isEmpty() ? 1 : 0);

    pucePeriode_->setVisible(periodeChoisie_.has_value());
    if (periodeChoisie_)
        textePeriode_->setText(QStringLiteral("Du %1 au %2")
                                   .arg(fiche::jour(periodeChoisie_->premier.startOfDay()),
                                        fiche::jour(periodeChoisie_->dernier.startOfDay())));
    pucePeriode_->findChild<QFrame *>(QStringLiteral("cadrePuce"))
        ->setStyleSheet(QStringLiteral("QFrame#cadrePuce { background: %1; border-radius: 14px; }")
                            .arg(KovraTheme::css(c.primaryContainer)));
    textePeriode_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onPrimaryContainer)));

    QString resume = QStringLiteral("%1 achat%2").arg(listes.size()).arg(listes.size() >= 2 ? QStringLiteral("s") : QString());
    if (fiches_ >= 2)
        resume += QStringLiteral(" · %1 fiches de la même entreprise").arg(fiches_);
    resume_->setText(resume);
    total_->setVisible(montants_);
    if (montants_)
        total_->setText(QStringLiteral("Total : ") + montantsEnClair(totalDesAchats(listes)));
    boiteResume_->setStyleSheet(QStringLiteral("QFrame#boiteResume { background: %1; border-radius: 12px; }")
                                    .arg(KovraTheme::css(c.inputFill)));
}

// --------------------------------------------------------------- Detail sheet

void HistoriqueAchatsScreen::ouvrirDetail(const Achat &achat)
{
    const bool montants = montants_;
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.enableDrag = true;
    KovraSheet::ouvrir(
        this,
        [achat, montants](KovraSheet &) {
            const ThemeColors &c = KovraTheme::current();
            auto *corps = new CorpsGlissant(0.70, 0.50, 0.95);
            auto *contenu = new QWidget;
            contenu->setObjectName(QStringLiteral("detailAchat"));
            auto *col = new QVBoxLayout(contenu);
            col->setContentsMargins(20, 4, 20, 24);
            col->setSpacing(4);
            auto *titre = new QLabel(QStringLiteral("%1 %2").arg(achat.nature, achat.numero));
            titre->setObjectName(QStringLiteral("titreDetail"));
            titre->setWordWrap(true);
            titre->setFont(policeDeTaille(titre->font(), 20, QFont::Bold));
            col->addWidget(titre);
            auto *date = noteFiche(jourHeure(achat.le));
            col->addWidget(date);
            col->addSpacing(8);
            const auto info = [col](const QString &libelle, const QString &valeur, std::optional<QColor> couleur = {},
                                    bool gras = false) {
                OptionsLigne o;
                o.couleur = couleur;
                o.gras = gras;
                o.largeurLibelle = 110;
                if (LigneFiche *l = ligneFiche(libelle, valeur, o))
                    col->addWidget(l);
            };
            info(QStringLiteral("Servi par"), achat.agent);
            info(QStringLiteral("Succursale"), achat.ville);
            info(QStringLiteral("Provenance"), achat.libelleProvenance);
            QStringList contact;
            if (!achat.contact.isEmpty())
                contact << achat.contact;
            if (!achat.telephone.isEmpty())
                contact << QStringLiteral("+") + achat.telephone;
            info(QStringLiteral("Contact"), contact.join(QStringLiteral(" · ")));

            const auto separateur = [col, &c] {
                auto *s = new QFrame;
                s->setFrameShape(QFrame::HLine);
                s->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.divider)));
                col->addSpacing(6);
                col->addWidget(s);
                col->addSpacing(6);
            };
            separateur();
            for (const QVariantMap &l : achat.lignes) {
                auto *ligne = new QWidget;
                ligne->setObjectName(QStringLiteral("ligneAchat"));
                auto *h = new QHBoxLayout(ligne);
                h->setContentsMargins(0, 4, 0, 4);
                auto *textes = new QVBoxLayout;
                textes->setSpacing(1);
                auto *nom = new QLabel(fiche::s(l.value(QStringLiteral("nom"))));
                nom->setObjectName(QStringLiteral("nomLigne"));
                nom->setWordWrap(true);
                nom->setFont(policeDeTaille(nom->font(), 14.5, QFont::Medium));
                textes->addWidget(nom);
                const QVariant qte = l.value(QStringLiteral("qte"));
                QString sous = quantiteEnClair(fields::isNumber(qte) ? qte.toDouble() : 0.0);
                const QString unite = fiche::s(l.value(QStringLiteral("unite")));
                if (!unite.isEmpty())
                    sous += QLatin1Char(' ') + unite;
                const QString devise = fiche::s(l.value(QStringLiteral("devise")));
                const QVariant pv = l.value(QStringLiteral("pv"));
                if (montants && fields::isNumber(pv))
                    sous += QStringLiteral(" × ") + montantsEnClair(MontantsParDevise{{devise, pv.toDouble()}});
                const QVariantList series = fiche::liste(l.value(QStringLiteral("series")));
                if (!series.isEmpty()) {
                    QStringList numeros;
                    for (const QVariant &s : series)
                        numeros << fiche::s(s);
                    sous += QStringLiteral("\nN° de série : ") + numeros.join(QStringLiteral(", "));
                }
                auto *detail = noteFiche(sous);
                detail->setObjectName(QStringLiteral("detailLigne"));
                textes->addWidget(detail);
                h->addLayout(textes, 1);
                const QVariant total = l.value(QStringLiteral("total"));
                if (montants && fields::isNumber(total)) {
                    auto *t = new QLabel(montantsEnClair(MontantsParDevise{{devise, total.toDouble()}}));
                    t->setObjectName(QStringLiteral("totalLigne"));
                    t->setFont(policeDeTaille(t->font(), 14, QFont::DemiBold));
                    h->addWidget(t, 0, Qt::AlignTop);
                }
                col->addWidget(ligne);
            }
            if (montants) {
                separateur();
                info(QStringLiteral("Total"), montantsEnClair(achat.totaux), std::nullopt, true);
                if (!achat.reste.isEmpty())
                    info(QStringLiteral("Reste à payer"), montantsEnClair(achat.reste), kRougeReste, true);
            }
            col->addStretch(1);
            corps->colonne()->addWidget(zoneDefilanteDeFeuille(contenu));
            return corps->enveloppe();
        },
        options);
}

} // namespace kovra
