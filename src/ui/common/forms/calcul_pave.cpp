#include "ui/common/forms/calcul_pave.h"

#include "utils/nombre_fr.h"

#include <QLocale>
#include <cmath>

namespace kovra {

CalculPave::CalculPave(double valeur)
    : saisie_(texteDe(valeur))
{
}

QString CalculPave::texteDe(double valeur)
{
    if (valeur == 0)
        return QStringLiteral("0");
    if (std::trunc(valeur) == valeur && std::fabs(valeur) < 1e15)
        return QString::number(qint64(valeur));
    return QLocale::c().toString(valeur, 'g', QLocale::FloatingPointShortest);
}

double CalculPave::saisieLue() const
{
    return nombreDeFr(saisie_).value_or(0);
}

double CalculPave::resultat() const
{
    if (accumulateur_ && !operateur_.isEmpty())
        return operateur_ == u"+" ? *accumulateur_ + saisieLue() : *accumulateur_ - saisieLue();
    return saisieLue();
}

QString CalculPave::lignePendante() const
{
    if (!accumulateur_ || operateur_.isEmpty())
        return QString();
    return texteDe(*accumulateur_) + QLatin1Char(' ') + (operateur_ == u"-" ? kMoins : operateur_) +
           QLatin1Char(' ') + saisie_;
}

void CalculPave::touche(const QString &t)
{
    if (t == kEfface) {
        if (frais_) {
            saisie_ = QStringLiteral("0");
            frais_ = false;
        } else if (saisie_.size() >= 2) {
            saisie_.chop(1);
        } else {
            saisie_ = QStringLiteral("0");
        }
        return;
    }
    if (t == u"C") {
        saisie_ = QStringLiteral("0");
        accumulateur_.reset();
        operateur_.clear();
        frais_ = false;
        return;
    }
    if (t == u"+" || t == kMoins || t == u"-") {
        accumulateur_ = resultat();
        operateur_ = t == u"+" ? QStringLiteral("+") : QStringLiteral("-");
        saisie_ = QStringLiteral("0");
        frais_ = true;
        return;
    }
    if (t == u".") {
        if (saisie_.contains(QLatin1Char('.')))
            return;
        if (frais_) {
            saisie_ = QStringLiteral("0.");
            frais_ = false;
        } else {
            saisie_.append(QLatin1Char('.'));
        }
        return;
    }
    // A digit key.
    if (frais_ || saisie_ == u"0") {
        saisie_ = t;
        frais_ = false;
    } else if (saisie_.size() < kLongueurMax) {
        saisie_.append(t);
    }
}

void CalculPave::tout(double max)
{
    saisie_ = texteDe(max);
    accumulateur_.reset();
    operateur_.clear();
    frais_ = false;
}

} // namespace kovra
