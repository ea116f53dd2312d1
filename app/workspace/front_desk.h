#pragma once

#include "workspace/booking_vocabulary.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The front desk ("Qabulxona") without widgets: the roster lists of the
// Tashkent day and the texts of its cards. The page recomputes them from the
// dashboard's bookings and the clock on every build.

// From 00:00 of the Tashkent day of `now` (inclusive) to 00:00 of the next
// day (exclusive).
struct DeskDay {
    QDateTime start;
    QDateTime end;
};
DeskDay deskDay(const QDateTime& tashkentNow);

// The instant lies in the day window.
bool today(const QDateTime& instant, const DeskDay& day);

// The guest is in the house: checked in, not checked out, and the booking is
// confirmed or completed.
bool inHouse(const QJsonObject& booking);

struct FrontDeskLists {
    QList<QJsonObject> desk;     // every booking but closed times, by start
    QList<QJsonObject> overlaps; // "channelConflict"
    QList<QJsonObject> fresh;    // pending
    QList<QJsonObject> arrivals; // confirmed, not arrived, not a no-show: today or check-in offered
    QList<QJsonObject> departures; // in house, ending before tomorrow (overdue ones too), by end
    QList<QJsonObject> inHouse;
    QList<QJsonObject> latest; // latest start first
};

FrontDeskLists frontDeskLists(const QList<QJsonObject>& bookings, const QDateTime& tashkentNow);

// A booking of the desk (not a closed time) read once per dashboard: what
// the lists compare, so that the page's update reads no JSON texts.
struct DeskBooking {
    QJsonObject record;
    QString status;
    QString endText; // "end" as sent: departures are sorted by it
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool conflict = false;       // "channelConflict"
    bool waiting = false;        // confirmed, not checked in, not a no-show
    bool checkInOffered = false; // "frontDeskActions" has "check-in"
    bool inHouse = false;

    static DeskBooking of(const QJsonObject& booking);
};

// One venue's desk bookings, by start ("start" as sent, equal ones in the
// dashboard's order), with the lists that do not depend on the day made once:
// the day's lists then only pick the arrivals and departures out.
class DeskVenue {
public:
    explicit DeskVenue(std::vector<DeskBooking> bookings = {});
    const std::vector<DeskBooking>& bookings() const { return m_bookings; }
    std::size_t size() const { return m_bookings.size(); }
    bool empty() const { return m_bookings.empty(); }
    // The lists of the day of `tashkentNow`; the same as frontDeskListsOf over bookings().
    FrontDeskLists lists(const QDateTime& tashkentNow) const;

private:
    std::vector<DeskBooking> m_bookings;
    FrontDeskLists m_fixed;             // every list but arrivals and departures
    std::vector<std::size_t> m_waiting; // may arrive (waiting), by start
    std::vector<std::size_t> m_staying; // in house with an end, by "end" as sent
};

// Every venue's desk bookings, prepared with each dashboard off the UI
// thread (registerFrontDesk).
class FrontDeskBookings {
public:
    static std::shared_ptr<const FrontDeskBookings> of(const QJsonObject& dashboard,
                                                       const FrontDeskBookings* previous = nullptr);
    static std::shared_ptr<const FrontDeskBookings> of(const QList<QJsonObject>& bookings,
                                                       const FrontDeskBookings* previous = nullptr);
    // Empty for a venue without bookings.
    const DeskVenue& venue(const QString& venueId) const;
    // How many bookings were taken over, read, from the previous preparation
    // (the same id and the same record).
    qsizetype reused() const { return m_reused; }

private:
    QHash<QString, DeskVenue> m_venues;
    qsizetype m_reused = 0;
};

// The lists of the day over a venue's prepared desk bookings.
inline FrontDeskLists frontDeskListsOf(const DeskVenue& venue, const QDateTime& tashkentNow) {
    return venue.lists(tashkentNow);
}

class OwnerMobile;
class SectionRegistry;
void registerFrontDesk(SectionRegistry& registry);
// What was prepared for the installed dashboard; null without one.
std::shared_ptr<const FrontDeskBookings> preparedFrontDesk(const OwnerMobile& root);

// One row of a roster card.
struct DeskRow {
    QString key; // "desk-" + the untranslated label + "-" + the booking's id
    QString title;
    QString subtitle;
    QJsonObject booking;
};

// One roster card.
struct DeskBlock {
    QString label;  // untranslated
    QString icon;   // icon name of the program's set
    QString header; // translated label + " · " + the number of bookings
    bool pending = false;
    int count = 0;
    QList<DeskRow> rows; // at most `limit`
};

// Whether the card's icon square takes the pending colours.
bool pendingColours(const DeskBlock& block);
// The icon colour on the pending square.
QColor pendingIconColor(const QString& appearance);

DeskBlock deskBlock(const QString& label, const QString& icon, const QList<QJsonObject>& bookings,
                    int limit, bool pending, const QString& scope, const Translate& t);

// The cards of the roster in order: overlaps (only when some exist), new,
// arrivals, departures, in house, latest (only with desk bookings).
QList<DeskBlock> frontDeskBlocks(const FrontDeskLists& lists, const QString& scope,
                                 const Translate& t);

// "Bugun · 15.03.2026".
QString frontDeskDayLine(const QDateTime& tashkentNow, const Translate& t);

// Calendar and roster stand side by side from this width on.
inline constexpr int kFrontDeskSideBySideWidth = 670;
inline bool frontDeskSideBySide(int width) {
    return width >= kFrontDeskSideBySideWidth;
}
