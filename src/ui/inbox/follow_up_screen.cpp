#include "ui/inbox/follow_up_screen.h"

#include "services/notification_service.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/contexte_session.h"
#include "ui/common/forms/avatar_photo.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/inbox/relance_all_sheet.h"
#include "utils/async.h"
#include "utils/horloge.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace kovra {

const AideEcran kAideRelancesDuJour{
    .titre = QStringLiteral("Les relances du jour"),
    .introduction = QStringLiteral(
        "L'écran liste les clients dont une relance tombe aujourd'hui ou est en retard. Une relance naît d'une "
        "séquence démarrée dans la discussion (menu ⋮ → « Démarrer la séquence de relance ») : quatre rappels, à "
        "J+1, J+3, J+7 et J+14."),
    .etapes = {{QStringLiteral("Lire la liste"),
                QStringLiteral("Le bandeau en tête dit combien de relances sont à traiter. Chaque ligne porte le client, "
                               "son rang (« Relance J+3 ») et le dernier message ; « En retard » s'ajoute quand la date "
                               "est passée. « Modèle requis — à faire à la main » signale un client hors de la fenêtre "
                               "de 24 h de WhatsApp.")},
               {QStringLiteral("Relancer un client"),
                QStringLiteral("Touchez la ligne : la discussion s'ouvre. Écrivez un message personnalisé (ou un modèle "
                               "approuvé hors fenêtre de 24 h).")},
               {QStringLiteral("Marquer la relance faite"),
                QStringLiteral("La coche verte « Relance faite » programme la relance suivante de la séquence ; après "
                               "la dernière (J+14), la séquence s'arrête.")},
               {QStringLiteral("Reporter ou arrêter"),
                QStringLiteral("Le menu ⋮ de la ligne propose « Reporter à demain » et « Arrêter les relances » (le "
                               "client a acheté, ou ne veut plus être relancé).")},
               {QStringLiteral("Relancer tout le monde"),
                QStringLiteral("« Relancer tout le monde » envoie le même modèle approuvé à toute la liste : choisissez "
                               "le modèle, remplissez ses « Variables (identiques pour tous) », puis « Relancer … "
                               "contact(s) ». Le message de retour dit combien sont partis, et combien restent s'il faut "
                               "relancer à nouveau.")}},
    .casTitre = QStringLiteral("Huit relances un mardi matin"),
    .cas = {QStringLiteral("Le bandeau annonce « 8 relances à traiter ». Deux clients portent « En retard · Relance J+3 »."),
            QStringLiteral("Mme Ilunga avait demandé un devis de 250 USD : un mot personnel, puis « Relance faite » ; sa "
                           "prochaine relance tombe à J+7."),
            QStringLiteral("M. Kabeya a acheté hier : « Arrêter les relances » depuis le menu ⋮ de sa ligne."),
            QStringLiteral("Pour les cinq autres, « Relancer tout le monde » avec le modèle de relance approuvé : "
                           "« Relance envoyée à 5 contact(s) ».")},
    .bonASavoir = {QStringLiteral("Une relance personnalisée vend mieux qu'un message de masse : gardez « Relancer tout "
                                  "le monde » pour la fin de la liste."),
                   QStringLiteral("Si le serveur ne trouve plus de relance due (le client a répondu entre temps), rien "
                                  "ne part et l'écran le dit ; fermez et rouvrez la liste."),
                   QStringLiteral("La liste se lit sur l'appareil : elle s'affiche même sans réseau. L'envoi, lui, "
                                  "demande le réseau.")},
};

namespace {

const QColor kBleuGris(0x60, 0x7D, 0x8B);
const QColor kRouge(0xE4, 0x32, 0x2B);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kVert(0x2E, 0x7D, 0x32);
constexpr int kHauteur = 72;
constexpr int kBouton = 40;

} // namespace

int jourDeRelance(int stage)
{
    const int i = qBound(0, stage, FollowUpRepository::kLastStage);
    return FollowUpRepository::kOffsetsDays[size_t(i)];
}

bool relanceEnRetard(const Conversation &c, qint64 maintenantMs)
{
    if (!c.followUpDueAt)
        return false;
    const QDateTime minuit(QDateTime::fromMSecsSinceEpoch(maintenantMs).date(), QTime(0, 0));
    return *c.followUpDueAt < minuit;
}

QString puceRelance(const Conversation &c, qint64 maintenantMs)
{
    const QString rang = QStringLiteral("Relance J+%1").arg(jourDeRelance(c.followUpStage));
    return relanceEnRetard(c, maintenantMs) ? QStringLiteral("En retard · ") + rang : rang;
}

