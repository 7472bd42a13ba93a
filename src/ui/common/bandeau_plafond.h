#pragma once
// The strip a capped list puts above itself when it reached its cap: how
// many records are shown, out of how many when the total can be counted,
// what that means for the figures on the screen, and "Charger plus" where
// the screen can read more.
//
//   BandeauPlafond::Donnees d;
//   d.affiches = lignes.size();
//   d.cle = periode.cle();                         // names the current query
//   d.total = [=] { return depot.compter(periode); };
//   d.message = QStringLiteral("Les totaux ne portent que sur ces ventes.");
//   d.chargerPlus = [=] { chargerPage(); };
//   bandeau->configurer(d);
//   bandeau->setChargement(true);                  // while more is being read
//
// The total is asked for once per key: a screen redrawn with the same key
// does not count again; a new key (another period, another filter) does. A
// total that fails or gives nothing leaves the "sur" part out.
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kovra {

class BandeauPlafond : public QWidget
{
    Q_OBJECT
public:
    struct Donnees
    {
        qint64 affiches = 0;
        QString cle;
        // May be absent: no total.
        std::function<QCoro::Task<std::optional<qint64>>()> total;
        QString message;
        // May be absent: no "Charger plus".
        std::function<void()> chargerPlus;
    };

    explicit BandeauPlafond(QWidget *parent = nullptr);

    void configurer(Donnees donnees);
    void setChargement(bool enCours);

    QString texte() const;
    // The total once counted (none while counting, or when there is none).
    std::optional<qint64> total() const { return total_; }
    bool comptageEnCours() const { return comptage_ > 0 && !total_ && !totalEchoue_; }
    QPushButton *boutonChargerPlus() const { return chargerPlus_; }
    QWidget *indicateurChargement() const { return anneau_; }

    // Digits grouped by three from the right, groups separated by a narrow
    // no-break space (U+202F): 1234 -> "1 234".
    static QString nombre(qint64 n);
    static QString texte(qint64 affiches, std::optional<qint64> total, const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> compter(quint64 generation, std::function<QCoro::Task<std::optional<qint64>>()> total);
    void rafraichir();
    void appliquerCouleurs();

    Donnees donnees_;
    std::optional<QString> cleComptee_;
    std::optional<qint64> total_;
    bool totalEchoue_ = false;
    quint64 comptage_ = 0;
    bool chargement_ = false;
    bool enCouleurs_ = false;
    QLabel *icone_ = nullptr;
    QLabel *texte_ = nullptr;
    QPushButton *chargerPlus_ = nullptr;
    QWidget *anneau_ = nullptr;
};

} // namespace kovra
