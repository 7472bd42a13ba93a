#pragma once
// "Liens de l'entreprise": the workspace's links to web consoles and internal
// pages. An administrator sees every link, creates, edits and deletes them
// and chooses who may use each; an agent sees only the links that name him
// (the database's rules refuse him the others) and opens them, in the
// application or in the system browser as the link says.
//
// Opened from the settings hub (as administrator), the management
// dashboard's and the agent's own activities menus.
#include "data/liens_internes_repository.h"
#include "utils/subscription.h"

#include <QHash>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace kovra {

class LiensInternesScreen : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString tenantId;
        QString uid;
        QString nom; // the user's display name, written as the last author
        bool admin = false;
        bool retour = true; // the app bar's back arrow
    };

    explicit LiensInternesScreen(Options options, QWidget *parent = nullptr);
    ~LiensInternesScreen() override;

    // Tests: the links shown and the accounts' names known.
    const QList<LienInterne> &liens() const { return liens_; }
    QString ligneAcces(const LienInterne &lien) const;
    QWidget *carte(const QString &id) const;

    // The card actions.
    void ouvrir(const LienInterne &lien);
    void navigateur(const LienInterne &lien);
    void copier(const LienInterne &lien);
    void supprimer(const LienInterne &lien);
    void fiche(const std::optional<LienInterne> &lien);

Q_SIGNALS:
    void retourDemande();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *construireBarre();
    void ouvrirIci(const LienInterne &lien);
    void surListe(QList<LienInterne> liens);
    void surErreur(const QString &erreur);
    void reconstruire();
    QWidget *construireCarte(const LienInterne &lien);
    void systeme(const LienInterne &lien);
    void message(const QString &texte, int ms);

    Options options_;
    LiensInternesRepository depot_;
    Subscription flux_;
    QList<LienInterne> liens_;
    bool recu_ = false;
    QHash<QString, QString> noms_;

    QWidget *barre_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *erreur_ = nullptr;
    QWidget *vide_ = nullptr;
    QWidget *liste_ = nullptr;
    QVBoxLayout *cartes_ = nullptr;
    QPushButton *nouveau_ = nullptr;
};

} // namespace kovra
