#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>

// A venue's opening hours as the hours tab edits them.

struct DayHours {
    bool open = true;
    QString opens = QStringLiteral("10:00");
    QString closes = QStringLiteral("23:00");
    bool operator==(const DayHours&) const = default;
};

struct VenueHours {
    // Whether the hours are taken into account (the record holds 7 entries).
    bool counted = false;
    std::array<DayHours, 7> days; // Monday first

    // From the venue's "hours": a list of exactly 7 entries (null: closed),
    // anything else read as "not taken into account" with every day open
    // 10:00–23:00.
    static VenueHours fromVenue(const QJsonObject& venue);

    // The "hours" sent: 7 entries, {"open", "close"} or null, when counted;
    // otherwise null.
    QJsonValue body() const;
    bool operator==(const VenueHours&) const = default;
};

// "Dushanba" … "Yakshanba" (source texts).
const QStringList& weekdayNames();

// The times offered for a day: the whole hours "00:00" … "23:00" plus the
// present time when it is not one of them, sorted as text.
QStringList hourChoices(const QString& present);

// The JSON text of the venue's "hours", to see whether a new record changed them.
QString hoursText(const QJsonObject& venue);
