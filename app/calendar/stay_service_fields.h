#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// A venue's paid extra services ("stayServices": name and price) as the
// editable text of the venue details form, one "name | price" per line.

inline constexpr int kMaxStayServices = 20;
inline constexpr int kMaxStayServiceName = 80;
inline constexpr qint64 kMaxStayServicePrice = 1000000000;

// Every record of the list as "name | price", joined with line feeds; other
// entries are skipped; anything but a list gives "".
QString stayServiceLines(const QJsonValue& list);

// The services of the text, in line order. Raises ValidationError "20 tagacha
// xizmat kiriting." for more than 20 lines, and "Xizmat nomi va narxini
// tekshiring. Masalan, Sauna | 50000." for a line without a name (or a longer
// one than 80 characters), without exactly one price, with a price outside
// 0 … 1 000 000 000, or with a name an earlier line has (without case).
QList<QJsonObject> parseStayServiceLines(const QString& text);
