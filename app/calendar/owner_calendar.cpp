/*
 * Lays a venue's bookings out as a table of cells and turns clicks and picked times into an
 * interval to book. sync() or setData() loads the data, and m_prepared then points into the
 * bookings owned by m_source, so the two must be replaced together. The window functions decide
 * which days are shown, preparedGrid() filters by them, and cells() spreads the result over rows
 * and columns. chooseCell() and pickBoundary() share the range, the selected room and the flag
 * that an end is awaited; collision() and bookable() then judge that range. Venues let by the
 * night count from noon to noon, others by the hour.
 */
#include "calendar/owner_calendar.h"

#include "core/background_work.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kSep = QStringLiteral(" · ");
constexpr qint64 kDay = 24 * 60 * 60;
constexpr qint64 kHour = 60 * 60;

// Only the JSON value true counts; a missing key, the number 1 or the text "true" reads as false.
bool truthy(const QJsonObject& r, const QString& key) {
    return r.value(key) == QJsonValue(true);
}

// Bookings with any other status are not drawn in the table, though venueBookings() still hands
// them to the day view.
bool gridStatus(const QString& status) {
    return status == bookingStatus::pending || status == bookingStatus::confirmed ||
           status == bookingStatus::completed;
}

CellAction makeAction(CellAction::Kind kind, const QDateTime& day = {},
                      const QList<QJsonObject>& bookings = {}) {
    CellAction a;
    a.kind = kind;
    a.day = day;
    a.bookings = bookings;
    return a;
}

} // namespace

// Both comparisons are strict, so intervals that merely touch do not overlap: 10:00–12:00 and
// 12:00–13:00 can stand side by side. A booking without a start or an end overlaps nothing.
bool overlaps(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b,
              const QDateTime& c, const QDateTime& d) {
    return a && b && *a<d&& * b> c;
}

// A booking may name one room, a list of rooms or both; a match in either is enough.
bool onRoom(const QJsonObject& booking, const QString& roomId) {
    return value(booking, QStringLiteral("roomId")) == roomId ||
           texts(booking, QStringLiteral("roomIds")).contains(roomId);
}

// Decides whether a booking still blocks its time for a new one. Pending and confirmed bookings
// do. A completed one does only when it was completed by hand before its end: 14:00–18:00
// completed at 16:00 still blocks, completed at 18:00 it does not.
bool occupying(const QJsonObject& booking, const QDateTime& now) {
    const QString status = value(booking, QStringLiteral("status"));
    if (status == bookingStatus::pending || status == bookingStatus::confirmed) {
        return true;
    }
    if (status != bookingStatus::completed ||
        value(booking, QStringLiteral("completionMethod")) != QLatin1String("manual")) {
        return false;
    }
    const auto completed = bookingDate(booking, QStringLiteral("completedAt"));
    const auto end = bookingDate(booking, QStringLiteral("end"));
    // Without an end the present moment takes its place; without a completion time the booking
    // does not block.
    return completed && *completed < end.value_or(now);
}

// Compares the "start" texts, which follows time as long as they share one format. Equal starts
// keep their order.
QList<QJsonObject> sortedByStart(QList<QJsonObject> bookings) {
    std::stable_sort(
        bookings.begin(), bookings.end(), [](const QJsonObject& x, const QJsonObject& y) {
            return value(x, QStringLiteral("start")) < value(y, QStringLiteral("start"));
        });
    return bookings;
}

// The result is still marked as UTC, but its clock and date read as in Tashkent (07:00 becomes
// 12:00). Compare it only with times built in the same way, not with real UTC instants.
QDateTime tashkentFromUtc(const QDateTime& utc) {
    return utc.toUTC().addSecs(kTashkentOffsetSeconds);
}

QDateTime startOfDay(const QDateTime& time) {
    return at(time);
}

QDateTime at(const QDateTime& day, int hour, int minute) {
    return tashkentTime(day.date(), QTime(hour, minute));
}

// A closed time made by the owner shows its status label alone; only the owner's real bookings get
// the prefix.
QString bookingTitle(const QJsonObject& booking, const Translate& t) {
    const QString label = statusLabel(booking, t);
    if (!calendarBlock(booking) &&
        value(booking, QStringLiteral("source")) == QLatin1String("owner")) {
        return t(QStringLiteral("Eganing broni")) + kSep + label;
    }
    return label;
}

