#include "ui/notifications/cloche_notifications.h"
#include "ui/discussions/liste_discussions.h"

#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/kovra_app_bar.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kovra {

ConversationListModel::ConversationListModel(QObject *parent) : QAbstractListModel(parent) {}

void ConversationListModel::setChat(ChatController *chat)
{
    disconnect(suivi_);
    chat_ = chat;
    if (chat)
        suivi_ = connect(chat, &ChatController::changed, this, [this] {
            if (chat_)
                setConversations(chat_->conversations());
        });
    setConversations(chat ? chat->conversations() : QList<Conversation>());
}

void ConversationListModel::setConversations(const QList<Conversation> &list)
{
    // Same ids in the same order (the usual change: a preview or a count):
    // the rows are updated where they stand, the view keeps its scroll.
    bool memesLignes = list.size() == rows_.size();
    for (qsizetype i = 0; memesLignes && i < list.size(); ++i)
        memesLignes = list.at(i).id == rows_.at(i).id;
    if (memesLignes) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i) == rows_.at(i))
                continue;
            rows_[i] = list.at(i);
            const QModelIndex ligne = index(int(i));
            Q_EMIT dataChanged(ligne, ligne);
        }
        return;
    }
    beginResetModel();
    rows_ = list;
    endResetModel();
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Conversation &c = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return c.contactName.isEmpty() ? c.phone : c.contactName;
    case IdRole:
        return c.id;
    case PreviewRole:
        return c.lastMessagePreview;
    case TimeRole:
        return c.lastMessageTime;
    case UnreadRole:
        return c.unreadCount;
    case LastFromMeRole:
        return c.lastFromMe;
    default:
        return {};
    }
}

QString ConversationListModel::heure(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid())
        return {};
    const QDate jour = time.toLocalTime().date();
    const QDate aujourdhui = now.toLocalTime().date();
    if (jour == aujourdhui)
        return time.toLocalTime().toString(QStringLiteral("HH:mm"));
    if (jour == aujourdhui.addDays(-1))
        return QStringLiteral("Hier");
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yy"));
}

namespace {

QString initiales(const QString &nom)
{
    QString out;
    for (const QString &mot : nom.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!mot.at(0).isLetterOrNumber())
            continue;
        out.append(mot.at(0).toUpper());
        if (out.size() == 2)
            break;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace

void ConversationDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected)
        p->fillRect(r, c.dark ? c.inputFill : c.background);
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, c.dark ? c.inputFill.darker(110) : c.background.lighter(102));

    const QString nom = index.data(Qt::DisplayRole).toString();
    const int unread = index.data(ConversationListModel::UnreadRole).toInt();

    // Avatar: initials on the brand's light tone.
    const QRectF avatar(r.left() + 14, r.center().y() - 22, 44, 44);
    p->setPen(Qt::NoPen);
    p->setBrush(c.primaryContainer);
    p->drawEllipse(avatar);
    QFont f = option.font;
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(c.onPrimaryContainer);
    p->drawText(avatar, Qt::AlignCenter, initiales(nom));

    const int gauche = int(avatar.right()) + 12;
    const int droite = r.right() - 14;

    // Time, top right.
    f.setPixelSize(12);
    f.setWeight(unread > 0 ? QFont::DemiBold : QFont::Normal);
    p->setFont(f);
    const QString heure = ConversationListModel::heure(index.data(ConversationListModel::TimeRole).toDateTime(),
                                                      QDateTime::currentDateTime());
    const int largeurHeure = p->fontMetrics().horizontalAdvance(heure);
    p->setPen(unread > 0 ? c.primary : c.onSurfaceVariant);
    const QRect ligneHaut(gauche, r.top() + 14, droite - gauche, 22);
    p->drawText(ligneHaut, Qt::AlignRight | Qt::AlignVCenter, heure);

    // Name.
    f.setPixelSize(15);
    f.setWeight(unread > 0 ? QFont::Bold : QFont::DemiBold);
    p->setFont(f);
    p->setPen(c.onSurface);
    const QRect zoneNom(gauche, ligneHaut.top(), ligneHaut.width() - largeurHeure - 8, ligneHaut.height());
    p->drawText(zoneNom, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(nom, Qt::ElideRight, zoneNom.width()));

    // Unread count, bottom right.
    int largeurPastille = 0;
    const QRect ligneBas(gauche, r.top() + 38, droite - gauche, 20);
    if (unread > 0) {
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        p->setFont(f);
        const QString texte = unread > 99 ? QStringLiteral("99+") : QString::number(unread);
        largeurPastille = std::max(20, p->fontMetrics().horizontalAdvance(texte) + 10);
        const QRectF pastille(ligneBas.right() - largeurPastille, ligneBas.center().y() - 10, largeurPastille, 20);
        p->setPen(Qt::NoPen);
        p->setBrush(c.primary);
        p->drawRoundedRect(pastille, 10, 10);
        p->setPen(c.onPrimary);
        p->drawText(pastille, Qt::AlignCenter, texte);
    }

    // Preview.
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    p->setFont(f);
    p->setPen(c.onSurfaceVariant);
    QString apercu = index.data(ConversationListModel::PreviewRole).toString().simplified();
    if (index.data(ConversationListModel::LastFromMeRole).toBool() && !apercu.isEmpty() &&
        !apercu.startsWith(QStringLiteral("Vous")))
        apercu.prepend(QStringLiteral("Vous : "));
    const QRect zoneApercu(gauche, ligneBas.top(), ligneBas.width() - largeurPastille - (largeurPastille ? 8 : 0),
                           ligneBas.height());
    p->drawText(zoneApercu, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(apercu, Qt::ElideRight, zoneApercu.width()));

    p->setPen(c.divider);
    p->drawLine(QPoint(gauche, r.bottom()), QPoint(r.right(), r.bottom()));
    p->restore();
}