QString bandeauRelances(int n)
{
    return QStringLiteral("%1 relance%2 à traiter. Personnalisez chaque message — c'est là que se font 80 % des ventes.")
        .arg(n)
        .arg(n >= 2 ? QStringLiteral("s") : QString());
}

int FollowUpModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(conversations_.size());
}

QVariant FollowUpModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= conversations_.size())
        return {};
    const Conversation &c = conversations_.at(index.row());
    if (role == ConversationRole)
        return QVariant::fromValue(c);
    if (role == Qt::DisplayRole)
        return c.contactName;
    return {};
}

void FollowUpModel::setConversations(QList<Conversation> conversations)
{
    beginResetModel();
    conversations_ = std::move(conversations);
    endResetModel();
}

FollowUpDelegate::FollowUpDelegate(std::function<qint64()> maintenantMs, QObject *parent)
    : QStyledItemDelegate(parent), maintenantMs_(std::move(maintenantMs))
{
}

QSize FollowUpDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kHauteur};
}

FollowUpDelegate::Zone FollowUpDelegate::zoneEn(const QRect &rect, const QPoint &pos)
{
    const int droite = rect.right() - 8;
    if (pos.x() > droite - kBouton && pos.x() <= droite)
        return Zone::Menu;
    if (pos.x() > droite - 2 * kBouton && pos.x() <= droite - kBouton)
        return Zone::Faite;
    return Zone::Ligne;
}

void FollowUpDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    const Conversation conv = index.data(FollowUpModel::ConversationRole).value<Conversation>();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, c.dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 8));
    p->setPen(c.divider);
    p->drawLine(r.left() + 72, r.bottom(), r.right(), r.bottom());

    const QRectF avatar(r.left() + 16, r.center().y() - 24, 48, 48);
    p->setPen(Qt::NoPen);
    p->setBrush(AvatarPhoto::couleur(conv.contactName));
    p->drawEllipse(avatar);
    QFont f = option.font;
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(Qt::white);
    p->drawText(avatar, Qt::AlignCenter, conv.initials());

    const int gauche = r.left() + 76;
    const int droite = r.right() - 8 - 2 * kBouton - 4;
    f.setPixelSize(15);
    f.setWeight(QFont::Bold);
    p->setFont(f);
    p->setPen(c.onSurface);
    const QFontMetrics ft(f);
    p->drawText(QRect(gauche, r.top() + 12, droite - gauche, 22), Qt::AlignLeft | Qt::AlignVCenter,
                ft.elidedText(conv.contactName.isEmpty() ? conv.id : conv.contactName, Qt::ElideRight, droite - gauche));

    const qint64 maintenant = maintenantMs_();
    const bool retard = relanceEnRetard(conv, maintenant);
    const QColor couleurPuce = retard ? kRouge : kBleuGris;
    QFont fp = option.font;
    fp.setPixelSize(11);
    fp.setWeight(QFont::DemiBold);
    const QFontMetrics fmp(fp);
    const QString puce = puceRelance(conv, maintenant);
    const QRect zonePuce(gauche, r.top() + 40, fmp.horizontalAdvance(puce) + 14, 20);
    QColor teinte = couleurPuce;
    teinte.setAlphaF(0.14);
    p->setPen(Qt::NoPen);
    p->setBrush(teinte);
    p->drawRoundedRect(zonePuce, 10, 10);
    p->setFont(fp);
    p->setPen(couleurPuce);
    p->drawText(zonePuce, Qt::AlignCenter, puce);

    int x = zonePuce.right() + 8;
    QFont fs = option.font;
    fs.setPixelSize(13);
    p->setFont(fs);
    const QFontMetrics fms(fs);
    if (conv.followUpBlocked) {
        Icones::dessiner(*p, QRectF(x, zonePuce.top() + 2, 16, 16), QStringLiteral("block"), kOrange);
        x += 20;
        p->setPen(kOrange);
        p->drawText(QRect(x, zonePuce.top(), qMax(0, droite - x), 20), Qt::AlignLeft | Qt::AlignVCenter,
                    fms.elidedText(QStringLiteral("Modèle requis — à faire à la main"), Qt::ElideRight, qMax(0, droite - x)));
    } else {
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRect(x, zonePuce.top(), qMax(0, droite - x), 20), Qt::AlignLeft | Qt::AlignVCenter,
                    fms.elidedText(conv.lastMessagePreview.simplified(), Qt::ElideRight, qMax(0, droite - x)));
    }

    const int bd = r.right() - 8;
    const QRect menu(bd - kBouton + 1, r.center().y() - kBouton / 2, kBouton, kBouton);
    const QRect faite = menu.translated(-kBouton, 0);
    if (occupees_.contains(conv.id)) {
        p->setPen(QPen(c.progress, 2.2, Qt::SolidLine, Qt::RoundCap));
        p->setBrush(Qt::NoBrush);
        p->drawArc(faite.adjusted(11, 11, -11, -11), 0, 270 * 16);
    } else {
        Icones::dessiner(*p, QRectF(faite.adjusted(8, 8, -8, -8)), QStringLiteral("check_circle"), kVert);
    }
    Icones::dessiner(*p, QRectF(menu.adjusted(9, 9, -9, -9)), QStringLiteral("more_vert"), c.onSurfaceVariant);
    p->restore();
}