BookingTileText bookingTile(const QJsonObject& booking, const Translate& t) {
    return {value(booking, QStringLiteral("roomName")) + kSep + bookingTitle(booking, t),
            dateText(bookingDate(booking, QStringLiteral("start"))) + QStringLiteral(" – ") +
                dateText(bookingDate(booking, QStringLiteral("end")))};
}

// The day must be given at midnight, because nights are found by adding 12 hours. A stay that ends
// on 5 March at 12:00 belongs to 4 March and not to 5 March. Without a resource the bookings of
// all rooms are taken.
QList<QJsonObject> dayBookings(const QDateTime& day, const QList<QJsonObject>& bookings,
                               const std::optional<QString>& resource, bool overnight) {
    const QDateTime start = overnight ? day.addSecs(12 * kHour) : day;
    const QDateTime end = start.addSecs(kDay);
    QList<QJsonObject> out;
    for (const QJsonObject& b : bookings) {
        if (resource && !onRoom(b, *resource)) {
            continue;
        }
        if (overlaps(bookingDate(b, QStringLiteral("start")), bookingDate(b, QStringLiteral("end")),
                     start, end)) {
            out.append(b);
        }
    }
    return sortedByStart(out);
}

// --- OwnerCalendar -------------------------------------------------------------

void OwnerCalendar::sync(const OwnerMobile& root) {
    // The new data is gathered in a local value and swapped in whole, so the members are not left
    // half filled while the root is being read.
    CalendarData d;
    d.venues = root.venues();
    d.scope = root.scope();
    d.appearance = root.appearance();
    // Shifted to the Tashkent clock, since cell starts and picked times are compared with it.
    d.now = tashkentFromUtc(root.now());
    if (auto prepared = preparedCalendarBookings(root)) {
        // The bookings were read on a worker with the dashboard: only the
        // managed venue's are picked out here.
        QStringList ids;
        // Each venue id is taken once; a repeated id would list its bookings twice.
        for (const QJsonObject& v : std::as_const(d.venues)) {
            const QString id = value(v, QStringLiteral("id"));
            if (!ids.contains(id)) {
                ids.append(id);
            }
        }
        std::vector<const Prepared*> mine;
        for (const QString& id : std::as_const(ids)) {
            for (const qsizetype i : prepared->venue(id)) {
                // These point into the storage of the prepared bookings, so m_source has to hold
                // that object as long as m_prepared is in use.
                mine.push_back(&prepared->all()[size_t(i)]);
            }
        }
        // One venue's group is taken in the order it comes in. Several groups set one after
        // another have to be sorted together by start.
        if (ids.size() > 1) {
            std::stable_sort(mine.begin(), mine.end(), [](const Prepared* x, const Prepared* y) {
                return x->startText < y->startText;
            });
        }
        // The root's bookings, in the dashboard's order: grouped by venue
        // with the dashboard, so taking them costs nothing here.
        d.bookings = root.bookings();
        // What the calendar held of the dashboard before is let go on a
        // worker: at the last reference to a large account's bookings the
        // freeing of every one of them would fall to this screen update.
        background::letGo(std::make_pair(std::exchange(m_data, std::move(d)),
                                         std::exchange(m_source, std::move(prepared))));
        // Replaces the pointers into the former source, which was handed over just above and must
        // no longer be read through them.
        m_prepared = std::move(mine);
    } else {
        d.bookings = root.bookings();
        setData(std::move(d));
    }
    // venue() reads m_data, so the permission can be asked for only after the new data is in
    // place, on either path.
    const auto v = venue();
    m_data.canBook = v && root.permit(*v, QStringLiteral("booking.manage"));
}

// The order of the steps matters. The new data goes in first because the prepared bookings are
// built from m_data.bookings, and the old pointers are cleared without being read, as their source
// has been given away. The pointers gathered afterwards stay valid until the next sync() or
// setData().
void OwnerCalendar::setData(CalendarData data) {
    auto before = std::make_pair(std::exchange(m_data, std::move(data)), std::move(m_source));
    m_source = CalendarBookings::of(m_data.bookings);
    background::letGo(std::move(before));
    m_prepared.clear();
    m_prepared.reserve(m_source->all().size());
    for (const Prepared& p : m_source->all()) {
        m_prepared.push_back(&p);
    }
    std::stable_sort(m_prepared.begin(), m_prepared.end(),
                     [](const Prepared* x, const Prepared* y) { return x->startText < y->startText; });
}

