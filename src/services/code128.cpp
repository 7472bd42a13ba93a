#include "services/code128.h"

#include <QPainter>
#include <array>

namespace kovra {

namespace {

// Widths of the 107 symbols (bar, space, bar, space, bar, space); the stop
// symbol has a seventh, final bar.
constexpr std::array<const char *, 107> kMotifs = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

enum Jeu { A, B, C };

constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;
constexpr int kVersA = 101; // from B or C
constexpr int kVersB = 100; // from A or C
constexpr int kVersC = 99;  // from A or B

bool chiffre(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int chiffresDepuis(const QString &t, qsizetype i)
{
    int n = 0;
    while (i + n < t.size() && chiffre(t.at(i + n)))
        ++n;
    return n;
}

bool controle(QChar c)
{
    return c.unicode() < 32;
}

bool minuscule(QChar c)
{
    return c.unicode() >= 96;
}

// Set C pays off for four digits or more (or a text of exactly two).
bool versC(const QString &t, qsizetype i)
{
    const int n = chiffresDepuis(t, i);
    return n >= 4 || (i == 0 && n == 2 && t.size() == 2);
}

int valeurDans(Jeu jeu, QChar c)
{
    const int code = c.unicode();
    if (jeu == A)
        return code < 32 ? code + 64 : code - 32;
    return code - 32;
}

// The set for the next character outside a digit run: A for a control
// character ahead of any lower-case letter, else B.
Jeu jeuTexte(const QString &t, qsizetype i)
{
    for (qsizetype k = i; k < t.size(); ++k) {
        if (controle(t.at(k)))
            return A;
        if (minuscule(t.at(k)))
            return B;
    }
    return B;
}

} // namespace

std::optional<Code128> encoderCode128(const QString &texte)
{
    if (texte.isEmpty())
        return std::nullopt;
    for (const QChar c : texte) {
        if (c.unicode() > 127)
            return std::nullopt;
    }

    QList<int> s;
    Jeu jeu;
    if (versC(texte, 0)) {
        jeu = C;
        s.append(kStartC);
    } else {
        jeu = jeuTexte(texte, 0);
        s.append(jeu == A ? kStartA : kStartB);
    }

    qsizetype i = 0;
    while (i < texte.size()) {
        if (jeu == C) {
            if (chiffresDepuis(texte, i) >= 2) {
                s.append((texte.at(i).unicode() - '0') * 10 + (texte.at(i + 1).unicode() - '0'));
                i += 2;
                continue;
            }
            jeu = jeuTexte(texte, i);
            s.append(jeu == A ? kVersA : kVersB);
            continue;
        }
        const int run = chiffresDepuis(texte, i);
        if (run >= 4) {
            // An odd run leaves its first digit in the current set.
            if (run % 2 == 1) {
                s.append(valeurDans(jeu, texte.at(i)));
                ++i;
            }
            jeu = C;
            s.append(kVersC);
            continue;
        }
        const QChar c = texte.at(i);
        if (jeu == B && controle(c)) {
            jeu = A;
            s.append(kVersA);
        } else if (jeu == A && minuscule(c)) {
            jeu = B;
            s.append(kVersB);
        }
        s.append(valeurDans(jeu, c));
        ++i;
    }

    int somme = s.front();
    for (qsizetype k = 1; k < s.size(); ++k)
        somme += int(k) * s.at(k);
    s.append(somme % 103);
    s.append(kStop);

    Code128 code;
    code.symboles = s;
    for (const int v : s) {
        for (const char *m = kMotifs[size_t(v)]; *m; ++m) {
            code.largeurs.append(*m - '0');
            code.modules += *m - '0';
        }
    }
    return code;
}

void peindreCode128(QPainter &painter, const QRectF &zone, const Code128 &code, const QColor &encre)
{
    if (code.modules <= 0 || zone.isEmpty())
        return;
    const qreal module = zone.width() / code.modules;
    qreal x = zone.left();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(encre);
    for (qsizetype k = 0; k < code.largeurs.size(); ++k) {
        const qreal largeur = code.largeurs.at(k) * module;
        if (k % 2 == 0)
            painter.drawRect(QRectF(x, zone.top(), largeur, zone.height()));
        x += largeur;
    }
    painter.restore();
}

} // namespace kovra
