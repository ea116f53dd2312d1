/*
 * Turns loosely typed JSON values into records, texts and numbers, with an empty result in place
 * of an error. textForm picks the conversion by JSON type and value() applies it to one field;
 * number() takes a JSON number directly and otherwise parses what value() gives. The optional
 * overloads treat an absent record like a missing field.
 */
#include "core/records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <cmath>

QJsonObject record(const QJsonValue& x) {
    return x.isObject() ? x.toObject() : QJsonObject();
}

QList<QJsonObject> records(const QJsonValue& x) {
    QList<QJsonObject> result;
    if (!x.isArray()) {
        return result;
    }
    const QJsonArray list = x.toArray();
    result.reserve(list.size());
    for (const QJsonValue& element : list) {
        if (element.isObject()) {
            result.append(element.toObject());
        }
    }
    return result;
}

namespace {

QString numberText(const QJsonValue& v) {
    // Integers the reader kept exactly (beyond 2^53 too) are written from the integer.
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        return QString::number(variant.toLongLong());
    }
    const double d = v.toDouble();
    if (!std::isfinite(d)) {
        return QString();
    }
    // Negative zero also compares equal to 0, so it is written "0" and not "-0".
    if (d == 0) {
        return QStringLiteral("0");
    }
    // Shortest digits that read back to the same number, never with an exponent.
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString textForm(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return numberText(v);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

QString value(const QJsonObject& r, const QString& key) {
    return textForm(r.value(key));
}

QString value(const std::optional<QJsonObject>& r, const QString& key) {
    return r ? value(*r, key) : QString();
}

double number(const QJsonObject& r, const QString& key) {
    const QJsonValue v = r.value(key);
    if (v.isDouble()) {
        return v.toDouble();
    }
    bool ok = false;
    const double parsed = value(r, key).toDouble(&ok);
    // The text "12.5" gives 12.5; "", "true" and compact JSON do not parse and give 0. "inf" and
    // "nan" do parse, so the finite check is what turns them into 0.
    return ok && std::isfinite(parsed) ? parsed : 0;
}

double number(const std::optional<QJsonObject>& r, const QString& key) {
    return r ? number(*r, key) : 0;
}
