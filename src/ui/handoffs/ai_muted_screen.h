#pragma once
// "Agent en silence": the customer conversations in which the WhatsApp AI
// agent has been silenced (aiMuted), newest activity first, so that staff
// see who gets answers only from people, and "Rendre la parole" to give the
// agent its voice back (CollaborationRepository::setAiMuted). The live list
// reads 300 conversations, raised by 300 with "Charger plus"; the search
// filters what was read. A card touched elsewhere opens its conversation in
// the main window. Opened as a page from the navigation menu and the
// settings.
#include "data/ai_handoff_repository.h"
#include "data/collaboration_repository.h"
#include "ui/handoffs/cartes_clients.h"
#include "utils/subscription.h"

#include <QDateTime>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace kovra {

class BandeauPlafond;
class KovraAppBar;
class KovraSearchField;

class AiMutedScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPas = 300;

    // `maintenant`: the clock of the ages (the system's when empty).
    explicit AiMutedScreen(std::function<QDateTime()> maintenant = {}, QWidget *parent = nullptr);
    ~AiMutedScreen() override;

    int plafond() const { return plafond_; }
    const QList<AiHandoff> &enregistrements() const { return enregistrements_; }
    QList<AiHandoff> affiches() const;
    const QSet<QString> &occupes() const { return occupes_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etat() const;

    KovraAppBar *appBar() const { return barre_; }
    QLabel *enteteTexte() const { return enteteTexte_; }
    BandeauPlafond *bandeau() const { return bandeau_; }
    KovraSearchField *recherche() const { return recherche_; }
    QLabel *texteVide() const { return videTexte_; }
    QLabel *texteErreur() const { return erreur_; }
    ListeCartes *liste() const { return liste_; }

    void chercher(const QString &texte);
    void chargerPlus();
    void toucher(const QString &conversationId, ZoneCarte zone);
    void rendreLaParole(const AiHandoff &record);

private:
    friend struct RetourParole;
    QDateTime maintenant() const;
    void relancer();
    void actualiser();
    void terminer(const QString &conversationId);

    std::function<QDateTime()> maintenant_;
    std::unique_ptr<AiHandoffRepository> depot_;
    std::unique_ptr<CollaborationRepository> collaboration_;
    QString recherche_txt_;
    int plafond_ = kPas;
    QSet<QString> occupes_;
    Subscription flux_;
    bool recu_ = false;
    QString erreurTexte_;
    QList<AiHandoff> enregistrements_;

    KovraAppBar *barre_ = nullptr;
    QWidget *entete_ = nullptr;
    QLabel *enteteTexte_ = nullptr;
    BandeauPlafond *bandeau_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *videIcone_ = nullptr;
    QLabel *videTexte_ = nullptr;
    QLabel *erreur_ = nullptr;
    ListeCartes *liste_ = nullptr;
};

} // namespace kovra