QSize ConversationDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kHauteur);
}

InboxPanel::InboxPanel(std::optional<bool> retour, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inboxPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new KovraAppBar(QStringLiteral("Discussions"));
    bar_->setRetour(retour);
    bar_->setActions({new ClocheNotifications});
    layout->addWidget(bar_);

    model_ = new ConversationListModel(this);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeDiscussions"));
    vue_->setModel(model_);
    vue_->setItemDelegate(new ConversationDelegate(vue_));
    vue_->setUniformItemSizes(true);
    vue_->setMouseTracking(true);
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(vue_, 1);

    vide_ = new QLabel(QStringLiteral("Aucune conversation pour le moment."));
    vide_->setObjectName(QStringLiteral("aucuneDiscussion"));
    vide_->setProperty("kovraRole", QStringLiteral("emptyText"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    layout->addWidget(vide_, 1);

    connect(vue_, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QString id = index.data(ConversationListModel::IdRole).toString();
        if (ouvrir_) {
            ouvrir_(id);
            return;
        }
        if (ChatController *chat = ContexteSession::instance().chat())
            chat->select(id);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &InboxPanel::actualiserVide);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &InboxPanel::actualiserVide);
    connect(&ContexteSession::instance(), &ContexteSession::changed, this, &InboxPanel::suivre);
    suivre();
}

void InboxPanel::suivre()
{
    ChatController *chat = ContexteSession::instance().chat();
    model_->setChat(chat);
    disconnect(suiviChat_);
    if (chat)
        suiviChat_ = connect(chat, &ChatController::changed, this, &InboxPanel::marquerChoisie);
    actualiserVide();
    marquerChoisie();
}

void InboxPanel::marquerChoisie()
{
    // The open conversation's row stays marked.
    ChatController *chat = ContexteSession::instance().chat();
    const QString id = chat && chat->selectedId() ? *chat->selectedId() : QString();
    const QList<Conversation> &lignes = model_->conversations();
    for (int i = 0; i < lignes.size(); ++i) {
        if (lignes.at(i).id == id) {
            vue_->setCurrentIndex(model_->index(i));
            return;
        }
    }
    vue_->clearSelection();
}

void InboxPanel::actualiserVide()
{
    const bool vide = model_->rowCount() == 0;
    vue_->setVisible(!vide);
    vide_->setVisible(vide);
}

} // namespace kovra
