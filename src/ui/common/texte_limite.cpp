#include "ui/common/texte_limite.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace kovra {

TexteLimite::TexteLimite(QString texte, int maxLignes, QWidget *parent)
    : QWidget(parent), texte_(std::move(texte)), maxLignes_(std::max(1, maxLignes))
{
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    setAccessibleName(texte_);
}

void TexteLimite::setTexte(const QString &texte)
{
    if (texte == texte_)
        return;
    texte_ = texte;
    setAccessibleName(texte_);
    changer();
}

void TexteLimite::setMaxLignes(int n)
{
    maxLignes_ = std::max(1, n);
    changer();
}

void TexteLimite::setInterligne(qreal facteur)
{
    interligne_ = facteur > 0 ? facteur : 1.0;
    changer();
}

void TexteLimite::setGras(bool gras)
{
    setPoids(gras ? QFont::Bold : QFont::Normal);
}

void TexteLimite::setPoids(int poids)
{
    QFont f = font();
    f.setWeight(QFont::Weight(poids));
    setFont(f);
}

void TexteLimite::setTaillePixels(qreal pixels)
{
    QFont f = font();
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    setFont(f);
}

void TexteLimite::setTaillePoints(qreal points)
{
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void TexteLimite::setCouleur(const QColor &couleur)
{
    couleur_ = couleur;
    update();
}

void TexteLimite::setAlignement(Qt::Alignment alignement)
{
    alignement_ = alignement;
    update();
}

void TexteLimite::changer()
{
    updateGeometry();
    update();
}

int TexteLimite::hauteurLigne() const
{
    return int(std::ceil(fontMetrics().lineSpacing() * interligne_));
}

QStringList lignesCoupees(const QString &texte, const QFont &police, int largeur, int maxLignes)
{
    QStringList lignes;
    if (texte.isEmpty())
        return lignes;
    const QFontMetrics fm(police);
    largeur = std::max(largeur, 1);
    QString reste = texte;
    reste.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(reste, police);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine ligne = layout.createLine();
        if (!ligne.isValid())
            break;
        ligne.setLineWidth(largeur);
        if (lignes.size() + 1 == maxLignes) {
            const QString fin = reste.mid(ligne.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            lignes << fm.elidedText(fin.trimmed(), Qt::ElideRight, largeur);
            break;
        }
        lignes << reste.mid(ligne.textStart(), ligne.textLength()).trimmed();
    }
    layout.endLayout();
    return lignes;
}

QStringList TexteLimite::lignesPour(int largeur) const
{
    return lignesCoupees(texte_, font(), largeur, maxLignes_);
}

QStringList TexteLimite::lignesAffichees() const
{
    return lignesPour(contentsRect().width());
}

int TexteLimite::heightForWidth(int largeur) const
{
    const QMargins m = contentsMargins();
    const int n = std::max<int>(1, int(lignesPour(largeur - m.left() - m.right()).size()));
    return n * hauteurLigne() + m.top() + m.bottom();
}

QSize TexteLimite::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int largeur = std::min(fontMetrics().horizontalAdvance(texte_), 400);
    return {largeur + m.left() + m.right(), heightForWidth(largeur + m.left() + m.right())};
}

QSize TexteLimite::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().averageCharWidth() * 3 + m.left() + m.right(), hauteurLigne() + m.top() + m.bottom()};
}

void TexteLimite::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(couleur_.isValid() ? couleur_ : palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect zone = contentsRect();
    const int h = hauteurLigne();
    const int decalage = (h - fontMetrics().height()) / 2;
    int y = zone.top();
    for (const QString &ligne : lignesPour(zone.width())) {
        p.drawText(QRect(zone.left(), y + decalage, zone.width(), fontMetrics().height()),
                   int(alignement_ | Qt::AlignVCenter) | Qt::TextSingleLine, ligne);
        y += h;
    }
}

void TexteLimite::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        changer();
    QWidget::changeEvent(event);
}

} // namespace kovra
