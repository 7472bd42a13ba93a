#include "ui/home/home_shell_vues.h"

#include "services/marque_app.h"
#include "state/chat_controller.h"
#include "theme/kovra_logo.h"
#include "theme/kovra_theme.h"
#include "ui/common/ecran_a_venir.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/icones.h"
#include "ui/common/contexte_session.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/conversation/ecran/conversation_screen.h"
#include "ui/home/bouton_onglet.h"
#include "ui/home/ecrans_onglets.h"
#include "ui/home/home_shell.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

QFrame *separateurVertical()
{
    auto *f = new QFrame;
    f->setObjectName(QStringLiteral("separateur"));
    f->setFixedWidth(1);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, KovraTheme::current().divider);
    f->setPalette(p);
    return f;
}

QToolButton *boutonAjout(HomeShell *shell, int largeur)
{
    auto *b = new QToolButton;
    b->setObjectName(QStringLiteral("raccourcisBarre"));
    b->setToolTip(HomeShell::kInfobulleRaccourcis);
    b->setIcon(Icones::icone(QStringLiteral("add")));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(largeur, 40);
    QObject::connect(b, &QToolButton::clicked, shell, &HomeShell::choisirRaccourcis);
    return b;
}

BoutonOnglet *boutonPour(HomeShell *shell, int index)
{
    const HomeShell::Destination d = shell->dest(index);
    auto *b = new BoutonOnglet(d.icone, d.iconeChoisie, d.libelle);
    b->setObjectName(QStringLiteral("onglet_") + ordreDesCles().value(index));
    b->setProperty("indexOnglet", index);
    b->setBadge(shell->badgeFor(index));
    return b;
}

// The tab bar's floating surface: rounded, slightly translucent, outlined.
class SurfaceBarre : public QWidget
{
public:
    SurfaceBarre() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &c = KovraTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fond = c.surface;
        fond.setAlphaF(0.94f);
        QColor ombre(0, 0, 0, c.dark ? 90 : 28);
        p.setPen(Qt::NoPen);
        p.setBrush(ombre);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 20, 20);
        p.setBrush(fond);
        p.setPen(QPen(c.divider, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5), 20, 20);
    }
};

} // namespace

QWidget *ecranConversation(const QString &conversationId, const QString &nom, bool retour,
                           std::function<void()> actionRetour)
{
    ChatController *chat = ContexteSession::instance().chat();
    if (!chat) {
        auto *ecran = new EcranAVenir(nom.isEmpty() ? conversationId : nom, QStringLiteral("Écran de conversation"), retour);
        ecran->setObjectName(QStringLiteral("conversation_") + conversationId);
        ecran->setProperty("conversationId", conversationId);
        ecran->appBar()->setActionRetour(std::move(actionRetour));
        return ecran;
    }
    Conversation c;
    if (const std::optional<Conversation> choisie = chat->selected(); choisie && choisie->id == conversationId)
        c = *choisie;
    c.id = conversationId;
    if (c.contactName.isEmpty())
        c.contactName = nom;
    OptionsEcranConversation o;
    o.chat = chat;
    o.retour = retour;
    o.surRetour = std::move(actionRetour);
    // The instant of this build: the customer-service window is decided against it.
    return new ConversationScreen(c, QDateTime::currentDateTime(), std::move(o));
}

ConversationVide::ConversationVide(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("conversationVide"));
}

void ConversationVide::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = KovraTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), c.background);
    const QPointF centre = QRectF(rect()).center();
    KovraLogo::paint(p, QRectF(centre.x() - 40, centre.y() - 90, 80, 80), KovraLogo::couleur());
    QFont f = font();
    f.setPixelSize(22);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.onSurface);
    p.drawText(QRectF(0, centre.y() + 4, width(), 30), Qt::AlignCenter, MarqueApp::instance().nom());
    f.setPixelSize(14);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRectF(16, centre.y() + 40, width() - 32, 24), Qt::AlignCenter, kTexte);
}

// ---------------------------------------------------------------- Wide

VueLarge::VueLarge(HomeShell *shell) : shell_(shell)
{
    setObjectName(QStringLiteral("vueLarge"));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(0);

    auto *defile = new QScrollArea;
    defile->setObjectName(QStringLiteral("rail"));
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setWidgetResizable(true);
    defile->setFixedWidth(kLargeurRail);
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("railContenu"));
    contenu->setAutoFillBackground(true);
    QPalette pal = contenu->palette();
    pal.setColor(QPalette::Window, KovraTheme::current().surface);
    contenu->setPalette(pal);
    rail_ = new QVBoxLayout(contenu);
    rail_->setContentsMargins(6, 14, 6, 14);
    rail_->setSpacing(0);
    defile->setWidget(contenu);
    ligne->addWidget(defile);
    ligne->addWidget(separateurVertical());

    auto *zone = new QWidget;
    zone->setObjectName(QStringLiteral("zoneOnglet"));
    zone_ = new QVBoxLayout(zone);
    zone_->setContentsMargins(0, 0, 0, 0);
    zone_->setSpacing(0);
    ligne->addWidget(zone, 1);
}

