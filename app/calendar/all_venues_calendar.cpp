/*
 * Builds a seven-day occupancy grid, one row per room and one column per day, across the venues
 * the account may read. sync gathers the venues, the bookings, the permission test and the
 * Tashkent clock from the root and hands them to setData, which prepares m_source for lookup by
 * venue and room. cells uses that lookup for the whole grid, while cell filters the list of
 * occupying bookings for a single one; both have to keep the same day bounds and texts. Results
 * are computed on request, so changing the day needs no new data.
 */
#include "calendar/all_venues_calendar.h"

#include "calendar/owner_calendar.h"
#include "core/background_work.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"

#include <QHash>

namespace {

const QString kSep = QStringLiteral(" · ");

// Only a JSON true counts: a missing key, 1 or the text "true" gives false.
bool truthy(const QJsonObject& r, const QString& key) {
    return r.value(key) == QJsonValue(true);
}

// These venues get cells that run from noon to noon; the others run from midnight to midnight.
bool byTheNight(const QJsonObject& venue) {
    const QString type = value(venue, QStringLiteral("managementType"));
    return type == QLatin1String("dacha") || type == QLatin1String("resort");
}

QString momentText(const std::optional<QDateTime>& time) {
    return time ? dayText(*time) + kSep + timeText(*time) : QStringLiteral("—");
}

} // namespace

// m_source starts as an empty set rather than null, because cells and occupyingBookings
// dereference it without a check and may run before the first setData.
AllVenuesCalendar::AllVenuesCalendar(const QDateTime& tashkentNow)
    : m_source(CalendarBookings::of(QList<QJsonObject>{})), m_day(tashkentNow.date()) {
    m_data.now = tashkentNow;
}

void AllVenuesCalendar::sync(const OwnerMobile& root) {
    AllVenuesData d;
    d.venues = root.allOwnedVenues();
    d.prepared = preparedCalendarBookings(root);
    // The raw list is filled only when nothing was prepared; setData then has to read it on the
    // calling thread.
    if (!d.prepared && root.dashboard()) {
        d.bookings = records(root.dashboard()->value(QStringLiteral("bookings")));
    }
    // The root is captured by reference and used later, each time venues() runs, so it must
    // outlive the data held here.
    d.canRead = [&root](const QJsonObject& venue) {
        return root.permit(venue, QStringLiteral("booking.read"));
    };
    // The clock is fixed here: bookings are judged against this moment until the next sync, not
    // against the time of drawing.
    d.now = tashkentFromUtc(root.now());
    setData(std::move(d));
}

void AllVenuesCalendar::setData(AllVenuesData data) {
    // What was held of the dashboard before is let go on a worker, not in
    // this screen update (a large account's bookings take long to free).
    auto before = std::make_pair(std::exchange(m_data, std::move(data)), std::move(m_source));
    // The move above left m_source null, so it has to be set before anything reads the calendar
    // again.
    m_source = m_data.prepared ? m_data.prepared : CalendarBookings::of(m_data.bookings);
    background::letGo(std::move(before));
}

QList<QDate> AllVenuesCalendar::days() const {
    QList<QDate> out;
    // The week begins on m_day itself, not on a fixed weekday: opened on a Wednesday, it runs to
    // the next Tuesday.
    for (int i = 0; i < 7; ++i) {
        out.append(m_day.addDays(i));
    }
    return out;
}

QString AllVenuesCalendar::periodText() const {
    // Six days on, because the last day is included: from 3 March the text ends with 9 March.
    return dayText(tashkentTime(m_day, QTime(0, 0))) + QStringLiteral(" – ") +
           dayText(tashkentTime(m_day.addDays(6), QTime(0, 0)));
}

QStringList AllVenuesCalendar::header(const Translate& t) const {
    QStringList out{t(QStringLiteral("Xona"))};
    for (const QDate& d : days()) {
        out.append(dayText(tashkentTime(d, QTime(0, 0))));
    }
    return out;
}

QList<QJsonObject> AllVenuesCalendar::venues() const {
    QList<QJsonObject> out;
    for (const QJsonObject& v : m_data.venues) {
        // With no permission test set, every venue counts as readable; archived venues and drafts
        // are still left out.
        if ((!m_data.canRead || m_data.canRead(v)) && !truthy(v, QStringLiteral("archived")) &&
            !truthy(v, QStringLiteral("draft"))) {
            out.append(v);
        }
    }
    return out;
}

QList<QJsonObject> AllVenuesCalendar::occupyingBookings() const {
    QList<QJsonObject> out;
    const qint64 now = m_data.now.toMSecsSinceEpoch();
    for (const CalendarBooking& b : m_source->all()) {
        if (b.occupyingAt(now)) {
            out.append(b.record);
        }
    }
    return out;
}

