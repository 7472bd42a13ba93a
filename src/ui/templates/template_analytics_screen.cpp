#include "ui/templates/template_analytics_screen.h"

#include "data/template_repository.h"
#include "theme/kovra_theme.h"
#include "ui/campaigns/campaign_format.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/common/typo.h"
#include "ui/reminders/puces_relances.h"
#include "ui/templates/chargement_analytique.h"
#include "ui/templates/graphique_analytique.h"
#include "utils/async.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");
const QColor kClics(0x6A, 0x1B, 0x9A);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kVertActivation(0x2E, 0x7D, 0x32);
constexpr int kLargeurMax = 760;

QLabel *texte(const QString &t, qreal pixels = 14, int poids = -1)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setFont(policeDeTaille(l->font(), pixels, poids));
    return l;
}

QLabel *texteIndice(const QString &t, qreal pixels = 13)
{
    QLabel *l = texte(t, pixels);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

// The figures' colours are Meta's; in the dark theme they are lifted so
// that they read on the dark surface.
QColor encre(const QColor &c)
{
    return KovraTheme::current().dark ? c.lighter(150) : c;
}

QLabel *icone(const QString &nom, int taille, const QColor &couleur)
{
    auto *l = new QLabel;
    l->setPixmap(Icones::pixmap(nom, taille, couleur, qApp->devicePixelRatio()));
    l->setFixedSize(taille, taille);
    return l;
}

QFrame *carte(const QString &nom)
{
    const ThemeColors &c = KovraTheme::current();
    auto *f = new QFrame;
    f->setObjectName(nom);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                         .arg(nom, KovraTheme::css(c.surface), KovraTheme::css(c.divider)));
    return f;
}

// The calendar of one day, from `premier` to `dernier`.
QCoro::Task<std::optional<QDate>> calendrier(QWidget *contexte, QDate premier, QDate dernier, QDate initial)
{
    const CadreDialogue cadre = cadreDialogue(contexte, QStringLiteral("choixJour"), QStringLiteral("Choisir un jour"),
                                              320, 420);
    if (!cadre.dialogue)
        co_return std::nullopt;
    QDialog *d = cadre.dialogue;
    auto *cal = new QCalendarWidget;
    cal->setObjectName(QStringLiteral("calendrierJour"));
    cal->setLocale(QLocale(QLocale::French, QLocale::France));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setMinimumDate(premier);
    cal->setMaximumDate(dernier);
    cal->setSelectedDate(std::clamp(initial, premier, std::max(premier, dernier)));
    cadre.colonne->addWidget(cal);
    auto *boutons = new QHBoxLayout;
    auto *annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *choisir = boutonPlein(d, QStringLiteral("Choisir"), KovraTheme::kDefaultBrand, Qt::white);
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(choisir);
    cadre.colonne->addLayout(boutons);
    auto choix = std::make_shared<std::optional<QDate>>();
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(choisir, &QPushButton::clicked, d, [d, cal, choix] {
        *choix = cal->selectedDate();
        d->accept();
    });
    QObject::connect(cal, &QCalendarWidget::activated, d, [d, choix](QDate jour) {
        *choix = jour;
        d->accept();
    });
    montrerDialogue(d, cal);
    co_await attendreFermeture(d);
    co_return *choix;
}

QCoro::Task<void> activerChezMeta()
{
    const TemplateRepository repository;
    auto appel = repository.enableInsights();
    co_await std::move(appel);
}

} // namespace

