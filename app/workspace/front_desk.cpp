/*
 * Sorts a venue's bookings into the front desk's lists and turns these into cards. The preparer
 * registered here reads each dashboard into a FrontDeskBookings, reusing what the previous one had
 * read of unchanged bookings. Each DeskVenue in it builds the lists that do not depend on the day
 * once, in its constructor; lists() then adds arrivals and departures for the given time.
 * frontDeskBlocks() turns the result into cards with translated headers and a limited number of
 * rows. Registration must come first, since preparedFrontDesk() looks the result up under the same
 * key.
 */
#include "workspace/front_desk.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "shell/section_registry.h"

#include <algorithm>
#include <iterator>

namespace {

const QString kSep = QStringLiteral(" · ");

} // namespace

DeskDay deskDay(const QDateTime& tashkentNow) {
    const QDateTime start = tashkentTime(tashkentNow.date(), QTime(0, 0));
    // Tashkent keeps one UTC offset all year, so 24 hours after midnight is the next midnight.
    return {start, start.addSecs(24 * 60 * 60)};
}

bool today(const QDateTime& instant, const DeskDay& day) {
    // The end is exclusive, so a start at exactly 00:00 tomorrow belongs to tomorrow only and no
    // instant falls into two days.
    return instant >= day.start && instant < day.end;
}

bool inHouse(const QJsonObject& booking) {
    const QString status = value(booking, QStringLiteral("status"));
    return isSet(booking, QStringLiteral("checkedInAt")) &&
           !isSet(booking, QStringLiteral("checkedOutAt")) &&
           (status == bookingStatus::confirmed || status == bookingStatus::completed);
}

DeskBooking DeskBooking::of(const QJsonObject& b) {
    DeskBooking d;
    d.record = b;
    d.status = value(b, QStringLiteral("status"));
    d.endText = value(b, QStringLiteral("end"));
    d.start = bookingDate(b, QStringLiteral("start"));
    d.end = bookingDate(b, QStringLiteral("end"));
    d.conflict = flag(b, QStringLiteral("channelConflict"));
    // A confirmed booking leaves the waiting state as soon as either check-in or no-show is
    // recorded, whatever its start says.
    d.waiting = d.status == bookingStatus::confirmed && !isSet(b, QStringLiteral("checkedInAt")) &&
                !isSet(b, QStringLiteral("noShowAt"));
    d.checkInOffered =
        texts(b, QStringLiteral("frontDeskActions")).contains(QStringLiteral("check-in"));
    // The leading :: is needed: inside the struct the plain name finds the bool member, which
    // hides the free function.
    d.inHouse = ::inHouse(b);
    return d;
}

std::shared_ptr<const FrontDeskBookings> FrontDeskBookings::of(const QJsonObject& dashboard,
                                                               const FrontDeskBookings* previous) {
    return of(records(dashboard.value(QStringLiteral("bookings"))), previous);
}

std::shared_ptr<const FrontDeskBookings> FrontDeskBookings::of(const QList<QJsonObject>& bookings,
                                                               const FrontDeskBookings* previous) {
    // Where each booking of the previous preparation sits, by id.
    QHash<QString, const DeskBooking*> known;
    // The map points into the previous preparation, which must therefore stay alive and unchanged
    // during this call. The result copies what it takes over and keeps no pointer to it. Without a
    // previous one every booking is read afresh.
    if (previous != nullptr) {
        for (const DeskVenue& venue : previous->m_venues) {
            for (const DeskBooking& d : venue.bookings()) {
                known.insert(value(d.record, QStringLiteral("id")), &d);
            }
        }
    }
    auto out = std::make_shared<FrontDeskBookings>();
    // By venue id, each booking beside its "start" text, so that sorting compares ready strings
    // instead of looking into the JSON for every comparison.
    QHash<QString, std::vector<std::pair<QString, DeskBooking>>> read;
    for (const QJsonObject& b : bookings) {
        if (calendarBlock(b)) {
            continue;
        }
        auto& venue = read[value(b, QStringLiteral("venueId"))];
        const auto was = known.constFind(value(b, QStringLiteral("id")));
        // An equal id is not enough: the whole record must match, so any changed field forces a
        // new reading. This also covers a repeated id, where the map holds just the last booking
        // inserted.
        if (was != known.constEnd() && (*was)->record == b) {
            // What was read of it stands; the record is the new dashboard's,
            // so the previous one can be let go.
            DeskBooking d = **was;
            d.record = b;
            venue.emplace_back(value(b, QStringLiteral("start")), std::move(d));
            ++out->m_reused;
        } else {
            venue.emplace_back(value(b, QStringLiteral("start")), DeskBooking::of(b));
        }
    }
    for (auto it = read.begin(); it != read.end(); ++it) {
        auto& list = *it;
        // The sort is stable, so bookings with the same start text keep the dashboard's order.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<DeskBooking> venue;
        venue.reserve(list.size());
        for (auto& entry : list) {
            venue.push_back(std::move(entry.second));
        }
        // Only the reading of single bookings is reused; the venue's lists are built anew for
        // every dashboard.
        out->m_venues.insert(it.key(), DeskVenue(std::move(venue)));
    }
    return out;
}

