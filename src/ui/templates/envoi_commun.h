#pragma once
// Pieces the template sending sheets share (send-template sheet, writing to
// one client, campaign to a list): the two-segment switch, the drop-down of
// options whose first entry means "none", the grey box showing a template's
// body as stored, and the session's sender.
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace kovra {

// Two segments, exactly one chosen; each stands for a value.
class DeuxSegments : public QWidget
{
    Q_OBJECT
public:
    DeuxSegments(QString valeurGauche, QString texteGauche, QString valeurDroite, QString texteDroite,
                 QWidget *parent = nullptr);
    QString valeur() const;
    void setValeur(const QString &valeur);
    QPushButton *segment(const QString &valeur) const;

Q_SIGNALS:
    // A segment was chosen by the user.
    void choisi(const QString &valeur);

private:
    QButtonGroup *groupe_ = nullptr;
};

// A full-width drop-down of texts; its first entry means "none" and shows
// `texteAucun`, the options follow in order, each meaning its own text.
// Without `texteAucun` there is no such entry and nothing is chosen until
// the user picks an option.
class ListeOptions : public QWidget
{
    Q_OBJECT
public:
    ListeOptions(QString texteAucun, QString libelle = {}, QWidget *parent = nullptr);
    void setOptions(const QStringList &options);
    QStringList options() const { return options_; }
    std::optional<QString> choix() const;
    // The position of the chosen option in the options, none for "none".
    std::optional<int> indexChoisi() const;
    // An option not in the list is added after the others (a stage given
    // before the stages are read).
    void setChoix(const std::optional<QString> &choix);
    QComboBox *combo() const { return combo_; }

Q_SIGNALS:
    void change(const std::optional<QString> &choix);

private:
    QString texteAucun_;
    QStringList options_;
    QComboBox *combo_ = nullptr;
};

// The body of a template as stored (markers left), in a grey box.
QLabel *boiteCorpsModele(const QString &corps);

// The signed-in user's display name, none when nobody is signed in.
std::optional<QString> nomDeLExpediteur();
// The signed-in user's id, empty when nobody is signed in.
QString uidDeLExpediteur();

} // namespace kovra
