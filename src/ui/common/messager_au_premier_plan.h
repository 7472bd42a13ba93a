#pragma once
// The application's messenger of short messages. A screen says something
// short (a confirmation, a refusal, a piece of information) by giving a
// `BarreMessage` to the nearest messenger:
//
//   MessagerAuPremierPlan::afficher(this, BarreMessage::succes(QStringLiteral("Vente enregistrée")));
//   MessagerAuPremierPlan::afficher(this, BarreMessage::erreur(messageErreur(e)));
//   BarreMessage b = BarreMessage::info(QStringLiteral("Client archivé"));
//   b.action = BarreMessage::Action{QStringLiteral("Annuler"), [=] { restaurer(); }};
//   MessagerAuPremierPlan::afficher(this, b);
//
// The application root wraps its whole content in one messenger. While that
// root window is shown, every message opens a small modal window in the
// middle of it, above every screen, sheet and overlay, with the icon of its
// nature (red error sign, green check, or information sign, read from the
// background colour) and a red "Fermer"; the window stays until the user or
// the code closes it, or a newer message replaces it (the duration is not
// used). The window opens on the next turn of the event loop, so a message
// asked for in the middle of building a screen never opens a window in the
// middle of that work, and of two messages asked for in the same turn only
// the second opens. Without a shown root, the message shows as an ordinary
// bar at the bottom of the caller's window for its duration.
#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QDialog;

namespace kovra {

// What a screen wants said: usually one text; a background colour that
// marks its nature; an optional action; a duration (used only by the bottom
// bar shown when the application has no root window).
struct BarreMessage
{
    struct Action
    {
        QString libelle;
        std::function<void()> surAppui;
    };

    static inline const QColor kRougeErreur = QColor(0xE4, 0x32, 0x2B);
    static inline const QColor kVertSucces = QColor(0x38, 0x8E, 0x3C);

    QString texte;
    // Builds the content in place of the text when given (the messenger
    // owns what it returns).
    std::function<QWidget *()> contenu;
    // Invalid: no background (an information).
    QColor fond;
    std::optional<Action> action;
    int dureeMs = 4000;

    // Red, green and plain messages; confirmations last 2, 3, 4 or 8 s.
    static BarreMessage erreur(QString texte, int dureeMs = 4000);
    static BarreMessage succes(QString texte, int dureeMs = 3000);
    static BarreMessage info(QString texte, int dureeMs = 3000);
};

enum class NatureMessage { Erreur, Succes, Information };

// Waits for the close of a shown message. For a message shown in a window
// the message is closed as far as the caller is concerned at once (the
// window lives on its own).
class ControleurMessage
{
public:
    ControleurMessage();
    bool ferme() const;
    QCoro::Task<void> fermeture() const;
    void fermer() const;

private:
    struct Etat;
    std::shared_ptr<Etat> etat_;
};

class MessagerAuPremierPlan : public QWidget
{
    Q_OBJECT
public:
    // Wraps the application's content (`contenu` fills it).
    explicit MessagerAuPremierPlan(QWidget *contenu = nullptr, QWidget *parent = nullptr);
    ~MessagerAuPremierPlan() override;

    QWidget *contenu() const { return contenu_; }

    // The messenger around `contexte` (its nearest enclosing one), else the
    // application's (the last one created that still lives), else null.
    static MessagerAuPremierPlan *de(const QWidget *contexte);

    // Shows through the messenger of `contexte`; without any messenger,
    // shows the bottom bar on the context's window.
    static ControleurMessage afficher(QWidget *contexte, const BarreMessage &barre);

    // The messenger's own operations.
    ControleurMessage montrer(const BarreMessage &barre, QWidget *contexte = nullptr);
    // Close the bottom bar if one shows, then the open window (and forget a
    // pending message).
    void masquerActuel();
    void retirerActuel();

    // The window now shown, or null; a message waiting for its window.
    QDialog *fenetreOuverte() const;
    bool enAttente() const { return attente_.has_value(); }

    static NatureMessage nature(const QColor &fond);

Q_SIGNALS:
    // A message window was opened (for tests and the demo).
    void fenetreOuverteChanged(QDialog *fenetre);

private:
    void ouvrir(const BarreMessage &barre);
    void fermer();

    QPointer<QWidget> contenu_;
    std::optional<quint64> attente_;
    std::optional<BarreMessage> barreEnAttente_;
    quint64 generation_ = 0;
    QPointer<QDialog> fenetre_;
};

// The ordinary bottom bar: the message's text and action at the bottom of
// a window, removed after the message's duration.
QWidget *barreMessageEnBas(QWidget *fenetre, const BarreMessage &barre, const ControleurMessage &controleur);

} // namespace kovra