QList<AllVenuesRow> AllVenuesCalendar::rows() const {
    QList<AllVenuesRow> out;
    for (const QJsonObject& v : venues()) {
        const QList<QJsonObject> rooms = records(v.value(QStringLiteral("rooms")));
        const bool wholeHouse =
            value(v, QStringLiteral("managementType")) == QLatin1String("dacha");
        for (const QJsonObject& r : rooms) {
            out.append(
                {value(v, QStringLiteral("name")) + kSep + value(r, QStringLiteral("name")), v, r});
            // A dacha is let as a whole, so it gets one row, named after its first room, even if
            // it lists three. A resort keeps a row per room, and a venue without rooms gets none.
            if (wholeHouse) {
                break;
            }
        }
    }
    return out;
}

AllVenuesCell AllVenuesCalendar::cellOver(const AllVenuesRow& row, const QDate& day,
                                          const QList<QJsonObject>& occupying,
                                          const Translate& t) const {
    AllVenuesCell c;
    // For a resort the cell of 5 May runs from 5 May 12:00 to 6 May 12:00, so a night belongs to
    // the day it begins on.
    c.start = tashkentTime(day, byTheNight(row.venue) ? QTime(12, 0) : QTime(0, 0));
    c.end = c.start.addSecs(24 * 60 * 60);
    const QString venueId = value(row.venue, QStringLiteral("id"));
    const QString roomId = value(row.room, QStringLiteral("id"));
    for (const QJsonObject& b : occupying) {
        if (value(b, QStringLiteral("venueId")) == venueId && onRoom(b, roomId) &&
            overlaps(bookingDate(b, QStringLiteral("start")), bookingDate(b, QStringLiteral("end")),
                     c.start, c.end)) {
            c.bookings.append(b);
        }
    }
    // A closed room shows the closed text even when it has bookings, but those bookings stay in
    // the cell and keep it highlighted and clickable.
    if (truthy(row.room, QStringLiteral("unavailable"))) {
        c.text = t(QStringLiteral("Vaqtincha yopiq"));
    } else if (!c.bookings.isEmpty()) {
        c.text = QString::number(c.bookings.size()) + kSep + t(QStringLiteral("Band"));
    } else {
        c.text = QStringLiteral("—");
    }
    c.highlighted = !c.bookings.isEmpty();
    c.clickable = !c.bookings.isEmpty();
    return c;
}

AllVenuesCell AllVenuesCalendar::cell(const AllVenuesRow& row, const QDate& day,
                                      const Translate& t) const {
    // Each call filters all bookings again, so a whole grid should come from cells().
    return cellOver(row, day, occupyingBookings(), t);
}

QList<QList<AllVenuesCell>> AllVenuesCalendar::cells(const Translate& t) const {
    const QList<QDate> week = days();
    // Translated once for the grid instead of once per cell.
    const QString closed = t(QStringLiteral("Vaqtincha yopiq"));
    const QString taken = kSep + t(QStringLiteral("Band"));
    const QString none = QStringLiteral("—");
    const qint64 now = m_data.now.toMSecsSinceEpoch();
    QList<QList<AllVenuesCell>> out;
    for (const AllVenuesRow& row : rows()) {
        // These are positions in m_source->all(), and the reference lives only as long as the
        // current m_source. The list already covers bookings that name the room in "roomIds".
        const std::vector<qsizetype>& mine = m_source->room(value(row.venue, QStringLiteral("id")),
                                                            value(row.room, QStringLiteral("id")));
        const QTime from = byTheNight(row.venue) ? QTime(12, 0) : QTime(0, 0);
        const bool unavailable = truthy(row.room, QStringLiteral("unavailable"));
        QList<AllVenuesCell> line;
        line.reserve(week.size());
        for (const QDate& d : week) {
            AllVenuesCell c;
            c.start = tashkentTime(d, from);
            c.end = c.start.addSecs(24 * 60 * 60);
            const qint64 start = c.start.toMSecsSinceEpoch();
            const qint64 end = c.end.toMSecsSinceEpoch();
            for (const qsizetype i : mine) {
                const CalendarBooking& p = m_source->all()[size_t(i)];
                // Both comparisons are strict, so stays that only touch do not share a cell. A
                // resort stay from 5 May 12:00 to 7 May 12:00 fills the cells of 5 and 6 May: the
                // cell of 7 May starts exactly when the stay ends. The milliseconds are meaningful
                // only for timed bookings, hence the first test.
                if (p.timed && p.startMs < end && p.endMs > start && p.occupyingAt(now)) {
                    c.bookings.append(p.record);
                }
            }
            if (unavailable) {
                c.text = closed;
            } else if (!c.bookings.isEmpty()) {
                c.text = QString::number(c.bookings.size()) + taken;
            } else {
                c.text = none;
            }
            c.highlighted = !c.bookings.isEmpty();
            c.clickable = !c.bookings.isEmpty();
            line.append(std::move(c));
        }
        out.append(std::move(line));
    }
    return out;
}

AllVenuesBookingText allVenuesBookingText(const QJsonObject& booking, const Translate& t) {
    return {statusLabel(booking, t), momentText(bookingDate(booking, QStringLiteral("start"))) +
                                         QStringLiteral(" – ") +
                                         momentText(bookingDate(booking, QStringLiteral("end")))};
}
