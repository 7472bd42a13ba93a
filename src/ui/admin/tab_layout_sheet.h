#pragma once
// The one sheet in which a bar of screens is chosen: for one account (from
// the account forms), for the workspace's default bar or for oneself. It
// offers the catalogue's tabs that the given account may see in the
// workspace's modules ("Réglages" apart, always fifth), keeps the chosen
// keys in bar order (four at most can be added; a longer stored list stays
// whole), previews the bar they give through the effective-bar rule, and
// returns the list on "Enregistrer" (nothing when closed otherwise). It reads
// and writes nothing: the opener stores the list.
#include "models/app_tab.h"
#include "models/app_user.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;

namespace kovra {

class ApercuBarre;
class TenantController;

class TabLayoutSheet : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kExplicationParDefaut = QStringLiteral(
        "Le PREMIER écran de la liste est celui qui s'ouvre au lancement. Quatre au maximum : « Réglages » occupe la "
        "cinquième place, toujours à droite. Au-delà, les libellés se coupent et ne guident plus.");
    static constexpr int kMaxChoix = 4;

    // Opens the sheet over `contexte`'s window; the workspace's modules and
    // WhatsApp state come from `tenant` (the session's when null).
    static QCoro::Task<std::optional<QStringList>> ouvrir(QPointer<QWidget> contexte, QStringList cles, AppUser compte,
                                                          QString explication, QString titre,
                                                          const TenantController *tenant = nullptr);

    TabLayoutSheet(QStringList cles, AppUser compte, QString explication, QString titre, QSet<QString> modules,
                   bool peutEnvoyerWhatsapp, QWidget *parent = nullptr);

    // The rules (pure).
    static QList<OngletApp> proposables(const AppUser &compte, const QSet<QString> &modules);
    static QStringList choixInitial(const QStringList &cles, const QList<OngletApp> &proposables);
    static QStringList basculer(QStringList choix, const QString &cle);

    const QStringList &choix() const { return choix_; }
    QStringList apercu() const;
    void basculer(const QString &cle);
    void deplacer(int de, int vers);
    void revenirAuDefaut();

Q_SIGNALS:
    void enregistre(const QStringList &choix);

private:
    void reconstruire();
    void lireOrdre();

    AppUser compte_;
    QSet<QString> modules_;
    bool peutEnvoyer_ = false;
    QList<OngletApp> proposables_;
    QStringList choix_;
    bool enReconstruction_ = false;

    ApercuBarre *apercu_ = nullptr;
    QLabel *parDefaut_ = nullptr;
    QLabel *titreOrdre_ = nullptr;
    QListView *ordre_ = nullptr;
    QStandardItemModel *modeleOrdre_ = nullptr;
    QListView *disponibles_ = nullptr;
    QStandardItemModel *modeleDisponibles_ = nullptr;
    QPushButton *defaut_ = nullptr;
};

} // namespace kovra