const DeskVenue& FrontDeskBookings::venue(const QString& venueId) const {
    // A shared empty venue lets the function return a reference for unknown ids too. A reference
    // to a found venue lives only as long as this object.
    static const DeskVenue none;
    const auto it = m_venues.constFind(venueId);
    return it == m_venues.constEnd() ? none : *it;
}

// Expects the bookings already sorted by start and free of closed times; the lists take over that
// order without checking. One pass fills them, and a booking may land in several. The waiting and
// staying bookings are kept as indices, which stay right when the venue is copied, whereas
// pointers would still refer to the old vector.
DeskVenue::DeskVenue(std::vector<DeskBooking> bookings) : m_bookings(std::move(bookings)) {
    FrontDeskLists& l = m_fixed;
    l.desk.reserve(qsizetype(m_bookings.size()));
    for (std::size_t i = 0; i < m_bookings.size(); ++i) {
        const DeskBooking& b = m_bookings[i];
        l.desk.append(b.record);
        if (b.conflict) {
            l.overlaps.append(b.record);
        }
        if (b.status == bookingStatus::pending) {
            l.fresh.append(b.record);
        }
        if (b.waiting) {
            m_waiting.push_back(i);
        }
        if (b.inHouse) {
            l.inHouse.append(b.record);
            // lists() dereferences the end of every staying booking without a test, so one without
            // a readable end must not get in here. It still counts as in house.
            if (b.end) {
                m_staying.push_back(i);
            }
        }
    }
    std::stable_sort(m_staying.begin(), m_staying.end(), [this](std::size_t x, std::size_t y) {
        return m_bookings[x].endText < m_bookings[y].endText;
    });
    l.latest.reserve(l.desk.size());
    // A plain reversal of the start order, so bookings with equal starts also appear in reverse
    // here.
    std::copy(l.desk.crbegin(), l.desk.crend(), std::back_inserter(l.latest));
}

FrontDeskLists DeskVenue::lists(const QDateTime& tashkentNow) const {
    const DeskDay day = deskDay(tashkentNow);
    // Works on a copy, so the prepared lists stay without arrivals and departures and the next
    // call starts clean.
    FrontDeskLists l = m_fixed;
    for (const std::size_t i : m_waiting) {
        const DeskBooking& b = m_bookings[i];
        // An offered check-in is enough by itself: such a booking is listed even when its start is
        // on another day or cannot be read.
        if ((b.start && today(*b.start, day)) || b.checkInOffered) {
            l.arrivals.append(b.record);
        }
    }
    for (const std::size_t i : m_staying) {
        const DeskBooking& b = m_bookings[i];
        // There is no lower bound. On 15 March a guest whose end was 14 March is still listed,
        // while an end at 00:00 on 16 March is not.
        if (*b.end < day.end) {
            l.departures.append(b.record);
        }
    }
    return l;
}

// The direct way without a preparation: it reads every booking on each call and treats the whole
// list as one venue, so the caller must pass a single venue's bookings.
FrontDeskLists frontDeskLists(const QList<QJsonObject>& bookings, const QDateTime& tashkentNow) {
    std::vector<DeskBooking> desk;
    for (const QJsonObject& b : bookings) {
        if (!calendarBlock(b)) {
            desk.push_back(DeskBooking::of(b));
        }
    }
    std::stable_sort(desk.begin(), desk.end(), [](const DeskBooking& x, const DeskBooking& y) {
        return value(x.record, QStringLiteral("start")) < value(y.record, QStringLiteral("start"));
    });
    return DeskVenue(std::move(desk)).lists(tashkentNow);
}

