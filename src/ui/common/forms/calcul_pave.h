#pragma once
// The arithmetic of the numeric keypad: the entry being typed, and an
// accumulator with a pending "+" or "-" so that "12 + 6" validates 18.
// Chained operations apply from left to right. Pure, for the keypad sheet
// and its tests.
#include <QString>
#include <optional>

namespace kovra {

class CalculPave
{
public:
    static inline const QString kEfface = QStringLiteral("⌫");
    static inline const QString kMoins = QStringLiteral("−"); // U+2212
    static constexpr int kLongueurMax = 9;

    explicit CalculPave(double valeur = 0);

    // One key: "0"..."9", "00", ".", "⌫", "+", "−", "C".
    void touche(const QString &touche);
    // The "Tout" action: the entry becomes `max`, no pending operation.
    void tout(double max);

    // The accumulator with the entry added or subtracted, else the entry.
    double resultat() const;
    const QString &saisie() const { return saisie_; }
    bool frais() const { return frais_; }
    // "5 + 3", "5 − 3" while an operation is pending, else empty.
    QString lignePendante() const;

    // 0 gives "0", whole numbers have no decimals, others the shortest
    // decimal form with ".".
    static QString texteDe(double valeur);

private:
    double saisieLue() const;

    QString saisie_;
    bool frais_ = true;
    std::optional<double> accumulateur_;
    QString operateur_; // "+", "-" or empty
};

} // namespace kovra
