#pragma once

#include "calendar/calendar_bookings.h"
#include "workspace/booking_vocabulary.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class OwnerMobile;

// The booking calendar of the managed venue, without widgets: the state the
// screen keeps (selected room, first day shown, the selected interval, the
// view) and everything derived from it and the dashboard — columns, rows, the
// cells with their texts and colour roles, the click rules and the collision
// test. The screen draws what this class answers and forwards clicks to it.
//
// Every time here is a Tashkent time (see core/formatting.h): a Qt::UTC
// QDateTime whose fields are the Tashkent wall clock. The present moment is
// passed in with the dashboard (sync / setData), never read from the system.

// a before d and b after c, both a and b set: half-open intervals, so touching
// intervals do not overlap.
bool overlaps(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b,
              const QDateTime& c, const QDateTime& d);

// The booking is on the room: "roomId" equals it or "roomIds" contains it.
bool onRoom(const QJsonObject& booking, const QString& roomId);

// The booking keeps its time taken: "pending" or "confirmed", or "completed"
// by hand ("completionMethod" "manual") with a "completedAt" before its end
// (before `now` when it has no end).
bool occupying(const QJsonObject& booking, const QDateTime& now);

// Sorted by the text of "start", ascending; equal texts keep their order.
QList<QJsonObject> sortedByStart(QList<QJsonObject> bookings);

// The Tashkent time of a real UTC instant (for example OwnerMobile::now()).
QDateTime tashkentFromUtc(const QDateTime& utc);

// 00:00 of the time's day.
QDateTime startOfDay(const QDateTime& time);
// The wall-clock moment at hour:minute of the time's calendar day.
QDateTime at(const QDateTime& day, int hour = 0, int minute = 0);

// The title of a booking in the calendar's lists: "Eganing broni · <status>"
// for a venue's own booking that is not a closed time, else the status label.
QString bookingTitle(const QJsonObject& booking, const Translate& t);

// The texts of a booking row: "<roomName> · <bookingTitle>", and the start and
// end as "<dateText> – <dateText>". The row ends with a chevron and opens the
// booking.
struct BookingTileText {
    QString title;
    QString subtitle;
};
BookingTileText bookingTile(const QJsonObject& booking, const Translate& t);

// The bookings shown by the "Kun tafsilotlari" dialog: those on `resource`
// (every room when unset) that overlap the day — from 00:00, or from 12:00 for
// venues let by the night — sorted by start.
QList<QJsonObject> dayBookings(const QDateTime& day, const QList<QJsonObject>& bookings,
                               const std::optional<QString>& resource, bool overnight);

// What the calendar reads from the root at every rebuild.
struct CalendarData {
    QList<QJsonObject> venues;   // the workspace's venues (the managed one)
    QList<QJsonObject> bookings; // the workspace's bookings
    QString scope = QStringLiteral("choyxona");
    bool canBook = false; // "booking.manage" at the calendar's venue
    QString appearance = QStringLiteral("standard");
    QDateTime now; // Tashkent time
};

// One column of the grid.
struct CalendarColumn {
    QDateTime date; // 00:00 of the column's day
    QString label;
    QString room; // the room of its cells (hourly grids)
};

// One row of the grid.
struct CalendarRow {
    QString label;
    QString room; // the room of its cells (grids by the night); "" for hourly rows
    int hour = 0; // hourly rows: the hour of the day
};

// How a cell is coloured. `Status` takes `statusColor`; the others are roles
// of the management theme.
enum class CellTone {
    Surface,           // an empty cell that can still be chosen
    SurfaceHighest,    // a closed time, a cell that has begun, a booking without colour
    TertiaryContainer, // the venue's own booking
    PrimaryContainer,  // a cell of the selected interval
    Status,            // the status colour of the first booking
};

struct CalendarCell {
    QDateTime start;
    QDateTime end;
    QString room;
    QList<QJsonObject> bookings; // the grid bookings in the cell
    bool selected = false;
    QString text;
    QString tooltip;
    CellTone tone = CellTone::Surface;
    std::optional<QColor> statusColor; // with CellTone::Status
};

// What a click on a cell asks the screen to do beyond changing the selection.
struct CellAction {
    enum Kind {
        Nothing,
        SelectionEnded,   // the second click set the end
        SelectionStarted, // a first click selected one hour or one night
        OpenDay,          // "Kun tafsilotlari" of `day` with `bookings` and `resource`
        OpenBooking,      // "Bron tafsilotlari" of `booking`
    };
    Kind kind = Nothing;
    QDateTime day;
    QList<QJsonObject> bookings;
    std::optional<QString> resource;
    QJsonObject booking;
};

class OwnerCalendar {
public:
    OwnerCalendar() = default;

    // Reads the root's venues, bookings, scope, permission, appearance and
    // clock.
    void sync(const OwnerMobile& root);
    void setData(CalendarData data);
    // The time of now moves on without new data (Tashkent time).
    void setNow(const QDateTime& tashkentNow) { m_data.now = tashkentNow; }
    const CalendarData& data() const { return m_data; }
    QDateTime now() const { return m_data.now; }
    // 00:00 of the present day.
    QDateTime today() const { return startOfDay(m_data.now); }

    // --- State ---------------------------------------------------------------

    QString selectedRoomId() const { return m_selectedRoomId; }
    std::optional<QDateTime> anchor() const { return m_anchor; }
    std::optional<QDateTime> rangeStart() const { return m_rangeStart; }
    std::optional<QDateTime> rangeEnd() const { return m_rangeEnd; }
    bool awaitingEnd() const { return m_awaitingEnd; }
    bool weekly() const { return m_weekly; }