// The range is kept and judged against the new room from now on. The next click no longer ends it,
// though, since an end belongs to the room where the start was chosen.
void OwnerCalendar::selectRoom(const QString& roomId) {
    m_selectedRoomId = roomId;
    m_awaitingEnd = false;
}

void OwnerCalendar::showDay(const QDateTime& day) {
    m_anchor = at(day);
}

// Counts from the first day shown, not from m_anchor.
void OwnerCalendar::previousPeriod() {
    showDay(firstDay().addDays(-periodStep()));
}

void OwnerCalendar::nextPeriod() {
    showDay(firstDay().addDays(periodStep()));
}

// The selected room and the shown period stay as they are.
void OwnerCalendar::clearSelection() {
    m_rangeStart.reset();
    m_rangeEnd.reset();
    m_awaitingEnd = false;
}

QList<QJsonObject> OwnerCalendar::activeVenues() const {
    QList<QJsonObject> out;
    for (const QJsonObject& v : m_data.venues) {
        if (!truthy(v, QStringLiteral("archived")) && !truthy(v, QStringLiteral("draft"))) {
            out.append(v);
        }
    }
    return out;
}

// The calendar works on a single venue, the first one that is neither archived nor a draft.
std::optional<QJsonObject> OwnerCalendar::venue() const {
    const QList<QJsonObject> active = activeVenues();
    if (active.isEmpty()) {
        return std::nullopt;
    }
    return active.first();
}

QList<QJsonObject> OwnerCalendar::rooms() const {
    const auto v = venue();
    return v ? records(v->value(QStringLiteral("rooms"))) : QList<QJsonObject>();
}

// Falls back to the first room when the remembered id is not among the venue's rooms, for instance
// before any choice. m_selectedRoomId itself is not corrected, so compare with this answer rather
// than with the member.
std::optional<QJsonObject> OwnerCalendar::selectedRoom() const {
    const QList<QJsonObject> all = rooms();
    for (const QJsonObject& r : all) {
        if (value(r, QStringLiteral("id")) == m_selectedRoomId) {
            return r;
        }
    }
    if (all.isEmpty()) {
        return std::nullopt;
    }
    return all.first();
}

bool OwnerCalendar::overnight() const {
    return m_data.scope == QLatin1String("dacha") || m_data.scope == QLatin1String("resort");
}

// Counts the days of the window, not always the drawn columns: with several rooms in the daily
// view it is 1, while columns() gives one column for each room.
int OwnerCalendar::columnCount() const {
    if (overnight()) {
        return 30;
    }
    if (m_weekly) {
        return 7;
    }
    return rooms().size() == 1 ? 2 : 1;
}

// True when columns stand for days of one room or of the whole venue, false when they stand for
// the rooms of one day.
bool OwnerCalendar::dayColumns() const {
    return overnight() || m_weekly || rooms().size() == 1;
}

QDateTime OwnerCalendar::windowStart() const {
    return overnight() ? firstDay().addSecs(12 * kHour) : firstDay();
}

// For nights starting on 1 March at 12:00 the window ends 30 × 24 hours later, on 31 March at
// 12:00.
QDateTime OwnerCalendar::windowEnd() const {
    return windowStart().addSecs(columnCount() * kDay);
}

// With a single room in the daily view two days are shown but the step is one, so neighbouring
// periods share a day.
int OwnerCalendar::periodStep() const {
    return overnight() ? 30 : m_weekly ? 7 : 1;
}

qint64 OwnerCalendar::stepSeconds() const {
    return overnight() ? kDay : kHour;
}

QList<QJsonObject> OwnerCalendar::venueBookings() const {
    const auto v = venue();
    if (!v) {
        return {};
    }
    const QString id = value(*v, QStringLiteral("id"));
    // Milliseconds are compared with the prepared values, so no date text is parsed again for each
    // booking. The tests are strict at both ends, as in overlaps().
    const qint64 start = windowStart().toMSecsSinceEpoch();
    const qint64 end = windowEnd().toMSecsSinceEpoch();
    QList<QJsonObject> out;
    for (const Prepared* p : m_prepared) {
        if (p->venueId == id && p->timed && p->startMs < end && p->endMs > start) {
            out.append(p->record);
        }
    }
    return out;
}

