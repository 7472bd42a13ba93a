#include "ui/inbox/blocked_contacts_screen.h"

#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "utils/async.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

// ---------------------------------------------------------------- Model

void BlockedContactsModel::setConversations(QList<Conversation> list)
{
    beginResetModel();
    rows_ = std::move(list);
    endResetModel();
}

int BlockedContactsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BlockedContactsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return titre(rows_.at(index.row()));
    return {};
}

QString BlockedContactsModel::titre(const Conversation &c)
{
    return c.contactName.trimmed().isEmpty() ? c.phone : c.contactName;
}

// ---------------------------------------------------------------- Row

QRect BlockedContactDelegate::zoneBouton(const QRect &ligne)
{
    return QRect(ligne.right() - 112, ligne.center().y() - 18, 100, 36);
}

QSize BlockedContactDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 68);
}

void BlockedContactDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const BlockedContactsModel *>(index.model());
    if (!m)
        return;
    const Conversation &c = m->conversations().at(index.row());
    const ThemeColors &th = KovraTheme::current();
    const QColor rouge = KovraTheme::kProgress;
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF avatar(r.left() + 16, r.center().y() - 20, 40, 40);
    QColor pale = rouge;
    pale.setAlphaF(0.14f);
    p->setPen(Qt::NoPen);
    p->setBrush(pale);
    p->drawEllipse(avatar);
    Icones::dessiner(*p, avatar.adjusted(9, 9, -9, -9), QStringLiteral("block"), rouge);
    const QRect bouton = zoneBouton(r);
    const int gauche = int(avatar.right()) + 16;
    QFont f = option.font;
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    p->setFont(f);
    p->setPen(th.onSurface);
    const QRect haut(gauche, r.top() + 12, bouton.left() - gauche - 8, 22);
    p->drawText(haut, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(BlockedContactsModel::titre(c), Qt::ElideRight, haut.width()));
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    p->setFont(f);
    p->setPen(th.onSurfaceVariant);
    p->drawText(QRect(gauche, r.top() + 34, haut.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, c.phone);
    f.setWeight(QFont::DemiBold);
    f.setPixelSize(14);
    p->setFont(f);
    p->setPen(th.primary);
    p->drawText(bouton, Qt::AlignCenter, QStringLiteral("Débloquer"));
    if (index.row() + 1 < m->rowCount()) {
        p->setPen(th.divider);
        p->drawLine(QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom()));
    }
    p->restore();
}

// ---------------------------------------------------------------- Screen

BlockedContactsScreen::BlockedContactsScreen(ChatController *chat, QWidget *parent) : QWidget(parent), chat_(chat)
{
    setObjectName(QStringLiteral("blockedContactsScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new KovraAppBar(QStringLiteral("Contacts bloqués"));
    bar_->setRetour(true);
    col->addWidget(bar_);
    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    pile_->addWidget(IndicateurProgression::pageAttente(28));

    auto *vide = new QWidget;
    vide->setObjectName(QStringLiteral("aucunBloque"));
    auto *colVide = new QVBoxLayout(vide);
    colVide->addStretch(1);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("block"), 48, KovraTheme::current().onSurfaceVariant,
                                    devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    colVide->addWidget(icone);
    auto *texte = new QLabel(QStringLiteral("Aucun contact bloqué."));
    texte->setAlignment(Qt::AlignCenter);
    texte->setProperty("kovraRole", QStringLiteral("emptyText"));
    colVide->addWidget(texte);
    auto *aide = new QLabel(QStringLiteral("Un contact bloqué depuis le menu d'une conversation apparaîtra ici, et "
                                           "pourra être débloqué."));
    aide->setAlignment(Qt::AlignCenter);
    aide->setWordWrap(true);
    aide->setProperty("kovraRole", QStringLiteral("emptyText"));
    colVide->addWidget(aide);
    colVide->addStretch(1);
    colVide->setContentsMargins(32, 0, 32, 0);
    pile_->addWidget(vide);

    model_ = new BlockedContactsModel(this);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeBloques"));
    vue_->setModel(model_);
    vue_->setItemDelegate(new BlockedContactDelegate(vue_));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setUniformItemSizes(true);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->viewport()->installEventFilter(this);
    pile_->addWidget(vue_);
    col->addWidget(corps, 1);

    if (chat_) {
        QPointer<BlockedContactsScreen> moi(this);
        flux_ = chat_->watchBlocked([moi](QList<Conversation> list) {
            if (moi)
                moi->surListe(std::move(list));
        });
    }
}

BlockedContactsScreen::~BlockedContactsScreen()
{
    flux_.cancel();
}

void BlockedContactsScreen::surListe(QList<Conversation> list)
{
    recu_ = true;
    model_->setConversations(std::move(list));
    pile_->setCurrentIndex(model_->rowCount() == 0 ? 1 : 2);
}

bool BlockedContactsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vue_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = vue_->indexAt(pos);
        if (index.isValid() && BlockedContactDelegate::zoneBouton(vue_->visualRect(index)).contains(pos))
            async::fireAndForget(debloquer(model_->conversations().at(index.row())), QStringLiteral("INBOX"));
    }
    return QWidget::eventFilter(watched, event);
}

QString BlockedContactsScreen::etat() const
{
    if (!recu_)
        return QStringLiteral("chargement");
    return model_->rowCount() == 0 ? QStringLiteral("vide") : QStringLiteral("liste");
}

QCoro::Task<void> BlockedContactsScreen::debloquer(Conversation conversation)
{
    QPointer<BlockedContactsScreen> moi(this);
    QPointer<ChatController> chat = chat_;
    if (!chat)
        co_return;
    const QString nom = BlockedContactsModel::titre(conversation);
    std::exception_ptr echec;
    try {
        auto ecriture = chat->setBlocked(conversation.id, false);
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto erreur = afficherErreurRacine(echec, QStringLiteral("Action impossible"));
        co_await std::move(erreur);
        co_return;
    }
    MessagerAuPremierPlan::afficher(moi, BarreMessage::succes(QStringLiteral("%1 débloqué ✅").arg(nom)));
}

} // namespace kovra