FollowUpScreen::FollowUpScreen(std::function<void(QString)> onOpen, QString tenantId, Horloge *horloge, QWidget *parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), horloge_(horloge ? horloge : &Horloge::systeme())
{
    setObjectName(QStringLiteral("followUpScreen"));
    if (tenantId.isEmpty()) {
        const AuthController *auth = ContexteSession::instance().auth();
        if (auth && auth->user())
            tenantId = auth->user()->tenantId();
    }
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (tenantId.isEmpty()) {
        barre_ = new KovraAppBar(QStringLiteral("À relancer"));
        barre_->setRetour(true);
        v->addWidget(barre_);
        sansEntreprise_ = new QLabel(QStringLiteral("Aucune entreprise."));
        sansEntreprise_->setAlignment(Qt::AlignCenter);
        sansEntreprise_->setProperty("kovraRole", QStringLiteral("emptyText"));
        v->addWidget(sansEntreprise_, 1);
        return;
    }
    barre_ = new KovraAppBar(QStringLiteral("À relancer aujourd'hui"));
    barre_->setRetour(true);
    barre_->setActions(QList<QWidget *>{menuAide(kAideRelancesDuJour)});
    v->addWidget(barre_);

    const ThemeColors &c = KovraTheme::current();
    auto *hote = new QWidget;
    pile_ = new QStackedLayout(hote);
    pile_->addWidget(IndicateurProgression::pageAttente(28));

    auto *vide = new QWidget;
    auto *vv = new QVBoxLayout(vide);
    vv->addStretch(1);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("check_circle"), 56, kVert, devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    vv->addWidget(icone);
    auto *titre = new QLabel(QStringLiteral("Aucune relance due 🎉"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    vv->addWidget(titre);
    auto *explication = new QLabel(QStringLiteral("Programmez une relance depuis une conversation\n(menu ⋮ → « Démarrer la "
                                                  "séquence de relance »)."));
    explication->setAlignment(Qt::AlignCenter);
    explication->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
    vv->addWidget(explication);
    vv->addStretch(2);
    pile_->addWidget(vide);

    auto *liste = new QWidget;
    auto *lv = new QVBoxLayout(liste);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    bandeau_ = new QLabel;
    bandeau_->setObjectName(QStringLiteral("bandeauRelances"));
    bandeau_->setWordWrap(true);
    QColor teinte = kRouge;
    teinte.setAlphaF(c.dark ? 0.18 : 0.08);
    bandeau_->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 10px 16px; font-size: 13px;")
                                .arg(teinte.name(QColor::HexArgb), KovraTheme::css(c.dark ? QColor(0xFF, 0x8A, 0x80) : kRouge)));
    lv->addWidget(bandeau_);
    toutLeMonde_ = new QPushButton(Icones::icone(QStringLiteral("send"), Qt::white), QString());
    toutLeMonde_->setObjectName(QStringLiteral("relancerToutLeMonde"));
    toutLeMonde_->setCursor(Qt::PointingHandCursor);
    toutLeMonde_->setMinimumHeight(42);
    toutLeMonde_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 21px;"
                                               " font-weight: 600; padding: 0 16px; }")
                                    .arg(KovraTheme::css(kRouge)));
    connect(toutLeMonde_, &QPushButton::clicked, this, [this] { RelanceAllSheet::ouvrir(this, modele_->rowCount()); });
    auto *marges = new QVBoxLayout;
    marges->setContentsMargins(16, 10, 16, 10);
    marges->addWidget(toutLeMonde_);
    lv->addLayout(marges);
    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.divider)));
    lv->addWidget(trait);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeRelancesDues"));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setMouseTracking(true);
    vue_->setUniformItemSizes(true);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    modele_ = new FollowUpModel(vue_);
    Horloge *h = horloge_;
    delegue_ = new FollowUpDelegate([h] { return h->maintenantMs(); }, vue_);
    vue_->setModel(modele_);
    vue_->setItemDelegate(delegue_);
    vue_->viewport()->installEventFilter(this);
    lv->addWidget(vue_, 1);
    pile_->addWidget(liste);
    v->addWidget(hote, 1);

    depot_ = std::make_unique<FollowUpRepository>(tenantId, [h] { return h->maintenantMs(); });
    QPointer<FollowUpScreen> self(this);
    flux_ = depot_->watchDue([self](QList<Conversation> liste) {
        if (self)
            self->surListe(std::move(liste));
    });
}