void VueLarge::reconstruire()
{
    while (QLayoutItem *item = rail_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    boutons_.clear();
    rail_->addWidget(new KovraLogo(40), 0, Qt::AlignHCenter);
    rail_->addSpacing(14);
    for (int index : shell_->visibleTabs()) {
        BoutonOnglet *b = boutonPour(shell_, index);
        b->setFixedSize(kLargeurRail - 12, 64);
        connect(b, &BoutonOnglet::clicked, shell_, [this, index] { shell_->select(index); });
        rail_->addWidget(b, 0, Qt::AlignHCenter);
        rail_->addSpacing(4);
        boutons_.append(b);
    }
    ajout_ = boutonAjout(shell_, 40);
    rail_->addSpacing(6);
    rail_->addWidget(ajout_, 0, Qt::AlignHCenter);
    rail_->addStretch(1);
}

void VueLarge::afficher()
{
    const QList<int> &visibles = shell_->visibleTabs();
    const int position = std::max<int>(0, int(visibles.indexOf(shell_->onglet())));
    for (int i = 0; i < boutons_.size(); ++i) {
        BoutonOnglet *b = boutons_.at(i);
        b->setChoisi(i == position);
        b->setBadge(shell_->badgeFor(b->property("indexOnglet").toInt()));
    }
    const int onglet = shell_->onglet();
    if (onglet != ongletAffiche_ || !ecran_) {
        delete ecran_.data();
        conversationPile_ = nullptr;
        conversation_.clear();
        ongletAffiche_ = onglet;
        ecran_ = onglet == 0 ? construireChat() : new EcranDeBarre(ecranPourOnglet(onglet, shell_->user()));
        zone_->addWidget(ecran_);
        // Shown now rather than at the next turn of the loop, so that the
        // screen's frame is complete at once (its app bar knows it is a tab).
        ecran_->show();
    }
    if (onglet == 0)
        afficherConversation();
}

QWidget *VueLarge::construireChat()
{
    auto *chat = new QWidget;
    chat->setObjectName(QStringLiteral("chatDouble"));
    auto *ligne = new QHBoxLayout(chat);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(0);
    auto *liste = new EcranDeBarre(ecranPourOnglet(0, shell_->user()));
    liste->setFixedWidth(HomeShell::kLargeurPanneau);
    ligne->addWidget(liste);
    ligne->addWidget(separateurVertical());
    auto *zone = new QWidget;
    conversationPile_ = new QStackedLayout(zone);
    conversationPile_->addWidget(new ConversationVide);
    ligne->addWidget(zone, 1);
    return chat;
}

void VueLarge::afficherConversation()
{
    if (!conversationPile_)
        return;
    ChatController *chat = shell_->chat();
    const std::optional<Conversation> choisie = chat ? chat->selected() : std::nullopt;
    const QString id = choisie ? choisie->id : QString();
    if (id == conversation_ && (id.isEmpty() || conversationEcran_))
        return;
    conversation_ = id;
    delete conversationEcran_.data();
    if (id.isEmpty()) {
        conversationPile_->setCurrentIndex(0);
        return;
    }
    conversationEcran_ = ecranConversation(id, choisie->contactName, false, {});
    conversationPile_->addWidget(conversationEcran_);
    conversationPile_->setCurrentWidget(conversationEcran_);
}

// ---------------------------------------------------------------- Narrow

VueEtroite::VueEtroite(HomeShell *shell) : shell_(shell)
{
    setObjectName(QStringLiteral("vueEtroite"));
    modes_ = new QStackedLayout(this);
    modes_->setContentsMargins(0, 0, 0, 0);
    onglets_ = new QWidget;
    onglets_->setObjectName(QStringLiteral("ongletsEtroits"));
    pile_ = new QStackedWidget(onglets_);
    pile_->setObjectName(QStringLiteral("pileOnglets"));
    auto *surface = new SurfaceBarre;
    surface->setParent(onglets_);
    barre_ = surface;
    barre_->setObjectName(QStringLiteral("barreBas"));
    barreLayout_ = new QHBoxLayout(barre_);
    barreLayout_->setContentsMargins(6, 0, 6, 0);
    barreLayout_->setSpacing(0);
    modes_->addWidget(onglets_);
}

QWidget *VueEtroite::ecran() const
{
    if (conversationPleine())
        return conversationEcran_;
    QWidget *w = pile_->currentWidget();
    if (auto *marque = qobject_cast<EcranDeBarre *>(w))
        return marque;
    return w;
}

bool VueEtroite::conversationPleine() const
{
    return conversationEcran_ && modes_->currentWidget() == conversationEcran_;
}

void VueEtroite::reconstruire()
{
    const QList<int> &visibles = shell_->visibleTabs();
    // The stack: built screens kept, others stand empty until opened.
    QHash<int, QWidget *> gardes;
    while (pile_->count() > 0) {
        QWidget *w = pile_->widget(0);
        pile_->removeWidget(w);
        const int index = w->property("indexOnglet").toInt();
        if (construits_.value(index) == w && visibles.contains(index))
            gardes.insert(index, w);
        else
            w->deleteLater();
    }
    construits_ = gardes;
    for (int j = 0; j < visibles.size(); ++j) {
        const int index = visibles.at(j);
        QWidget *w = construits_.value(index);
        if (!w) {
            w = new QWidget;
            w->setProperty("indexOnglet", index);
        }
        pile_->addWidget(w);
    }
    ordrePile_ = visibles;

    // The bar.
    while (QLayoutItem *item = barreLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    boutons_.clear();
    plus_ = nullptr;
    ajout_ = nullptr;
    const bool debordement = visibles.size() > HomeShell::kMaxDestinations;
    const int montres = debordement ? HomeShell::kMaxDestinations - 1 : int(visibles.size());
    for (int j = 0; j < montres; ++j) {
        const int index = visibles.at(j);
        BoutonOnglet *b = boutonPour(shell_, index);
        connect(b, &BoutonOnglet::clicked, shell_, [this, index] { shell_->select(index, true); });
        barreLayout_->addWidget(b, 1);
        boutons_.append(b);
    }
    if (debordement) {
        plus_ = new BoutonOnglet(QStringLiteral("dashboard_customize"), QStringLiteral("dashboard_customize"),
                                 QStringLiteral("Plus"));
        plus_->setObjectName(QStringLiteral("plus"));
        connect(plus_, &BoutonOnglet::clicked, shell_, &HomeShell::ouvrirPlus);
        barreLayout_->addWidget(plus_, 1);
    } else {
        ajout_ = boutonAjout(shell_, 36);
        barreLayout_->addWidget(ajout_);
    }
    placer();
}

void VueEtroite::afficher()
{
    // An open conversation of the chat tab takes the whole window.
    ChatController *chat = shell_->chat();
    const std::optional<Conversation> choisie =
        shell_->onglet() == 0 && chat ? chat->selected() : std::optional<Conversation>();
    if (choisie) {
        if (conversation_ != choisie->id || !conversationEcran_) {
            delete conversationEcran_.data();
            conversation_ = choisie->id;
            QPointer<ChatController> c(chat);
            conversationEcran_ = ecranConversation(choisie->id, choisie->contactName, true, [c] {
                if (c)
                    c->clearSelection();
            });
            modes_->addWidget(conversationEcran_);
        }
        modes_->setCurrentWidget(conversationEcran_);
        return;
    }
    if (conversationEcran_) {
        delete conversationEcran_.data();
        conversation_.clear();
    }
    modes_->setCurrentWidget(onglets_);

    const QList<int> &visibles = shell_->visibleTabs();
    if (visibles.isEmpty())
        return;
    const int onglet = shell_->onglet();
    const int position = std::max<int>(0, int(visibles.indexOf(onglet)));
    const int nbBase = shell_->nbBase();
    // Bar tabs, the shown tab and the tabs opened before are built.
    for (int j = 0; j < visibles.size(); ++j) {
        const int index = visibles.at(j);
        if (construits_.contains(index))
            continue;
        if (j < nbBase || j == position || shell_->ouverts().contains(index)) {
            QWidget *ancien = pile_->widget(j);
            auto *ecran = new EcranDeBarre(ecranPourOnglet(index, shell_->user()));
            ecran->setProperty("indexOnglet", index);
            pile_->insertWidget(j, ecran);
            pile_->removeWidget(ancien);
            if (j == position)
                ecran->show();
            ancien->deleteLater();
            construits_.insert(index, ecran);
        }
    }
    pile_->setCurrentIndex(position);

    const QList<int> debord = shell_->debordement();
    const bool dansDebord = debord.contains(onglet);
    for (int j = 0; j < boutons_.size(); ++j) {
        BoutonOnglet *b = boutons_.at(j);
        b->setChoisi(!dansDebord && j == position, true);
        b->setBadge(shell_->badgeFor(b->property("indexOnglet").toInt()));
    }
    if (plus_) {
        int somme = 0;
        for (int index : debord)
            somme += shell_->badgeFor(index);
        plus_->setBadge(somme);
        if (dansDebord) {
            const HomeShell::Destination d = shell_->dest(onglet);
            plus_->setIcones(QStringLiteral("dashboard_customize"), d.iconeChoisie);
            plus_->setLibelle(d.libelle);
        } else {
            plus_->setIcones(QStringLiteral("dashboard_customize"), QStringLiteral("dashboard_customize"));
            plus_->setLibelle(QStringLiteral("Plus"));
        }
        plus_->setChoisi(dansDebord, true);
    }
}

void VueEtroite::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placer();
}

void VueEtroite::placer()
{
    // No safe-area inset on the desktop: the bar floats 12 px above the
    // bottom and the tabs keep 70 px free under them.
    const int w = onglets_->width();
    const int h = onglets_->height();
    const int reserve = 12 + HomeShell::kHauteurBarre;
    pile_->setGeometry(0, 0, w, std::max(0, h - reserve));
    barre_->setGeometry(6, h - reserve, std::max(0, w - 12), HomeShell::kHauteurBarre);
    barre_->raise();
}

} // namespace kovra
