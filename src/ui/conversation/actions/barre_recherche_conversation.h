#pragma once
// The search inside one conversation: `PorteeRecherche` holds its state
// (open, query, current index) for the screen, which redraws on changed();
// `BarreRechercheConversation` is the strip shown while it is open: the
// query field, the position of the current match among all of them, and
// the arrows between matches. Matches are numbered from the newest message
// (1) to the oldest, so the up arrow goes back in time.
#include "models/message.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kovra {

class PorteeRecherche : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool ouverte() const { return ouverte_; }
    const QString &requete() const { return requete_; }
    int index() const { return index_; }

    // Opens, or closes and clears the query and the index.
    void basculer();
    void fermer();
    // A new query starts again at the newest match.
    void setRequete(const QString &requete);
    // Kept between 0 and the number of matches minus one.
    void setIndex(int index, int total);

    // The identifiers of the text messages whose text contains the trimmed
    // query (case ignored), newest first; none for a blank query.
    static QStringList correspondances(const QList<Message> &messages, const QString &requete);

Q_SIGNALS:
    void changed();

private:
    bool ouverte_ = false;
    QString requete_;
    int index_ = 0;
};

class BarreRechercheConversation : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHauteur = 40;
    explicit BarreRechercheConversation(QWidget *parent = nullptr);

    // `position`: 1-based, 0 when there is none.
    void setPosition(int position, int total);

    QLineEdit *champ() const { return champ_; }
    QLabel *compteur() const { return compteur_; }
    QToolButton *plusAncienne() const { return ancienne_; }
    QToolButton *plusRecente() const { return recente_; }
    QToolButton *boutonFermer() const { return fermer_; }

Q_SIGNALS:
    void texteChange(const QString &texte);
    void versPlusAncienne();
    void versPlusRecente();
    void fermee();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void appliquer();
    void appliquerCouleurs();

    QLineEdit *champ_ = nullptr;
    QLabel *compteur_ = nullptr;
    QToolButton *ancienne_ = nullptr;
    QToolButton *recente_ = nullptr;
    QToolButton *fermer_ = nullptr;
    int position_ = 0;
    int total_ = 0;
    bool enCouleurs_ = false;
};

} // namespace kovra
