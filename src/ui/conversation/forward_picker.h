#pragma once
// The sheet in which an agent chooses the conversation a message is
// forwarded to: "Transférer à…", the search field ("Rechercher un nom ou un
// numéro"), then the conversations found (at most 50, by contact name when
// nothing is typed), each with its name and number; a tap closes the sheet
// with that conversation. Every change of the text asks again; an answer
// that comes after a newer question is dropped. The sheet writes nothing:
// the message actions forward the message with the chosen conversation.
#include "models/conversation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QStackedLayout;

namespace kovra {

class ChatController;
class KovraSearchField;
class ModeleDestinataires;

class ForwardPicker : public QWidget
{
    Q_OBJECT
public:
    using Chargement = std::function<QCoro::Task<QList<Conversation>>(QString requete)>;

    explicit ForwardPicker(Chargement charger, QWidget *parent = nullptr);
    ~ForwardPicker() override;

    bool chargement() const { return chargement_; }
    const QList<Conversation> &conversations() const;
    KovraSearchField *recherche() const { return recherche_; }
    QListView *liste() const { return liste_; }
    QLabel *vide() const { return vide_; }

    // The conversation to forward to, none when dismissed.
    static QCoro::Task<std::optional<Conversation>> choisir(QWidget *contexte, Chargement charger);
    // The same over the controller's contacts.
    static QCoro::Task<std::optional<Conversation>> choisir(QWidget *contexte, ChatController &controleur);

Q_SIGNALS:
    void choisie(const kovra::Conversation &conversation);

private:
    QCoro::Task<void> charger(QString requete);
    void afficher();

    Chargement charger_;
    quint64 generation_ = 0;
    bool chargement_ = true;
    KovraSearchField *recherche_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QWidget *attente_ = nullptr;
    QLabel *vide_ = nullptr;
    QListView *liste_ = nullptr;
    ModeleDestinataires *modele_ = nullptr;
};

} // namespace kovra
