#include "ui/common/help_sheet.h"

#include "platform/plugins/external_links.h"
#include "services/app_info.h"
#include "models/house_workspace.h"
#include "services/marque_app.h"
#include "state/theme_controller.h"
#include "theme/kovra_logo.h"
#include "theme/kovra_theme.h"
#include "ui/auth/pitch_list.h"
#include "ui/common/in_app_browser.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/notre_equipe_vue.h"
#include "ui/printers/printer_services_screen.h"
#include "ui/responsive.h"
#include "ui/common/forms/fermeture.h"
#include "utils/async.h"
#include "utils/site_operateur.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

HelpSheetContent::FabriqueEquipe &fabriqueEquipe()
{
    static HelpSheetContent::FabriqueEquipe instance;
    return instance;
}

QColor teinte(const QColor &c, qreal alpha)
{
    QColor t = c;
    t.setAlphaF(alpha);
    return t;
}

QLabel *etiquette(const QString &texte, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

} // namespace

// ---- LigneAction ------------------------------------------------------------

LigneAction::LigneAction(FormIcon icone, const QString &titre, const QString &sousTitre, bool primaire,
                         QWidget *parent)
    : QWidget(parent)
    , icone_(icone)
    , titre_(titre)
    , sousTitre_(sousTitre)
    , primaire_(primaire)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(titre);
    setAccessibleDescription(sousTitre);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LigneAction::sizeHint() const
{
    return {320, sousTitre_.isEmpty() ? 52 : 66};
}

void LigneAction::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = KovraTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 2, -0.5, -2);
    if (primaire_ || survol_ || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(teinte(c.primary, primaire_ ? (survol_ ? 0.14 : 0.09) : 0.06));
        p.drawRoundedRect(r, 12, 12);
    }
    const QColor encre = primaire_ ? c.primary : c.onSurface;
    p.drawPixmap(QPointF(16, r.center().y() - 10), formIconPixmap(icone_, 20, encre, devicePixelRatioF()));

    const qreal gauche = 50;
    const qreal droite = r.right() - 40;
    QFont titre = font();
    titre.setPixelSize(15);
    titre.setWeight(primaire_ ? QFont::Bold : QFont::Medium);
    p.setFont(titre);
    p.setPen(encre);
    const QFontMetrics mt(titre);
    if (sousTitre_.isEmpty()) {
        p.drawText(QRectF(gauche, r.top(), droite - gauche, r.height()), Qt::AlignVCenter,
                   mt.elidedText(titre_, Qt::ElideRight, int(droite - gauche)));
    } else {
        p.drawText(QRectF(gauche, r.top() + 10, droite - gauche, mt.height()), Qt::AlignLeft,
                   mt.elidedText(titre_, Qt::ElideRight, int(droite - gauche)));
        QFont sous = font();
        sous.setPixelSize(12);
        p.setFont(sous);
        p.setPen(c.onSurfaceVariant);
        p.drawText(QRectF(gauche, r.top() + 12 + mt.height(), droite - gauche, QFontMetrics(sous).height()),
                   Qt::AlignLeft, QFontMetrics(sous).elidedText(sousTitre_, Qt::ElideRight, int(droite - gauche)));
    }
    p.drawPixmap(QPointF(r.right() - 30, r.center().y() - 8),
                 formIconPixmap(FormIcon::LienExterne, 16, c.onSurfaceVariant, devicePixelRatioF()));
}

void LigneAction::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void LigneAction::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Q_EMIT clicked();
    else
        QWidget::keyPressEvent(event);
}

void LigneAction::enterEvent(QEnterEvent *)
{
    survol_ = true;
    update();
}

void LigneAction::leaveEvent(QEvent *)
{
    survol_ = false;
    update();
}

// ---- HelpSheetContent -----------------------------------------------------

void HelpSheetContent::setFabriqueEquipe(FabriqueEquipe fabrique)
{
    fabriqueEquipe() = std::move(fabrique);
}

