#pragma once
// What the account forms need to know of the devices module: whether a
// workspace sells at least one catalogue item whose serial number is
// mandatory (one document of tenants/<t>/catalog where
// "numeroSerieObligatoire" is true, read within 8 s). Each answer is kept per
// workspace for 120 s in a process-wide memory and served from it while
// fresh; a failed read gives the last answer kept, else false. It never throws.
#include <QCoroTask>
#include <QString>
#include <functional>

namespace kovra {

class PreparationAppareilsRepository
{
public:
    static constexpr qint64 kFraicheurMs = 120000;
    static constexpr int kDelaiLectureMs = 8000;

    static QCoro::Task<bool> entrepriseAvecNumerosSerie(QString tenantId);
    // Tests: forget every answer kept, and the clock of freshness.
    static void oublier();
    static void setHorloge(std::function<qint64()> maintenantMs);
};

} // namespace kovra
