#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Readers of the service's records. A field that is missing or of another type
// than expected never fails: it reads as the empty record, the empty list, ""
// or 0.

// A JSON object as a record of its own (a copy: changing it leaves `x` as it
// was); anything else gives a new empty record.
QJsonObject record(const QJsonValue& x);

// The records of a list, in order; elements that are not objects are dropped.
// Anything but a list gives an empty list.
QList<QJsonObject> records(const QJsonValue& x);

// The text form of r[key]: "" when r is none, the key is missing or the entry
// is null; a text as it is; a number in decimal without an exponent (5 → "5",
// 5.5 → "5.5"); a flag as "true" or "false"; a list or record as compact JSON.
QString value(const QJsonObject& r, const QString& key);
QString value(const std::optional<QJsonObject>& r, const QString& key);

// r[key] when it is a number; otherwise value(r, key) read as a decimal number
// (surrounding blanks allowed), and 0 when it is not one.
double number(const QJsonObject& r, const QString& key);
double number(const std::optional<QJsonObject>& r, const QString& key);

// The text form that value() gives for one JSON value.
QString textForm(const QJsonValue& v);
