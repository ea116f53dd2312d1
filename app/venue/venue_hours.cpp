/*
 * Converts a venue's "hours" between the JSON record and the VenueHours that is edited, and
 * supplies the day names and times to pick from. fromVenue reads the list and body writes it back;
 * position 0 is Monday in the days as in weekdayNames.
 */
#include "venue/venue_hours.h"

#include <QJsonArray>
#include <QJsonDocument>

VenueHours VenueHours::fromVenue(const QJsonObject& venue) {
    VenueHours hours;
    const QJsonValue v = venue.value(QStringLiteral("hours"));
    if (!v.isArray() || v.toArray().size() != 7) {
        return hours;
    }
    hours.counted = true;
    const QJsonArray list = v.toArray();
    for (int i = 0; i < 7; ++i) {
        DayHours& day = hours.days[size_t(i)];
        // A null entry reads as an empty object below, so a closed day keeps the default times.
        day.open = !list.at(i).isNull();
        const QJsonObject entry = list.at(i).toObject();
        const QString opens = entry.value(QStringLiteral("open")).toString();
        const QString closes = entry.value(QStringLiteral("close")).toString();
        // A missing or non-text time leaves the default: an entry with only "open" set to "09:00"
        // becomes 09:00–23:00.
        if (!opens.isEmpty()) {
            day.opens = opens;
        }
        if (!closes.isEmpty()) {
            day.closes = closes;
        }
    }
    return hours;
}

QJsonValue VenueHours::body() const {
    if (!counted) {
        return QJsonValue(QJsonValue::Null);
    }
    QJsonArray list;
    for (const DayHours& day : days) {
        if (day.open) {
            list.append(QJsonObject{{QStringLiteral("open"), day.opens},
                                    {QStringLiteral("close"), day.closes}});
        } else {
            // The times of a closed day are not sent, so after a reload they are back at the
            // defaults.
            list.append(QJsonValue(QJsonValue::Null));
        }
    }
    return list;
}

const QStringList& weekdayNames() {
    static const QStringList names{QStringLiteral("Dushanba"),   QStringLiteral("Seshanba"),
                                   QStringLiteral("Chorshanba"), QStringLiteral("Payshanba"),
                                   QStringLiteral("Juma"),       QStringLiteral("Shanba"),
                                   QStringLiteral("Yakshanba")};
    return names;
}

QStringList hourChoices(const QString& present) {
    QStringList choices;
    for (int h = 0; h < 24; ++h) {
        // Two digits, as in "07:00", make text order equal to time order.
        choices.append(QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
    }
    if (!present.isEmpty() && !choices.contains(present)) {
        choices.append(present);
        // A present time of "09:30" lands between "09:00" and "10:00".
        choices.sort();
    }
    return choices;
}

QString hoursText(const QJsonObject& venue) {
    const QJsonValue v = venue.value(QStringLiteral("hours"));
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
}
