#pragma once
// A text wrapped on at most a given number of lines, the last one cut with
// an ellipsis when the text is longer: titles of sheets, names on cards,
// one-line subtitles. Its height follows its width (height-for-width), so a
// layout gives it the lines it needs and no more.
//
//   auto *titre = new TexteLimite(QStringLiteral("Nouvelle vente"), 2, this);
//   titre->setGras(true);
//   titre->setTaillePoints(16);
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace kovra {

// `texte` wrapped in `largeur` pixels of `police` on at most `maxLignes`
// lines, the last one cut with an ellipsis when the text is longer (what a
// TexteLimite draws; delegates that paint such texts use it too).
QStringList lignesCoupees(const QString &texte, const QFont &police, int largeur, int maxLignes);

class TexteLimite : public QWidget
{
    Q_OBJECT
public:
    explicit TexteLimite(QString texte = {}, int maxLignes = 1, QWidget *parent = nullptr);

    const QString &texte() const { return texte_; }
    void setTexte(const QString &texte);
    int maxLignes() const { return maxLignes_; }
    void setMaxLignes(int n);
    // Line height as a multiple of the font's natural line spacing (1 by default).
    void setInterligne(qreal facteur);
    void setGras(bool gras);
    void setPoids(int poids); // QFont::Weight, e.g. QFont::ExtraBold
    void setTaillePixels(qreal pixels);
    void setTaillePoints(qreal points);
    // An invalid colour follows the palette's window text.
    void setCouleur(const QColor &couleur);
    void setAlignement(Qt::Alignment alignement);

    // The lines as drawn in the present width (the last one with its ellipsis).
    QStringList lignesAffichees() const;
    QStringList lignesPour(int largeur) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int hauteurLigne() const;
    void changer();

    QString texte_;
    int maxLignes_ = 1;
    qreal interligne_ = 1.0;
    QColor couleur_;
    Qt::Alignment alignement_ = Qt::AlignLeft;
};

} // namespace kovra