namespace {
const QString kFrontDeskKey = QStringLiteral("workspace.frontDesk");
} // namespace

void registerFrontDesk(SectionRegistry& registry) {
    registry.addPreparer(kFrontDeskKey, [](const QJsonObject& dashboard,
                                           const std::shared_ptr<const void>& previous) {
        // The registry handles results as untyped pointers. The cast back relies on this key
        // holding nothing but what this preparer returned; a null previous stays null and means a
        // full reading.
        return std::shared_ptr<const void>(FrontDeskBookings::of(
            dashboard, static_cast<const FrontDeskBookings*>(previous.get())));
    });
}

std::shared_ptr<const FrontDeskBookings> preparedFrontDesk(const OwnerMobile& root) {
    // The cast is unchecked and relies on the preparer above storing this type under the same key.
    return std::static_pointer_cast<const FrontDeskBookings>(root.dashboardPrepared(kFrontDeskKey));
}

bool pendingColours(const DeskBlock& block) {
    return block.pending && block.count > 0;
}

QColor pendingIconColor(const QString& appearance) {
    return appearance == QLatin1String("dark") ? QColor(0xFF, 0xD1, 0x81)
                                               : QColor(0x80, 0x50, 0x00);
}

DeskBlock deskBlock(const QString& label, const QString& icon, const QList<QJsonObject>& bookings,
                    int limit, bool pending, const QString& scope, const Translate& t) {
    DeskBlock block;
    block.label = label;
    block.icon = icon;
    block.pending = pending;
    // The count covers the whole list, not the rows shown: 25 bookings with a limit of 20 give a
    // header ending in 25 above 20 rows.
    block.count = bookings.size();
    block.header = t(label) + kSep + QString::number(block.count);
    for (int i = 0; i < bookings.size() && i < limit; ++i) {
        const QJsonObject& b = bookings[i];
        const auto start = bookingDate(b, QStringLiteral("start"));
        const QString when =
            start ? dayText(*start) + kSep + timeText(*start) : QStringLiteral("—");
        // One booking can be in several cards, such as arrivals and latest, so the label is part
        // of the key to keep the rows apart. It is the untranslated label, so keys do not change
        // with the language.
        block.rows.append(
            {QStringLiteral("desk-") + label + QLatin1Char('-') + value(b, QStringLiteral("id")),
             roomText(b, scope, t), when + kSep + statusLabel(b, t), b});
    }
    return block;
}

QList<DeskBlock> frontDeskBlocks(const FrontDeskLists& lists, const QString& scope,
                                 const Translate& t) {
    QList<DeskBlock> out;
    if (!lists.overlaps.isEmpty()) {
        out.append(deskBlock(QStringLiteral("Bandliklar ustma-ust tushdi"),
                             QStringLiteral("warning"), lists.overlaps, 20, false, scope, t));
    }
    // This card and the three after it appear even when empty, with a count of 0. It alone is
    // marked pending, and pendingColours() also asks for a count above 0, so an empty one keeps
    // the normal colours.
    out.append(deskBlock(QStringLiteral("Yangi bronlar"), QStringLiteral("notifications"),
                         lists.fresh, 10, true, scope, t));
    out.append(deskBlock(QStringLiteral("Bugun keladiganlar"), QStringLiteral("login"),
                         lists.arrivals, 20, false, scope, t));
    out.append(deskBlock(QStringLiteral("Bugun chiqadiganlar"), QStringLiteral("logout"),
                         lists.departures, 20, false, scope, t));
    out.append(deskBlock(QStringLiteral("Hozir joylashganlar"), QStringLiteral("bed"),
                         lists.inHouse, 20, false, scope, t));
    if (!lists.desk.isEmpty()) {
        out.append(deskBlock(QStringLiteral("So‘nggi bronlar"), QStringLiteral("list"),
                             lists.latest, 20, false, scope, t));
    }
    return out;
}

QString frontDeskDayLine(const QDateTime& tashkentNow, const Translate& t) {
    return t(QStringLiteral("Bugun")) + kSep + dayText(tashkentNow);
}
