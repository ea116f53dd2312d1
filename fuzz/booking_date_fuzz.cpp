// Reading the service's date-times: any text (or number) in a record's field
// either gives none or a valid Tashkent time that reads back the same when
// it is written out as the UTC instant it stands for. Inputs starting with
// 's' are built into texts shaped like date-times, so that the fuzzer reaches
// the accepted forms and their edges and not only rejections.

#include "core/formatting.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Reads numbers from the fuzzer's bytes; zeros once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int below(int bound) {
        int n = 0;
        for (int range = 1; range < bound; range *= 256) {
            n = n * 256 + next();
        }
        return bound <= 0 ? 0 : n % bound;
    }

private:
    uint8_t next() {
        if (m_size == 0) {
            return 0;
        }
        --m_size;
        return *m_data++;
    }
    const uint8_t* m_data;
    size_t m_size;
};

QString padded(int n, int width) {
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// A date-time text shaped like the service's, with every field allowed a
// little past its range and the optional parts left out or varied.
QString dateTimeText(Bytes& in) {
    QString text = padded(in.below(10000), 4) + u'-' + padded(in.below(14), 2) + u'-' +
                   padded(in.below(33), 2);
    if (in.below(6) == 0) {
        return text;
    }
    static const char16_t separators[] = {u'T', u't', u' ', u'_'};
    text += QChar(separators[in.below(4)]) + padded(in.below(26), 2);
    const int parts = in.below(4); // hours, minutes, seconds, fraction
    if (parts >= 1) {
        text += u':' + padded(in.below(61), 2);
    }
    if (parts >= 2) {
        text += u':' + padded(in.below(62), 2);
    }
    if (parts >= 3) {
        text += QChar(in.below(2) == 0 ? u'.' : u',');
        const int digits = 1 + in.below(9);
        for (int i = 0; i < digits; ++i) {
            text += QChar(u'0' + in.below(10));
        }
    }
    switch (in.below(6)) {
    case 0:
        break; // local time
    case 1:
        text += u'Z';
        break;
    case 2:
        text += u'z';
        break;
    default: {
        text += QChar(in.below(2) == 0 ? u'+' : u'-') + padded(in.below(26), 2);
        const int form = in.below(3);
        if (form == 1) {
            text += u':' + padded(in.below(61), 2);
        } else if (form == 2) {
            text += padded(in.below(61), 2);
        }
    }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString key = QStringLiteral("at");
    QJsonObject record;
    if (size == sizeof(double) + 1 && data[0] == 'n') {
        double n;
        std::memcpy(&n, data + 1, sizeof n);
        record.insert(key, n);
    } else if (size > 0 && data[0] == 's') {
        Bytes in(data + 1, size - 1);
        record.insert(key, dateTimeText(in));
    } else {
        record.insert(key, QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    }

    const std::optional<QDateTime> tashkent = bookingDate(record, key);
    if (!tashkent) {
        require(dateText(tashkent) == QStringLiteral("—"));
        return 0;
    }
    require(tashkent->isValid());
    require(tashkent->timeSpec() == Qt::UTC);

    const QDateTime instant = utcFromTashkent(*tashkent);
    require(instant.secsTo(*tashkent) == kTashkentOffsetSeconds);
    const int year = instant.date().year();
    if (year >= 1 && year <= 9999) {
        QJsonObject again;
        again.insert(key, instant.toString(Qt::ISODateWithMs));
        const std::optional<QDateTime> back = bookingDate(again, key);
        require(back.has_value() && *back == *tashkent);
        require(back->time() == tashkent->time() && back->date() == tashkent->date());
    }

    const QString text = dateText(tashkent);
    require(text == dayText(*tashkent) + QStringLiteral(" · ") + timeText(*tashkent));
    require(timeText(*tashkent).size() == 5);
    return 0;
}
