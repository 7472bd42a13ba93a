#pragma once
// The workspace's log of interventions (tenants/<t>/interventions) and its
// setting for confirming them to the customer
// (tenants/<t>/automations/interventions). Reads go through the resilient
// reads (8 s for the server, then the cache); writes let a failure go up.
#include "models/intervention.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kovra {

class InterventionRepository
{
public:
    static constexpr int kLimite = 1000;
    static constexpr int kSuggestions = 300;

    explicit InterventionRepository(QString tenantId);
    QString collectionPath() const;

    // The account's interventions with "at" in [from, to], newest first:
    // the newest 1000.
    QCoro::Task<QList<Intervention>> fetchMine(QString uid, QDateTime from, QDateTime to) const;
    // Everybody's (one account's when `uid` is not empty), newest first:
    // the oldest 1000 of the period, reversed.
    QCoro::Task<QList<Intervention>> fetchAll(QString uid, QDateTime from, QDateTime to) const;
    // The distinct trimmed descriptions of the account's 300 latest
    // interventions, most recent first, case ignored when comparing.
    QCoro::Task<QStringList> myDescriptions(QString uid) const;
    // Adds the record with the server's time as "at".
    QCoro::Task<void> add(Intervention intervention) const;
    QCoro::Task<void> remove(QString id) const;

    QCoro::Task<ReglagesInterventions> fetchSettings() const;
    // Merge-writes only the settings given.
    QCoro::Task<void> saveSettings(std::optional<bool> notify, std::optional<QString> templateName,
                                   std::optional<QString> templateLang) const;

private:
    QString settingsPath() const;
    QString tenantId_;
};

} // namespace kovra