namespace analytique_modele {

double tauxDistribution(const TemplateAnalytics &a)
{
    return campagne_format::taux(a.delivered, a.sent);
}

double tauxLecture(const TemplateAnalytics &a)
{
    return campagne_format::taux(a.read, a.delivered);
}

QString pourcent(double taux)
{
    return campagne_format::pourcent(taux);
}

double remplissage(double taux)
{
    return std::isfinite(taux) ? std::clamp(taux, 0.0, 1.0) : 0.0;
}

QString montant(double valeur, int decimales, const QString &devise)
{
    QString s = QString::number(valeur, 'f', decimales).replace(QLatin1Char('.'), QLatin1Char(','));
    if (!devise.isEmpty())
        s += QLatin1Char(' ') + devise;
    return s;
}

QString libelleCategorie(const QString &categorie)
{
    if (categorie == QLatin1String("MARKETING"))
        return QStringLiteral("marketing");
    if (categorie == QLatin1String("UTILITY"))
        return QStringLiteral("utilitaire");
    if (categorie == QLatin1String("AUTHENTICATION"))
        return QStringLiteral("authentification");
    return categorie.toLower();
}

QString jour(const QDateTime &t)
{
    return QLocale(QLocale::French, QLocale::France).toString(t.date(), QStringLiteral("d MMM yyyy"));
}

bool looksLikeNotEnabled(const QString &erreur)
{
    const QString e = erreur.toLower();
    for (const char *mot : {"activ", "enabled", "insight", "statist"})
        if (e.contains(QLatin1String(mot)))
            return true;
    return false;
}

bool aDesEnvois(const TemplateAnalytics &a)
{
    return a.sent != 0 || a.delivered != 0 || a.read != 0 || a.clicked != 0;
}

} // namespace analytique_modele

TemplateAnalyticsScreen::TemplateAnalyticsScreen(QString category, QString metaId, QString name,
                                                 ServicesTemplateAnalytics services, QWidget *parent)
    : QWidget(parent), category_(std::move(category)), metaId_(std::move(metaId)), name_(std::move(name)),
      services_(std::move(services))
{
    setObjectName(QStringLiteral("templateAnalyticsScreen"));
    if (!services_.aujourdhui)
        services_.aujourdhui = [] { return QDate::currentDate(); };
    if (!services_.choisirJour)
        services_.choisirJour = calendrier;

    if (!services_.enableInsights)
        services_.enableInsights = activerChezMeta;
    ServicesAnalytique sa;
    sa.analytics = services_.analytics;
    sa.aujourdhui = services_.aujourdhui;
    sa.peutGerer = services_.mayEnable;
    chargement_ = new ChargementAnalytique(metaId_, category_, std::move(sa), this);
    mayEnable_ = chargement_->peutGerer();
    connect(chargement_, &ChargementAnalytique::change, this, &TemplateAnalyticsScreen::build);

    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    appBar_ = new KovraAppBar(name_);
    appBar_->setRetour(true);
    // The desktop's pull-down: the refresh button and F5.
    auto *actualiser = new QToolButton;
    actualiser->setObjectName(QStringLiteral("actualiserAnalytique"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setAutoRaise(true);
    actualiser->setIconSize(QSize(24, 24));
    actualiser->setIcon(Icones::icone(QStringLiteral("refresh"), Qt::white));
    connect(actualiser, &QToolButton::clicked, this, &TemplateAnalyticsScreen::load);
    appBar_->setActions({actualiser});
    racine->addWidget(appBar_);
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, &TemplateAnalyticsScreen::load);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("listeAnalytique"));
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 12, 16, 32);
    auto *colonneWidget = new QWidget;
    colonneWidget->setMaximumWidth(kLargeurMax);
    colonne_ = new QVBoxLayout(colonneWidget);
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(14);
    centre->addWidget(colonneWidget);
    colonne_->addWidget(dateBar());
    colonne_->addStretch(1);
    scroll_->setWidget(page);
    racine->addWidget(scroll_, 1);

    lastDays(30);
}

TemplateAnalyticsScreen::~TemplateAnalyticsScreen() = default;

void TemplateAnalyticsScreen::open(QWidget *contexte, const QString &category, const QString &metaId,
                                   const QString &name)
{
    auto *ecran = new TemplateAnalyticsScreen(category, metaId, name);
    if (Navigateur *n = Navigateur::de(contexte)) {
        n->pousser(ecran);
    } else {
        ecran->setAttribute(Qt::WA_DeleteOnClose);
        ecran->resize(760, 820);
        ecran->show();
    }
}

QDateTime TemplateAnalyticsScreen::start() const
{
    return chargement_->debut();
}

QDateTime TemplateAnalyticsScreen::end() const
{
    return chargement_->fin();
}

bool TemplateAnalyticsScreen::loading() const
{
    return chargement_->enChargement();
}

const std::optional<QString> &TemplateAnalyticsScreen::error() const
{
    return chargement_->erreur();
}

const std::optional<TemplateAnalytics> &TemplateAnalyticsScreen::analytics() const
{
    return chargement_->resultat();
}

void TemplateAnalyticsScreen::load()
{
    async::fireAndForget(chargement_->charger(), kTag);
}