// The same window test as venueBookings(), narrowed to the statuses the table draws. The pointers
// answered lead into m_source and must not be kept beyond the next sync() or setData().
std::vector<const OwnerCalendar::Prepared*> OwnerCalendar::preparedGrid() const {
    std::vector<const Prepared*> out;
    const auto v = venue();
    if (!v) {
        return out;
    }
    const QString id = value(*v, QStringLiteral("id"));
    const qint64 start = windowStart().toMSecsSinceEpoch();
    const qint64 end = windowEnd().toMSecsSinceEpoch();
    for (const Prepared* p : m_prepared) {
        if (p->venueId == id && p->timed && p->startMs < end && p->endMs > start &&
            gridStatus(p->status)) {
            out.push_back(p);
        }
    }
    return out;
}

QList<QJsonObject> OwnerCalendar::gridBookings() const {
    QList<QJsonObject> out;
    for (const Prepared* p : preparedGrid()) {
        out.append(p->record);
    }
    return out;
}

// In the day layout all columns carry the selected room's id, which is empty when the venue has no
// rooms. In the other layout they share one date and differ by room.
QList<CalendarColumn> OwnerCalendar::columns() const {
    QList<CalendarColumn> out;
    const QDateTime first = firstDay();
    if (dayColumns()) {
        const auto room = selectedRoom();
        const QString roomId = room ? value(*room, QStringLiteral("id")) : QString();
        for (int i = 0; i < columnCount(); ++i) {
            const QDateTime date = first.addDays(i);
            out.append({date, dayText(date).left(5), roomId});
        }
        return out;
    }
    for (const QJsonObject& r : rooms()) {
        out.append({first, value(r, QStringLiteral("name")), value(r, QStringLiteral("id"))});
    }
    return out;
}

// Nights give one row for each room and hours give 24 rows without a room, whose room comes from
// the column instead. A "dacha" is let as a whole, so it has a single row under its first room's
// id, and none when it has no rooms.
QList<CalendarRow> OwnerCalendar::rows(const Translate& t) const {
    QList<CalendarRow> out;
    if (overnight()) {
        const QList<QJsonObject> all = rooms();
        if (m_data.scope == QLatin1String("dacha")) {
            if (!all.isEmpty()) {
                out.append(
                    {t(QStringLiteral("Butun dacha")), value(all.first(), QStringLiteral("id"))});
            }
            return out;
        }
        for (const QJsonObject& r : all) {
            out.append({value(r, QStringLiteral("name")), value(r, QStringLiteral("id"))});
        }
        return out;
    }
    const QDateTime first = firstDay();
    for (int i = 0; i < 24; ++i) {
        out.append({timeText(first.addSecs(i * kHour)), QString(), i});
    }
    return out;
}

// In a "dacha" a booking of any room fills the cell, because the whole venue is taken.
bool OwnerCalendar::inCell(const QJsonObject& booking, const QString& room, const QDateTime& start,
                           const QDateTime& end) const {
    return (m_data.scope == QLatin1String("dacha") || onRoom(booking, room)) &&
           overlaps(bookingDate(booking, QStringLiteral("start")),
                    bookingDate(booking, QStringLiteral("end")), start, end);
}

CalendarCell OwnerCalendar::timeCell(const QDateTime& start, qint64 lengthSeconds,
                                     const QString& room, const QList<QJsonObject>& gridBookings,
                                     const Translate& t) const {
    const auto selected = selectedRoom();
    return makeCell(start, lengthSeconds, room, gridBookings, t,
                    selected ? std::optional<QString>(value(*selected, QStringLiteral("id")))
                             : std::nullopt);
}

