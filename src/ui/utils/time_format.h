#pragma once
// The French texts of times shown by the screens, and the default period of
// date-range pickers. Times are local; where a time T is compared with a
// reference N ("now", given by the caller so that tests and long-lived views
// pass their own clock), whole calendar days are counted from T's day to
// N's day (yesterday 23:59 seen today 00:01 is "Hier", a day longer or
// shorter for a change of hour still counts as one day).
//
//   row->setStamp(TimeFormat::conversationStamp(derniereActivite, QDateTime::currentDateTime()));
#include <QDateTime>
#include <QString>

namespace kovra {

class TimeFormat
{
public:
    // "HH:mm".
    static QString hm(const QDateTime &t);
    // Day label of a message list: "Aujourd'hui", "Hier", the weekday
    // ("mardi") for 2 to 6 days back or a day after N, else "dd MMMM yyyy"
    // ("05 mars 2026").
    static QString daySeparator(const QDateTime &t, const QDateTime &maintenant);
    // "Aujourd'hui à 09:05", "Hier à 09:05", "mardi à 09:05", "05/03/2026 à 09:05".
    static QString noteStamp(const QDateTime &t, const QDateTime &maintenant);
    // "lun. 3 mars à 09:05".
    static QString dayHour(const QDateTime &t);
    // "09:05" today, "Hier", the weekday for 2 to 6 days back or a day after
    // N, else "dd/MM/yyyy".
    static QString conversationStamp(const QDateTime &t, const QDateTime &maintenant);

    // Calendar days from t's day to maintenant's day (negative when t is later).
    static qint64 joursEntre(const QDateTime &t, const QDateTime &maintenant);
};

// A period of dates: its start and its end.
struct Periode
{
    QDateTime debut;
    QDateTime fin;
    bool operator==(const Periode &) const = default;
};

// Today to today (both at local midnight): the period date-range pickers
// open on when none was chosen yet.
Periode plageDuJour(const QDateTime &maintenant = QDateTime::currentDateTime());

} // namespace kovra
