/*
 * Works out the figures, chart entries and booking rows of an overview from what is passed in,
 * keeping nothing between calls. bookingOverview runs three separate passes over one list;
 * chartScale gives the value that chartShare divides by to get an entry's share from 0 to 1.
 * reportBookings collects the venues whose reports may be read, then filters through the prepared
 * index if there is one and through the raw list otherwise, dropping calendar blocks either way.
 */
#include "workspace/booking_overview.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "shell/owner_workspace.h"
#include "workspace/booking_list.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

BookingOverview bookingOverview(const QList<QJsonObject>& bookings, bool staff) {
    return {overviewFigures(bookings, staff), monthEntries(bookings), dishEntries(bookings)};
}

QList<OverviewFigure> overviewFigures(const QList<QJsonObject>& bookings, bool staff) {
    double pending = 0;
    double confirmed = 0;
    double completed = 0;
    double guests = 0;
    double sum = 0;
    bool totals = false;
    for (const QJsonObject& booking : bookings) {
        const QString status = value(booking, QStringLiteral("status"));
        pending += status == bookingStatus::pending ? 1 : 0;
        confirmed += status == bookingStatus::confirmed ? 1 : 0;
        completed += status == bookingStatus::completed ? 1 : 0;
        // One record with a "total" key is enough, whatever its value or status; without one, the
        // sum is left out for staff.
        totals = totals || booking.contains(QStringLiteral("total"));
        // Guests and money count for active bookings, while the status counts above and the number
        // of bookings cover the whole list.
        if (active(booking)) {
            guests += number(booking, QStringLiteral("guests"));
            sum += bookingTotal(booking);
        }
    }
    QList<OverviewFigure> figures{
        {QStringLiteral("Jami bronlar"), double(bookings.size())},
        {QStringLiteral("Kutilayotgan"), pending},
        {QStringLiteral("Tasdiqlangan"), confirmed},
        {QStringLiteral("Yakunlangan"), completed},
        {QStringLiteral("Mehmonlar"), guests},
    };
    if (!staff || totals) {
        figures.append({QStringLiteral("Bron summasi (so‘m)"), sum});
    }
    return figures;
}

QList<ChartEntry> monthEntries(const QList<QJsonObject>& bookings) {
    QMap<QString, double> months;
    for (const QJsonObject& booking : bookings) {
        if (const std::optional<QDateTime> start = bookingDate(booking, QStringLiteral("start"))) {
            // Year first and two-digit months make text order equal time order, which the cut to
            // six relies on. A month without bookings gets no entry, so the six need not be
            // consecutive.
            months[start->toString(QStringLiteral("yyyy-MM"))] += 1;
        }
    }
    QList<ChartEntry> entries;
    // QMap keeps the keys in ascending order: the last six are the latest.
    const QStringList keys = months.keys();
    // Eight months start at index 2; six or fewer start at 0.
    for (qsizetype i = std::max<qsizetype>(0, keys.size() - 6); i < keys.size(); ++i) {
        entries.append({keys[i], months.value(keys[i])});
    }
    return entries;
}

QList<ChartEntry> dishEntries(const QList<QJsonObject>& bookings) {
    QMap<QString, double> dishes;
    for (const QJsonObject& booking : bookings) {
        if (!active(booking)) {
            continue;
        }
        for (const QJsonObject& item : records(booking.value(QStringLiteral("items")))) {
            dishes[value(item, QStringLiteral("name"))] += number(item, QStringLiteral("quantity"));
        }
    }
    QList<ChartEntry> entries;
    for (auto it = dishes.cbegin(); it != dishes.cend(); ++it) {
        entries.append({it.key(), it.value()});
    }
    // The map yields names in ascending order and the sort is stable, so equal quantities stay
    // ordered by name. The cut to six has to come after it.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ChartEntry& a, const ChartEntry& b) { return a.value > b.value; });
    return entries.mid(0, 6);
}

double chartScale(const QList<ChartEntry>& entries) {
    double largest = 0;
    for (const ChartEntry& entry : entries) {
        largest = std::max(largest, entry.value);
    }
    // At least 1, so that a list of zeros gives shares of 0 and not a division by zero.
    return entries.isEmpty() || largest < 1 ? 1.0 : largest;
}

double chartShare(double value, double scale) {
    return scale > 0 ? std::clamp(value / scale, 0.0, 1.0) : 0.0;
}

int figureColumns(double width) {
    return width >= 830 ? 6 : width >= 510 ? 3 : 2;
}

double figureWidth(double width) {
    const int columns = figureColumns(width);
    // Leaves 8 between columns: a width of 830 gives 6 columns and 5 gaps, so (830 - 40) / 6,
    // about 131.7.
    return std::max(0.0, (width - (columns - 1) * 8) / columns);
}

bool chartsSideBySide(double contentWidth) {
    return contentWidth >= 640;
}

QList<QJsonObject> reportBookings(const OwnerMobile& root, const OwnerWorkspace& workspace) {
    QSet<QString> readable;
    for (const QJsonObject& venue : root.allOwnedVenues()) {
        if (root.permit(venue, QStringLiteral("report.read"))) {
            readable.insert(value(venue, QStringLiteral("id")));
        }
    }
    BookingFilter filter = bookingFilter(workspace);
    // Replaces the root's section, which turns off the owner and platform switches: a report takes
    // in both whatever they are set to.
    filter.section = QStringLiteral("reports");
    QList<QJsonObject> kept;
    if (const std::shared_ptr<const DashboardBookingIndex> prepared = preparedBookingIndex(root)) {
        // The index prepared with the dashboard holds the managed venue's
        // bookings, as the root's `bookings` has them, with what the filters
        // and this list read of each: nothing is worked out again here.
        const QString venue = root.managementVenue();
        // One venue is read on this path, so a single permission test stands for the test per
        // booking further down.
        if (root.venues().isEmpty() || !readable.contains(venue)) {
            return kept;
        }
        const BookingIndex& index = prepared->venue(venue);
        const std::vector<int> positions = index.filtered(filter);
        kept.reserve(qsizetype(positions.size()));
        for (const int i : positions) {
            if (!index.entry(i).block) {
                kept.append(index.bookings().at(i));
            }
        }
        return kept;
    }
    for (const QJsonObject& booking : filteredBookings(root.bookings(), filter)) {
        if (!calendarBlock(booking) &&
            readable.contains(value(booking, QStringLiteral("venueId")))) {
            kept.append(booking);
        }
    }
    return kept;
}
