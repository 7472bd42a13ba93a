#pragma once
// "Clients sans succursale": the workspace's customer records attached to no
// branch, found by the server function "clientsSansVille" page by page (the
// server scans, `vues` says how many it examined, `suite` is the next
// cursor), and attached to a chosen branch by "affecterVilleEnMasse": the
// ticked records in one call, or all of them, call after call until the
// server has no `suite`. The screen never reads the records itself, so a
// workspace of any size is handled. Opened from the contacts tab's menu.
#include "models/city.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace kovra {

class IndicateurProgression;
class KovraAppBar;

// One record without a branch, as the server lists it.
struct FicheSansVille
{
    QString id;
    QString nom;
    QString entreprise;
    QString numero;

    // Each value turned into text; an absent one is "".
    static FicheSansVille fromMap(const QVariantMap &m);
    // The name, else the company, else the number.
    QString titre() const;
    bool operator==(const FicheSansVille &) const = default;
};

class ModeleFichesSansVille : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, CocheeRole, PiedRole };
    using QAbstractListModel::QAbstractListModel;

    void setFiches(const QList<FicheSansVille> &fiches, const QSet<QString> &cochees, bool pied, bool actif);
    const QList<FicheSansVille> &fiches() const { return fiches_; }
    bool estCochee(const QString &id) const { return cochees_.contains(id); }
    bool actif() const { return actif_; }
    bool aUnPied() const { return pied_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<FicheSansVille> fiches_;
    QSet<QString> cochees_;
    bool pied_ = false;
    bool actif_ = true;
};

class DelegueFicheSansVille : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

struct VillesSansAffectationTimings
{
    // The pause before a failed page is asked again while the list's end is
    // in view.
    int reessaiMs = 3000;
};

class VillesSansAffectationScreen : public QWidget
{
    Q_OBJECT
public:
    explicit VillesSansAffectationScreen(VillesSansAffectationTimings timings = {}, QWidget *parent = nullptr);

    QCoro::Task<void> pageSuivante();
    QCoro::Task<void> affecterCoches();
    QCoro::Task<void> affecterTout();
    void basculer(const QString &id);
    void toutOuRien();
    void choisirSuccursale(const QString &cityId);

    const QList<FicheSansVille> &fiches() const { return fiches_; }
    const QSet<QString> &cochees() const { return cochees_; }
    const QList<City> &succursales() const { return succursales_; }
    std::optional<QString> succursale() const { return succursale_; }
    bool termine() const { return termine_; }
    bool chargement() const { return chargement_; }
    bool affectation() const { return affectation_; }
    int parcourues() const { return parcourues_; }
    int rattachees() const { return rattachees_; }
    QString message() const { return message_; }
    QString ligneEtat() const;
    QString ligneProgression() const;
    QString texteBoutonCoches() const;
    QString texteToutRien() const;
    int pagesDemandees() const { return pagesDemandees_; }

    KovraAppBar *appBar() const { return bar_; }
    QListView *vue() const { return vue_; }
    ModeleFichesSansVille *modele() const { return modele_; }
    QComboBox *choix() const { return choix_; }
    QPushButton *boutonCoches() const { return coches_; }
    QPushButton *boutonTout() const { return tout_; }
    QPushButton *boutonToutRien() const { return toutRien_; }
    QLabel *vide() const { return vide_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> demarrer();
    QString nomDe(const QString &cityId) const;
    void actualiser();
    void verifierFin();

    VillesSansAffectationTimings timings_;
    QString tenantId_;
    QList<City> succursales_;
    std::optional<QString> succursale_;
    QList<FicheSansVille> fiches_;
    QSet<QString> cochees_;
    std::optional<QString> curseur_;
    bool termine_ = false;
    bool chargement_ = false;
    int parcourues_ = 0;
    bool affectation_ = false;
    int rattachees_ = 0;
    QString message_;
    int pagesDemandees_ = 0;
    bool enPause_ = false;

    KovraAppBar *bar_ = nullptr;
    QPushButton *toutRien_ = nullptr;
    QComboBox *choix_ = nullptr;
    QLabel *etat_ = nullptr;
    IndicateurProgression *anneau_ = nullptr;
    QLabel *messageLabel_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QListView *vue_ = nullptr;
    ModeleFichesSansVille *modele_ = nullptr;
    QLabel *vide_ = nullptr;
    QProgressBar *barre_ = nullptr;
    QLabel *progression_ = nullptr;
    QPushButton *coches_ = nullptr;
    QPushButton *tout_ = nullptr;
    QBoxLayout *boutons_ = nullptr;
    QTimer reessai_;
};

} // namespace kovra
