#pragma once
// The amber strip that every screen shows, above everything else, while an
// operator works in a session opened as another user ("en tant que"): it
// names the borrowed account and offers "Revenir à mon compte". The
// application's window wraps its whole content in it; outside such a session
// the content stands alone, untouched.
//
//   layout->addWidget(new BandeauConnexionComme(std::make_unique<SourceEmpruntAuth>(auth), contenu));
//
// What the strip reads of the session comes through SourceEmprunt, which
// SourceEmpruntAuth adapts from the sign-in controller (tests give their own).
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kovra {

class AuthController;
class IndicateurProgression;

class SourceEmprunt : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Signed in, with a user, in a session opened as that user.
    virtual bool enEmprunt() const = 0;
    virtual QString nom() const = 0;
    virtual QString email() const = 0;
    // None on success, else the French error text.
    virtual QCoro::Task<std::optional<QString>> revenir() = 0;

Q_SIGNALS:
    void changed();
};

class SourceEmpruntAuth final : public SourceEmprunt
{
public:
    explicit SourceEmpruntAuth(AuthController &auth, QObject *parent = nullptr);
    bool enEmprunt() const override;
    QString nom() const override;
    QString email() const override;
    QCoro::Task<std::optional<QString>> revenir() override;

private:
    QPointer<AuthController> auth_;
};

class BandeauConnexionComme : public QWidget
{
    Q_OBJECT
public:
    static inline const QColor kAmbre = QColor(0xB2, 0x6A, 0x00);

    BandeauConnexionComme(std::unique_ptr<SourceEmprunt> source, QWidget *contenu, QWidget *parent = nullptr);
    ~BandeauConnexionComme() override;

    // "Compte de " and the name and e-mail that are not blank, joined by " · ".
    static QString texteCompte(const QString &nom, const QString &email);

    QWidget *contenu() const { return contenu_; }
    QWidget *bande() const { return bande_; }
    bool occupe() const { return occupe_; }
    // Runs the return ("Revenir à mon compte").
    void revenir();

private:
    static QCoro::Task<void> executerRetour(QPointer<BandeauConnexionComme> self);
    void actualiser();
    void setOccupe(bool occupe);

    std::unique_ptr<SourceEmprunt> source_;
    QWidget *contenu_ = nullptr;
    QWidget *bande_ = nullptr;
    QLabel *texte_ = nullptr;
    QPushButton *bouton_ = nullptr;
    IndicateurProgression *roue_ = nullptr;
    bool occupe_ = false;
    std::optional<bool> affiche_;
};

} // namespace kovra
