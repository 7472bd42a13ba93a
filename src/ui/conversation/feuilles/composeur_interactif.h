#pragma once
// The sheet in which an agent composes a WhatsApp interactive message for
// the open conversation: a body and either reply buttons (3 at most, titles
// of 20 characters) or a menu behind a button (10 rows at most, titles of 24
// characters and an optional description of 72). Blank options are dropped;
// the message goes through `ChatController::sendInteractive`, which writes
// it straight into the hosted database ("pending") for the server to
// deliver. The sheet stays open, with everything typed, when the send
// fails. It does not test the 24-hour window itself.
//
// The composer's attachments entry "Menu / boutons interactifs" opens it.
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class ChatController;
class IndicateurProgression;
class KovraSheet;

class InteractiveComposer : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kBoutons = QStringLiteral("button");
    static inline const QString kListe = QStringLiteral("list");
    static constexpr int kDescriptionMax = 72;

    explicit InteractiveComposer(ChatController &chat, QWidget *parent = nullptr);

    // Opens the sheet over the window of `contexte`; null when it cannot.
    static KovraSheet *ouvrir(QWidget *contexte, ChatController &chat);
    // The same, ended when the sheet closes.
    static QCoro::Task<void> show(QWidget *contexte, ChatController &chat);

    static int maxOptions(const QString &genre) { return genre == kListe ? 10 : 3; }
    static int maxTitre(const QString &genre) { return genre == kListe ? 24 : 20; }

    // The operations behind the controls.
    void setGenre(const QString &genre);
    void ajouterOption();
    void retirerOption(int index);
    QCoro::Task<void> envoyer();

    // The options handed on: titled ones only, in screen order, trimmed;
    // a description only in a menu and when not blank.
    QVariantList optionsRetenues() const;

    QString genre() const { return genre_; }
    bool envoiEnCours() const { return envoi_; }
    int nombreOptions() const { return int(options_.size()); }
    QPlainTextEdit *corps() const { return corps_; }
    QLineEdit *libelleMenu() const { return libelle_; }
    QWidget *champLibelle() const { return champLibelle_; }
    QLabel *compteur() const { return compteur_; }
    QPushButton *boutonAjouter() const { return ajouter_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }
    QPushButton *segment(const QString &genre) const;
    QLineEdit *titre(int index) const;
    QLineEdit *description(int index) const;
    QToolButton *boutonRetirer(int index) const;

Q_SIGNALS:
    void etatChange();

private:
    struct Option
    {
        QWidget *ligne = nullptr;
        QLineEdit *titre = nullptr;
        QWidget *champDescription = nullptr;
        QLineEdit *description = nullptr;
        QToolButton *retirer = nullptr;
    };

    void actualiser();
    void ajusterHauteurCorps();

    QPointer<ChatController> chat_;
    QString genre_ = kBoutons;
    bool envoi_ = false;
    QList<Option> options_;

    QButtonGroup *segments_ = nullptr;
    QPlainTextEdit *corps_ = nullptr;
    QWidget *champLibelle_ = nullptr;
    QLineEdit *libelle_ = nullptr;
    QLabel *compteur_ = nullptr;
    QPushButton *ajouter_ = nullptr;
    QVBoxLayout *lignes_ = nullptr;
    QPushButton *envoyer_ = nullptr;
    IndicateurProgression *attente_ = nullptr;
};

} // namespace kovra
