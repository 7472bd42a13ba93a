#pragma once
// A coloured notice across the width of a form: an icon in the notice's
// colour beside its text (or any content), on a rounded panel filled with
// that colour at 10 % and, when asked, bordered with it. The settings screens
// show their errors, warnings and confirmations in it.
//
//   auto *erreur = new Encart(Encart::kRouge, QStringLiteral("error_outline"));
//   erreur->setTexte(QStringLiteral("Le code comporte 6 chiffres."));
#include <QColor>
#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kovra {

class Encart : public QFrame
{
    Q_OBJECT
public:
    static inline const QColor kRouge = QColor(0xE4, 0x32, 0x2B);
    static inline const QColor kVert = QColor(0x38, 0x8E, 0x3C);
    static inline const QColor kOrange = QColor(0xEF, 0x6C, 0x00);
    static inline const QColor kBleu = QColor(0x19, 0x76, 0xD2);
    static inline const QColor kViolet = QColor(0x7B, 0x1F, 0xA2);

    Encart(QColor couleur, QString icone, QString texte = {}, bool bordure = false, QWidget *parent = nullptr);

    void setTexte(const QString &texte);
    QString texte() const;
    QLabel *libelle() const { return texte_; }
    // Puts `contenu` under the text (the encart takes it).
    void ajouter(QWidget *contenu);
    const QColor &couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void appliquerCouleurs();

    QColor couleur_;
    QString icone_;
    bool bordure_;
    QLabel *icon_ = nullptr;
    QLabel *texte_ = nullptr;
    QVBoxLayout *colonne_ = nullptr;
};

// A bold number then its label, both in `couleur`, on a pill tinted with it.
class Compteur : public QWidget
{
    Q_OBJECT
public:
    Compteur(int nombre, QString libelle, QColor couleur, QWidget *parent = nullptr);
    QString texte() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor couleur_;
    QLabel *libelle_ = nullptr;
};

} // namespace kovra
