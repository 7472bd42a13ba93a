#pragma once
// The one search box that list screens put above their lists, and the rule
// by which every list compares a query with a row: lower case, French
// accents folded ("É" and "e" compare equal, "œ" and "æ" fold to the single
// letters "o" and "a"), surrounding spaces ignored, a substring of any of
// the row's texts; an empty query matches every row.
//
//   auto *recherche = new KovraSearchField(
//       [this](const QString &texte) { proxy_->setRequete(texte); },
//       QStringLiteral("Nom, téléphone, poste, ville…"), QMargins(12, 8, 12, 8));
//   ...
//   if (KovraSearchField::correspond(requete, {client.nom, client.telephone, client.ville}))
//
// The box calls back with the text as typed (not normalised) at every
// change; its clear button ("Effacer", shown while the box holds text)
// empties it and calls back once with the empty text. A list held in a
// model filters through RechercheProxyModel, which applies the same rule.
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace kovra {

class KovraSearchField : public QWidget
{
    Q_OBJECT
public:
    static inline const QMargins kMargesUsuelles = QMargins(12, 8, 12, 8);

    KovraSearchField(std::function<void(const QString &)> onChanged, QString hint, QMargins marges = kMargesUsuelles,
                     QString initial = {}, QWidget *parent = nullptr);

    // The comparison form of a text.
    static QString normalise(const QString &texte);
    // Whether a row whose searchable texts are `textes` matches `requete`.
    static bool correspond(const QString &requete, const QStringList &textes);
    // The same with a query already normalised (a list testing many rows
    // normalises its query once).
    static bool correspondNormalisee(const QString &requeteNormalisee, const QStringList &textes);

    QString texte() const;
    // Sets the text as if typed (calls back when it changes).
    void setTexte(const QString &texte);
    void effacer();

    QLineEdit *champ() const { return champ_; }
    QToolButton *boutonEffacer() const { return effacer_; }

Q_SIGNALS:
    // The text as typed, after each change (with the callback).
    void texteChange(const QString &texte);
    // The keyboard's search action (Enter).
    void rechercheLancee(const QString &texte);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appliquerCouleurs();
    void placerEffacer();
    void surChangement(const QString &texte);

    std::function<void(const QString &)> onChanged_;
    QLineEdit *champ_ = nullptr;
    QToolButton *effacer_ = nullptr;
};

} // namespace kovra
