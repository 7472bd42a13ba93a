#pragma once
// What the template analytics screen loads: one template's figures for a
// period, the period itself (the last thirty days up to today at first),
// the loading state, the error to show and the last answer. The screen
// draws from it and calls charger() again on refresh and on each new
// period; an answer overtaken by a newer load is dropped, so the figures
// shown are always those of the period shown.
#include "models/template_analytics.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QCoroTask>
#include <functional>
#include <optional>

namespace kovra {

struct ServicesAnalytique
{
    // TemplateRepository::analytics (default: the application's).
    std::function<QCoro::Task<TemplateAnalytics>(QString categorie, QDateTime fin, QDateTime debut, QString id)>
        analytics;
    // Today's date (default: the system's).
    std::function<QDate()> aujourdhui;
    // The signed-in user may manage templates (default: mayModelesWhatsapp).
    std::optional<bool> peutGerer;
};

class ChargementAnalytique : public QObject
{
    Q_OBJECT
public:
    ChargementAnalytique(QString templateId, QString categorie, ServicesAnalytique services = {},
                         QObject *parent = nullptr);

    const QDateTime &debut() const { return debut_; }
    const QDateTime &fin() const { return fin_; }
    bool enChargement() const { return chargement_; }
    const std::optional<QString> &erreur() const { return erreur_; }
    // The last answer received (not shown while there is an error).
    const std::optional<TemplateAnalytics> &resultat() const { return resultat_; }
    bool peutGerer() const { return peutGerer_; }

    // Both days at 00:00 local time; then loads.
    QCoro::Task<void> choisirPeriode(QDate debut, QDate fin);
    QCoro::Task<void> charger();

Q_SIGNALS:
    void change();

private:
    QString templateId_;
    QString categorie_;
    ServicesAnalytique services_;
    QDateTime debut_;
    QDateTime fin_;
    bool chargement_ = true;
    std::optional<QString> erreur_;
    std::optional<TemplateAnalytics> resultat_;
    bool peutGerer_ = false;
    quint64 generation_ = 0;
};

} // namespace kovra
