#include "ui/conversation/fil/modele_fil.h"

#include "ui/utils/time_format.h"

namespace kovra {

QString libelleCitationSansTexte(MessageType type)
{
    switch (type) {
    case MessageType::image:
        return QStringLiteral("📷 Photo");
    case MessageType::audio:
        return QStringLiteral("🎤 Message vocal");
    case MessageType::video:
        return QStringLiteral("🎬 Vidéo");
    case MessageType::document:
        return QStringLiteral("📄 Document");
    default:
        return QStringLiteral("Message");
    }
}

ModeleFil::ModeleFil(QObject *parent)
    : QAbstractListModel(parent)
{
}

QList<ModeleFil::Ligne> ModeleFil::construire(const QList<Message> &messages) const
{
    QList<Ligne> lignes;
    lignes.reserve(messages.size() + messages.size() / 8 + 1);
    QDate jourPrecedent;
    for (int i = 0; i < messages.size(); ++i) {
        const QDateTime quand = messages[i].timestamp.toLocalTime();
        const QDate jour = quand.date();
        if (i == 0 || jour != jourPrecedent) {
            lignes.append({Genre::jour, -1, TimeFormat::daySeparator(quand, maintenant_),
                           QStringLiteral("j:") + jour.toString(Qt::ISODate)});
            jourPrecedent = jour;
        }
        lignes.append({Genre::message, i, QString(), QStringLiteral("m:") + messages[i].id});
    }
    return lignes;
}

void ModeleFil::setMaintenant(const QDateTime &maintenant)
{
    maintenant_ = maintenant;
    beginResetModel();
    lignes_ = construire(messages_);
    endResetModel();
}

void ModeleFil::setMessages(const QList<Message> &messages, bool hasMore)
{
    if (hasMore_ && !hasMore) {
        beginRemoveRows({}, 0, 0);
        hasMore_ = false;
        endRemoveRows();
    }
    const QList<Message> anciens = std::exchange(messages_, messages);
    QList<Ligne> nouvelles = construire(messages_);
    parWamid_.clear();
    parId_.clear();
    parId_.reserve(messages_.size());
    for (int i = 0; i < messages_.size(); ++i) {
        parId_.insert(messages_[i].id, i);
        if (messages_[i].wamid && !messages_[i].wamid->isEmpty())
            parWamid_.insert(*messages_[i].wamid, i);
    }

    // The rows both lists begin and end with stay; only the middle changes.
    const qsizetype nA = lignes_.size(), nN = nouvelles.size();
    qsizetype debut = 0;
    while (debut < nA && debut < nN && lignes_[debut].cle == nouvelles[debut].cle)
        ++debut;
    qsizetype fin = 0;
    while (fin < nA - debut && fin < nN - debut && lignes_[nA - 1 - fin].cle == nouvelles[nN - 1 - fin].cle)
        ++fin;
    const int d = decalage();
    const qsizetype retirees = nA - debut - fin;
    const qsizetype ajoutees = nN - debut - fin;
    if (retirees > 0) {
        beginRemoveRows({}, int(d + debut), int(d + debut + retirees - 1));
        lignes_.remove(debut, retirees);
        endRemoveRows();
    }
    if (ajoutees > 0) {
        beginInsertRows({}, int(d + debut), int(d + debut + ajoutees - 1));
        lignes_ = std::move(nouvelles);
        endInsertRows();
    } else {
        lignes_ = std::move(nouvelles);
    }
    // A kept row whose message changed (its status, a reaction) is redrawn;
    // inserted rows are new to the view.
    if (anciens != messages_) {
        QHash<QString, const Message *> avant;
        avant.reserve(anciens.size());
        for (const Message &m : anciens)
            avant.insert(m.id, &m);
        for (qsizetype r = 0; r < lignes_.size(); ++r) {
            if (r >= debut && r < debut + ajoutees)
                continue;
            const Ligne &l = lignes_[r];
            if (l.genre != Genre::message)
                continue;
            const Message *a = avant.value(messages_[l.indexMessage].id);
            if (a && !(*a == messages_[l.indexMessage])) {
                const QModelIndex i = index(int(d + r));
                Q_EMIT dataChanged(i, i);
            }
        }
    }
    if (!hasMore_ && hasMore) {
        beginInsertRows({}, 0, 0);
        hasMore_ = true;
        endInsertRows();
    }
}

int ModeleFil::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lignes_.size()) + decalage();
}

ModeleFil::Genre ModeleFil::genre(int row) const
{
    if (hasMore_ && row == 0)
        return Genre::chargement;
    return lignes_.at(row - decalage()).genre;
}

const Message *ModeleFil::message(int row) const
{
    const int r = row - decalage();
    if (r < 0 || r >= lignes_.size() || lignes_[r].genre != Genre::message)
        return nullptr;
    return &messages_[lignes_[r].indexMessage];
}

QString ModeleFil::libelleJour(int row) const
{
    const int r = row - decalage();
    return r >= 0 && r < lignes_.size() ? lignes_[r].libelle : QString();
}

int ModeleFil::ligneDuMessage(const QString &id) const
{
    const auto it = parId_.constFind(id);
    if (it == parId_.cend())
        return -1;
    // The message's row is past its index by the day rows above it.
    for (int r = std::min<int>(int(lignes_.size()) - 1, *it + int(lignes_.size() - messages_.size())); r >= 0; --r) {
        if (lignes_[r].indexMessage == *it)
            return r + decalage();
    }
    return -1;
}

std::optional<ModeleFil::Citation> ModeleFil::citation(const Message &m) const
{
    const Message *cite = nullptr;
    if (m.replyToWamid && !m.replyToWamid->isEmpty()) {
        const auto it = parWamid_.constFind(*m.replyToWamid);
        if (it != parWamid_.cend())
            cite = &messages_[*it];
    }
    std::optional<QString> cible = cite ? std::optional<QString>(cite->id) : std::nullopt;
    if (m.replyToText)
        return Citation{*m.replyToText, m.replyToFromMe.value_or(false), cible};
    if (cite) {
        const QString texte = cite->text.isEmpty() ? libelleCitationSansTexte(cite->type) : cite->text;
        return Citation{texte, cite->direction == MessageDirection::outgoing, cible};
    }
    return std::nullopt;
}

void ModeleFil::setSurligne(std::optional<QString> id)
{
    const std::optional<QString> avant = std::exchange(surligne_, std::move(id));
    for (const std::optional<QString> &x : {avant, surligne_}) {
        if (!x)
            continue;
        const int r = ligneDuMessage(*x);
        if (r >= 0)
            Q_EMIT dataChanged(index(r), index(r));
    }
}

QVariant ModeleFil::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    switch (genre(index.row())) {
    case Genre::chargement:
        return QStringLiteral("Chargement des messages précédents");
    case Genre::jour:
        return libelleJour(index.row());
    case Genre::message: {
        const Message *m = message(index.row());
        return m->text.isEmpty() ? libelleCitationSansTexte(m->type) : m->text;
    }
    }
    return {};
}

} // namespace kovra
