#pragma once
// The sheet in which an agent chooses a position for the customer: the
// device's current position (sent at once), or a place whose coordinates are
// read from a pasted map link or typed as "latitude, longitude", with a name
// shown on the customer's card and an optional address. It only collects:
// the composer sends through `ChatController::sendLocation`.
#include "models/message_extras.h"
#include "services/position_appareil.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovra {

class IndicateurProgression;

// The first "latitude, longitude" pair of decimal numbers (three decimals at
// least) anywhere in the text, within the earth's bounds; none otherwise.
std::optional<std::pair<double, double>> coordonneesDe(const QString &texte);
// A shortened map link, which carries no coordinates.
bool estUnLienRaccourci(const QString &texte);

// What the sheet asks of the device; the application's PositionAppareil by
// default.
struct ServicesPosition
{
    std::function<QCoro::Task<ResultatPosition>()> demander;
    std::function<bool(EtatPosition)> ouvrirReglages;

    static ServicesPosition parDefaut();
};

class EnvoyerPositionSheet : public QWidget
{
    Q_OBJECT
public:
    EnvoyerPositionSheet(std::function<void(PositionPartagee)> surChoix, ServicesPosition services = {},
                         QWidget *parent = nullptr);

    // Opens the sheet; the position, none when it was dismissed.
    static QCoro::Task<std::optional<PositionPartagee>> show(QWidget *contexte, ServicesPosition services = {});

    // What the buttons and the link field do.
    QCoro::Task<void> maPosition();
    void relire();
    void envoyer();

    const std::optional<std::pair<double, double>> &coordonnees() const { return coordonnees_; }
    bool recherche() const { return recherche_; }
    QString erreur() const;
    QPushButton *boutonMaPosition() const { return maPosition_; }
    QLabel *precision() const { return precision_; }
    QLineEdit *lien() const { return lien_; }
    QLabel *texteErreur() const { return erreur_; }
    QLabel *trouvees() const { return trouvees_; }
    QLineEdit *nom() const { return nom_; }
    QLineEdit *adresse() const { return adresse_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }

Q_SIGNALS:
    void etatChange();

private:
    void actualiser();

    std::function<void(PositionPartagee)> surChoix_;
    ServicesPosition services_;
    std::optional<std::pair<double, double>> coordonnees_;
    std::optional<double> precisionM_;
    QString texteErreur_;
    bool recherche_ = false;

    QPushButton *maPosition_ = nullptr;
    IndicateurProgression *attente_ = nullptr;
    QLabel *precision_ = nullptr;
    QLineEdit *lien_ = nullptr;
    QLabel *erreur_ = nullptr;
    QLabel *trouvees_ = nullptr;
    QLineEdit *nom_ = nullptr;
    QLineEdit *adresse_ = nullptr;
    QPushButton *envoyer_ = nullptr;
};

} // namespace kovra