HelpSheetContent::HelpSheetContent(ThemeController *theme, QWidget *parent)
    : QWidget(parent)
    , theme_(theme)
{
    AppInfo::instance().load();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    onglets_ = new QTabBar(this);
    onglets_->setExpanding(true);
    onglets_->setDrawBase(false);
    onglets_->addTab(QStringLiteral("À propos"));
    onglets_->addTab(QStringLiteral("Outils"));
    onglets_->addTab(QStringLiteral("Notre équipe"));
    colonne->addWidget(onglets_);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(construireAPropos());
    pages_->addWidget(construireOutils());
    pages_->addWidget(construireEquipe());
    colonne->addWidget(pages_, 1);
    connect(onglets_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    if (theme_)
        connect(theme_, &ThemeController::changed, this, &HelpSheetContent::suivreTheme);
    suivreTheme();
}

QWidget *HelpSheetContent::construireAPropos()
{
    const ThemeColors &c = KovraTheme::current();
    auto *defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(defile);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(20, 18, 20, 20);
    l->setSpacing(8);

    auto *boiteLogo = new QFrame(page);
    boiteLogo->setFixedSize(72, 72);
    boiteLogo->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 18px;")
                                 .arg(KovraTheme::css(teinte(c.primary, 0.10))));
    auto *dansBoite = new QVBoxLayout(boiteLogo);
    dansBoite->setContentsMargins(14, 14, 14, 14);
    dansBoite->addWidget(new KovraLogo(44, boiteLogo), 0, Qt::AlignCenter);
    l->addWidget(boiteLogo, 0, Qt::AlignHCenter);

    auto *marque = etiquette(MarqueApp::instance().nom(), QStringLiteral("font-size: 22px; font-weight: 700;"), page);
    marque->setAlignment(Qt::AlignCenter);
    l->addWidget(marque);
    auto *sousTitre = etiquette(kSousTitre, QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)), page);
    sousTitre->setAlignment(Qt::AlignCenter);
    l->addWidget(sousTitre);
    const QString label = AppInfo::instance().label();
    if (!label.isEmpty()) {
        auto *version = etiquette(label, QStringLiteral("color: %1; font-size: 12px;").arg(KovraTheme::css(c.onSurfaceVariant)), page);
        version->setAlignment(Qt::AlignCenter);
        version->setTextInteractionFlags(Qt::TextSelectableByMouse);
        version->setObjectName(QStringLiteral("version"));
        version_ = version;
        l->addWidget(version);
    }

    l->addSpacing(10);
    l->addWidget(etiquette(QStringLiteral("Apparence"), QStringLiteral("font-size: 13px; font-weight: 600;"), page));
    auto *segments = new QFrame(page);
    segments->setObjectName(QStringLiteral("segments"));
    auto *ls = new QHBoxLayout(segments);
    ls->setContentsMargins(0, 0, 0, 0);
    ls->setSpacing(0);
    apparence_ = new QButtonGroup(this);
    apparence_->setExclusive(true);
    const std::array<std::tuple<ThemeMode, QString, FormIcon>, 3> modes = {{
        {ThemeMode::System, QStringLiteral("Système"), FormIcon::LuminositeAuto},
        {ThemeMode::Light, QStringLiteral("Clair"), FormIcon::Soleil},
        {ThemeMode::Dark, QStringLiteral("Sombre"), FormIcon::Lune},
    }};
    for (const auto &[mode, texte, icone] : modes) {
        auto *b = new QToolButton(segments);
        b->setText(texte);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(40);
        b->setProperty("icone", int(icone));
        apparence_->addButton(b, int(mode));
        ls->addWidget(b);
    }
    connect(apparence_, &QButtonGroup::idClicked, this, [this](int id) {
        if (theme_)
            theme_->setMode(ThemeMode(id));
    });
    l->addWidget(segments);

    arguments_ = new PitchList(PitchList::Options{.inverse = false, .compact = true}, page);
    l->addWidget(arguments_);
    l->addSpacing(6);

    const SiteOperateur site = SiteOperateur::load();
    auto ajouter = [&](FormIcon icone, const QString &titre, const QString &sous, bool primaire) {
        auto *a = new LigneAction(icone, titre, sous, primaire, page);
        l->addWidget(a);
        return a;
    };
    connect(ajouter(FormIcon::Guide, QStringLiteral("Consulter le guide d'utilisation"),
                    QStringLiteral("Toutes les fonctions, la configuration et le dépannage"), true),
            &LigneAction::clicked, this,
            [this] { ouvrirPage(QStringLiteral("Guide Kovra"), QStringLiteral("/kovra/guide-kovra.html")); });
    connect(ajouter(FormIcon::Document, QStringLiteral("Conditions d'utilisation"), QString(), false),
            &LigneAction::clicked, this, [this] {
                ouvrirPage(QStringLiteral("Conditions d'utilisation"), QStringLiteral("/kovra/conditions.html"));
            });
    connect(ajouter(FormIcon::Confidentialite, QStringLiteral("Politique de confidentialité"), QString(), false),
            &LigneAction::clicked, this, [this] {
                ouvrirPage(QStringLiteral("Politique de confidentialité"),
                           QStringLiteral("/kovra/confidentialite.html"));
            });
    connect(ajouter(FormIcon::Courriel, QStringLiteral("Écrire au support"), site.support, false),
            &LigneAction::clicked, this, &HelpSheetContent::ecrireAuSupport);

    l->addSpacing(14);
    const QString pied = QStringLiteral("© %1 %2\n%3")
                             .arg(QDate::currentDate().year())
                             .arg(site.editeur, AppInfo::products());
    auto *basDePage =
        etiquette(pied, QStringLiteral("color: %1; font-size: 11px;").arg(KovraTheme::css(c.onSurfaceVariant)), page);
    basDePage->setAlignment(Qt::AlignCenter);
    l->addWidget(basDePage);
    l->addStretch();
    defile->setWidget(page);
    majArguments();
    return defile;
}

