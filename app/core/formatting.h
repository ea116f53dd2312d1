#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTime>

#include <optional>

// The texts every screen shows for money, counts, dates and times.
//
// Tashkent time. Tashkent is UTC + 5 hours all year. A Tashkent time in this
// program is a QDateTime in Qt::UTC whose date and time fields
// are the wall clock in Tashkent, i.e. the instant in UTC moved forward by
// 18 000 seconds. Such values compare, sort and add days and seconds like
// plain wall-clock values and never depend on the computer's own time zone.
// Build one from a calendar day and a clock time with `tashkentTime` and turn
// it back into the real instant with `utcFromTashkent` before it goes to the
// service.

// Seconds between UTC and Tashkent wall-clock time.
inline constexpr qint64 kTashkentOffsetSeconds = 5 * 60 * 60;

// The number rounded to a whole number (halves away from zero, minus sign
// kept) with its digits grouped by three with a space: 1234567 → "1 234 567".
// A value that is not a finite number is shown as "0".
QString formattedNumber(double n);

// The sum of a booking: its "finalTotal" when the record has one that is not
// null, otherwise its "total".
double bookingTotal(const QJsonObject& booking);

// The present moment in Tashkent.
QDateTime tashkentNow();

// The Tashkent time of the wall-clock `time` on `date` in Tashkent.
QDateTime tashkentTime(const QDate& date, const QTime& time);

// The instant (Qt::UTC, real) of a Tashkent time.
QDateTime utcFromTashkent(const QDateTime& tashkent);

// The Tashkent time of the ISO 8601 date-time in `record[key]`. A text with
// "Z" or an offset is read in that zone, one without in the computer's local
// zone. None when the field is missing, null or not such a date-time.
std::optional<QDateTime> bookingDate(const QJsonObject& record, const QString& key);

// "05.03.2025": day and month with two digits, the year in full.
QString dayText(const QDateTime& time);
// "09:05": hour (0–23) and minute with two digits.
QString timeText(const QDateTime& time);
// dayText + " · " + timeText, or "—" for none.
QString dateText(const std::optional<QDateTime>& time);

// The text with every character outside 0–9 removed.
QString managementPriceDigits(const QString& text);
// The digits of the text grouped by three with a space: "12a34567" → "1 234 567".
QString managementPriceDisplay(const QString& text);

// The Tashkent calendar day of an instant.
QDate tashkentDay(const QDateTime& instant);

// The date chooser's set-up.
struct DayChooser {
    QDate initial;
    QDate first;    // 1 January of the smaller of the initial year and 2020
    QDate last;     // 31 December of the larger of the initial year and 2100
    QString locale; // "ru" or "uz"
};
DayChooser dayChooser(const std::optional<QDate>& initial, const QDate& today,
                      const QString& language);
