#include "calendar/all_venues_calendar.h"

#include "calendar/owner_calendar.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"

#include <QHash>

namespace {

const QString kSep = QStringLiteral(" · ");

bool truthy(const QJsonObject& r, const QString& key) {
    return r.value(key) == QJsonValue(true);
}

bool byTheNight(const QJsonObject& venue) {
    const QString type = value(venue, QStringLiteral("managementType"));
    return type == QLatin1String("dacha") || type == QLatin1String("resort");
}

QString momentText(const std::optional<QDateTime>& time) {
    return time ? dayText(*time) + kSep + timeText(*time) : QStringLiteral("—");
}

} // namespace

AllVenuesCalendar::AllVenuesCalendar(const QDateTime& tashkentNow) : m_day(tashkentNow.date()) {
    m_data.now = tashkentNow;
}

void AllVenuesCalendar::sync(const OwnerMobile& root) {
    AllVenuesData d;
    d.venues = root.allOwnedVenues();
    if (root.dashboard()) {
        d.bookings = records(root.dashboard()->value(QStringLiteral("bookings")));
    }
    d.canRead = [&root](const QJsonObject& venue) {
        return root.permit(venue, QStringLiteral("booking.read"));
    };
    d.now = tashkentFromUtc(root.now());
    m_data = std::move(d);
}

QList<QDate> AllVenuesCalendar::days() const {
    QList<QDate> out;
    for (int i = 0; i < 7; ++i) {
        out.append(m_day.addDays(i));
    }
    return out;
}

QString AllVenuesCalendar::periodText() const {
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
        if ((!m_data.canRead || m_data.canRead(v)) && !truthy(v, QStringLiteral("archived")) &&
            !truthy(v, QStringLiteral("draft"))) {
            out.append(v);
        }
    }
    return out;
}

QList<QJsonObject> AllVenuesCalendar::occupyingBookings() const {
    QList<QJsonObject> out;
    for (const QJsonObject& b : m_data.bookings) {
        if (occupying(b, m_data.now)) {
            out.append(b);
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
    return cellOver(row, day, occupyingBookings(), t);
}

QList<QList<AllVenuesCell>> AllVenuesCalendar::cells(const Translate& t) const {
    // Bookings by venue first, so a large account costs one pass per venue.
    QHash<QString, QList<QJsonObject>> byVenue;
    for (const QJsonObject& b : occupyingBookings()) {
        byVenue[value(b, QStringLiteral("venueId"))].append(b);
    }
    const QList<QDate> week = days();
    QList<QList<AllVenuesCell>> out;
    for (const AllVenuesRow& row : rows()) {
        const QList<QJsonObject> mine = byVenue.value(value(row.venue, QStringLiteral("id")));
        QList<AllVenuesCell> line;
        for (const QDate& d : week) {
            line.append(cellOver(row, d, mine, t));
        }
        out.append(line);
    }
    return out;
}

AllVenuesBookingText allVenuesBookingText(const QJsonObject& booking, const Translate& t) {
    return {statusLabel(booking, t), momentText(bookingDate(booking, QStringLiteral("start"))) +
                                         QStringLiteral(" – ") +
                                         momentText(bookingDate(booking, QStringLiteral("end")))};
}