void TemplateAnalyticsScreen::lastDays(int n)
{
    const QDate aujourdhui = services_.aujourdhui();
    async::fireAndForget(chargement_->choisirPeriode(aujourdhui.addDays(-n), aujourdhui), kTag);
}

bool TemplateAnalyticsScreen::isLast(int n) const
{
    return end() == services_.aujourdhui().startOfDay() && start().date().daysTo(end().date()) == n;
}

QCoro::Task<void> TemplateAnalyticsScreen::pickStart()
{
    QPointer<TemplateAnalyticsScreen> self(this);
    const QDate premier = services_.aujourdhui().addDays(-400);
    auto choix = services_.choisirJour(this, premier, end().date(), start().date());
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!self || !jour)
        co_return;
    auto periode = self->chargement_->choisirPeriode(*jour, self->end().date());
    co_await std::move(periode);
}

QCoro::Task<void> TemplateAnalyticsScreen::pickEnd()
{
    QPointer<TemplateAnalyticsScreen> self(this);
    auto choix = services_.choisirJour(this, start().date(), services_.aujourdhui(), end().date());
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!self || !jour)
        co_return;
    auto periode = self->chargement_->choisirPeriode(self->start().date(), *jour);
    co_await std::move(periode);
}

QCoro::Task<void> TemplateAnalyticsScreen::enableInsights()
{
    if (enabling_ || !mayEnable_)
        co_return;
    QPointer<TemplateAnalyticsScreen> self(this);
    enabling_ = true;
    build();
    std::optional<QString> refus;
    try {
        auto appel = services_.enableInsights();
        co_await std::move(appel);
    } catch (const TemplateException &e) {
        refus = e.message();
    } catch (const std::exception &e) {
        refus = messageErreur(e);
    }
    if (refus) {
        if (self) {
            self->enabling_ = false;
            self->build();
        }
        auto dialogue = afficherErreur(QPointer<QWidget>(self.data()), *refus);
        co_await std::move(dialogue);
        co_return;
    }
    if (!self)
        co_return;
    BarreMessage message = BarreMessage::succes(QStringLiteral("Statistiques activées ✅ Les données vont apparaître."));
    message.fond = kVertActivation;
    MessagerAuPremierPlan::afficher(self, message);
    auto rechargement = self->chargement_->charger();
    co_await std::move(rechargement);
    if (!self)
        co_return;
    self->enabling_ = false;
    self->build();
}

