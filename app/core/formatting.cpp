/*
 * Converts between raw record values and the texts on screen. Numbers are rounded, printed without
 * an exponent and grouped by three; dates are parsed, moved to UTC and shifted by the fixed
 * offset, so that the text functions only read the fields of the result. The shifted values still
 * carry Qt::UTC, so nothing in their type tells them from real instants: a caller must know which
 * kind it holds, or the offset is applied twice.
 */
#include "core/formatting.h"

#include "core/owner_mobile.h"
#include "core/records.h"

#include <algorithm>
#include <cmath>

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Puts a space after every digit that is followed by a whole number of
// three-digit groups up to the end of the text, the rule
// (\d)(?=(\d{3})+$) → "\1 ". Only the run of digits that ends the text is
// touched: "-1234" → "-1 234", "12a3456" → "12a3 456".
QString groupTrailingDigits(const QString& text) {
    qsizetype runStart = text.size();
    while (runStart > 0 && isAsciiDigit(text.at(runStart - 1))) {
        --runStart;
    }
    QString grouped;
    grouped.reserve(text.size() + (text.size() - runStart) / 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        grouped += text.at(i);
        const qsizetype following = text.size() - 1 - i;
        // For "1234567" the digits with 6 and 3 characters after them get a space, giving "1 234
        // 567"; the last digit has 0 after it, so no trailing space appears.
        if (i >= runStart && following > 0 && following % 3 == 0) {
            grouped += u' ';
        }
    }
    return grouped;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formattedNumber(double n) {
    if (!std::isfinite(n)) {
        n = 0;
    }
    double whole = std::round(n); // halves away from zero
    if (whole == 0) {
        whole = 0; // no "-0" for small negative sums
    }
    // Format 'f' keeps large sums in plain digits; the default format would turn 10000000 into
    // "1e+07", which cannot be grouped.
    return groupTrailingDigits(QString::number(whole, 'f', 0));
}

QString OwnerMobile::currency() const {
    return t(QStringLiteral("so‘m"));
}

QString OwnerMobile::amount(double sum) const {
    return formattedNumber(sum) + QLatin1Char(' ') + currency();
}

double bookingTotal(const QJsonObject& booking) {
    const QString finalTotal = QStringLiteral("finalTotal");
    // Tests presence, not size: a finalTotal of 0 still wins over total.
    const QJsonValue final = booking.value(finalTotal);
    if (!final.isUndefined() && !final.isNull()) {
        return number(booking, finalTotal);
    }
    return number(booking, QStringLiteral("total"));
}

QDateTime tashkentNow() {
    return QDateTime::currentDateTimeUtc().addSecs(kTashkentOffsetSeconds);
}

QDateTime tashkentTime(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

// Only the date and time fields are read, so the argument's own time zone has no effect: 01:30 on
// 6 March gives 20:30 UTC on 5 March.
QDateTime utcFromTashkent(const QDateTime& tashkent) {
    return QDateTime(tashkent.date(), tashkent.time(), Qt::UTC).addSecs(-kTashkentOffsetSeconds);
}

std::optional<QDateTime> bookingDate(const QJsonObject& record, const QString& key) {
    const QString text = value(record, key);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Qt reads "Z" and "+hh:mm" / "+hhmm" / "+hh" in that zone and a text
    // without a zone in the local one.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    // "2025-03-05T20:30:00Z" becomes 01:30 on 6 March, so the calendar day may change here.
    const QDateTime tashkent = parsed.toUTC().addSecs(kTashkentOffsetSeconds);
    if (!tashkent.isValid()) {
        return std::nullopt;
    }
    return tashkent;
}

QString dayText(const QDateTime& time) {
    const QDate d = time.date();
    return twoDigits(d.day()) + u'.' + twoDigits(d.month()) + u'.' + QString::number(d.year());
}

QString timeText(const QDateTime& time) {
    const QTime t = time.time();
    return twoDigits(t.hour()) + u':' + twoDigits(t.minute());
}

QString dateText(const std::optional<QDateTime>& time) {
    if (!time) {
        return QStringLiteral("—");
    }
    return dayText(*time) + QStringLiteral(" · ") + timeText(*time);
}

// Signs and decimal marks go as well: "-1 200,50" becomes "120050". Leading zeros stay.
QString managementPriceDigits(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            digits += c;
        }
    }
    return digits;
}

QString managementPriceDisplay(const QString& text) {
    return groupTrailingDigits(managementPriceDigits(text));
}

// Expects a real instant; a value from tashkentNow() or bookingDate() is already shifted and would
// move five hours too far.
QDate tashkentDay(const QDateTime& instant) {
    return instant.toUTC().addSecs(kTashkentOffsetSeconds).date();
}

DayChooser dayChooser(const std::optional<QDate>& initial, const QDate& today,
                      const QString& language) {
    DayChooser chooser;
    chooser.initial = initial && initial->isValid() ? *initial : today;
    const int year = chooser.initial.year();
    // Widens the range so that it always holds the initial date: 2019 gives 1 January 2019 as the
    // first day, while 2025 gives 1 January 2020.
    chooser.first = QDate(std::min(year, 2020), 1, 1);
    chooser.last = QDate(std::max(year, 2100), 12, 31);
    chooser.locale = language == QLatin1String("ru") ? QStringLiteral("ru") : QStringLiteral("uz");
    return chooser;
}
