#pragma once
// The one phone-number field of every form: a country button (flag, "+code")
// that opens the country picker, and a box for the national digits. The
// field publishes one composed number (code then national digits, with or
// without "+"), splits any number given to it back into country and digits,
// and accepts a full number pasted or typed with "+", "00" or the country's
// code. Its value is read with valeur() and given with setValeur(); every
// publication emits valeurChangee().
//
//   auto *tel = new ChampTelephone({.libelle = "Téléphone", .requis = true});
//   tel->setValeur(client.telephone);
//   connect(tel, &ChampTelephone::valeurChangee, this, &Fiche::marquerModifiee);
//   if (!tel->valider().isEmpty()) return; // message shown under the field
#include "models/telephone.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kovra {

class SelecteurPays;

class ChampTelephone : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRequis = QStringLiteral("Numéro requis");
    static inline const QString kAideAutresPays = QStringLiteral("Numéro sans le 0 initial");
    static inline const QString kExempleRdCongo = QStringLiteral("812 345 678");

    struct Options
    {
        FormatTelephone format = FormatTelephone::Chiffres;
        QString libelle; // shown above the box; none when empty
        QString aide;    // the box's hint; the field's own when empty
        bool requis = false;
        // Extra check of the composed number, after the field's own: an
        // error text, or empty.
        std::function<QString(const QString &)> validator;
        bool autofocus = false;
    };

    explicit ChampTelephone(QWidget *parent = nullptr);
    explicit ChampTelephone(Options options, QWidget *parent = nullptr);

    // The composed number, as last published or given.
    const QString &valeur() const { return valeur_; }
    // A value from outside: read again unless it is the field's own.
    void setValeur(const QString &valeur);

    const Pays &pays() const { return pays_; }
    QString national() const;
    bool modifie() const { return modifie_; }

    // Runs the field's checks, shows the message under the box and returns
    // it (empty when the number is acceptable).
    QString valider();
    QString erreurAffichee() const;

    // Opens the country picker (nothing when the field is disabled).
    void ouvrirSelecteur();
    SelecteurPays *selecteurOuvert() const { return selecteur_; }

    QLineEdit *saisie() const { return saisie_; }
    QToolButton *boutonPays() const { return boutonPays_; }

Q_SIGNALS:
    void valeurChangee(const QString &valeur);
    // The user pressed Enter in the box.
    void validee(const QString &valeur);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void lire(const QString &valeur);
    void surSaisie();
    void publier();
    void choisirPays(const Pays &pays);
    void majBouton();
    void majAide();
    void appliquerCouleurs();

    Options options_;
    Pays pays_;
    QString valeur_;
    QString derniere_;
    bool modifie_ = false;
    QLabel *libelle_ = nullptr;
    QToolButton *boutonPays_ = nullptr;
    QLineEdit *saisie_ = nullptr;
    QLabel *erreur_ = nullptr;
    SelecteurPays *selecteur_ = nullptr;
};

} // namespace kovra
