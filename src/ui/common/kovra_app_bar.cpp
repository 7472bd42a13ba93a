#include "ui/common/kovra_app_bar.h"

#include "services/marque_app.h"
#include "state/tenant_controller.h"
#include "theme/kovra_logo.h"
#include "ui/common/contexte_session.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/icones.h"
#include "ui/common/libelle_coupe.h"
#include "ui/common/navigateur.h"
#include "ui/common/navigation_menu.h"
#include "ui/responsive.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

QToolButton *boutonFleche()
{
    auto *b = new QToolButton;
    b->setObjectName(QStringLiteral("retour"));
    b->setToolTip(QStringLiteral("Retour"));
    b->setIcon(Icones::icone(QStringLiteral("arrow_back"), Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(40, 40);
    return b;
}

} // namespace

KovraAppBar::KovraAppBar(const QString &titre, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("kovraAppBar"));
    setProperty("kovraRole", QStringLiteral("topBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    colonne_ = new QVBoxLayout(this);
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(0);

    rangee_ = new QWidget;
    rangee_->setFixedHeight(kHauteur);
    auto *ligne = new QHBoxLayout(rangee_);
    ligne->setContentsMargins(8, 0, 8, 0);
    ligne->setSpacing(0);

    fleche_ = boutonFleche();
    connect(fleche_, &QToolButton::clicked, this, [this] {
        if (actionRetour_) {
            actionRetour_();
            return;
        }
        if (Navigateur *n = Navigateur::de(this))
            n->demanderRetour();
    });
    ligne->addWidget(fleche_);
    ligne->addSpacing(4);

    logo_ = new KovraLogo(kTailleLogo);
    ligne->addWidget(logo_);
    ligne->addSpacing(10);

    auto *textes = new QVBoxLayout;
    textes->setContentsMargins(0, 0, 0, 0);
    textes->setSpacing(0);
    titre_ = new LibelleCoupe(titre);
    titre_->setObjectName(QStringLiteral("titre"));
    titre_->setProperty("kovraRole", QStringLiteral("appBarTitle"));
    espace_ = new LibelleCoupe;
    espace_->setObjectName(QStringLiteral("nomEspace"));
    espace_->setProperty("kovraRole", QStringLiteral("appBarSubtitle"));
    textes->addStretch(1);
    textes->addWidget(titre_);
    textes->addWidget(espace_);
    textes->addStretch(1);
    ligne->addLayout(textes, 1);

    actionsLayout_ = new QHBoxLayout;
    actionsLayout_->setContentsMargins(0, 0, 0, 0);
    actionsLayout_->setSpacing(2);
    ligne->addLayout(actionsLayout_);

    colonne_->addWidget(rangee_);

    auto suivre = [this] {
        disconnect(suiviEspace_);
        if (TenantController *t = ContexteSession::instance().tenant())
            suiviEspace_ = connect(t, &TenantController::changed, this, &KovraAppBar::actualiserNomEspace);
        actualiserNomEspace();
    };
    connect(&ContexteSession::instance(), &ContexteSession::changed, this, suivre);
    suivre();
    actualiser();
}

void KovraAppBar::setTitre(const QString &titre)
{
    titre_->setText(titre);
}

QString KovraAppBar::titre() const
{
    return titre_->text();
}

void KovraAppBar::setActions(const QList<QWidget *> &actions)
{
    for (const QPointer<QWidget> &a : std::as_const(actions_)) {
        if (a && !actions.contains(a.data()))
            a->deleteLater();
    }
    actions_.clear();
    if (menuAjoute_)
        delete menuAjoute_.data();
    for (QWidget *a : actions) {
        if (!a)
            continue;
        actions_.append(a);
        actionsLayout_->addWidget(a);
    }
    actualiser();
}

void KovraAppBar::setBottom(QTabBar *tabs)
{
    if (bottom_ == tabs)
        return;
    delete bottom_;
    bottom_ = tabs;
    if (tabs)
        colonne_->addWidget(tabs);
    updateGeometry();
}

void KovraAppBar::setRetour(std::optional<bool> retour)
{
    retour_ = retour;
    actualiser();
}

bool KovraAppBar::retourVisible(const QWidget *context, std::optional<bool> retour)
{
    if (retour)
        return *retour;
    const Navigateur *n = Navigateur::de(context);
    return n && n->peutReculer() && n->surUnePagePoussee(context);
}

bool KovraAppBar::flecheVisible() const
{
    return !fleche_->isHidden();
}

bool KovraAppBar::logoVisible() const
{
    return !logo_->isHidden();
}

QString KovraAppBar::nomEspace() const
{
    return espace_->text();
}

QList<QWidget *> KovraAppBar::actionsAffichees() const
{
    QList<QWidget *> out;
    for (int i = 0; i < actionsLayout_->count(); ++i)
        if (QWidget *w = actionsLayout_->itemAt(i)->widget())
            out.append(w);
    return out;
}

QSize KovraAppBar::sizeHint() const
{
    const int bas = bottom_ ? bottom_->sizeHint().height() : 0;
    return QSize(QFrame::sizeHint().width(), kHauteur + bas);
}

QSize KovraAppBar::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void KovraAppBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    actualiser();
}

void KovraAppBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const bool logo = flecheVisible() || !Responsive::isWide(this);
    if (logo != logoVisible())
        actualiser();
}

bool KovraAppBar::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        actualiser();
    return QFrame::event(event);
}

void KovraAppBar::actualiser()
{
    const bool dansLaBarre = EcranDeBarre::dans(this);
    const bool fleche = !dansLaBarre && retourVisible(this, retour_);
    fleche_->setVisible(fleche);
    logo_->setVisible(fleche || !Responsive::isWide(this));

    bool aUnMenu = false;
    for (const QPointer<QWidget> &a : std::as_const(actions_))
        aUnMenu = aUnMenu || qobject_cast<AppNavMenu *>(a.data());
    if (dansLaBarre && !aUnMenu && !menuAjoute_) {
        menuAjoute_ = new AppNavMenu;
        actionsLayout_->addWidget(menuAjoute_);
    } else if ((!dansLaBarre || aUnMenu) && menuAjoute_) {
        delete menuAjoute_.data();
    }
}

void KovraAppBar::actualiserNomEspace()
{
    TenantController *t = ContexteSession::instance().tenant();
    espace_->setText(t ? t->headerName() : MarqueApp::instance().nom());
}

} // namespace kovra