void TemplateAnalyticsScreen::build()
{
    refreshDateBar();
    QWidget *nouveau = nullptr;
    const std::optional<TemplateAnalytics> &a = analytics();
    if (loading()) {
        nouveau = new QWidget;
        nouveau->setObjectName(QStringLiteral("chargementAnalytique"));
        auto *l = new QVBoxLayout(nouveau);
        l->setContentsMargins(0, 48, 0, 48);
        l->addWidget(new IndicateurProgression(32), 0, Qt::AlignHCenter);
    } else if (error()) {
        nouveau = errorBox(*error());
    } else if (a && analytique_modele::aDesEnvois(*a)) {
        nouveau = content(*a);
    } else {
        nouveau = emptyBox();
    }
    if (body_) {
        // Out of the layout and of the tree at once; deleted once the event
        // that asked for the change (a click on one of its buttons) is over.
        colonne_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = nouveau;
    colonne_->insertWidget(1, body_);
}

QPushButton *TemplateAnalyticsScreen::dateButton(const QString &nom, const QString &caption)
{
    const ThemeColors &c = KovraTheme::current();
    auto *b = new QPushButton;
    b->setObjectName(nom);
    b->setProperty("kovraRole", QStringLiteral("outlined"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(54);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *l = new QHBoxLayout(b);
    l->setContentsMargins(14, 6, 14, 6);
    l->setSpacing(10);
    QLabel *ic = icone(QStringLiteral("calendar_today"), 18, c.primary);
    l->addWidget(ic);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    QLabel *legende = texteIndice(caption, 12);
    legende->setWordWrap(false);
    textes->addWidget(legende);
    QLabel *date = texte(QString(), 15, QFont::DemiBold);
    date->setObjectName(QStringLiteral("dateChoisie"));
    date->setWordWrap(false);
    textes->addWidget(date);
    l->addLayout(textes, 1);
    for (QLabel *x : {ic, legende, date})
        x->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

QWidget *TemplateAnalyticsScreen::dateBar()
{
    auto *barre = new QWidget;
    barre->setObjectName(QStringLiteral("barreDates"));
    auto *v = new QVBoxLayout(barre);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *boutons = new QHBoxLayout;
    boutons->setSpacing(10);
    du_ = dateButton(QStringLiteral("boutonDu"), QStringLiteral("Du"));
    au_ = dateButton(QStringLiteral("boutonAu"), QStringLiteral("Au"));
    connect(du_, &QPushButton::clicked, this, [this] { async::fireAndForget(pickStart(), kTag); });
    connect(au_, &QPushButton::clicked, this, [this] { async::fireAndForget(pickEnd(), kTag); });
    boutons->addWidget(du_);
    boutons->addWidget(au_);
    v->addLayout(boutons);
    auto *puces = new QHBoxLayout;
    puces->setSpacing(8);
    for (const int n : {7, 30, 90}) {
        QPushButton *p = puceRelance(QStringLiteral("%1 jours").arg(n));
        p->setObjectName(QStringLiteral("puce%1").arg(n));
        // A chip shows the period's state; a click only asks for its period.
        connect(p, &QPushButton::clicked, this, [this, n, p] {
            p->setChecked(isLast(n));
            lastDays(n);
        });
        puces->addWidget(p);
        puces_.append({n, p});
    }
    puces->addStretch(1);
    v->addLayout(puces);
    return barre;
}

void TemplateAnalyticsScreen::refreshDateBar()
{
    du_->findChild<QLabel *>(QStringLiteral("dateChoisie"))->setText(analytique_modele::jour(start()));
    au_->findChild<QLabel *>(QStringLiteral("dateChoisie"))->setText(analytique_modele::jour(end()));
    du_->setAccessibleName(QStringLiteral("Du ") + analytique_modele::jour(start()));
    au_->setAccessibleName(QStringLiteral("Au ") + analytique_modele::jour(end()));
    for (const auto &[n, p] : puces_)
        p->setChecked(isLast(n));
}

QWidget *TemplateAnalyticsScreen::content(const TemplateAnalytics &a)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("contenuAnalytique"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(10);
    grille->setVerticalSpacing(10);
    grille->addWidget(statCard(QStringLiteral("carteEnvoyes"), QStringLiteral("send"), QStringLiteral("Envoyés"), a.sent,
                               analytique::kEnvoyes),
                      0, 0);
    grille->addWidget(statCard(QStringLiteral("carteDelivres"), QStringLiteral("done_all"), QStringLiteral("Délivrés"),
                               a.delivered, analytique::kDelivres),
                      0, 1);
    grille->addWidget(statCard(QStringLiteral("carteLus"), QStringLiteral("visibility"), QStringLiteral("Lus"), a.read,
                               analytique::kLus),
                      1, 0);
    grille->addWidget(statCard(QStringLiteral("carteClics"), QStringLiteral("touch_app"), QStringLiteral("Clics"),
                               a.clicked, kClics),
                      1, 1);
    v->addLayout(grille);

    if (a.cost)
        v->addWidget(costCard(*a.cost, a.sent));

    v->addWidget(rateRow(QStringLiteral("tauxDistribution"), QStringLiteral("Taux de distribution"),
                         analytique_modele::tauxDistribution(a), analytique::kDelivres));
    v->addWidget(rateRow(QStringLiteral("tauxLecture"), QStringLiteral("Taux de lecture"),
                         analytique_modele::tauxLecture(a), analytique::kLus));

    QLabel *titre = texte(QStringLiteral("Évolution journalière"), 16, QFont::Bold);
    titre->setObjectName(QStringLiteral("titreEvolution"));
    titre->setContentsMargins(2, 8, 0, 0);
    v->addWidget(titre);
    v->addWidget(new LegendeAnalytique);
    auto *graphique = new GraphiqueJournalier(a.daily);
    graphique->setObjectName(QStringLiteral("graphiqueJournalier"));
    v->addWidget(graphique);

    QLabel *note = texteIndice(QStringLiteral("Données fournies par Meta (WhatsApp Voravoda). Elles peuvent accuser "
                                              "quelques heures de retard."),
                               12);
    note->setObjectName(QStringLiteral("noteMeta"));
    v->addWidget(note);
    return w;
}

QWidget *TemplateAnalyticsScreen::statCard(const QString &nom, const QString &nomIcone, const QString &libelle,
                                          int valeur, const QColor &couleur)
{
    QFrame *f = carte(nom);
    f->setAccessibleName(libelle);
    auto *l = new QVBoxLayout(f);
    l->setContentsMargins(14, 12, 14, 12);
    l->setSpacing(6);
    auto *haut = new QHBoxLayout;
    haut->setSpacing(8);
    haut->addWidget(icone(nomIcone, 20, encre(couleur)));
    QLabel *t = texte(libelle, 13.5, QFont::DemiBold);
    t->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(encre(couleur))));
    haut->addWidget(t, 1);
    l->addLayout(haut);
    QLabel *n = texte(campagne_format::entier(valeur), 26, QFont::Bold);
    n->setObjectName(QStringLiteral("valeurChiffre"));
    n->setWordWrap(false);
    l->addWidget(n);
    return f;
}

QWidget *TemplateAnalyticsScreen::rateRow(const QString &nom, const QString &libelle, double taux,
                                         const QColor &couleur)
{
    QFrame *f = carte(nom);
    auto *l = new QVBoxLayout(f);
    l->setContentsMargins(14, 10, 14, 12);
    l->setSpacing(8);
    auto *haut = new QHBoxLayout;
    haut->addWidget(texte(libelle, 14, QFont::DemiBold), 1);
    QLabel *valeur = texte(analytique_modele::pourcent(taux), 15, QFont::Bold);
    valeur->setObjectName(QStringLiteral("valeurTaux"));
    valeur->setWordWrap(false);
    valeur->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(encre(couleur))));
    haut->addWidget(valeur);
    l->addLayout(haut);
    auto *barre = new QProgressBar;
    barre->setObjectName(QStringLiteral("barreTaux"));
    barre->setTextVisible(false);
    barre->setFixedHeight(8);
    barre->setRange(0, 1000);
    barre->setValue(int(std::lround(analytique_modele::remplissage(taux) * 1000)));
    QColor fond = couleur;
    fond.setAlphaF(0.15);
    barre->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                                        "QProgressBar::chunk { border-radius: 4px; background: %2; }")
                             .arg(KovraTheme::css(fond), KovraTheme::css(encre(couleur))));
    l->addWidget(barre);
    return f;
}

