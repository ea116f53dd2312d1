#pragma once

#include "calendar/calendar_bookings.h"
#include "workspace/booking_vocabulary.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OwnerMobile;

// The week of occupancy of every room of every venue the account may read
// ("Barcha muassasalar jadvali"), without widgets: one row per room, one
// column per day, cells with their texts and their bookings.

// What the all-venues calendar reads from the root at every rebuild.
struct AllVenuesData {
    QList<QJsonObject> venues;   // every venue of the account (allOwnedVenues)
    QList<QJsonObject> bookings; // the dashboard's own "bookings", of every venue
    // The same bookings as read for the calendars with the dashboard; when
    // set, `bookings` is left empty.
    std::shared_ptr<const CalendarBookings> prepared;
    std::function<bool(const QJsonObject&)> canRead; // "booking.read" at the venue
    QDateTime now;                                   // Tashkent time
};

struct AllVenuesRow {
    QString label; // "<venue> · <room>"
    QJsonObject venue;
    QJsonObject room;
};

struct AllVenuesCell {
    QDateTime start;
    QDateTime end;
    QList<QJsonObject> bookings; // the occupying bookings of the room in the cell
    QString text;                // "Vaqtincha yopiq", "<n> · Band" or "—"
    bool highlighted = false;    // drawn on the secondary container colour
    bool clickable = false;      // opens the day's bookings
};

// A row of the day dialog.
struct AllVenuesBookingText {
    QString title;    // the status label
    QString subtitle; // "<day> · <time> – <day> · <time>" ("—" for a missing time)
};

class AllVenuesCalendar {
public:
    // Opens on the Tashkent day of `tashkentNow`.
    explicit AllVenuesCalendar(const QDateTime& tashkentNow);

    void sync(const OwnerMobile& root);
    void setData(AllVenuesData data);

    QDate day() const { return m_day; }
    void setDay(const QDate& day) { m_day = day; }
    void previousWeek() { m_day = m_day.addDays(-7); }
    void nextWeek() { m_day = m_day.addDays(7); }

    // The seven days shown.
    QList<QDate> days() const;
    // "<first day> – <last day>".
    QString periodText() const;
    // "Xona" and the day of each column.
    QStringList header(const Translate& t) const;

    // The venues shown: readable, neither archived nor drafts, in order.
    QList<QJsonObject> venues() const;
    // The bookings that keep a room taken (the collision rule of the booking calendar).
    QList<QJsonObject> occupyingBookings() const;
    QList<AllVenuesRow> rows() const;
    AllVenuesCell cell(const AllVenuesRow& row, const QDate& day, const Translate& t) const;
    // Every cell, row by row ([row][day]).
    QList<QList<AllVenuesCell>> cells(const Translate& t) const;

private:
    AllVenuesCell cellOver(const AllVenuesRow& row, const QDate& day,
                           const QList<QJsonObject>& occupying, const Translate& t) const;

    AllVenuesData m_data;
    // The bookings read once (m_data.bookings or m_data.prepared), looked up
    // by venue and room.
    std::shared_ptr<const CalendarBookings> m_source;
    QDate m_day;
};

AllVenuesBookingText allVenuesBookingText(const QJsonObject& booking, const Translate& t);