// The path for a single cell; it reads the given bookings anew, while cells() works from the
// prepared ones. Both end in finishCell(), so a cell looks the same either way.
CalendarCell OwnerCalendar::makeCell(const QDateTime& start, qint64 lengthSeconds,
                                     const QString& room, const QList<QJsonObject>& gridBookings,
                                     const Translate& t,
                                     const std::optional<QString>& selectedId) const {
    CalendarCell c;
    c.start = start;
    c.end = start.addSecs(lengthSeconds);
    c.room = room;
    std::vector<Prepared> read;
    for (const QJsonObject& b : gridBookings) {
        if (inCell(b, room, c.start, c.end)) {
            read.push_back(Prepared::of(b));
        }
    }
    // The pointers are taken only after the vector is complete, since growing it may move its
    // elements and leave earlier pointers dangling.
    std::vector<const Prepared*> in;
    in.reserve(read.size());
    for (const Prepared& p : read) {
        in.push_back(&p);
    }
    finishCell(c, in, t, selectedId);
    return c;
}

// Fills in everything that follows from the bookings of a cell. The caller must have set start,
// end and room, and must pass only bookings that overlap the cell, in the order they should be
// listed.
void OwnerCalendar::finishCell(CalendarCell& c, const std::vector<const Prepared*>& in,
                               const Translate& t, const std::optional<QString>& selectedId) const {
    c.bookings.reserve(qsizetype(in.size()));
    for (const Prepared* p : in) {
        c.bookings.append(p->record);
    }
    // The range is marked in the selected room's cells alone. Touching is not enough: a range of
    // 10:00–12:00 marks the 10:00 and 11:00 cells, not 12:00.
    c.selected =
        selectedId && *selectedId == c.room && overlaps(m_rangeStart, m_rangeEnd, c.start, c.end);

    if (in.empty()) {
        c.text = c.selected ? QStringLiteral("✓") : QString();
    } else if (in.size() == 1) {
        const Prepared& b = *in.front();
        if (overnight() || b.block) {
            c.text = bookingTitle(b.record, t);
        } else {
            // Both times are present here, as a booking lacking one is not put in any cell.
            c.text = timeText(*b.start) + QStringLiteral(" – ") + timeText(*b.end);
        }
    } else {
        c.text = QString::number(in.size()) + kSep + t(QStringLiteral("Bronlar"));
    }

    // The first booking decides the colour; without one, the cell's time does.
    bool decided = false;
    bool colourless = false;
    if (!in.empty()) {
        const Prepared& first = *in.front();
        decided = true;
        if (first.block) {
            c.tone = CellTone::SurfaceHighest;
        } else if (first.owner) {
            c.tone = CellTone::TertiaryContainer;
        } else if (const auto colour = bookingColor(first.status, m_data.appearance)) {
            c.tone = CellTone::Status;
            c.statusColor = colour;
        } else {
            // A status without a colour leaves the cell undecided. The loop below then finds that
            // same booking colourless, so the cell ends up as SurfaceHighest, whatever its time.
            decided = false;
        }
        for (const Prepared* b : in) {
            colourless = colourless || !bookingColor(b->status, m_data.appearance);
        }
    }
    if (!decided) {
        // The hour in progress counts as past: at 10:20 the 10:00 cell is greyed and 11:00 is
        // free. chooseCell() applies the same limit. The two tones below are reached by cells
        // without bookings only.
        if (c.start <= m_data.now || colourless) {
            c.tone = CellTone::SurfaceHighest;
        } else if (c.selected) {
            c.tone = CellTone::PrimaryContainer;
        } else {
            c.tone = CellTone::Surface;
        }
    }
    c.tooltip = dateText(c.start) + (c.text.isEmpty() ? QString() : kSep + c.text);
    // Where a blocked time comes from: the channel of every external booking
    // the cell's text does not already name.
    QStringList channels;
    for (const Prepared* p : in) {
        if (value(p->record, QStringLiteral("source")) != QLatin1String("external")) {
            continue;
        }
        const QString channel = value(p->record, QStringLiteral("externalChannel"));
        const QString line = t(QStringLiteral("Tashqi bandlik")) + kSep + channel;
        // Each channel is named once, even when several of its bookings share the cell; a booking
        // with no channel adds no line.
        if (!channel.isEmpty() && !channels.contains(line) && !c.text.contains(line)) {
            channels << line;
        }
    }
    for (const QString& line : std::as_const(channels)) {
        c.tooltip += QLatin1Char('\n') + line;
    }
}