QWidget *HelpSheetContent::construireOutils()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(20, 18, 20, 20);
    auto *imprimantes =
        new LigneAction(FormIcon::Imprimante, PrinterServicesScreen::titre(),
                        QStringLiteral("Installer et tester votre imprimante thermique, choisir la largeur du "
                                       "rouleau — sans pilote de marque."),
                        true, page);
    l->addWidget(imprimantes);
    l->addStretch();
    connect(imprimantes, &LigneAction::clicked, this, [this] {
        Q_EMIT pageOuverte(PrinterServicesScreen::titre());
        async::fireAndForget(montrerPage(this, new PrinterServicesScreen(QString())), QStringLiteral("AIDE"));
    });
    return page;
}

QWidget *HelpSheetContent::construireEquipe()
{
    if (fabriqueEquipe())
        return fabriqueEquipe()(this);
    // The operator's own team, read when the tab is first shown.
    return new NotreEquipeVue(house::id(), KovraLogo::couleur(), this);
}

QSize HelpSheetContent::sizeHint() const
{
    const QWidget *fenetre = window();
    const int hauteur = fenetre && fenetre != this ? int(fenetre->height() * kPartHauteur) : 520;
    return {360, std::max(hauteur, 320)};
}

QList<LigneAction *> HelpSheetContent::actions() const
{
    return findChildren<LigneAction *>();
}

LigneAction *HelpSheetContent::action(const QString &titre) const
{
    for (LigneAction *a : actions()) {
        if (a->titre() == titre)
            return a;
    }
    return nullptr;
}

QString HelpSheetContent::ligneVersion() const
{
    auto *l = qobject_cast<QLabel *>(version_);
    return l ? l->text() : QString();
}

bool HelpSheetContent::argumentsVisibles() const
{
    return !arguments_->isHidden();
}

QList<QAbstractButton *> HelpSheetContent::segments() const
{
    return {apparence_->button(int(ThemeMode::System)), apparence_->button(int(ThemeMode::Light)),
            apparence_->button(int(ThemeMode::Dark))};
}

void HelpSheetContent::suivreTheme()
{
    const ThemeColors &c = KovraTheme::current();
    // Flat tabs under the handle, the chosen one underlined in the accent.
    onglets_->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; border: none;"
                                           " border-bottom: 2px solid %1; color: %2; padding: 10px 12px;"
                                           " font-weight: 500; }"
                                           " QTabBar::tab:selected { border-bottom: 3px solid %3; color: %3;"
                                           " font-weight: 600; }")
                                .arg(KovraTheme::css(c.divider), KovraTheme::css(c.onSurfaceVariant),
                                     KovraTheme::css(c.primary)));
    if (theme_) {
        if (QAbstractButton *b = apparence_->button(int(theme_->mode())))
            b->setChecked(true);
    }
    const QList<QAbstractButton *> boutons = segments();
    for (qsizetype i = 0; i < boutons.size(); ++i) {
        auto *b = qobject_cast<QToolButton *>(boutons.at(i));
        const bool choisi = b->isChecked();
        b->setIcon(formIcon(FormIcon(b->property("icone").toInt()), 18, choisi ? c.onPrimaryContainer : c.onSurface));
        const QString coins = i == 0 ? QStringLiteral("border-top-left-radius: 20px; border-bottom-left-radius: 20px;")
                              : i == boutons.size() - 1
                                  ? QStringLiteral("border-top-right-radius: 20px; border-bottom-right-radius: 20px;")
                                  : QString();
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; %2 padding: 6px 12px; color: %3;"
                                        " background: %4; font-weight: %5; }")
                             .arg(KovraTheme::css(c.outline), coins,
                                  KovraTheme::css(choisi ? c.onPrimaryContainer : c.onSurface),
                                  choisi ? KovraTheme::css(c.primaryContainer) : QStringLiteral("transparent"),
                                  choisi ? QStringLiteral("600") : QStringLiteral("400")));
    }
}

void HelpSheetContent::majArguments()
{
    arguments_->setVisible(!Responsive::isWide(this));
}

void HelpSheetContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    majArguments();
}

void HelpSheetContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        suivreTheme();
}

void HelpSheetContent::ouvrirPage(const QString &titre, const QString &chemin)
{
    const QString adresse = SiteOperateur::load().page(chemin).toString();
    Q_EMIT pageOuverte(titre);
    async::fireAndForget(InAppBrowser::open(this, titre, adresse), QStringLiteral("AIDE"));
}

void HelpSheetContent::ecrireAuSupport()
{
    const QString lien = QStringLiteral("mailto:") + SiteOperateur::load().support;
    if (ExternalLinks::open(QUrl(lien)))
        return;
    async::fireAndForget(afficherErreurRacine(QStringLiteral("Impossible d'ouvrir ") + lien), QStringLiteral("AIDE"));
}

QCoro::Task<void> HelpSheet::show(QWidget *context, ThemeController *theme)
{
    SheetOptions feuille;
    feuille.isScrollControlled = true; // taller than 9/16 of the window when its content asks
    feuille.closeButton = false;       // the drag handle and Escape close it
    feuille.showDragHandle = true;
    feuille.shape = 22;
    co_await showKovraSheet(context, [theme](KovraSheet &) -> QWidget * { return new HelpSheetContent(theme); },
                            feuille);
}

} // namespace kovra
