#include "ui/notifications/notifications_screen.h"

#include "services/boite_notifications.h"
#include "services/notification_service.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/navigateur.h"
#include "utils/async.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

const AideEcran kAideNotifications{
    .titre = QStringLiteral("Notifications"),
    .introduction = QStringLiteral(
        "La cloche de la barre de titre rassemble toutes les notifications qui vous sont adressées : tickets, "
        "dépenses à valider, commandes, documents, rappels, alertes. La pastille compte seulement celles que vous "
        "n'avez pas lues."),
    .etapes = {{QStringLiteral("Lire"), QStringLiteral("La plus récente est en haut. Une notification non lue est en "
                                                       "gras avec un point rouge. « Non lues » filtre la liste.")},
               {QStringLiteral("Ouvrir"),
                QStringLiteral("Toucher une notification la marque lue et ouvre l'écran concerné (le bouton « Ouvrir » "
                               "sous le texte fait la même chose). Un appui long la remet en non lue.")},
               {QStringLiteral("Tout marquer comme lu"),
                QStringLiteral("L'icône en double coche de la barre de titre marque toutes les notifications comme "
                               "lues.")},
               {QStringLiteral("À relancer aujourd'hui"),
                QStringLiteral("Les relances du jour, que la cloche montrait auparavant, sont en tête de la liste.")}},
    .casTitre = QStringLiteral("Exemple : trois dépenses à valider"),
    .cas = {QStringLiteral("À 9 h, la cloche affiche 3 : « Dépenses à valider : 3 à Kinshasa ». La caissière touche la "
                           "notification : la file des dépenses de Kinshasa s'ouvre, la pastille passe à 2.")},
    .bonASavoir = {QStringLiteral("Les messages des clients n'y figurent pas : ils ont leurs compteurs dans "
                                  "Discussions."),
                   QStringLiteral("Sur ordinateur, chaque nouvelle notification s'affiche aussi en bannière du "
                                  "système."),
                   QStringLiteral("Les notifications sont gardées 90 jours.")},
};

namespace {

constexpr int kMarge = 16;
constexpr int kBadge = 40;
constexpr int kAppuiLongMs = 600;

// The body of a row on at most three lines of `largeur`: the text (cut with
// an ellipsis when longer) and its number of lines.
std::pair<QString, int> texteSurTroisLignes(const QFontMetrics &fm, int largeur, QString texte)
{
    if (texte.isEmpty() || largeur <= 0)
        return {texte, 0};
    const QRect zone(0, 0, largeur, fm.lineSpacing() * 3);
    auto lignes = [&](const QString &t) { return fm.boundingRect(zone, Qt::TextWordWrap, t).height() / fm.lineSpacing(); };
    if (lignes(texte) > 3) {
        while (!texte.isEmpty() && lignes(texte + QStringLiteral("…")) > 3)
            texte.chop(qMax(1, int(texte.size()) / 20));
        texte += QStringLiteral("…");
    }
    return {texte, qBound(1, lignes(texte), 3)};
}

// The width of a row's title and body.
int largeurTexte(int largeurRangee)
{
    return largeurRangee - (kMarge + kBadge + 14) - kMarge - 90;
}

QCoro::Task<void> marquerPuisOuvrir(QPointer<NotificationsScreen> ecran, NotificationBoite notice)
{
    if (!notice.lue) {
        try {
            co_await BoiteNotifications::instance().marquer(notice.id);
        } catch (...) {
            // The navigation happens all the same; the list keeps its state.
        }
    }
    if (!ecran || !NotificationService::ouvrable(notice.data))
        co_return;
    if (Navigateur *n = Navigateur::de(ecran); n && n->pageDe(ecran) && n->pageCourante() == n->pageDe(ecran))
        n->demanderRetour();
    NotificationService::instance().ouvrirDonnees(notice.data);
}

QCoro::Task<void> essayer(QPointer<QWidget> ecran, QCoro::Task<void> travail, QString titre)
{
    std::exception_ptr echec;
    try {
        co_await std::move(travail);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_await afficherErreur(ecran, echec, titre);
}

} // namespace

// ---------------------------------------------------------------------------
// Model

int NotificationsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(visibles_.size());
}