QWidget *TemplateAnalyticsScreen::costLine(const QString &libelle, const QString &valeur)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("ligneCout"));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    QLabel *g = texteIndice(libelle, 13.5);
    g->setObjectName(QStringLiteral("libelleCout"));
    l->addWidget(g, 1);
    QLabel *d = texte(valeur, 13.5, QFont::Bold);
    d->setObjectName(QStringLiteral("valeurCout"));
    d->setWordWrap(false);
    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(d);
    return w;
}

QWidget *TemplateAnalyticsScreen::costCard(const TemplateCost &cout, int envoyes)
{
    using namespace analytique_modele;
    const ThemeColors &c = KovraTheme::current();
    QFrame *f = carte(QStringLiteral("carteCout"));
    auto *v = new QVBoxLayout(f);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);

    const QString categorie = libelleCategorie(cout.category);
    auto *haut = new QHBoxLayout;
    haut->addWidget(texte(QStringLiteral("Coût estimé"), 15, QFont::Bold), 1);
    QLabel *tag = texte(categorie, 12, QFont::DemiBold);
    tag->setObjectName(QStringLiteral("etiquetteCategorie"));
    tag->setWordWrap(false);
    tag->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 10px; }")
                           .arg(KovraTheme::css(c.primaryContainer), KovraTheme::css(c.onPrimaryContainer)));
    haut->addWidget(tag);
    v->addLayout(haut);

    auto *estime = new QHBoxLayout;
    estime->setSpacing(8);
    QLabel *montantEstime = texte(montant(cout.estimated, 2, cout.currency), 26, QFont::Bold);
    montantEstime->setObjectName(QStringLiteral("coutEstime"));
    montantEstime->setWordWrap(false);
    estime->addWidget(montantEstime);
    estime->addWidget(texteIndice(QStringLiteral("sur la période"), 13), 1, Qt::AlignBottom);
    v->addLayout(estime);

    v->addWidget(costLine(QStringLiteral("Coût moyen par message envoyé"), montant(cout.unit, 4, cout.currency)));
    v->addWidget(costLine(QStringLiteral("Messages envoyés"), QString::number(envoyes)));
    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.divider)));
    v->addWidget(trait);
    v->addWidget(costLine(QStringLiteral("Facturé par Meta — catégorie ") + categorie,
                          montant(cout.categoryCost, 2, cout.currency)));
    v->addWidget(costLine(QStringLiteral("Unités facturées dans la catégorie"),
                          QString::number(cout.categoryConversations)));
    QLabel *note = texteIndice(QStringLiteral("Meta facture par catégorie et par pays, jamais par modèle. Le montant "
                                              "ci-dessus répartit le coût réel de la catégorie au prorata des envois "
                                              "de ce modèle : c'est un ordre de grandeur fiable, pas une facture."),
                               12);
    note->setObjectName(QStringLiteral("noteCout"));
    v->addWidget(note);
    return f;
}

