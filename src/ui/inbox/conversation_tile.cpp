#include "ui/inbox/conversation_tile.h"

#include "theme/kovra_theme.h"
#include "ui/common/forms/avatar_photo.h"
#include "ui/common/icones.h"
#include "ui/utils/time_format.h"

#include <QPainter>

namespace kovra {

// ---------------------------------------------------------------- Model

ConversationListModel::ConversationListModel(QObject *parent) : QAbstractListModel(parent) {}

void ConversationListModel::setConversations(const QList<Conversation> &list)
{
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

void ConversationListModel::setPied(bool pied)
{
    if (pied == pied_)
        return;
    const bool avant = aUnPied();
    pied_ = pied;
    const bool apres = aUnPied();
    if (avant == apres)
        return;
    const int ligne = int(rows_.size());
    if (apres) {
        beginInsertRows({}, ligne, ligne);
        endInsertRows();
    } else {
        beginRemoveRows({}, ligne, ligne);
        endRemoveRows();
    }
}

void ConversationListModel::setActive(const std::optional<QString> &id)
{
    if (id == active_)
        return;
    const int avant = active_ ? ligneDe(*active_) : -1;
    active_ = id;
    const int apres = active_ ? ligneDe(*active_) : -1;
    for (int ligne : {avant, apres})
        if (ligne >= 0)
            Q_EMIT dataChanged(index(ligne), index(ligne));
}

void ConversationListModel::setSelection(bool mode, const QStringList &ids)
{
    QSet<QString> nouvelles(ids.cbegin(), ids.cend());
    if (mode == selectionMode_ && nouvelles == choisies_)
        return;
    const bool modeChange = mode != selectionMode_;
    const QSet<QString> avant = choisies_;
    selectionMode_ = mode;
    choisies_ = std::move(nouvelles);
    if (modeChange) {
        // The circle moves every row's text: heights may change too.
        Q_EMIT layoutAboutToBeChanged();
        Q_EMIT layoutChanged();
        rafraichirTout();
        return;
    }
    for (const QSet<QString> *ensemble : {&avant, static_cast<const QSet<QString> *>(&choisies_)})
        for (const QString &id : *ensemble)
            if (avant.contains(id) != choisies_.contains(id))
                if (const int ligne = ligneDe(id); ligne >= 0)
                    Q_EMIT dataChanged(index(ligne), index(ligne));
}

void ConversationListModel::setWonStages(const QSet<QString> &stages)
{
    if (stages == wonStages_)
        return;
    wonStages_ = stages;
    rafraichirTout();
}

void ConversationListModel::rafraichirTout()
{
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

int ConversationListModel::ligneDe(const QString &id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).id == id)
            return i;
    return -1;
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size()) + (aUnPied() ? 1 : 0);
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.row() >= rows_.size())
        return role == PiedRole ? QVariant(true) : QVariant();
    const Conversation &c = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.contactName.isEmpty() ? c.id : c.contactName;
    case IdRole:
        return c.id;
    case PiedRole:
        return false;
    default:
        return {};
    }
}

// ---------------------------------------------------------------- Row

namespace {

const ConversationListModel *modeleDe(const QModelIndex &index)
{
    return qobject_cast<const ConversationListModel *>(index.model());
}

constexpr int kDroite = 14;
constexpr int kHautTuiles = 62;

} // namespace

QColor ConversationTile::fondSurligne(bool sombre)
{
    return sombre ? QColor(0x2A, 0x31, 0x37) : QColor(0xEC, 0xEE, 0xF0);
}

QFont ConversationTile::policeTuile(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}

QList<MiniTile> ConversationTile::tuiles(const Conversation &conversation, const QSet<QString> &wonStages)
{
    return conversationMiniTiles(conversation, wonStages);
}

QList<QRect> ConversationTile::placerTuiles(const QList<MiniTile> &tuiles, const QFont &police, int x, int y,
                                            int largeur)
{
    const QFontMetrics fm(police);
    QList<QRect> out;
    int cx = x;
    int cy = y;
    for (const MiniTile &t : tuiles) {
        const int w = fm.horizontalAdvance(t.label) + 12 + (t.icone.isEmpty() ? 0 : 14);
        if (cx > x && cx + w > x + largeur) {
            cx = x;
            cy += kHauteurTuile + kEcartTuiles;
        }
        out.append(QRect(cx, cy, std::min(w, largeur), kHauteurTuile));
        cx += w + kEcartTuiles;
    }
    return out;
}

QSize ConversationTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ConversationListModel *m = modeleDe(index);
    const int largeur = option.rect.width() > 0 ? option.rect.width() : 360;
    if (!m || index.row() >= m->conversations().size())
        return QSize(largeur, 76);
    const Conversation &c = m->conversations().at(index.row());
    const int gauche = debutTexte(m->selectionMode());
    const QList<QRect> zones =
        placerTuiles(tuiles(c, m->wonStages()), policeTuile(option.font), gauche, kHautTuiles, largeur - gauche - kDroite);
    const int bas = zones.isEmpty() ? kHauteurBase : zones.last().bottom() + 10;
    return QSize(largeur, std::max(kHauteurBase, bas));
}

