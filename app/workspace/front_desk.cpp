#include "workspace/front_desk.h"

#include "core/formatting.h"
#include "core/records.h"

#include <algorithm>

namespace {

const QString kSep = QStringLiteral(" · ");

QList<QJsonObject> sortedBy(QList<QJsonObject> list, const QString& key) {
    std::stable_sort(list.begin(), list.end(), [&key](const QJsonObject& x, const QJsonObject& y) {
        return value(x, key) < value(y, key);
    });
    return list;
}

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

FrontDeskLists frontDeskLists(const QList<QJsonObject>& bookings, const QDateTime& tashkentNow) {
    const DeskDay day = deskDay(tashkentNow);
    FrontDeskLists l;
    for (const QJsonObject& b : bookings) {
        if (!calendarBlock(b)) {
            l.desk.append(b);
        }
    }
    l.desk = sortedBy(l.desk, QStringLiteral("start"));
    for (const QJsonObject& b : l.desk) {
        const QString status = value(b, QStringLiteral("status"));
        if (flag(b, QStringLiteral("channelConflict"))) {
            l.overlaps.append(b);
        }
        if (status == bookingStatus::pending) {
            l.fresh.append(b);
        }
        if (status == bookingStatus::confirmed && !isSet(b, QStringLiteral("checkedInAt")) &&
            !isSet(b, QStringLiteral("noShowAt"))) {
            const auto start = bookingDate(b, QStringLiteral("start"));
            if ((start && today(*start, day)) ||
                texts(b, QStringLiteral("frontDeskActions")).contains(QStringLiteral("check-in"))) {
                l.arrivals.append(b);
            }
        }
        if (inHouse(b)) {
            l.inHouse.append(b);
            const auto end = bookingDate(b, QStringLiteral("end"));
            if (end && *end < day.end) {
                l.departures.append(b);
            }
        }
    }
    l.departures = sortedBy(l.departures, QStringLiteral("end"));
    l.latest = l.desk;
    std::reverse(l.latest.begin(), l.latest.end());
    return l;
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
