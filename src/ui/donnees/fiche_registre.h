#pragma once
// The one form of the personal-data register, shown in a sheet: a title, an
// optional choice (a drop-down list) and a few labelled text fields,
// "Annuler" and "Valider". Every entry of the register (a request, a
// status, an incident, its record) is this form with other fields.
#include "models/registre_donnees.h"

#include <QWidget>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QLineEdit;

namespace kovra {

struct ChampRegistre
{
    QString cle;
    QString libelle;
    int lignes = 1;
};

class FicheRegistre : public QWidget
{
    Q_OBJECT
public:
    // `prerempli`: starting texts by key (the person's name and phone).
    FicheRegistre(const QString &titre, QList<ChampRegistre> champs, ChoixRegistre choix, const QString &libelleChoix,
                  const QVariantMap &prerempli = {}, QWidget *parent = nullptr);

    const QString &titre() const { return titre_; }
    // Each field's trimmed text by key, and the chosen key under "_choix".
    QVariantMap valeurs() const;
    void setTexte(const QString &cle, const QString &texte);
    QString texte(const QString &cle) const;
    void choisir(const QString &cle);

    // What the two buttons do: close the sheet with the values, or without.
    void valider();
    void annuler();

    // Opens the form in a sheet over `parent`'s window (without blocking)
    // and, once it is closed, gives its values when "Valider" was pressed,
    // none for "Annuler" or any other way of closing it. Null without a window.
    static FicheRegistre *ouvrir(QWidget *parent, const QString &titre, QList<ChampRegistre> champs,
                                 ChoixRegistre choix, const QString &libelleChoix, const QVariantMap &prerempli,
                                 std::function<void(std::optional<QVariantMap>)> fin);

Q_SIGNALS:
    void termine(std::optional<QVariantMap> valeurs);

private:
    QString titre_;
    QList<ChampRegistre> champs_;
    ChoixRegistre choix_;
    QComboBox *liste_ = nullptr;
    QList<QWidget *> editeurs_;
};

} // namespace kovra