QPushButton *TemplateAnalyticsScreen::enableButton(const QString &nom, const QString &libelle)
{
    auto *b = new QPushButton(libelle);
    b->setObjectName(nom);
    b->setProperty("kovraRole", QStringLiteral("raised"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    if (enabling_) {
        // The ring in place of the icon; a press does nothing meanwhile.
        b->setEnabled(false);
        auto *l = new QHBoxLayout(b);
        l->setContentsMargins(12, 0, 0, 0);
        auto *anneau = new IndicateurProgression(16);
        anneau->setObjectName(QStringLiteral("activationEnCours"));
        l->addWidget(anneau);
        l->addStretch(1);
        b->setText(QStringLiteral("      ") + libelle);
    } else {
        b->setIcon(Icones::icone(QStringLiteral("insights"), Qt::white));
        connect(b, &QPushButton::clicked, this, [this] { async::fireAndForget(enableInsights(), kTag); });
    }
    return b;
}

QWidget *TemplateAnalyticsScreen::emptyBox()
{
    const ThemeColors &c = KovraTheme::current();
    QFrame *f = carte(QStringLiteral("boiteVide"));
    auto *v = new QVBoxLayout(f);
    v->setContentsMargins(20, 22, 20, 22);
    v->setSpacing(12);
    v->addWidget(icone(QStringLiteral("insights"), 44, c.onSurfaceVariant), 0, Qt::AlignHCenter);
    QLabel *titre = texte(QStringLiteral("Aucun envoi de ce modèle entre le ") + analytique_modele::jour(start())
                              + QStringLiteral(" et le ") + analytique_modele::jour(end()) + QStringLiteral("."),
                          15, QFont::DemiBold);
    titre->setObjectName(QStringLiteral("texteVide"));
    titre->setAlignment(Qt::AlignCenter);
    v->addWidget(titre);
    QLabel *perdus = texteIndice(QStringLiteral("Les envois plus anciens ne sont pas perdus : ils sont hors de la "
                                                "période affichée. Meta conserve environ 90 jours d'historique."));
    perdus->setAlignment(Qt::AlignCenter);
    v->addWidget(perdus);

    const std::optional<TemplateAnalytics> &a = analytics();
    if (a && a->activation && !a->activation->isEmpty()) {
        auto *boite = new QFrame;
        boite->setObjectName(QStringLiteral("boiteActivation"));
        QColor fond = kOrange;
        fond.setAlphaF(c.dark ? 0.18 : 0.08);
        boite->setStyleSheet(QStringLiteral("QFrame#boiteActivation { background: %1; border: 1px solid %2; "
                                            "border-radius: 10px; }")
                                 .arg(KovraTheme::css(fond), KovraTheme::css(kOrange)));
        auto *h = new QHBoxLayout(boite);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        h->addWidget(icone(QStringLiteral("info"), 20, encre(kOrange)), 0, Qt::AlignTop);
        QLabel *t = texte(*a->activation, 13.5);
        t->setObjectName(QStringLiteral("texteActivation"));
        h->addWidget(t, 1);
        v->addWidget(boite);
    }
    if (!isLast(90)) {
        auto *voir = new QPushButton(QStringLiteral("Voir les 90 derniers jours"));
        voir->setObjectName(QStringLiteral("voir90Jours"));
        voir->setProperty("kovraRole", QStringLiteral("outlined"));
        voir->setCursor(Qt::PointingHandCursor);
        voir->setMinimumHeight(38);
        connect(voir, &QPushButton::clicked, this, [this] { lastDays(90); });
        v->addWidget(voir, 0, Qt::AlignHCenter);
    }
    if (a) {
        const QString diagnostic =
            a->series > 0 ? QStringLiteral("Meta a renvoyé %1 série(s) et %2 point(s), tous à zéro sur la période.")
                                .arg(a->series)
                                .arg(a->points)
                          : QStringLiteral("Meta n'a renvoyé aucune série pour ce modèle : les statistiques ne sont pas "
                                           "encore activées sur le compte, ou aucun envoi n'a eu lieu depuis leur "
                                           "activation.");
        QLabel *d = texteIndice(diagnostic, 12);
        d->setObjectName(QStringLiteral("diagnostic"));
        d->setAlignment(Qt::AlignCenter);
        v->addWidget(d);
        if (a->notice && !a->notice->isEmpty()) {
            QLabel *n = texteIndice(*a->notice, 12);
            n->setObjectName(QStringLiteral("avisMeta"));
            n->setAlignment(Qt::AlignCenter);
            v->addWidget(n);
        }
        if (mayEnable_ && a->series == 0)
            v->addWidget(enableButton(QStringLiteral("activerStatistiquesMeta"),
                                      QStringLiteral("Activer les statistiques chez Meta")),
                         0, Qt::AlignHCenter);
    }
    return f;
}

QWidget *TemplateAnalyticsScreen::errorBox(const QString &erreur)
{
    const ThemeColors &c = KovraTheme::current();
    const bool desactivees = analytique_modele::looksLikeNotEnabled(erreur);
    QFrame *f = carte(QStringLiteral("boiteErreur"));
    auto *v = new QVBoxLayout(f);
    v->setContentsMargins(20, 22, 20, 22);
    v->setSpacing(12);
    v->addWidget(icone(desactivees ? QStringLiteral("insights") : QStringLiteral("bar_chart"), 44, c.onSurfaceVariant),
                 0, Qt::AlignHCenter);
    QLabel *t = texte(erreur, 14.5);
    t->setObjectName(QStringLiteral("texteErreur"));
    t->setAlignment(Qt::AlignCenter);
    v->addWidget(t);
    if (desactivees) {
        if (mayEnable_) {
            if (enabling_) {
                auto *anneau = new IndicateurProgression(24);
                anneau->setObjectName(QStringLiteral("activationEnCours"));
                v->addWidget(anneau, 0, Qt::AlignHCenter);
            } else {
                v->addWidget(enableButton(QStringLiteral("activerStatistiques"), QStringLiteral("Activer les statistiques")),
                             0, Qt::AlignHCenter);
            }
        }
        QLabel *aide = texteIndice(QStringLiteral("Les statistiques de modèles doivent être activées une seule fois pour "
                                                  "ce compte WhatsApp Voravoda.\n\nSinon manuellement : WhatsApp "
                                                  "Manager → Paramètres du compte → Insights → activer. Les données "
                                                  "commencent à se cumuler après activation (l'historique antérieur "
                                                  "peut rester vide)."));
        aide->setObjectName(QStringLiteral("aideActivation"));
        aide->setAlignment(Qt::AlignCenter);
        v->addWidget(aide);
    } else {
        QLabel *astuce = texteIndice(QStringLiteral("Astuce : les statistiques ne sont disponibles qu'une fois le modèle "
                                                    "réellement envoyé."));
        astuce->setObjectName(QStringLiteral("astuce"));
        astuce->setAlignment(Qt::AlignCenter);
        v->addWidget(astuce);
    }
    auto *reessayer = new QPushButton(QStringLiteral("Réessayer"));
    reessayer->setObjectName(QStringLiteral("reessayer"));
    reessayer->setProperty("kovraRole", QStringLiteral("outlined"));
    reessayer->setCursor(Qt::PointingHandCursor);
    reessayer->setMinimumHeight(38);
    connect(reessayer, &QPushButton::clicked, this, &TemplateAnalyticsScreen::load);
    v->addWidget(reessayer, 0, Qt::AlignHCenter);
    return f;
}

} // namespace kovra
