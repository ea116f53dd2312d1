#pragma once

#include "workspace/booking_vocabulary.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class OwnerMobile;
class OwnerWorkspace;

// The overview of the reports section: figures and two small bar charts over
// the report bookings (the booking list's filtered bookings without closed
// times, of venues whose reports the user may read).

struct OverviewFigure {
    QString label; // untranslated
    double value = 0;
};
// "Jami bronlar", "Kutilayotgan", "Tasdiqlangan", "Yakunlangan", "Mehmonlar"
// and "Bron summasi (so‘m)"; the sum is left out for staff when no booking of
// the list carries "total".
QList<OverviewFigure> overviewFigures(const QList<QJsonObject>& bookings, bool staff);

struct ChartEntry {
    QString label; // from the data, shown as given
    double value = 0;
    bool operator==(const ChartEntry&) const = default;
};
// Bookings per Tashkent month ("2026-03"): the six latest months, oldest first.
QList<ChartEntry> monthEntries(const QList<QJsonObject>& bookings);
// Dish quantities over the active bookings: the six largest, largest first
// (equal counts by name).
QList<ChartEntry> dishEntries(const QList<QJsonObject>& bookings);
// The figures and both charts of one list, as the view shows them. Reads
// nothing but its arguments, so it may run on any thread.
struct BookingOverview {
    QList<OverviewFigure> figures;
    QList<ChartEntry> months;
    QList<ChartEntry> dishes;
};
BookingOverview bookingOverview(const QList<QJsonObject>& bookings, bool staff);
// The largest value, or 1 when that is below 1 or there is none.
double chartScale(const QList<ChartEntry>& entries);
// A bar's filled share: value / scale within 0 … 1.
double chartShare(double value, double scale);

// Figure columns for the width: 6 from 830, 3 from 510, otherwise 2; and the
// width of one figure with gaps of 8.
int figureColumns(double width);
double figureWidth(double width);
// The two charts side by side from a content width of 640.
bool chartsSideBySide(double contentWidth);

// The report bookings of the workspace now, in the booking list's order.
QList<QJsonObject> reportBookings(const OwnerMobile& root, const OwnerWorkspace& workspace);
