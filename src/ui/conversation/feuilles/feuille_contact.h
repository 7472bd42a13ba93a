#pragma once
// The sheet in which an agent prepares contact cards for the customer: one
// or more colleagues ticked in the staff register (active members with a
// phone number, searched by name, number or position) and/or one free card
// typed by hand. It only collects: the composer sends the cards through
// `ChatController::sendContacts`. A member hidden by a later search stays
// ticked; the staff section is not shown when there is no member to offer.
#include "models/client_details.h"
#include "ui/conversation/composer/chat_input_bar.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;

namespace kovra {

class KovraSearchField;
class KovraSheet;

// The members offered: active, with a phone number; with a search text
// (trimmed, lower case), those whose name, number or position holds it.
QList<Travailleur> membresVisibles(const QList<Travailleur> &equipe, const QString &recherche);
// The cards to send: the ticked members in the staff list's order, then the
// free card when its name is not blank (numbers split at "," and ";").
QList<FicheContact> fichesDe(const QList<Travailleur> &equipe, const QSet<QString> &choisis, const QString &nom,
                             const QString &numeros, const QString &entreprise);

class EnvoyerContactSheet : public QWidget
{
    Q_OBJECT
public:
    // `surEnvoi` receives the cards when the send button is pressed.
    EnvoyerContactSheet(QList<Travailleur> equipe, std::function<void(QList<FicheContact>)> surEnvoi,
                        QWidget *parent = nullptr);

    // Opens the sheet; the cards, empty when it was dismissed.
    static QCoro::Task<QList<FicheContact>> show(QWidget *contexte, QList<Travailleur> equipe);

    QList<FicheContact> fiches() const;
    void basculer(const QString &id);
    void rechercher(const QString &texte);

    const QSet<QString> &choisis() const { return choisis_; }
    QWidget *sectionEquipe() const { return sectionEquipe_; }
    QListView *liste() const { return liste_; }
    QLabel *personne() const { return personne_; }
    KovraSearchField *recherche() const { return recherche_; }
    QLineEdit *nom() const { return nom_; }
    QLineEdit *numeros() const { return numeros_; }
    QLineEdit *entreprise() const { return entreprise_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }

private:
    void remplir();
    void actualiser();

    QList<Travailleur> equipe_;
    std::function<void(QList<FicheContact>)> surEnvoi_;
    QString texteRecherche_;
    QSet<QString> choisis_;

    QWidget *sectionEquipe_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    QListView *liste_ = nullptr;
    QStandardItemModel *modele_ = nullptr;
    QLabel *personne_ = nullptr;
    QLineEdit *nom_ = nullptr;
    QLineEdit *numeros_ = nullptr;
    QLineEdit *entreprise_ = nullptr;
    QPushButton *envoyer_ = nullptr;
};

} // namespace kovra