QVariant NotificationsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= visibles_.size())
        return {};
    const NotificationBoite &n = visibles_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return n.titre;
    case Qt::ToolTipRole:
        return n.texte;
    case NotificationRole:
        return QVariant::fromValue(index.row());
    default:
        return {};
    }
}

void NotificationsModel::setNotifications(QList<NotificationBoite> notices)
{
    toutes_ = std::move(notices);
    filtrer();
}

void NotificationsModel::setNonLuesSeulement(bool seulement)
{
    if (seulement == nonLuesSeulement_)
        return;
    nonLuesSeulement_ = seulement;
    filtrer();
}

std::optional<NotificationBoite> NotificationsModel::parId(const QString &id) const
{
    for (const NotificationBoite &n : visibles_)
        if (n.id == id)
            return n;
    return std::nullopt;
}

void NotificationsModel::filtrer()
{
    beginResetModel();
    visibles_.clear();
    for (const NotificationBoite &n : std::as_const(toutes_))
        if (!nonLuesSeulement_ || !n.lue)
            visibles_.append(n);
    endResetModel();
}

// ---------------------------------------------------------------------------
// Delegate

NotificationDelegate::NotificationDelegate(std::function<QDateTime()> maintenant, QObject *parent)
    : QStyledItemDelegate(parent), maintenant_(std::move(maintenant))
{
}

