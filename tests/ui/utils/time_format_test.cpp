#include "ui/utils/size_duration_format.h"
#include "ui/utils/time_format.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using namespace std::chrono_literals;

QDateTime le(int a, int m, int j, int h = 0, int mn = 0)
{
    return QDateTime(QDate(a, m, j), QTime(h, mn));
}

// Thursday 12 March 2026, 00:01.
const QDateTime kMaintenant = le(2026, 3, 12, 0, 1);

TEST(TimeFormat, DaysAreCountedByCalendarDate)
{
    struct Cas
    {
        const char *nom;
        QDateTime t;
        QString separateur;
        QString note;
        QString conversation;
    };
    const Cas cas[] = {
        {"today", le(2026, 3, 12, 0, 0), QStringLiteral("Aujourd'hui"), QStringLiteral("Aujourd'hui à 00:00"),
         QStringLiteral("00:00")},
        {"yesterday 23:59 seen at 00:01", le(2026, 3, 11, 23, 59), QStringLiteral("Hier"),
         QStringLiteral("Hier à 23:59"), QStringLiteral("Hier")},
        {"two days back", le(2026, 3, 10, 8, 0), QStringLiteral("mardi"), QStringLiteral("mardi à 08:00"),
         QStringLiteral("mardi")},
        {"three days back at 09:05", le(2026, 3, 9, 9, 5), QStringLiteral("lundi"), QStringLiteral("lundi à 09:05"),
         QStringLiteral("lundi")},
        {"six days back: its weekday", le(2026, 3, 6, 12, 0), QStringLiteral("vendredi"),
         QStringLiteral("vendredi à 12:00"), QStringLiteral("vendredi")},
        {"seven days back: its date", le(2026, 3, 5, 12, 0), QStringLiteral("05 mars 2026"),
         QStringLiteral("05/03/2026 à 12:00"), QStringLiteral("05/03/2026")},
        {"last year", le(2025, 12, 25, 18, 30), QStringLiteral("25 décembre 2025"),
         QStringLiteral("25/12/2025 à 18:30"), QStringLiteral("25/12/2025")},
        {"a day after now: its weekday", le(2026, 3, 13, 10, 0), QStringLiteral("vendredi"),
         QStringLiteral("vendredi à 10:00"), QStringLiteral("vendredi")},
    };
    for (const Cas &c : cas) {
        EXPECT_EQ(TimeFormat::daySeparator(c.t, kMaintenant), c.separateur) << c.nom;
        EXPECT_EQ(TimeFormat::noteStamp(c.t, kMaintenant), c.note) << c.nom;
        EXPECT_EQ(TimeFormat::conversationStamp(c.t, kMaintenant), c.conversation) << c.nom;
    }
}

TEST(TimeFormat, HourAndDayHour)
{
    EXPECT_EQ(TimeFormat::hm(le(2026, 3, 9, 9, 5)), QStringLiteral("09:05"));
    EXPECT_EQ(TimeFormat::dayHour(le(2026, 3, 9, 9, 5)), QStringLiteral("lun. 9 mars à 09:05"));
    EXPECT_EQ(TimeFormat::dayHour(le(2026, 1, 3, 17, 40)), QStringLiteral("sam. 3 janv. à 17:40"));
}

TEST(TimeFormat, TodayPeriodIsTodayAtMidnightTwice)
{
    const Periode p = plageDuJour(le(2026, 3, 12, 15, 42));
    EXPECT_EQ(p.debut, le(2026, 3, 12));
    EXPECT_EQ(p.fin, le(2026, 3, 12));
    const Periode maintenant = plageDuJour();
    EXPECT_EQ(maintenant.debut.date(), QDate::currentDate());
    EXPECT_EQ(maintenant.debut.time(), QTime(0, 0));
}

TEST(SizeFormat, UnitsAndDecimals)
{
    struct Cas
    {
        std::optional<qint64> octets;
        QString attendu;
    };
    const qint64 ko = 1024;
    const Cas cas[] = {
        {std::nullopt, QString()},
        {0, QString()},
        {-5, QString()},
        {1, QStringLiteral("1 o")},
        {1023, QStringLiteral("1023 o")},
        {1024, QStringLiteral("1,0 Ko")},
        {1536, QStringLiteral("1,5 Ko")},
        {102400, QStringLiteral("100 Ko")},
        {101375, QStringLiteral("99,0 Ko")},
        {5 * ko * ko + 300 * ko, QStringLiteral("5,3 Mo")},
        {3 * ko * ko * ko, QStringLiteral("3,0 Go")},
        {2 * ko * ko * ko * ko, QStringLiteral("2,0 To")},
        {1000 * ko * ko * ko * ko, QStringLiteral("1000 To")},
        {2048 * ko * ko * ko * ko, QStringLiteral("2048 To")},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(formatBytes(c.octets), c.attendu) << (c.octets ? *c.octets : -1);
}

TEST(DurationFormat, MinutesOrHours)
{
    struct Cas
    {
        std::chrono::milliseconds duree;
        QString attendu;
    };
    const Cas cas[] = {
        {0ms, QStringLiteral("0:00")},
        {999ms, QStringLiteral("0:00")},
        {59s, QStringLiteral("0:59")},
        {61s, QStringLiteral("1:01")},
        {59min + 59s + 999ms, QStringLiteral("59:59")},
        {1h, QStringLiteral("1:00:00")},
        {1h + 5s, QStringLiteral("1:00:05")},
        {12h + 34min + 56s, QStringLiteral("12:34:56")},
        {-61s, QStringLiteral("-1:01")},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(formatDuration(c.duree), c.attendu) << c.duree.count();

    EXPECT_EQ(formatDurationMs(std::nullopt), QString());
    EXPECT_EQ(formatDurationMs(0), QString());
    EXPECT_EQ(formatDurationMs(-10), QString());
    EXPECT_EQ(formatDurationMs(1500), QStringLiteral("0:01"));
    EXPECT_EQ(formatDurationMs(3605000), QStringLiteral("1:00:05"));
}

} // namespace
} // namespace kovra
