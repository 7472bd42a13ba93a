#pragma once
// The settings section "Mise à jour de l'application": the installed
// version, a manual check with its outcome, the newer build when there is
// one and its installation, the history of published versions, and when the
// service last asked the update site. The settings screen hosts it in its
// update entry; it reads everything from the update service and keeps
// nothing once closed.
#include "services/update/app_update_service.h"

#include <QFrame>
#include <QPointer>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kovra {

class AnneauProgres;

class MiseAJourSection : public QFrame
{
    Q_OBJECT
public:
    explicit MiseAJourSection(AppUpdateService &service = AppUpdateService::instance(), QWidget *parent = nullptr);

    bool occupe() const { return occupe_; }
    const std::optional<EtatMaj> &etat() const { return etat_; }
    const std::optional<VersionDistante> &versionDistante() const { return distante_; }

    // What it shows (tests, the demonstration).
    QString ligneVersion() const;
    QString ligneEtat() const;
    QString notes() const;
    QString pied() const;
    QPushButton *boutonHistorique() const { return historique_; }
    QPushButton *boutonVerifier() const { return verifier_; }
    QPushButton *boutonMagasin() const { return magasin_; }
    QPushButton *boutonMettreAJour() const { return mettreAJour_; }

    // "16/12/2026 09:05".
    static QString formatDate(const QDateTime &date);

    // The history's content, as the sheet shows it (tests, the sheet).
    static QWidget *vueHistorique(const QList<VersionDistante> &versions, int buildInstalle, QWidget *parent = nullptr);

    void verifier();
    void mettreAJour();
    void voirHistorique();

    // Called when the manual check ends (kept public for the coroutine that
    // runs it; the section may be gone by then).
    void finVerification(EtatMaj etat);
    void montrerHistorique(const QList<VersionDistante> &versions);

Q_SIGNALS:
    // The history sheet is open (tests).
    void historiqueOuvert(QWidget *sheet);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void actualiser();

    AppUpdateService &service_;
    std::optional<InfosPaquetMaj> paquet_;
    bool occupe_ = false;
    std::optional<EtatMaj> etat_;
    std::optional<VersionDistante> distante_;
    bool installeeParPlay_ = false;
    bool estBuildPlay_ = false;
    bool directePossible_ = true;

    QLabel *icone_ = nullptr;
    QLabel *version_ = nullptr;
    QLabel *ligneMagasin_ = nullptr;
    QLabel *iconeEtat_ = nullptr;
    AnneauProgres *anneau_ = nullptr;
    QLabel *etatTexte_ = nullptr;
    QLabel *notes_ = nullptr;
    QLabel *pied_ = nullptr;
    QPushButton *historique_ = nullptr;
    QPushButton *verifier_ = nullptr;
    QPushButton *magasin_ = nullptr;
    QPushButton *mettreAJour_ = nullptr;
};

} // namespace kovra