QString NotificationDelegate::icone(const QString &type)
{
    static const QHash<QString, QString> kIcones = {
        {QStringLiteral("ticket"), QStringLiteral("confirmation_number")},
        {QStringLiteral("digest_assistance"), QStringLiteral("confirmation_number")},
        {QStringLiteral("depenses_a_valider"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("fonds_detenus"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("echeances_impayees"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("commande_en_ligne"), QStringLiteral("shopping_bag")},
        {QStringLiteral("commandes_en_ligne"), QStringLiteral("shopping_bag")},
        {QStringLiteral("courrier"), QStringLiteral("mail")},
        {QStringLiteral("registre_courrier"), QStringLiteral("mail")},
        {QStringLiteral("email"), QStringLiteral("mail")},
        {QStringLiteral("document"), QStringLiteral("description")},
        {QStringLiteral("contrat_travail"), QStringLiteral("description")},
        {QStringLiteral("contrats_non_signes"), QStringLiteral("description")},
        {QStringLiteral("modele_e_contrat"), QStringLiteral("description")},
        {QStringLiteral("reminder"), QStringLiteral("alarm")},
        {QStringLiteral("terminal_vole"), QStringLiteral("gpp_maybe")},
        {QStringLiteral("incident_securite"), QStringLiteral("gpp_maybe")},
        {QStringLiteral("retour_fraude"), QStringLiteral("gpp_maybe")},
        {QStringLiteral("dimanche_offre"), QStringLiteral("event_available")},
        {QStringLiteral("dimanche_pris"), QStringLiteral("event_available")},
        {QStringLiteral("dimanche_alerte"), QStringLiteral("event_available")},
        {QStringLiteral("rapport_du_jour"), QStringLiteral("insert_chart")},
        {QStringLiteral("rapports_non_transmis"), QStringLiteral("insert_chart")},
        {QStringLiteral("rapport_consulte"), QStringLiteral("insert_chart")},
        {QStringLiteral("template"), QStringLiteral("checklist")},
        {QStringLiteral("stock_handover"), QStringLiteral("inventory_2")},
        {QStringLiteral("stock_handover_received"), QStringLiteral("inventory_2")},
    };
    return kIcones.value(type, QStringLiteral("notifications"));
}

QString NotificationDelegate::heure(const std::optional<QDateTime> &le, const QDateTime &maintenant)
{
    if (!le)
        return {};
    const QDateTime local = le->toLocalTime();
    if (local.date() == maintenant.toLocalTime().date())
        return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("dd/MM HH:mm"));
}

QRect NotificationDelegate::zoneBouton(const QStyleOptionViewItem &option, const NotificationBoite &n) const
{
    if (!NotificationService::ouvrable(n.data))
        return {};
    QFont f = option.font;
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    const int gauche = option.rect.left() + kMarge + kBadge + 14;
    return QRect(gauche - 6, option.rect.bottom() - 36, fm.horizontalAdvance(n.libelleBouton()) + 12, 28);
}

QSize NotificationDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NotificationsModel *>(index.model());
    if (!model)
        return {0, 72};
    const NotificationBoite &n = model->notification(index.row());
    QFont f = option.font;
    f.setPixelSize(13);
    const QFontMetrics fm(f);
    const int largeurRangee = option.widget ? option.widget->width() : option.rect.width();
    const int lignes = texteSurTroisLignes(fm, largeurTexte(largeurRangee), n.texte).second;
    int h = 38 + lignes * fm.lineSpacing() + 16;
    if (NotificationService::ouvrable(n.data))
        h += 32;
    return {option.rect.width(), qMax(h, 72)};
}

void NotificationDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NotificationsModel *>(index.model());
    if (!model)
        return;
    const NotificationBoite &n = model->notification(index.row());
    const ThemeColors &c = KovraTheme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, c.dark ? c.inputFill : c.background);

    const bool nonLue = !n.lue;
    const QColor accent = nonLue ? c.error : c.onSurfaceVariant;
    const QColor fond = nonLue ? c.errorContainer : (c.dark ? c.inputFill : c.background.darker(104));
    const QRectF badge(r.left() + kMarge, r.top() + 14, kBadge, kBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(fond);
    p->drawEllipse(badge);
    Icones::dessiner(*p, badge.adjusted(9, 9, -9, -9), icone(n.type), accent);

    const int gauche = int(badge.right()) + 14;
    const int droite = r.right() - kMarge;

    // Time and unread dot, on the right.
    QFont f = option.font;
    f.setPixelSize(12);
    p->setFont(f);
    const QString h = heure(n.le, maintenant_ ? maintenant_() : QDateTime::currentDateTime());
    const int largeurHeure = QFontMetrics(f).horizontalAdvance(h);
    p->setPen(accent);
    p->drawText(QRect(droite - largeurHeure, r.top() + 14, largeurHeure, 20), Qt::AlignRight | Qt::AlignVCenter, h);
    if (nonLue) {
        p->setPen(Qt::NoPen);
        p->setBrush(c.error);
        p->drawEllipse(QPointF(droite - 4, r.top() + 44), 4, 4);
    }

    const int largeur = largeurTexte(r.width());
    f.setPixelSize(15);
    f.setWeight(nonLue ? QFont::Bold : QFont::Normal);
    p->setFont(f);
    p->setPen(c.onSurface);
    p->drawText(QRect(gauche, r.top() + 12, largeur, 24), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(n.titre, Qt::ElideRight, largeur));

    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    p->setFont(f);
    p->setPen(c.onSurfaceVariant);
    const QFontMetrics fm(f);
    const auto [texte, lignes] = texteSurTroisLignes(fm, largeur, n.texte);
    p->drawText(QRect(gauche, r.top() + 38, largeur, fm.lineSpacing() * qMax(1, lignes) + fm.descent()),
                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, texte);

    if (const QRect bouton = zoneBouton(option, n); !bouton.isEmpty()) {
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(c.primary);
        p->drawText(bouton, Qt::AlignCenter, n.libelleBouton());
    }

    // The divider, indented past the badge.
    p->setPen(c.divider);
    p->drawLine(gauche, r.bottom(), r.right(), r.bottom());
    p->restore();
}

// ---------------------------------------------------------------------------
// Screen

