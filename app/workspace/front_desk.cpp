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
    return {start, start.addSecs(24 * 60 * 60)};
}

bool today(const QDateTime& instant, const DeskDay& day) {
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
    d.waiting = d.status == bookingStatus::confirmed && !isSet(b, QStringLiteral("checkedInAt")) &&
                !isSet(b, QStringLiteral("noShowAt"));
    d.checkInOffered =
        texts(b, QStringLiteral("frontDeskActions")).contains(QStringLiteral("check-in"));
    d.inHouse = ::inHouse(b);
    return d;
}

std::shared_ptr<const FrontDeskBookings> FrontDeskBookings::of(const QJsonObject& dashboard) {
    return of(records(dashboard.value(QStringLiteral("bookings"))));
}

std::shared_ptr<const FrontDeskBookings> FrontDeskBookings::of(const QList<QJsonObject>& bookings) {
    auto out = std::make_shared<FrontDeskBookings>();
    QHash<QString, std::vector<std::pair<QString, DeskBooking>>> read;
    for (const QJsonObject& b : bookings) {
        if (!calendarBlock(b)) {
            read[value(b, QStringLiteral("venueId"))].emplace_back(value(b, QStringLiteral("start")),
                                                                   DeskBooking::of(b));
        }
    }
    for (auto it = read.begin(); it != read.end(); ++it) {
        auto& list = *it;
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<DeskBooking>& venue = out->m_venues[it.key()];
        venue.reserve(list.size());
        for (auto& entry : list) {
            venue.push_back(std::move(entry.second));
        }
    }
    return out;
}

const std::vector<DeskBooking>& FrontDeskBookings::venue(const QString& venueId) const {
    static const std::vector<DeskBooking> none;
    const auto it = m_venues.constFind(venueId);
    return it == m_venues.constEnd() ? none : *it;
}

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
    return frontDeskListsOf(desk, tashkentNow);
}

FrontDeskLists frontDeskListsOf(const std::vector<DeskBooking>& desk, const QDateTime& tashkentNow) {
    const DeskDay day = deskDay(tashkentNow);
    FrontDeskLists l;
    l.desk.reserve(qsizetype(desk.size()));
    std::vector<const DeskBooking*> departures;
    for (const DeskBooking& b : desk) {
        l.desk.append(b.record);
        if (b.conflict) {
            l.overlaps.append(b.record);
        }
        if (b.status == bookingStatus::pending) {
            l.fresh.append(b.record);
        }
        if (b.waiting && ((b.start && today(*b.start, day)) || b.checkInOffered)) {
            l.arrivals.append(b.record);
        }
        if (b.inHouse) {
            l.inHouse.append(b.record);
            if (b.end && *b.end < day.end) {
                departures.push_back(&b);
            }
        }
    }
    std::stable_sort(departures.begin(), departures.end(),
                     [](const DeskBooking* x, const DeskBooking* y) { return x->endText < y->endText; });
    for (const DeskBooking* b : departures) {
        l.departures.append(b->record);
    }
    l.latest.reserve(l.desk.size());
    std::copy(l.desk.crbegin(), l.desk.crend(), std::back_inserter(l.latest));
    return l;
}

namespace {
const QString kFrontDeskKey = QStringLiteral("workspace.frontDesk");
} // namespace

void registerFrontDesk(SectionRegistry& registry) {
    registry.addPreparer(kFrontDeskKey,
                         [](const QJsonObject& dashboard, const std::shared_ptr<const void>&) {
                             return std::shared_ptr<const void>(FrontDeskBookings::of(dashboard));
                         });
}

std::shared_ptr<const FrontDeskBookings> preparedFrontDesk(const OwnerMobile& root) {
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
    block.count = bookings.size();
    block.header = t(label) + kSep + QString::number(block.count);
    for (int i = 0; i < bookings.size() && i < limit; ++i) {
        const QJsonObject& b = bookings[i];
        const auto start = bookingDate(b, QStringLiteral("start"));
        const QString when =
            start ? dayText(*start) + kSep + timeText(*start) : QStringLiteral("—");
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