// Gathers the grid's bookings again at every call, so for a whole table cells() is the cheaper
// way.
CalendarCell OwnerCalendar::cell(const CalendarRow& row, const CalendarColumn& column,
                                 const Translate& t) const {
    if (overnight()) {
        return timeCell(column.date.addSecs(12 * kHour), kDay, row.room, gridBookings(), t);
    }
    return timeCell(column.date.addSecs(row.hour * kHour), kHour, column.room, gridBookings(), t);
}

QList<QList<CalendarCell>> OwnerCalendar::cells(const Translate& t) const {
    const std::vector<const Prepared*> grid = preparedGrid();
    const bool wholeVenue = m_data.scope == QLatin1String("dacha");
    const QList<CalendarColumn> cols = columns();
    const QList<CalendarRow> allRows = rows(t);
    const auto selected = selectedRoom();
    const std::optional<QString> selectedId =
        selected ? std::optional<QString>(value(*selected, QStringLiteral("id"))) : std::nullopt;
    const bool nights = overnight();
    const qint64 length = nights ? kDay : kHour;
    const qsizetype width = cols.size();

    // The cells with their times and rooms, and per room the cells of that
    // room sorted by start. Every cell has the same length, so their ends
    // are sorted too.
    struct Slot {
        qint64 start;
        qint64 end;
        qsizetype index;
    };
    // The table is kept flat, row after row. With 7 columns, row 2 and column 3 have the index 2 ×
    // 7 + 3 = 17. The lists in "in" use the same index.
    std::vector<CalendarCell> all(size_t(allRows.size() * width));
    std::vector<std::vector<const Prepared*>> in(all.size());
    QHash<QString, std::vector<Slot>> byRoom;
    for (qsizetype r = 0; r < allRows.size(); ++r) {
        const CalendarRow& row = allRows[r];
        for (qsizetype k = 0; k < width; ++k) {
            const CalendarColumn& column = cols[k];
            const qsizetype index = r * width + k;
            CalendarCell& c = all[size_t(index)];
            c.start = column.date.addSecs(nights ? 12 * kHour : row.hour * kHour);
            c.end = c.start.addSecs(length);
            c.room = nights ? row.room : column.room;
            const qint64 start = c.start.toMSecsSinceEpoch();
            // Slots are in milliseconds like the prepared bookings, hence the factor of 1000.
            byRoom[c.room].push_back({start, start + length * 1000, index});
        }
    }

    // Each booking goes to the cells of its rooms that it overlaps, found by
    // a binary search; bookings are taken in grid order, so each cell lists
    // them in that order.
    for (auto it = byRoom.begin(); it != byRoom.end(); ++it) {
        std::vector<Slot>& times = it.value();
        // Needed because cells are gathered row by row: with day columns the first hour of every
        // day comes before the second hour of the first day.
        std::stable_sort(times.begin(), times.end(),
                         [](const Slot& x, const Slot& y) { return x.start < y.start; });
        for (const Prepared* p : grid) {
            if (!wholeVenue && !p->on(it.key())) {
                continue;
            }
            // Finds the first cell that ends after the booking starts; the loop then runs until a
            // cell starts at or after the booking's end. With hourly cells, 10:30–12:00 begins at
            // the 10:00 cell, takes 11:00 too and stops at 12:00.
            auto slot = std::upper_bound(times.begin(), times.end(), p->startMs,
                                         [](qint64 start, const Slot& s) { return start < s.end; });
            for (; slot != times.end() && slot->start < p->endMs; ++slot) {
                in[size_t(slot->index)].push_back(p);
            }
        }
    }

    QList<QList<CalendarCell>> out;
    out.reserve(allRows.size());
    for (qsizetype r = 0; r < allRows.size(); ++r) {
        QList<CalendarCell> line;
        line.reserve(width);
        for (qsizetype k = 0; k < width; ++k) {
            const size_t index = size_t(r * width + k);
            CalendarCell& c = all[index];
            // Runs once all rooms are done, because it needs the complete list of the cell's
            // bookings. The cell is then moved out and not read again.
            finishCell(c, in[index], t, selectedId);
            line.append(std::move(c));
        }
        out.append(std::move(line));
    }
    return out;
}