NotificationsScreen::NotificationsScreen(int relancesDuJour, std::function<void()> ouvrirRelances, QWidget *parent)
    : QWidget(parent), ouvrirRelances_(std::move(ouvrirRelances))
{
    setObjectName(QStringLiteral("notificationsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    barre_ = new KovraAppBar(QStringLiteral("Notifications"));
    auto *toutLire = new QToolButton;
    toutLire->setObjectName(QStringLiteral("toutMarquerLu"));
    toutLire->setIcon(Icones::icone(QStringLiteral("done_all")));
    toutLire->setIconSize(QSize(22, 22));
    toutLire->setToolTip(QStringLiteral("Tout marquer comme lu"));
    toutLire->setAutoRaise(true);
    connect(toutLire, &QToolButton::clicked, this, &NotificationsScreen::toutMarquerLu);
    barre_->setActions({toutLire, menuAide(kAideNotifications)});
    layout->addWidget(barre_);

    // The filter chips.
    const ThemeColors &theme = KovraTheme::current();
    const QString style =
        QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px solid %2;"
                       " border-radius: 8px; padding: 6px 12px; }"
                       "QPushButton:checked { background-color: %3; color: %4; border-color: %3; font-weight: 600; }")
            .arg(KovraTheme::css(theme.onSurfaceVariant), KovraTheme::css(theme.outline),
                 KovraTheme::css(theme.primaryContainer), KovraTheme::css(theme.onPrimaryContainer));
    auto *puces = new QHBoxLayout;
    puces->setContentsMargins(kMarge, 10, kMarge, 6);
    puces->setSpacing(8);
    auto *groupe = new QButtonGroup(this);
    toutes_ = new QPushButton(QStringLiteral("Toutes"));
    toutes_->setObjectName(QStringLiteral("puceToutes"));
    nonLues_ = new QPushButton(QStringLiteral("Non lues"));
    nonLues_->setObjectName(QStringLiteral("puceNonLues"));
    for (QPushButton *b : {toutes_, nonLues_}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(style);
        groupe->addButton(b);
        puces->addWidget(b);
    }
    puces->addStretch(1);
    toutes_->setChecked(true);
    // Room for the bold text of a chosen chip.
    QFont gras = toutes_->font();
    gras.setWeight(QFont::DemiBold);
    toutes_->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(toutes_->text()) + 30);
    layout->addLayout(puces);

    // The follow-ups due today.
    relances_ = new QPushButton;
    relances_->setObjectName(QStringLiteral("relancesDuJour"));
    relances_->setFlat(true);
    relances_->setCursor(Qt::PointingHandCursor);
    relances_->setMinimumHeight(52);
    auto *ligne = new QHBoxLayout(relances_);
    ligne->setContentsMargins(kMarge, 0, kMarge, 0);
    ligne->setSpacing(14);
    auto *cloche = new QLabel;
    cloche->setPixmap(Icones::pixmap(QStringLiteral("notifications_active"), 22, theme.primary, devicePixelRatioF()));
    ligne->addWidget(cloche);
    auto *libelle = new QLabel(QStringLiteral("À relancer aujourd'hui"));
    QFont fl = libelle->font();
    fl.setPixelSize(15);
    fl.setWeight(QFont::DemiBold);
    libelle->setFont(fl);
    ligne->addWidget(libelle, 1);
    auto *fin = new QLabel;
    fin->setObjectName(QStringLiteral("finRelances"));
    if (relancesDuJour < 1) {
        fin->setPixmap(Icones::pixmap(QStringLiteral("chevron_right"), 22, theme.onSurfaceVariant, devicePixelRatioF()));
    } else {
        fin->setText(QString::number(relancesDuJour));
        fin->setAlignment(Qt::AlignCenter);
        fin->setMinimumWidth(24);
        fin->setFixedHeight(22);
        fin->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 11px; padding: 2px 7px;"
                                          " font-weight: 600;")
                               .arg(KovraTheme::css(theme.error)));
    }
    ligne->addWidget(fin);
    connect(relances_, &QPushButton::clicked, this, [this] {
        if (ouvrirRelances_)
            ouvrirRelances_();
    });
    layout->addWidget(relances_);
    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(theme.divider)));
    layout->addWidget(trait);

    // The list, its wait and its empty text.
    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    pile_->addWidget(IndicateurProgression::pageAttente(32));
    vide_ = new QLabel;
    vide_->setObjectName(QStringLiteral("aucuneNotification"));
    vide_->setProperty("kovraRole", QStringLiteral("emptyText"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    pile_->addWidget(vide_);
    model_ = new NotificationsModel(this);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeNotifications"));
    vue_->setModel(model_);
    delegue_ = new NotificationDelegate([this] { return maintenant_ ? maintenant_() : QDateTime::currentDateTime(); },
                                        vue_);
    vue_->setItemDelegate(delegue_);
    vue_->setMouseTracking(true);
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setResizeMode(QListView::Adjust);
    vue_->viewport()->installEventFilter(this);
    pile_->addWidget(vue_);
    layout->addWidget(corps, 1);

    appuiLong_ = new QTimer(this);
    appuiLong_->setSingleShot(true);
    appuiLong_->setInterval(kAppuiLongMs);
    connect(appuiLong_, &QTimer::timeout, this, [this] {
        const std::optional<NotificationBoite> n = model_->parId(appuye_);
        if (!n)
            return;
        appuiLongFait_ = true;
        basculer(*n);
    });

    connect(groupe, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *b) {
        model_->setNonLuesSeulement(b == nonLues_);
        actualiser();
    });
    connect(&BoiteNotifications::instance(), &BoiteNotifications::nonLuesChange, this,
            &NotificationsScreen::actualiserPuces);
    actualiserPuces();
    actualiser();
    flux_ = BoiteNotifications::instance().liste([this](QList<NotificationBoite> l) { surListe(std::move(l)); });
}

