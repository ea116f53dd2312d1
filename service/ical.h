#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// iCalendar through libical: what an imported or fetched calendar occupies,
// and the feed a room publishes.

// One occupied period, as UTC instants.
struct IcalPeriod {
    QDateTime start;
    QDateTime end;
};

struct IcalRead {
    bool ok = false;
    QString error; // Uzbek text for the person when not ok
    QList<IcalPeriod> periods;
};

// The busy periods of a calendar that overlap [from, to): every VEVENT that is
// not cancelled and not transparent, recurring events expanded (with their
// exceptions), at most `limit` periods. All-day events occupy nights from
// 12:00 Tashkent time of their first day to 12:00 of their end day; times with
// a TZID are read in that zone, floating times in Tashkent.
IcalRead readIcal(const QByteArray& text, const QDateTime& from, const QDateTime& to,
                  int limit = 2000);

// One entry of a published feed: whole Tashkent days, end exclusive.
struct IcalDayEvent {
    QString uid;
    QDate first;
    QDate end;
    QString summary;
};

// A VCALENDAR with one all-day VEVENT per entry.
QByteArray writeIcal(const QList<IcalDayEvent>& events, const QDateTime& stamp);

// The Tashkent days an interval of UTC instants covers as nights: from the
// day of its start to the day of its end (one day at least).
IcalDayEvent dayEvent(const QString& uid, const QDateTime& start, const QDateTime& end,
                      const QString& summary);
