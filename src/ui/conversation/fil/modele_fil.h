#pragma once
// The rows of a conversation's thread, oldest at the top: a day label
// before the first message of each calendar day, then the messages, and a
// loading row above everything while older messages remain. One model for
// the whole thread, drawn by DelegueFil; a new list of messages changes
// only the rows that differ (older ones inserted at the top, new ones at
// the bottom, a changed status in place), so the view keeps its place.
//
// It also answers each message's quoted reply: the replied-to message found
// by its WhatsApp identifier among those held, or the quoted text the
// message carries itself.
#include "models/message.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <optional>

namespace kovra {

class ModeleFil : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Genre { chargement, jour, message };

    struct Citation
    {
        QString texte;
        bool deMoi = false;
        // The quoted message when it is held (a tap brings it into view).
        std::optional<QString> cibleId;
    };

    explicit ModeleFil(QObject *parent = nullptr);

    // `messages`: oldest first. `maintenant`: what the day labels count from.
    void setMessages(const QList<Message> &messages, bool hasMore);
    void setMaintenant(const QDateTime &maintenant);

    const QList<Message> &messages() const { return messages_; }
    bool hasMore() const { return hasMore_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Genre genre(int row) const;
    // The message of a message row, null otherwise.
    const Message *message(int row) const;
    QString libelleJour(int row) const;
    int ligneDuMessage(const QString &id) const;
    std::optional<Citation> citation(const Message &m) const;

    // The name a quote from the contact is shown under.
    void setNomContact(const QString &nom) { nomContact_ = nom; }
    const QString &nomContact() const { return nomContact_; }

    // The identifier of the highlighted message.
    void setSurligne(std::optional<QString> id);
    const std::optional<QString> &surligne() const { return surligne_; }

private:
    struct Ligne
    {
        Genre genre;
        int indexMessage = -1; // message rows
        QString libelle;       // day rows
        QString cle;
    };
    QList<Ligne> construire(const QList<Message> &messages) const;
    int decalage() const { return hasMore_ ? 1 : 0; }

    QList<Message> messages_;
    QList<Ligne> lignes_;
    QHash<QString, int> parWamid_;
    QHash<QString, int> parId_;
    bool hasMore_ = false;
    QDateTime maintenant_ = QDateTime::currentDateTime();
    std::optional<QString> surligne_;
    QString nomContact_;
};

// The label of a quoted message without text, by its type.
QString libelleCitationSansTexte(MessageType type);

} // namespace kovra
