/*
 * Asks for a range of days through the shared day chooser, bounded by the root's current Tashkent
 * day, and converts the answer to the personnel screen's range type.
 */
#include "staff/ui/date_range_picker.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/ui/choose_day.h"

QCoro::Task<std::optional<personnel::DateRange>>
chooseDateRange(OwnerMobile& root, std::optional<personnel::DateRange> initial, QWidget* parent) {
    const QDate today = tashkentDay(root.now());
    std::optional<QDate> first;
    std::optional<QDate> last;
    if (initial) {
        first = initial->first;
        last = initial->last;
    }
    // Named first: the task must not be a temporary of the awaited expression.
    QCoro::Task<std::optional<DayRange>> choosing =
        chooseDayRange(root, first, last, QDate(2000, 1, 1), today, parent);
    const std::optional<DayRange> chosen = co_await std::move(choosing);
    // No value means dismissed, so a caller should keep its present range and not clear it.
    if (!chosen) {
        co_return std::nullopt;
    }
    co_return personnel::DateRange{chosen->first, chosen->last};
}