    // The "Kunlik"/"Haftalik" chips.
    void setWeekly(bool weekly) { m_weekly = weekly; }
    // The room picker: the selected interval stays, a pending second click is
    // forgotten.
    void selectRoom(const QString& roomId);
    // The first day shown becomes 00:00 of `day`.
    void showDay(const QDateTime& day);
    void showToday() { showDay(today()); }
    // "Oldingi davr" / "Keyingi davr".
    void previousPeriod();
    void nextPeriod();
    // After a saved booking or closed time.
    void clearSelection();

    // --- Derived values --------------------------------------------------------

    // The managed venues that are neither archived nor drafts; the calendar's
    // venue is the first. None: "Bron qilish uchun joy topilmadi.".
    QList<QJsonObject> activeVenues() const;
    std::optional<QJsonObject> venue() const;
    QList<QJsonObject> rooms() const;
    std::optional<QJsonObject> selectedRoom() const;
    // Let by the night ("dacha", "resort"): check-in and check-out at 12:00.
    bool overnight() const;
    bool canBook() const { return m_data.canBook && venue().has_value(); }
    int columnCount() const;
    // Columns are days (else rooms).
    bool dayColumns() const;
    QDateTime windowStart() const;
    QDateTime windowEnd() const;
    // Days moved by the period buttons.
    int periodStep() const;
    // 1 day for venues let by the night, else 1 hour, in seconds.
    qint64 stepSeconds() const;
    // The venue's bookings that touch the window, in any status, by start.
    QList<QJsonObject> venueBookings() const;
    // The venue bookings drawn on the grid: pending, confirmed, completed.
    QList<QJsonObject> gridBookings() const;

    QList<CalendarColumn> columns() const;
    QList<CalendarRow> rows(const Translate& t) const;
    // The cell of a row and a column.
    CalendarCell cell(const CalendarRow& row, const CalendarColumn& column,
                      const Translate& t) const;
    // One cell from its time and room, over the given grid bookings.
    CalendarCell timeCell(const QDateTime& start, qint64 lengthSeconds, const QString& room,
                          const QList<QJsonObject>& gridBookings, const Translate& t) const;
    // Every cell, row by row ([row][column]); grid bookings are bucketed per
    // room first, so a large grid costs little more than an empty one.
    QList<QList<CalendarCell>> cells(const Translate& t) const;

    // The booking belongs to a cell of `room` from `start` to `end`.
    bool inCell(const QJsonObject& booking, const QString& room, const QDateTime& start,
                const QDateTime& end) const;

    // --- Clicks and bounds -------------------------------------------------------

    // A click on a cell (the screen ignores clicks while the root is busy).
    CellAction chooseCell(const QDateTime& start, const QString& room,
                          const QList<QJsonObject>& cellBookings);
    // The header of a column: the day's bookings of every room (day columns)
    // or of the column's room.
    CellAction openColumn(const CalendarColumn& column) const;
    // "Kun tafsilotlari": the first day shown with the venue bookings.
    CellAction openFirstDay() const;

    // The start (first) or end bound: the day the day picker opens on, and
    // the time the time picker is preset to (hourly venues only).
    QDateTime boundaryPickerDay(bool first) const;
    QTime boundaryPickerTime(bool first) const;
    // Applies a picked bound: `time` is ignored for venues let by the night
    // (12:00); hourly venues need it.
    void pickBoundary(bool first, const QDate& day, const QTime& time = QTime(12, 0));

    // A booking of the room that keeps part of the selected interval taken;
    // none without both bounds.
    std::optional<QJsonObject> collision() const;
    // "Bronlash" and "Vaqtni yopish" may be used (besides the root not being busy).
    bool bookable() const;
    // The two dialogs open only with the right and both bounds set.
    bool canStartAction() const;

    // --- Texts (translated) ------------------------------------------------------

    QString firstLabel(const Translate& t) const;
    QString lastLabel(const Translate& t) const;
    // The bound buttons: the label, then " · " and the value once set.
    QString startButtonText(const Translate& t) const;
    QString endButtonText(const Translate& t) const;
    // The date button of the period bar.
    QString periodText() const;
    // The hint above the grid (only shown when canBook).
    QString hint(const Translate& t) const;
    // The label of the room picker and its options (id, text).
    QString roomPickerLabel(const Translate& t) const;
    bool roomPickerShown() const;
    QList<std::pair<QString, QString>> roomOptions(const Translate& t) const;
    // The corner of the grid.
    QString cornerLabel(const Translate& t) const;

private:
    using Prepared = CalendarBooking;

    // The grid bookings (pending, confirmed, completed) of the venue that
    // touch the window, in the order of gridBookings().
    std::vector<const Prepared*> preparedGrid() const;
    CalendarCell makeCell(const QDateTime& start, qint64 lengthSeconds, const QString& room,
                          const QList<QJsonObject>& gridBookings, const Translate& t,
                          const std::optional<QString>& selectedId) const;
    // Texts, tooltip and colour of a cell whose start, end, room and
    // bookings (`in`, in grid order) are set.
    void finishCell(CalendarCell& c, const std::vector<const Prepared*>& in, const Translate& t,
                    const std::optional<QString>& selectedId) const;
    QDateTime firstDay() const { return m_anchor.value_or(today()); }

    CalendarData m_data;
    // m_data.bookings as read once per dashboard (owned by m_source),
    // stable-sorted by the text of "start".
    std::shared_ptr<const CalendarBookings> m_source;
    std::vector<const Prepared*> m_prepared;
    QString m_selectedRoomId;
    std::optional<QDateTime> m_anchor;
    std::optional<QDateTime> m_rangeStart;
    std::optional<QDateTime> m_rangeEnd;
    bool m_awaitingEnd = false;
    bool m_weekly = false;
};
