#pragma once
// The choice between showing a report's amounts in each sale's own
// currency or all converted into the workspace's display currency, with the
// note that says how the conversion was made and warns when some sales
// carry no rate of their own. Shows nothing when the workspace's conversion
// is not usable.
//
//   auto *monnaie = new SelecteurMonnaie(conversion, choix_, [this](const QString &c) {
//       choix_ = c;                        // "" or the display code
//       monnaie_->setChoix(c);
//       recalculer();
//   });
//   monnaie->setComptes(ventesSansTaux, ventesAffichees);
#include "models/conversion_devise.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace kovra {

class SelecteurMonnaie : public QWidget
{
    Q_OBJECT
public:
    SelecteurMonnaie(ConversionDevise conversion, QString choix, std::function<void(const QString &)> onChanged,
                     bool compact = false, QWidget *parent = nullptr);

    void setConversion(const ConversionDevise &conversion);
    void setChoix(const QString &choix);
    void setComptes(qint64 ventesSansTaux, qint64 ventesAffichees);

    const QString &choix() const { return choix_; }
    QPushButton *segmentChaqueMonnaie() const { return chaque_; }
    QPushButton *segmentAffichage() const { return affichage_; }
    // The note as shown ("" when none).
    QString note() const;
    bool avertissement() const { return sansTaux_ > 0; }

private:
    void rafraichir();

    ConversionDevise conversion_;
    QString choix_;
    std::function<void(const QString &)> onChanged_;
    bool compact_;
    qint64 sansTaux_ = 0;
    qint64 affichees_ = 0;
    QWidget *contenu_ = nullptr;
    QPushButton *chaque_ = nullptr;
    QPushButton *affichage_ = nullptr;
    QLabel *note_ = nullptr;
};

} // namespace kovra
