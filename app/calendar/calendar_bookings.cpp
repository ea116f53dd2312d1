/*
 * Reads each dashboard booking into typed fields and indexes the results by venue and by room. The
 * registered preparer passes the preceding preparation to CalendarBookings::of, which copies the
 * unchanged bookings and builds both indexes afresh; preparedCalendarBookings fetches the result
 * under the same key. The indexes hold positions in m_all, so a position is valid only for the
 * object it came from, and m_all must not be reordered once they are built.
 */
#include "calendar/calendar_bookings.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "shell/section_registry.h"
#include "workspace/booking_vocabulary.h"

#include <algorithm>
#include <limits>

namespace {

// Registration and lookup share this key, and both cast from an untyped pointer, so nothing but a
// CalendarBookings may be stored under it.
const QString kCalendarBookingsKey = QStringLiteral("calendar.bookings");

// The newline keeps the two ids apart; without it "a" with "bc" and "ab" with "c" would share one
// key.
QString roomKey(const QString& venueId, const QString& roomId) {
    return venueId + QLatin1Char('\n') + roomId;
}

} // namespace

CalendarBooking CalendarBooking::of(const QJsonObject& booking) {
    CalendarBooking p;
    p.record = booking;
    p.venueId = value(booking, QStringLiteral("venueId"));
    p.roomId = value(booking, QStringLiteral("roomId"));
    p.roomIds = texts(booking, QStringLiteral("roomIds"));
    p.status = value(booking, QStringLiteral("status"));
    p.startText = value(booking, QStringLiteral("start"));
    p.start = bookingDate(booking, QStringLiteral("start"));
    p.end = bookingDate(booking, QStringLiteral("end"));
    p.timed = p.start && p.end;
    if (p.timed) {
        p.startMs = p.start->toMSecsSinceEpoch();
        p.endMs = p.end->toMSecsSinceEpoch();
    }
    p.block = calendarBlock(booking);
    p.owner = value(booking, QStringLiteral("source")) == QLatin1String("owner");
    // The rule is settled here as far as it can be without the current time, so a booking can be
    // reused later without reading its dates again.
    if (p.status == bookingStatus::pending || p.status == bookingStatus::confirmed) {
        p.m_hold = Hold::Always;
    } else if (p.status == bookingStatus::completed &&
               value(booking, QStringLiteral("completionMethod")) == QLatin1String("manual")) {
        const auto completed = bookingDate(booking, QStringLiteral("completedAt"));
        if (completed && p.end) {
            // For an end at 12:00, completion by hand at 10:00 still holds the room, while
            // completion at 12:00 or later does not.
            p.m_hold = *completed < *p.end ? Hold::Always : Hold::Never;
        } else if (completed) {
            // Without a readable end the current time takes its place: completed at 10:00, the
            // booking holds from just after 10:00. With no readable "completedAt" the hold stays
            // Never.
            p.m_hold = Hold::CompletedBefore;
            p.m_completedMs = completed->toMSecsSinceEpoch();
        }
    }
    return p;
}

bool CalendarBooking::occupyingAt(qint64 nowMs) const {
    switch (m_hold) {
    case Hold::Always:
        return true;
    case Hold::CompletedBefore:
        return m_completedMs < nowMs;
    case Hold::Never:
        break;
    }
    return false;
}

std::shared_ptr<const CalendarBookings> CalendarBookings::of(const QJsonObject& dashboard,
                                                             const CalendarBookings* previous) {
    return of(records(dashboard.value(QStringLiteral("bookings"))), previous);
}

std::shared_ptr<const CalendarBookings> CalendarBookings::of(const QList<QJsonObject>& bookings,
                                                             const CalendarBookings* previous) {
    // Where each booking of the previous preparation sits, by id.
    QHash<QString, qsizetype> known;
    if (previous != nullptr) {
        known.reserve(qsizetype(previous->m_all.size()));
        for (qsizetype i = 0; i < qsizetype(previous->m_all.size()); ++i) {
            // If an id occurs twice, the last position wins; the comparison of whole records below
            // keeps a wrong match from being reused.
            known.insert(value(previous->m_all[size_t(i)].record, QStringLiteral("id")), i);
        }
    }
    auto out = std::make_shared<CalendarBookings>();
    out->m_all.reserve(size_t(bookings.size()));
    for (const QJsonObject& booking : bookings) {
        const auto was = known.constFind(value(booking, QStringLiteral("id")));
        // The same id is not enough. Any difference in the record, even in a field not read here,
        // makes the booking be read again.
        if (was != known.constEnd() && previous->m_all[size_t(*was)].record == booking) {
            // What was read of it stands; the record is the new dashboard's,
            // so the previous one can be let go.
            out->m_all.push_back(previous->m_all[size_t(*was)]);
            out->m_all.back().record = booking;
            ++out->m_reused;
        } else {
            out->m_all.push_back(CalendarBooking::of(booking));
        }
    }
    const qint64 anyTime = 0;
    for (qsizetype i = 0; i < qsizetype(out->m_all.size()); ++i) {
        const CalendarBooking& b = out->m_all[size_t(i)];
        out->m_byVenue[b.venueId].push_back(i);
        // Bookings that can never keep a room taken are left out of the rooms'
        // lists; one completed by hand without an end is kept (it depends on now).
        if (!b.occupyingAt(anyTime) && !b.occupyingAt(std::numeric_limits<qint64>::max())) {
            continue;
        }
        QStringList rooms{b.roomId};
        for (const QString& id : b.roomIds) {
            // A room named in both "roomId" and "roomIds" is listed once; otherwise the booking
            // would count twice in that room's cells.
            if (!rooms.contains(id)) {
                rooms.append(id);
            }
        }
        for (const QString& id : std::as_const(rooms)) {
            out->m_byRoom[roomKey(b.venueId, id)].push_back(i);
        }
    }
    const auto& all = out->m_all;
    for (std::vector<qsizetype>& venue : out->m_byVenue) {
        // The order is that of the texts, not of parsed times, and equal texts keep the
        // dashboard's order. Only the positions move, so the room lists stay correct.
        std::stable_sort(venue.begin(), venue.end(), [&all](qsizetype x, qsizetype y) {
            return all[size_t(x)].startText < all[size_t(y)].startText;
        });
    }
    return out;
}

const std::vector<qsizetype>& CalendarBookings::venue(const QString& venueId) const {
    // An unknown venue gets a shared empty list, so the returned reference is valid and callers
    // need no null check.
    static const std::vector<qsizetype> none;
    const auto it = m_byVenue.constFind(venueId);
    return it == m_byVenue.constEnd() ? none : *it;
}

const std::vector<qsizetype>& CalendarBookings::room(const QString& venueId,
                                                     const QString& roomId) const {
    static const std::vector<qsizetype> none;
    const auto it = m_byRoom.constFind(roomKey(venueId, roomId));
    return it == m_byRoom.constEnd() ? none : *it;
}

void registerCalendarBookings(SectionRegistry& registry) {
    registry.addPreparer(kCalendarBookingsKey, [](const QJsonObject& dashboard,
                                                  const std::shared_ptr<const void>& previous) {
        // On the first dashboard there may be no previous preparation; the null pointer passes
        // through the cast and every booking is then read.
        return std::shared_ptr<const void>(CalendarBookings::of(
            dashboard, static_cast<const CalendarBookings*>(previous.get())));
    });
}

std::shared_ptr<const CalendarBookings> preparedCalendarBookings(const OwnerMobile& root) {
    return std::static_pointer_cast<const CalendarBookings>(
        root.dashboardPrepared(kCalendarBookingsKey));
}