void ConversationTile::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ConversationListModel *m = modeleDe(index);
    if (!m || index.row() >= m->conversations().size())
        return;
    const Conversation &c = m->conversations().at(index.row());
    const ThemeColors &th = KovraTheme::current();
    const QColor accent = KovraTheme::kProgress;
    const QColor gris = th.dark ? QColor(0x86, 0x96, 0xA0) : QColor(0x66, 0x77, 0x81);
    const QRect r = option.rect;
    const bool choisie = m->selectionMode() && m->estChoisie(c.id);
    const bool active = m->active() == c.id;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (choisie || active)
        p->fillRect(r, fondSurligne(th.dark));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, th.dark ? QColor(0x20, 0x26, 0x2B) : QColor(0xF5, 0xF6, 0xF7));

    int x = r.left();
    const int centreAvatar = r.top() + 36;
    if (m->selectionMode()) {
        const QRectF cercle(x + 14, centreAvatar - 11, 22, 22);
        if (choisie) {
            p->setPen(Qt::NoPen);
            p->setBrush(accent);
            p->drawEllipse(cercle);
            Icones::dessiner(*p, cercle.adjusted(3, 3, -3, -3), QStringLiteral("check"), Qt::white);
        } else {
            p->setPen(QPen(gris, 2));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(cercle.adjusted(1, 1, -1, -1));
        }
        x += 40;
    }

    const QString nom = c.contactName.isEmpty() ? c.id : c.contactName;
    const QRectF avatar(x + 14, centreAvatar - 24, 48, 48);
    p->setPen(Qt::NoPen);
    p->setBrush(AvatarPhoto::couleur(nom));
    p->drawEllipse(avatar);
    QFont f = option.font;
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(Qt::white);
    p->drawText(avatar, Qt::AlignCenter, c.initials());

    const int gauche = debutTexte(m->selectionMode()) + r.left();
    const int droite = r.right() - kDroite;
    const bool nonLu = c.unreadCount > 0;

    // Top line: time at the end, then the advertisement mark and the name.
    f.setPixelSize(12);
    f.setWeight(nonLu ? QFont::DemiBold : QFont::Normal);
    p->setFont(f);
    const QString heure = TimeFormat::conversationStamp(c.lastMessageTime, m->now());
    const int largeurHeure = p->fontMetrics().horizontalAdvance(heure);
    const QRect haut(gauche, r.top() + 12, droite - gauche, 22);
    p->setPen(nonLu ? accent : gris);
    p->drawText(haut, Qt::AlignRight | Qt::AlignVCenter, heure);
    int xNom = gauche;
    if (c.referral) {
        Icones::dessiner(*p, QRectF(xNom, haut.center().y() - 8, 16, 16), QStringLiteral("campaign"), accent);
        xNom += 20;
    }
    f.setPixelSize(15);
    f.setWeight(nonLu ? QFont::Bold : QFont::Medium);
    p->setFont(f);
    p->setPen(th.onSurface);
    const QRect zoneNom(xNom, haut.top(), haut.right() - largeurHeure - 8 - xNom, haut.height());
    p->drawText(zoneNom, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(nom, Qt::ElideRight, std::max(0, zoneNom.width())));

    // Second line: preview, then the unread badge.
    const QRect bas(gauche, r.top() + 36, droite - gauche, 20);
    int largeurBadge = 0;
    if (nonLu) {
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        p->setFont(f);
        const QString texte = texteBadge(c.unreadCount);
        largeurBadge = std::max(20, p->fontMetrics().horizontalAdvance(texte) + 12);
        const QRectF pastille(bas.right() - largeurBadge, bas.center().y() - 10, largeurBadge, 20);
        p->setPen(Qt::NoPen);
        p->setBrush(accent);
        p->drawRoundedRect(pastille, 10, 10);
        p->setPen(Qt::white);
        p->drawText(pastille, Qt::AlignCenter, texte);
    }
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    p->setFont(f);
    p->setPen(gris);
    const QRect zoneApercu(gauche, bas.top(), bas.width() - largeurBadge - (largeurBadge ? 8 : 0), bas.height());
    p->drawText(zoneApercu, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(c.lastMessagePreview.simplified(), Qt::ElideRight,
                                            std::max(0, zoneApercu.width())));

    // Context tiles.
    const QList<MiniTile> liste = tuiles(c, m->wonStages());
    const QFont police = policeTuile(option.font);
    const QList<QRect> zones = placerTuiles(liste, police, gauche, r.top() + kHautTuiles, droite - gauche);
    p->setFont(police);
    for (int i = 0; i < liste.size(); ++i) {
        const MiniTile &t = liste.at(i);
        const QRect z = zones.at(i);
        QColor fond = t.couleur;
        fond.setAlphaF(th.dark ? 0.28f : 0.14f);
        p->setPen(Qt::NoPen);
        p->setBrush(fond);
        p->drawRoundedRect(z, 6, 6);
        const QColor encre = th.dark ? t.couleur.lighter(150) : t.couleur.darker(115);
        int xt = z.left() + 6;
        if (!t.icone.isEmpty()) {
            Icones::dessiner(*p, QRectF(xt, z.center().y() - 6, 12, 12), t.icone, encre);
            xt += 14;
        }
        p->setPen(encre);
        p->drawText(QRect(xt, z.top(), z.right() - xt - 4, z.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(t.label, Qt::ElideRight, std::max(0, z.right() - xt - 4)));
    }

    // Divider, none under the last conversation.
    if (index.row() + 1 < m->conversations().size()) {
        p->setPen(th.divider);
        p->drawLine(QPoint(r.left() + kRetraitSeparateur + (m->selectionMode() ? 40 : 0), r.bottom()),
                    QPoint(r.right(), r.bottom()));
    }
    p->restore();
}

} // namespace kovra