NotificationsScreen::~NotificationsScreen()
{
    flux_.cancel();
}

QString NotificationsScreen::etat() const
{
    if (pile_->currentIndex() == 0)
        return QStringLiteral("chargement");
    return pile_->currentIndex() == 1 ? QStringLiteral("vide") : QStringLiteral("liste");
}

void NotificationsScreen::surListe(QList<NotificationBoite> notices)
{
    recu_ = true;
    model_->setNotifications(std::move(notices));
    actualiser();
}

void NotificationsScreen::actualiser()
{
    if (!recu_) {
        pile_->setCurrentIndex(0);
        return;
    }
    if (model_->rowCount() == 0) {
        vide_->setText(model_->nonLuesSeulement() ? QStringLiteral("Aucune notification non lue.")
                                                  : QStringLiteral("Aucune notification."));
        pile_->setCurrentIndex(1);
        return;
    }
    pile_->setCurrentIndex(2);
}

void NotificationsScreen::actualiserPuces()
{
    const int n = BoiteNotifications::instance().nonLues();
    nonLues_->setText(n >= 1 ? QStringLiteral("Non lues (%1)").arg(n) : QStringLiteral("Non lues"));
    QFont gras = nonLues_->font();
    gras.setWeight(QFont::DemiBold);
    nonLues_->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(nonLues_->text()) + 30);
}

void NotificationsScreen::ouvrir(const NotificationBoite &notice)
{
    async::fireAndForget(marquerPuisOuvrir(QPointer<NotificationsScreen>(this), notice), QStringLiteral("NOTIF"));
}

void NotificationsScreen::basculer(const NotificationBoite &notice)
{
    try {
        async::fireAndForget(essayer(this, BoiteNotifications::instance().marquer(notice.id, !notice.lue),
                                     QStringLiteral("Notification non modifiée")),
                             QStringLiteral("NOTIF"));
    } catch (...) {
        async::fireAndForget(afficherErreur(this, std::current_exception(), QStringLiteral("Notification non modifiée")),
                             QStringLiteral("NOTIF"));
    }
}

void NotificationsScreen::toutMarquerLu()
{
    try {
        async::fireAndForget(essayer(this, BoiteNotifications::instance().toutLire(),
                                     QStringLiteral("Notifications non marquées")),
                             QStringLiteral("NOTIF"));
    } catch (...) {
        async::fireAndForget(afficherErreur(this, std::current_exception(), QStringLiteral("Notifications non marquées")),
                             QStringLiteral("NOTIF"));
    }
}

bool NotificationsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != vue_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            const QModelIndex index = vue_->indexAt(e->position().toPoint());
            appuye_ = index.isValid() ? model_->notification(index.row()).id : QString();
            appuiLongFait_ = false;
            if (index.isValid())
                appuiLong_->start();
        }
        break;
    }
    case QEvent::MouseMove:
        if (appuiLong_->isActive()) {
            const QModelIndex index = vue_->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (!index.isValid() || model_->notification(index.row()).id != appuye_)
                appuiLong_->stop();
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        appuiLong_->stop();
        const QModelIndex index = vue_->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && !appuiLongFait_ && index.isValid() &&
            model_->notification(index.row()).id == appuye_)
            ouvrir(model_->notification(index.row()));
        appuye_.clear();
        return true;
    }
    case QEvent::ContextMenu: {
        const QModelIndex index = vue_->indexAt(static_cast<QContextMenuEvent *>(event)->pos());
        if (index.isValid())
            basculer(model_->notification(index.row()));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kovra
