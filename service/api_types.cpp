/*
 * Helpers shared by the request handlers: they turn refusals into thrown ApiFailure objects, read
 * typed fields from JSON bodies, convert times and make random identifiers. A reader either
 * returns a usable value or throws through one of the fail functions, so a handler can use the
 * result without checking it again. Times travel as UTC, and the Tashkent functions shift by a
 * fixed five hours only to find a local day or to print.
 */
#include "api_types.h"

#include <cmath>

#include <QJsonDocument>

#include <sodium.h>

QJsonObject ApiFailure::body() const {
    QJsonObject o{{QStringLiteral("error"), m_message}};
    // The code key is left out when there is no code, so clients must treat it as optional.
    if (!m_code.isEmpty()) {
        o.insert(QStringLiteral("code"), m_code);
    }
    return o;
}

void failBadRequest(const QString& message, const QString& code) {
    throw ApiFailure(400, message, code);
}

void failValidation(const QString& message, const QString& code) {
    throw ApiFailure(422, message, code);
}

void failForbidden() {
    throw ApiFailure(403, QStringLiteral("Bu amal uchun ruxsatingiz yo‘q."),
                     QStringLiteral("FORBIDDEN"));
}

void failNotFound(const QString& message) {
    throw ApiFailure(404, message, QStringLiteral("NOT_FOUND"));
}

void failConflict(const QString& message, const QString& code) {
    throw ApiFailure(409, message, code);
}

// Always throws, because failValidation never returns; the readers below rely on this and convert
// the value right after the type check.
static void failType(const QString& key) {
    failValidation(QStringLiteral("«%1» maydoni noto‘g‘ri turda.").arg(key),
                   QStringLiteral("FIELD_TYPE"));
}

QString textField(const QJsonObject& body, const QString& key, bool required) {
    const QJsonValue v = body.value(key);
    // A missing key and an explicit null are treated alike. An empty string counts as present, so
    // callers that need content must test for it.
    if (v.isUndefined() || v.isNull()) {
        if (required) {
            failValidation(QStringLiteral("«%1» maydonini to‘ldiring.").arg(key),
                           QStringLiteral("FIELD_MISSING"));
        }
        return {};
    }
    if (!v.isString()) {
        failType(key);
    }
    return v.toString();
}

// Unlike textField with required=false, this keeps "not sent" (nullopt) apart from "sent as an
// empty string".
std::optional<QString> optionalText(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull()) {
        return std::nullopt;
    }
    if (!v.isString()) {
        failType(key);
    }
    return v.toString();
}

bool flagField(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull()) {
        return false;
    }
    if (!v.isBool()) {
        failType(key);
    }
    return v.toBool();
}

qint64 integerField(const QJsonObject& body, const QString& key, qint64 lowest, qint64 highest,
                    std::optional<qint64> fallback) {
    const QJsonValue v = body.value(key);
    // Without a fallback, a missing or null field falls through to the type check and is refused
    // as FIELD_TYPE.
    if ((v.isUndefined() || v.isNull()) && fallback) {
        return *fallback;
    }
    if (!v.isDouble()) {
        failType(key);
    }
    const double d = v.toDouble();
    // The range is checked before the value is converted: a double beyond
    // what qint64 holds (JSON allows 1e400) has no integer value at all.
    if (!(d >= static_cast<double>(lowest) && d <= static_cast<double>(highest)) ||
        !(d > -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d)) {
        failValidation(QStringLiteral("«%1» qiymati %2 va %3 oralig‘idagi butun son bo‘lsin.")
                           .arg(key)
                           .arg(lowest)
                           .arg(highest),
                       QStringLiteral("FIELD_RANGE"));
    }
    return static_cast<qint64>(d);
}

QString isoUtc(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// Text with an offset is normalised: 10:00+05:00 becomes 05:00 UTC. Callers must test isValid().
QDateTime parseInstant(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) {
        t = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!t.isValid() || t.timeSpec() == Qt::LocalTime) {
        // A time without "Z" or an offset is not an instant.
        return {};
    }
    return t.toUTC();
}

// The result is for reading date and time fields only. 20:30 UTC on 1 May reads as 01:30 on 2 May,
// but it is no longer the same instant, so it must not be stored or compared with real times.
QDateTime tashkent(const QDateTime& utc) {
    return utc.toUTC().addSecs(5 * 3600);
}

QString tashkentText(const QDateTime& utc) {
    return tashkent(utc).toString(QStringLiteral("dd.MM HH:mm"));
}

QDate tashkentDay(const QDateTime& utc) {
    return tashkent(utc).date();
}

QDateTime tashkentMidnightUtc(const QDate& day) {
    // Midnight of 2 May in Tashkent is 19:00 UTC on 1 May.
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(-5 * 3600);
}

// The text is twice as long as the byte count: 6 bytes give 12 hex digits.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), static_cast<size_t>(raw.size()));
    return QString::fromLatin1(raw.toHex());
}

QString randomDigits(int count) {
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i) {
        // randombytes_uniform gives the ten digits equal odds, which a plain modulo of a random
        // byte would not. Leading zeros are kept because the result is text.
        s.append(QChar(u'0' + static_cast<char16_t>(randombytes_uniform(10))));
    }
    return s;
}

// Text that does not parse, or holds something other than an object, gives an empty object and no
// error; jsonArray does the same for arrays.
QJsonObject jsonObject(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonArray jsonArray(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QString jsonText(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString jsonText(const QJsonArray& a) {
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QByteArray joinedParts(const QList<QByteArray>& parts) {
    qsizetype size = 0;
    for (const QByteArray& part : parts) {
        size += part.size();
    }
    QByteArray text;
    // The total is reserved first so that appending does not reallocate and copy a large body
    // repeatedly.
    text.reserve(size);
    for (const QByteArray& part : parts) {
        text += part;
    }
    return text;
}
