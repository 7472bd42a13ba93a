#pragma once
// Meta's figures for one WhatsApp template of the workspace over a chosen
// period: the messages sent, delivered, read and clicked, the delivery and
// read rates, the estimated cost and the day-by-day chart. The templates
// screen opens it (TemplateAnalyticsScreen::open) for a template that has a
// Meta identifier; the figures come from "templateAnalytics" through
// ChargementAnalytique, which keeps the period, the loading state, the
// error and the last answer (an answer overtaken by a newer load is
// dropped, so the figures shown are always those of the dates shown).
//
// When Meta's template statistics are off on the account, the screen says
// so and how to switch them on; an administrator or a template manager
// (mayModelesWhatsapp) switches them on here ("enableTemplateInsights").
// A load or a switch that ends after the page closed changes nothing.
#include "models/template_analytics.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kovra {

class ChargementAnalytique;
class KovraAppBar;

// How the screen writes its figures (pure; the tests read them).
namespace analytique_modele {

// delivered / sent, read / delivered: 0 when the divisor is 0.
double tauxDistribution(const TemplateAnalytics &a);
double tauxLecture(const TemplateAnalytics &a);
// The rate times 100 with one decimal and a point, then " %" (never
// limited: 1.5 gives "150.0 %").
QString pourcent(double taux);
// The bar's share: the rate limited to 0..1.
double remplissage(double taux);
// `decimales` fixed decimals, a comma, no grouping, then a space and the
// currency when there is one: "1234,50 USD", "0,0125".
QString montant(double valeur, int decimales, const QString &devise);
// "marketing", "utilitaire", "authentification", else the category in
// lower case.
QString libelleCategorie(const QString &categorie);
// "d MMM yyyy" in French ("5 mars 2026").
QString jour(const QDateTime &t);
// The error text looks like statistics switched off at Meta.
bool looksLikeNotEnabled(const QString &erreur);
// Some total among sent, delivered, read and clicked is not 0.
bool aDesEnvois(const TemplateAnalytics &a);

} // namespace analytique_modele

// What the screen reaches outside; tests give their own.
struct ServicesTemplateAnalytics
{
    // Today's date (default: the system's).
    std::function<QDate()> aujourdhui;
    // Whether the user may switch the statistics on (default: the
    // signed-in user's mayModelesWhatsapp: administrators and template
    // managers).
    std::optional<bool> mayEnable;
    // A day between `premier` and `dernier`, the calendar opened on
    // `initial`; none when cancelled (default: the calendar dialog).
    std::function<QCoro::Task<std::optional<QDate>>(QWidget *contexte, QDate premier, QDate dernier, QDate initial)>
        choisirJour;
    // The figures and the switch (default: a new TemplateRepository's
    // analytics and enableInsights; the demonstration gives its own).
    std::function<QCoro::Task<TemplateAnalytics>(QString category, QDateTime end, QDateTime start, QString templateId)>
        analytics;
    std::function<QCoro::Task<void>()> enableInsights;
};

class TemplateAnalyticsScreen : public QWidget
{
    Q_OBJECT
public:
    TemplateAnalyticsScreen(QString category, QString metaId, QString name, ServicesTemplateAnalytics services = {},
                            QWidget *parent = nullptr);
    ~TemplateAnalyticsScreen() override;

    // Pushes the screen as a page on the navigator of `contexte`.
    static void open(QWidget *contexte, const QString &category, const QString &metaId, const QString &name);

    const QString &name() const { return name_; }
    const QString &metaId() const { return metaId_; }
    const QString &category() const { return category_; }

    // The screen's state.
    QDateTime start() const;
    QDateTime end() const;
    bool loading() const;
    bool mayEnable() const { return mayEnable_; }
    bool enabling() const { return enabling_; }
    const std::optional<QString> &error() const;
    const std::optional<TemplateAnalytics> &analytics() const;

    KovraAppBar *appBar() const { return appBar_; }
    // What the list shows under the date bar now (rebuilt at each change).
    QWidget *body() const { return body_; }

    // Starts a load of the period shown.
    void load();
    // The last n days up to today; then loads.
    void lastDays(int n);
    // The period ends today and spans n whole days.
    bool isLast(int n) const;
    // The calendars of "Du" and "Au"; a picked day loads, a cancel changes nothing.
    QCoro::Task<void> pickStart();
    QCoro::Task<void> pickEnd();
    // Switches Meta's statistics on, then loads again.
    QCoro::Task<void> enableInsights();

private:
    void build();
    void refreshDateBar();
    QWidget *dateBar();
    QPushButton *dateButton(const QString &nom, const QString &caption);
    QWidget *content(const TemplateAnalytics &a);
    QWidget *statCard(const QString &nom, const QString &icone, const QString &libelle, int valeur,
                      const QColor &couleur);
    QWidget *rateRow(const QString &nom, const QString &libelle, double taux, const QColor &couleur);
    QWidget *costCard(const TemplateCost &cout, int envoyes);
    QWidget *costLine(const QString &libelle, const QString &valeur);
    QWidget *emptyBox();
    QWidget *errorBox(const QString &erreur);
    QPushButton *enableButton(const QString &nom, const QString &texte);

    QString category_;
    QString metaId_;
    QString name_;
    ServicesTemplateAnalytics services_;
    ChargementAnalytique *chargement_ = nullptr;
    bool mayEnable_ = false;
    bool enabling_ = false;

    KovraAppBar *appBar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *colonne_ = nullptr;
    QPushButton *du_ = nullptr;
    QPushButton *au_ = nullptr;
    QList<QPair<int, QPushButton *>> puces_;
    QWidget *body_ = nullptr;
};

} // namespace kovra