// The order of the tests decides what a click means. Ending a started range comes first, so a
// click on an occupied cell can still serve as the end. Opening bookings comes next, and a new
// range starts only on an empty cell.
CellAction OwnerCalendar::chooseCell(const QDateTime& start, const QString& room,
                                     const QList<QJsonObject>& cellBookings) {
    // A room the venue does not have stays unusable, just like one marked unavailable.
    bool usable = false;
    for (const QJsonObject& r : rooms()) {
        if (value(r, QStringLiteral("id")) == room) {
            usable = !truthy(r, QStringLiteral("unavailable"));
            break;
        }
    }
    if (usable && m_awaitingEnd && m_selectedRoomId == room && m_rangeStart &&
        *m_rangeStart < start) {
        // The end is the start of the clicked cell, which itself stays outside. A click on 10:00
        // gives 10:00–11:00, and a second on 13:00 makes it 10:00–13:00. Bookings in between are
        // not looked at here; collision() finds them.
        m_rangeEnd = start;
        m_awaitingEnd = false;
        return makeAction(CellAction::SelectionEnded);
    }
    if (cellBookings.size() >= 2) {
        CellAction a = makeAction(CellAction::OpenDay, at(start), cellBookings);
        // Without a resource the day view covers all rooms, as fits a venue let as a whole.
        if (m_data.scope != QLatin1String("dacha")) {
            a.resource = room;
        }
        return a;
    }
    if (cellBookings.size() == 1) {
        CellAction a = makeAction(CellAction::OpenBooking);
        a.booking = cellBookings.first();
        return a;
    }
    if (usable && canBook() && start > m_data.now) {
        m_selectedRoomId = room;
        m_rangeStart = start;
        // One step is preset as the end, so the range is complete after the first click.
        m_rangeEnd = start.addSecs(stepSeconds());
        m_awaitingEnd = true;
        return makeAction(CellAction::SelectionStarted);
    }
    // Nothing applies: the cell is empty but lies in the past, its room is not usable or the
    // permission is missing.
    return {};
}

// A day column opens without a resource, so that day's bookings of all rooms are listed; a room
// column limits the view to its room.
CellAction OwnerCalendar::openColumn(const CalendarColumn& column) const {
    CellAction a = makeAction(CellAction::OpenDay, column.date, venueBookings());
    if (!dayColumns()) {
        a.resource = column.room;
    }
    return a;
}

CellAction OwnerCalendar::openFirstDay() const {
    return makeAction(CellAction::OpenDay, firstDay(), venueBookings());
}

QDateTime OwnerCalendar::boundaryPickerDay(bool first) const {
    const auto& bound = first ? m_rangeStart : m_rangeEnd;
    return bound.value_or(firstDay());
}

// Noon is offered while the bound is not set.
QTime OwnerCalendar::boundaryPickerTime(bool first) const {
    const auto& bound = first ? m_rangeStart : m_rangeEnd;
    return bound.value_or(firstDay().addSecs(12 * kHour)).time();
}

void OwnerCalendar::pickBoundary(bool first, const QDate& day, const QTime& time) {
    // Nights always turn at noon, so the picked time is ignored there; otherwise the seconds are
    // dropped.
    const QTime clock = overnight() ? QTime(12, 0) : QTime(time.hour(), time.minute());
    const QDateTime picked = tashkentTime(day, clock);
    if (first) {
        m_rangeStart = picked;
        // A start at or past the end pushes the end one step behind it: with an end of 14:00, an
        // hourly start of 15:00 gives 15:00–16:00.
        if (!m_rangeEnd || *m_rangeEnd <= picked) {
            m_rangeEnd = picked.addSecs(stepSeconds());
        }
    } else {
        // An end before the start is kept as picked and the start does not move; bookable()
        // refuses such a range.
        m_rangeEnd = picked;
        if (!m_rangeStart) {
            m_rangeStart = picked.addSecs(-stepSeconds());
        }
    }
    // Both branches leave a start set, so it can be read here. The shown period follows it to that
    // day.
    m_anchor = at(*m_rangeStart);
    m_awaitingEnd = false;
}