QString FollowUpScreen::etat() const
{
    if (!pile_)
        return QStringLiteral("vide");
    switch (pile_->currentIndex()) {
    case 0:
        return QStringLiteral("chargement");
    case 1:
        return QStringLiteral("vide");
    default:
        return QStringLiteral("liste");
    }
}

void FollowUpScreen::surListe(QList<Conversation> liste)
{
    const int n = int(liste.size());
    modele_->setConversations(std::move(liste));
    bandeau_->setText(bandeauRelances(n));
    toutLeMonde_->setText(QStringLiteral("Relancer tout le monde (%1)").arg(n));
    pile_->setCurrentIndex(n == 0 ? 1 : 2);
}

void FollowUpScreen::ouvrir(const Conversation &c)
{
    if (onOpen_) {
        onOpen_(c.id);
    } else {
        NotificationService::instance().setConversationAOuvrir(c.id);
        if (Navigateur *n = Navigateur::racine())
            n->retourALaRacine();
        return;
    }
    if (Navigateur *n = Navigateur::de(this); n && n->pageDe(this) && n->pageCourante() == n->pageDe(this))
        n->demanderRetour();
}

QCoro::Task<void> FollowUpScreen::executer(QString id, QCoro::Task<void> travail, QString message)
{
    QPointer<FollowUpScreen> self(this);
    occupees_.insert(id);
    delegue_->setOccupees(occupees_);
    vue_->viewport()->update();
    bool ok = false;
    try {
        co_await std::move(travail);
        ok = true;
    } catch (...) {
        // The row stays as the local store has it; no message for a failed write.
    }
    if (!self)
        co_return;
    occupees_.remove(id);
    delegue_->setOccupees(occupees_);
    vue_->viewport()->update();
    if (ok)
        MessagerAuPremierPlan::afficher(this, BarreMessage::succes(message, 4000));
}

QCoro::Task<void> FollowUpScreen::faite(Conversation c)
{
    auto travail = depot_->markDone(c);
    auto execution = executer(c.id, std::move(travail), QStringLiteral("Relance suivante programmée ✅"));
    co_await std::move(execution);
}

QCoro::Task<void> FollowUpScreen::reporter(Conversation c)
{
    auto travail = depot_->snooze(c.id);
    auto execution = executer(c.id, std::move(travail), QStringLiteral("Reporté à demain."));
    co_await std::move(execution);
}

QCoro::Task<void> FollowUpScreen::arreter(Conversation c)
{
    auto travail = depot_->stop(c.id);
    auto execution = executer(c.id, std::move(travail), QStringLiteral("Relances arrêtées."));
    co_await std::move(execution);
}

void FollowUpScreen::menuLigne(const Conversation &c, const QPoint &global)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FollowUpScreen> self(this);
    menu->addAction(QStringLiteral("Reporter à demain"), this, [self, c] {
        if (self)
            async::fireAndForget(self->reporter(c), QStringLiteral("RELANCE"));
    });
    menu->addAction(QStringLiteral("Arrêter les relances"), this, [self, c] {
        if (self)
            async::fireAndForget(self->arreter(c), QStringLiteral("RELANCE"));
    });
    menu->popup(global);
}

bool FollowUpScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (vue_ && watched == vue_->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            const QModelIndex i = vue_->indexAt(e->position().toPoint());
            if (!i.isValid() || e->button() != Qt::LeftButton)
                return false;
            const Conversation c = i.data(FollowUpModel::ConversationRole).value<Conversation>();
            switch (FollowUpDelegate::zoneEn(vue_->visualRect(i), e->position().toPoint())) {
            case FollowUpDelegate::Zone::Faite:
                if (!occupees_.contains(c.id))
                    async::fireAndForget(faite(c), QStringLiteral("RELANCE"));
                break;
            case FollowUpDelegate::Zone::Menu:
                menuLigne(c, e->globalPosition().toPoint());
                break;
            case FollowUpDelegate::Zone::Ligne:
                ouvrir(c);
                break;
            }
            return true;
        }
        if (event->type() == QEvent::ToolTip) {
            auto *e = static_cast<QHelpEvent *>(event);
            const QModelIndex i = vue_->indexAt(e->pos());
            if (i.isValid() && FollowUpDelegate::zoneEn(vue_->visualRect(i), e->pos()) == FollowUpDelegate::Zone::Faite)
                QToolTip::showText(e->globalPos(), QStringLiteral("Relance faite"), vue_);
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kovra
