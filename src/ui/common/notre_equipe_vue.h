#pragma once
// The presentation of a workspace's team: a security notice with a phone
// number to call, then one card per member (photo or initials, name, role,
// town) in a grid whose columns follow the width. The list is read from the
// backend's published "equipe" page when the view is first shown; while it
// is read a progress ring turns; any failure ends on a French sentence and
// "Réessayer". Nothing is cached between views.
//
//   auto *vue = new NotreEquipeVue(tenantId, QColor(0xE4322B));   // house workspace, red accent
//
// The help sheet shows it for the operator's own workspace, the settings
// hub for the user's workspace in its brand colour.
#include "data/equipe_repository.h"
#include "models/equipe_publiee.h"

#include <QColor>
#include <QCoroTask>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace kovra {

// The grid's measures for an available width.
struct GrilleEquipe
{
    int colonnes = 1;
    double largeurCarte = 100;
    double hauteurCarte = 0;
    double tailleNom = 12;
    double taillePoste = 11;
    double tailleVille = 10.5;
    bool operator==(const GrilleEquipe &) const = default;
};

GrilleEquipe grilleEquipe(double largeur);

class NotreEquipeVue : public QWidget
{
    Q_OBJECT
public:
    enum class Etat { Attente, Chargement, Echec, Affichee };
    Q_ENUM(Etat)

    struct Options
    {
        // Reads the team; empty: EquipeRepository().lire.
        std::function<QCoro::Task<EquipePubliee>(QString tenantId)> lire;
        // Opens an address through the system ("tel:..."); empty: the desktop's handler.
        std::function<void(const QUrl &)> ouvrirAdresse;
        // Shows a member's picture full size; empty: a picture window.
        std::function<void(QWidget *contexte, const QString &adresse)> voirPhoto;
    };

    static inline const QString kTexteEchec = QStringLiteral("Impossible de charger l'équipe. Vérifiez votre connexion.");
    static inline const QString kTexteNonPubliee =
        QStringLiteral("La présentation de l'équipe n'est pas encore publiée sur ce serveur.");
    static inline const QString kTexteVide = QStringLiteral("L'équipe sera bientôt présentée ici.");

    NotreEquipeVue(QString tenantId, QColor accent, QWidget *parent = nullptr);
    NotreEquipeVue(QString tenantId, QColor accent, Options options, QWidget *parent = nullptr);
    ~NotreEquipeVue() override;

    Etat etat() const { return etat_; }
    // Starts a new read (what "Réessayer" does).
    void recharger();

    // For tests and the demo.
    QString texteEchec() const;
    QPushButton *boutonReessayer() const { return reessayer_; }
    QPushButton *boutonAppeler() const { return appeler_; }
    QWidget *grille() const { return grille_; }
    QList<QWidget *> cartes() const;
    const GrilleEquipe &mesures() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> lire(quint64 generation);
    void afficher(const EquipePubliee &equipe);
    void echouer(bool nonPubliee);
    void definirEtat(Etat etat);

    QString tenantId_;
    QColor accent_;
    Options options_;
    Etat etat_ = Etat::Attente;
    quint64 generation_ = 0;
    QStackedLayout *pile_ = nullptr;
    QWidget *chargement_ = nullptr;
    QWidget *echec_ = nullptr;
    QLabel *texteEchec_ = nullptr;
    QPushButton *reessayer_ = nullptr;
    QScrollArea *defile_ = nullptr;
    QPushButton *appeler_ = nullptr;
    QWidget *grille_ = nullptr;
};

} // namespace kovra
