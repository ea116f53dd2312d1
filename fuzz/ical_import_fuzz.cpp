// The demo service's iCalendar import (libical) over any text: it answers
// whether the calendar was read and the busy periods within the window, never
// more than the limit and each one ending after it starts. Recurring events
// with huge counts or tiny steps must end within the fuzzer's time limit.

#include "../service/ical.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    // The window a room's calendar is read for: a year and a half from a fixed day.
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to = from.addDays(540);
    constexpr int limit = 50;
    const IcalRead read = readIcal(text, from, to, limit);
    if (!read.ok) {
        require(!read.error.isEmpty() && read.periods.isEmpty());
        return 0;
    }
    require(read.periods.size() <= limit);
    for (const IcalPeriod& period : read.periods) {
        require(period.start.isValid() && period.end.isValid() && period.end > period.start);
    }
    return 0;
}