// Searches all loaded bookings instead of the grid's, because the picked range may reach beyond
// the window shown. Answers the first one in list order that overlaps and still blocks its time,
// or nothing while the range, venue or room is missing.
std::optional<QJsonObject> OwnerCalendar::collision() const {
    const auto v = venue();
    const auto room = selectedRoom();
    if (!m_rangeStart || !m_rangeEnd || !v || !room) {
        return std::nullopt;
    }
    const QString venueId = value(*v, QStringLiteral("id"));
    const QString roomId = value(*room, QStringLiteral("id"));
    const bool wholeVenue = m_data.scope == QLatin1String("dacha");
    for (const QJsonObject& b : m_data.bookings) {
        if (value(b, QStringLiteral("venueId")) != venueId || !(wholeVenue || onRoom(b, roomId))) {
            continue;
        }
        if (overlaps(bookingDate(b, QStringLiteral("start")), bookingDate(b, QStringLiteral("end")),
                     *m_rangeStart, *m_rangeEnd) &&
            occupying(b, m_data.now)) {
            return b;
        }
    }
    return std::nullopt;
}

// Judges the room and the range only; the permission is a separate matter that canStartAction()
// looks at. The search for a collision stands last, so it runs only when the cheaper tests have
// passed.
bool OwnerCalendar::bookable() const {
    const auto room = selectedRoom();
    return room && !truthy(*room, QStringLiteral("unavailable")) && m_rangeStart && m_rangeEnd &&
           *m_rangeStart > m_data.now && *m_rangeEnd > *m_rangeStart && !collision();
}

bool OwnerCalendar::canStartAction() const {
    return canBook() && m_rangeStart && m_rangeEnd;
}

QString OwnerCalendar::firstLabel(const Translate& t) const {
    return t(overnight() ? QStringLiteral("Kirish sanasi") : QStringLiteral("Boshlanish"));
}

QString OwnerCalendar::lastLabel(const Translate& t) const {
    return t(overnight() ? QStringLiteral("Chiqish sanasi") : QStringLiteral("Tugash"));
}

namespace {
// For nights the date is enough, since the time is noon in any case.
QString boundText(const QString& label, const std::optional<QDateTime>& bound, bool overnight) {
    if (!bound) {
        return label;
    }
    return label + kSep + (overnight ? dayText(*bound) : dateText(bound));
}
} // namespace

QString OwnerCalendar::startButtonText(const Translate& t) const {
    return boundText(firstLabel(t), m_rangeStart, overnight());
}

QString OwnerCalendar::endButtonText(const Translate& t) const {
    return boundText(lastLabel(t), m_rangeEnd, overnight());
}

QString OwnerCalendar::periodText() const {
    if (!dayColumns()) {
        return dayText(firstDay());
    }
    const QList<CalendarColumn> cols = columns();
    // first() and last() need a filled list, which is certain here: day columns number 30, 7 or 2.
    return dayText(cols.first().date) + QStringLiteral(" – ") + dayText(cols.last().date);
}

QString OwnerCalendar::hint(const Translate& t) const {
    return t(overnight() ? QStringLiteral("Jadvalda avval kirish, keyin chiqish sanasini bosing.")
                         : QStringLiteral("Jadvalda boshlanish va tugash vaqtlarini bosing."));
}

QString OwnerCalendar::roomPickerLabel(const Translate& t) const {
    const bool club =
        m_data.scope == QLatin1String("gaming") || m_data.scope == QLatin1String("entertainment");
    return t(club ? QStringLiteral("O‘rin") : QStringLiteral("Xona"));
}

bool OwnerCalendar::roomPickerShown() const {
    return m_data.scope != QLatin1String("dacha") && !rooms().isEmpty();
}

// Each pair is the room's id and its shown name. Closed rooms stay in the list with a note;
// chooseCell() starts no range in them and bookable() refuses them.
QList<std::pair<QString, QString>> OwnerCalendar::roomOptions(const Translate& t) const {
    QList<std::pair<QString, QString>> out;
    for (const QJsonObject& r : rooms()) {
        QString name = value(r, QStringLiteral("name"));
        if (truthy(r, QStringLiteral("unavailable"))) {
            name += kSep + t(QStringLiteral("Vaqtincha yopiq"));
        }
        out.append({value(r, QStringLiteral("id")), name});
    }
    return out;
}

QString OwnerCalendar::cornerLabel(const Translate& t) const {
    return t(overnight() ? QStringLiteral("Xona") : QStringLiteral("Soat"));
}
