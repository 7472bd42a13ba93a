#pragma once
// The e-mails a user is writing in floating windows: at most six for the
// signed-in account, oldest first, at most one unfolded. One instance per
// process (`instance()`), state only, in memory. A window's composer stays
// alive while the window is minimised; before a window is left (minimised,
// another unfolded, pushed out) its composer is asked for its state through
// the capture callback it registered, which also saves its draft.
//
// The root view tells the signed-in account at every change (`session`):
// windows of another account are dropped, their composers go without saving
// (their account is no longer the current one). CoucheFenetresEmail draws
// the windows above the chat windows and follows changed().
#include "ui/email/ecriture_email.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

class Navigateur;

class FenetresEmail : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxFenetres = 6;
    using Capture = std::function<EcritureEmail()>;

    static FenetresEmail &instance();

    // The signed-in account ("<tenant>|<uid>"), none when signed out.
    void session(const std::optional<QString> &cleCompte);
    const std::optional<QString> &compteCourant() const { return compte_; }

    // Opens a window for the record and unfolds it; false without a signed-in
    // account or for another account's record.
    bool ouvrirFenetre(const EcritureEmail &ecriture);
    void deplier(const QString &cle);
    void reduireActive();
    // A record from the full-screen composer, as a minimised window.
    bool reduire(const EcritureEmail &ecriture);
    // Closes a window; its draft stays saved.
    void fermer(const QString &cle);
    std::optional<EcritureEmail> parBrouillon(const QString &draftId) const;
    void memoriser(const EcritureEmail &ecriture);
    // Asks that window's composer for its state (and saves its draft).
    std::optional<EcritureEmail> capturer(const QString &cle);
    // Each registration is a token: only the composer that made it removes it.
    quint64 inscrire(const QString &cle, Capture capture);
    void desinscrire(const QString &cle, quint64 jeton);
    // Back inside the unfolded window when it can, else minimise.
    void retour();

    void setNavigateur(const QString &cle, Navigateur *navigateur);
    Navigateur *navigateurDe(const QString &cle) const;

    // Every window (the layer shows those of the current account).
    const QList<EcritureEmail> &fenetres() const { return fenetres_; }
    QList<EcritureEmail> fenetresDuCompte() const;
    const std::optional<QString> &active() const { return active_; }

    void reinitialiser();

Q_SIGNALS:
    void changed();

private:
    void publier(QList<EcritureEmail> liste);
    void purgerAutresSessions();
    QList<EcritureEmail> borner(QList<EcritureEmail> liste);

    QList<EcritureEmail> fenetres_;
    std::optional<QString> active_;
    std::optional<QString> compte_;
    struct Inscription
    {
        quint64 jeton = 0;
        Capture capture;
    };
    QHash<QString, Inscription> captures_;
    quint64 prochainJeton_ = 1;
    QHash<QString, QPointer<Navigateur>> navigateurs_;
};

} // namespace kovra
