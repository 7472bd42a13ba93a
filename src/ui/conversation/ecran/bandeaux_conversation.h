#pragma once
// The thin banners between a conversation's top bar and its thread: where
// the customer came from (an advertisement, a template sent outside the
// inbox), the follow-up under way, the customer's subscription (in the
// operator's house workspace), with the context tiles above them. The whole
// stack folds under a small arrow, for every conversation at once and until
// the application ends (`BandeauxRepliables::replie`).
//
// The texts and colours are decided by the pure functions below (tested on
// their own); the widgets only draw them. The screen builds the banners
// again from the conversation at each change of it.
#include "models/conversation.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kovra {

// ---------------------------------------------------------------- Texts

// "Publicité — " and the title, then " · gratuit jusqu'au " and the day and
// hour of the free period's end when it is given.
QString texteBandeauPublicite(const AdReferral &pub, const std::optional<QDateTime> &gratuitJusquA);

struct LigneDetail
{
    QString libelle;
    QString valeur;
    bool operator==(const LigneDetail &) const = default;
};
// The rows of the advertisement's detail dialog, each only when it applies.
QList<LigneDetail> lignesDetailPublicite(const AdReferral &pub, const std::optional<QDateTime> &gratuitJusquA);

// "Modèle « name »", else "Hors Kovra".
QString libelleOrigine(const ExternalOrigin &origine);

// The day offset of a follow-up step (1, 3, 7, 14; above 3: 14).
int decalageRelance(int etape);

struct EtatRelance
{
    bool enRetard = false;
    QString texte;
};
// Late when due before today's local midnight.
EtatRelance etatRelance(const Conversation &c, const QDateTime &maintenant);

struct EtatAbonnement
{
    QColor couleur;
    QString texte;
    // What the renewal reminder is told: expireSoon, expired, longExpired.
    QString segment;
    int joursRestants = 0;
};
// Day/month/year of a stored year-month-day text (shorter texts unchanged).
QString dateAbonnementFr(const QString &finAbonnement);
// None when the trimmed text is not a date.
std::optional<EtatAbonnement> etatAbonnement(const QString &finAbonnement, const QDate &aujourdhui);

// ---------------------------------------------------------------- Widgets

// One banner: a line on its colour at 10 %, a 14 px icon and an 11.5 px
// semi-bold text in the full colour, cut with an ellipsis; optional widgets
// at its end.
class BandeauLigne : public QWidget
{
    Q_OBJECT
public:
    BandeauLigne(const QString &icone, const QColor &couleur, const QString &texte, QWidget *parent = nullptr);

    QString texte() const;
    const QColor &couleur() const { return couleur_; }
    void ajouterAuBout(QWidget *w);
    // A tap on the text.
    std::function<void()> surAppui;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void couper();

    QColor couleur_;
    QString texteComplet_;
    QLabel *texte_ = nullptr;
    QWidget *bout_ = nullptr;
};

// The stack of banners and, under it, the 16 px strip with the arrow that
// folds or shows them all.
class BandeauxRepliables : public QWidget
{
    Q_OBJECT
public:
    explicit BandeauxRepliables(QWidget *parent = nullptr);

    // Process-wide; changing it redraws every stack.
    static bool replie();
    static void setReplie(bool replie);

    // Replaces the banners (the stack takes them).
    void setBandeaux(const QList<QWidget *> &bandeaux);
    QList<QWidget *> bandeaux() const { return bandeaux_; }
    QToolButton *fleche() const { return fleche_; }

private:
    void appliquer();

    QWidget *pile_ = nullptr;
    QVBoxLayout *colonne_ = nullptr;
    QList<QWidget *> bandeaux_;
    QToolButton *fleche_ = nullptr;
};

// The banners for the conversation, in their order (the tiles bar is the
// screen's, placed first).
struct OptionsBandeaux
{
    // The instant the screen was built.
    QDateTime maintenant;
    // The user's workspace is the operator's house workspace.
    bool maison = false;
    // Administrator or the loyalty right: the subscription's "Relancer".
    bool peutRelancer = false;
    // "Relancer" chosen: the segment, and whether by e-mail.
    std::function<void(QString segment, bool parEmail)> relancer;
    // The clipboard's "copied" message (the messenger when empty).
    std::function<void(QWidget *, QString)> annoncer;
};
QList<QWidget *> bandeauxConversation(const Conversation &c, const OptionsBandeaux &options);

// The advertisement's detail dialog (opened, not waited for).
QWidget *ouvrirDetailPublicite(QWidget *parent, const AdReferral &pub, const std::optional<QDateTime> &gratuitJusquA);

} // namespace kovra
