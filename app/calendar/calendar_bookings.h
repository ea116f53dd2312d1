#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class OwnerMobile;
class SectionRegistry;

// A booking as the calendars compare and show it, read once per dashboard so
// that building cells compares numbers instead of reading JSON texts.
struct CalendarBooking {
    QJsonObject record;
    QString venueId;
    QString roomId;
    QStringList roomIds;
    QString status;
    QString startText; // "start" as sent: the calendars sort by it
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    qint64 startMs = 0; // with both times set
    qint64 endMs = 0;
    bool timed = false; // both "start" and "end" read
    bool block = false; // a closed time
    bool owner = false; // "source" "owner"

    static CalendarBooking of(const QJsonObject& booking);
    bool on(const QString& room) const { return roomId == room || roomIds.contains(room); }
    // The rule of `occupying` (owner_calendar.h) with `now` as milliseconds
    // of the same Tashkent clock.
    bool occupyingAt(qint64 nowMs) const;

private:
    enum class Hold { Never, Always, CompletedBefore };
    Hold m_hold = Hold::Never;
    qint64 m_completedMs = 0; // "completedAt" of a booking completed by hand
};

// Every booking of a dashboard read for the calendars, with the ways the
// calendars look them up. Prepared on a worker with each new dashboard
// (registerCalendarBookings); a booking whose record did not change since the
// dashboard before is taken over from it, not read again.
class CalendarBookings {
public:
    static std::shared_ptr<const CalendarBookings> of(const QJsonObject& dashboard,
                                                      const CalendarBookings* previous);
    static std::shared_ptr<const CalendarBookings> of(const QList<QJsonObject>& bookings,
                                                      const CalendarBookings* previous = nullptr);

    // In the dashboard's order.
    const std::vector<CalendarBooking>& all() const { return m_all; }
    // Positions in all() of a venue's bookings, stable-sorted by the text of "start".
    const std::vector<qsizetype>& venue(const QString& venueId) const;
    // Positions in all() of the bookings on a venue's room ("roomId" or one of
    // "roomIds", once each) that can keep it taken at some time, in the
    // dashboard's order.
    const std::vector<qsizetype>& room(const QString& venueId, const QString& roomId) const;
    // Bookings taken over from the previous preparation.
    qsizetype reused() const { return m_reused; }

private:
    std::vector<CalendarBooking> m_all;
    QHash<QString, std::vector<qsizetype>> m_byVenue;
    QHash<QString, std::vector<qsizetype>> m_byRoom; // "<venueId>\n<roomId>"
    qsizetype m_reused = 0;
};

// Registers the calendars' preparation of every new dashboard.
void registerCalendarBookings(SectionRegistry& registry);
// What was prepared for the installed dashboard; null without one (or
// without the preparation registered).
std::shared_ptr<const CalendarBookings> preparedCalendarBookings(const OwnerMobile& root);
