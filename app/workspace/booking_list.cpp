/*
 * Turns raw booking records into the sorted, filtered and paged rows that a list can draw. The
 * workspace's fields are copied into a plain filter, each record is reduced to an entry, and an
 * index keeps records, entries and two sorted position lists in step, so that a filter run is a
 * walk over ready keys. A dashboard's index reuses the previous one's entries for unchanged
 * records. The two period setters write the workspace's fields first and notify the root last.
 */
#include "workspace/booking_list.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "shell/owner_workspace.h"
#include "shell/section_registry.h"

#include <QtMath>

#include <algorithm>

BookingFilter bookingFilter(const OwnerWorkspace& workspace) {
    BookingFilter filter;
    filter.section = workspace.root().section();
    filter.statusFilter = workspace.statusFilter();
    filter.periodFrom = workspace.periodFrom();
    filter.periodTo = workspace.periodTo();
    filter.ascending = workspace.ascending();
    filter.showOwnerBookings = workspace.showOwnerBookings();
    filter.showPlatformBookings = workspace.showPlatformBookings();
    filter.search = workspace.searchText();
    return filter;
}

// The keys are the ones periodBounds compares with; "custom" has no branch there and falls through
// to the current dates.
Options periodOptions() {
    return {
        {QString(), QStringLiteral("Barchasi")},
        {QStringLiteral("today"), QStringLiteral("Bugun")},
        {QStringLiteral("week"), QStringLiteral("Bu hafta")},
        {QStringLiteral("month"), QStringLiteral("Bu oy")},
        {QStringLiteral("custom"), QStringLiteral("Maxsus davr")},
    };
}

// The last two keys are not statuses: passes() tests them before it compares the filter with an
// entry's status.
Options statusFilterOptions() {
    return {
        {QString(), QStringLiteral("Barchasi")},
        {bookingStatus::pending, QStringLiteral("Kutilmoqda")},
        {bookingStatus::confirmed, QStringLiteral("Tasdiqlangan")},
        {bookingStatus::completed, QStringLiteral("Yakunlangan")},
        {bookingStatus::cancelled, QStringLiteral("Bekor qilingan")},
        {bookingStatus::rejected, QStringLiteral("Rad etilgan")},
        {QStringLiteral("no-show"), QStringLiteral("Kelmadi")},
        {QStringLiteral("block"), QStringLiteral("Kalendar yopiq")},
    };
}

Options sortOptions() {
    return {
        {QStringLiteral("desc"), QStringLiteral("Kamayish bo‘yicha")},
        {QStringLiteral("asc"), QStringLiteral("O‘sish bo‘yicha")},
    };
}

QList<int> pageSizeOptions() {
    return {30, 100, 200};
}

double filterControlWidth(double contentWidth) {
    double width = 0;
    if (contentWidth >= 940) {
        width = 184;
    } else if (contentWidth >= 620) {
        width = 166;
    } else {
        // Follows the content and is then clamped: 400 gives (400 - 72) / 2 = 164, 300 gives 114
        // and so 120, 600 gives 264 and so 230.
        width = (contentWidth - 72) / 2;
    }
    return std::clamp(width, 120.0, 230.0);
}

// --- Search ---------------------------------------------------------------------

QString searchKey(const QString& search) {
    return search.trimmed().toLower();
}

namespace {

// The blank lets a search run across neighbouring values: bookingSearchValues puts the first name
// just before the last name, so typing both in that order matches.
QString haystackOf(const QStringList& values) {
    return values.join(u' ').toLower();
}

} // namespace

bool matchesSearch(const QStringList& values, const QString& search) {
    const QString key = searchKey(search);
    return key.isEmpty() || haystackOf(values).contains(key);
}

QStringList bookingSearchValues(const QJsonObject& booking) {
    const QJsonObject manual = record(booking.value(QStringLiteral("manual")));
    return {
        value(booking, QStringLiteral("venueName")), value(booking, QStringLiteral("roomName")),
        value(booking, QStringLiteral("groupName")), value(booking, QStringLiteral("id")),
        value(manual, QStringLiteral("firstName")),  value(manual, QStringLiteral("lastName")),
        value(manual, QStringLiteral("phone")),      foodSummary(booking),
    };
}

// --- Period ---------------------------------------------------------------------

PeriodBounds periodBounds(const QString& period, const QDate& today, const PeriodBounds& current) {
    if (period.isEmpty()) {
        return {};
    }
    if (period == QLatin1String("today")) {
        return {today, today};
    }
    if (period == QLatin1String("week")) {
        const int weekday = today.dayOfWeek(); // 1 Monday … 7 Sunday
        // Wednesday is 3: two days back gives Monday, four days on gives Sunday.
        return {today.addDays(-(weekday - 1)), today.addDays(7 - weekday)};
    }
    if (period == QLatin1String("month")) {
        const QDate first(today.year(), today.month(), 1);
        return {first, QDate(today.year(), today.month(), today.daysInMonth())};
    }
    // Switching to "custom" therefore starts from the dates the last preset left, or from no dates
    // after the empty key.
    return current;
}

PeriodBounds withFirstBound(PeriodBounds bounds, const QDate& chosen) {
    bounds.from = chosen;
    // In a range from the 5th to the 10th, choosing the 12th gives the 12th to the 12th. A missing
    // last bound stays missing, so the range remains open.
    if (bounds.to && *bounds.to < chosen) {
        bounds.to = chosen;
    }
    return bounds;
}

PeriodBounds withLastBound(PeriodBounds bounds, const QDate& chosen) {
    bounds.to = chosen;
    if (bounds.from && *bounds.from > chosen) {
        bounds.from = chosen;
    }
    return bounds;
}

void setPeriod(OwnerWorkspace& workspace, const QString& period) {
    const QDate today = tashkentDay(workspace.root().now());
    // Worked out before any setter runs, because "custom" hands back the workspace's present
    // dates.
    const PeriodBounds bounds =
        periodBounds(period, today, {workspace.periodFrom(), workspace.periodTo()});
    workspace.setPeriod(period);
    workspace.setPeriodFrom(bounds.from);
    workspace.setPeriodTo(bounds.to);
    // Comes after the key and both dates are set, so that a listener does not read a new key
    // beside old dates.
    workspace.root().notifyChanged();
}

// Leaves the period key as it is: the filter carries just the two dates, so the list follows them
// whatever the key says.
void setFilterBound(OwnerWorkspace& workspace, bool firstBound, const QDate& chosen) {
    const PeriodBounds current{workspace.periodFrom(), workspace.periodTo()};
    const PeriodBounds bounds =
        firstBound ? withFirstBound(current, chosen) : withLastBound(current, chosen);
    workspace.setPeriodFrom(bounds.from);
    workspace.setPeriodTo(bounds.to);
    workspace.root().notifyChanged();
}

// --- Filtering and order ------------------------------------------------------------

BookingIndex::Entry BookingIndex::entryOf(const QJsonObject& booking) {
    Entry entry;
    // Without a start, startKey stays 0 and day stays empty; the empty day is what tells such a
    // booking from one that really starts at the epoch.
    if (const std::optional<QDateTime> start = bookingDate(booking, QStringLiteral("start"))) {
        entry.startKey = start->toMSecsSinceEpoch();
        entry.day = start->date();
    }
    entry.status = value(booking, QStringLiteral("status"));
    // Any other text keeps the default Platform and so follows the platform switch.
    const QString source = value(booking, QStringLiteral("source"));
    if (source == QLatin1String("external")) {
        entry.source = Entry::Source::External;
    } else if (source == QLatin1String("owner")) {
        entry.source = Entry::Source::Owner;
    }
    entry.block = calendarBlock(booking);
    entry.noShow = isSet(booking, QStringLiteral("noShowAt"));
    entry.haystack = haystackOf(bookingSearchValues(booking));
    return entry;
}

// Reads nothing of the booking but its entry, so the index and the single-booking checks below
// share one set of rules. The text search comes last and runs on entries that got through the
// other conditions.
bool BookingIndex::passes(const Entry& entry, const BookingFilter& filter,
                          const QString& searchKey) {
    // Source: the switches apply on "bookings" only; external bookings always pass.
    if (filter.section == QLatin1String("bookings")) {
        if (entry.source == Entry::Source::Owner && !filter.showOwnerBookings) {
            return false;
        }
        if (entry.source == Entry::Source::Platform && !filter.showPlatformBookings) {
            return false;
        }
    }
    // Status.
    const QString& wanted = filter.statusFilter;
    if (!wanted.isEmpty()) {
        if (wanted == QLatin1String("no-show")) {
            if (!entry.noShow) {
                return false;
            }
        } else if (wanted == QLatin1String("block")) {
            // A cancelled block passes neither "block" nor "cancelled", since the branch below
            // turns blocks away whatever their status; it can still show with an empty status
            // filter.
            if (!entry.block || entry.status == bookingStatus::cancelled) {
                return false;
            }
        } else if (entry.block || entry.status != wanted) {
            return false;
        }
    }
    // Period, both bounds inclusive; a booking without a start fails any bound.
    if (filter.periodFrom && (!entry.day || *entry.day < *filter.periodFrom)) {
        return false;
    }
    if (filter.periodTo && (!entry.day || *entry.day > *filter.periodTo)) {
        return false;
    }
    return searchKey.isEmpty() || entry.haystack.contains(searchKey);
}

bool passesSourceFilter(const QJsonObject& booking, const BookingFilter& filter) {
    BookingFilter sourceOnly;
    sourceOnly.section = filter.section;
    sourceOnly.showOwnerBookings = filter.showOwnerBookings;
    sourceOnly.showPlatformBookings = filter.showPlatformBookings;
    return BookingIndex::passes(BookingIndex::entryOf(booking), sourceOnly, QString());
}

bool passesStatusFilter(const QJsonObject& booking, const QString& statusFilter) {
    BookingFilter statusOnly;
    statusOnly.section.clear();
    statusOnly.statusFilter = statusFilter;
    return BookingIndex::passes(BookingIndex::entryOf(booking), statusOnly, QString());
}

// Repeats the bounds test of passes() for callers that hold a day and no entry, so a change to the
// period rule belongs in both.
bool passesPeriod(const std::optional<QDate>& day, const BookingFilter& filter) {
    if (filter.periodFrom && (!day || *day < *filter.periodFrom)) {
        return false;
    }
    if (filter.periodTo && (!day || *day > *filter.periodTo)) {
        return false;
    }
    return true;
}

BookingIndex::BookingIndex(QList<QJsonObject> bookings) : m_bookings(std::move(bookings)) {
    m_entries.reserve(m_bookings.size());
    // Keeps the order of the bookings, because position i must mean the same booking in both
    // lists. std::as_const keeps the loop from detaching the shared list.
    for (const QJsonObject& booking : std::as_const(m_bookings)) {
        m_entries.push_back(entryOf(booking));
    }
    sortOnce();
}

BookingIndex::BookingIndex(QList<QJsonObject> bookings, std::vector<Entry> entries)
    : m_bookings(std::move(bookings)), m_entries(std::move(entries)) {
    // Checks the count alone, and normally in debug builds only; the matching order is up to the
    // caller.
    Q_ASSERT(m_entries.size() == std::size_t(m_bookings.size()));
    sortOnce();
}

// Sorts positions, not records, by the start keys, so the entries must be complete before the
// call; both constructors make it last.
void BookingIndex::sortOnce() {
    const auto& entries = m_entries;
    m_ascending.resize(entries.size());
    for (int i = 0; i < int(entries.size()); ++i) {
        m_ascending[std::size_t(i)] = i;
    }
    // Copied before the first sort, so both lists start in the given order. Reversing the
    // ascending list would also reverse equal starts: keys 5, 9, 5 give 0, 2, 1 and 1, 0, 2,
    // whereas the reversal would be 1, 2, 0.
    m_descending = m_ascending;
    std::stable_sort(m_ascending.begin(), m_ascending.end(), [&entries](int a, int b) {
        return entries[std::size_t(a)].startKey < entries[std::size_t(b)].startKey;
    });
    std::stable_sort(m_descending.begin(), m_descending.end(), [&entries](int a, int b) {
        return entries[std::size_t(a)].startKey > entries[std::size_t(b)].startKey;
    });
}

std::vector<int> BookingIndex::filtered(const BookingFilter& filter) const {
    const QString key = searchKey(filter.search);
    std::vector<int> kept;
    kept.reserve(m_entries.size());
    // The chosen list is already in order, so the result needs no sort of its own.
    for (int i : filter.ascending ? m_ascending : m_descending) {
        if (passes(m_entries[std::size_t(i)], filter, key)) {
            kept.push_back(i);
        }
    }
    return kept;
}

// --- The index of a whole dashboard ----------------------------------------------

std::shared_ptr<const DashboardBookingIndex>
DashboardBookingIndex::of(const QJsonObject& dashboard, const DashboardBookingIndex* previous) {
    // Where each booking of the previous dashboard sits, by id.
    QHash<QString, std::pair<const BookingIndex*, qsizetype>> known;
    // The map points into the previous index, which must live until this function returns. If an
    // id occurs twice, the later insert wins; that costs at most a fresh entry, as records are
    // compared before reuse.
    if (previous != nullptr) {
        for (const BookingIndex& venue : previous->m_venues) {
            for (qsizetype i = 0; i < venue.size(); ++i) {
                known.insert(value(venue.bookings().at(i), QStringLiteral("id")), {&venue, i});
            }
        }
    }
    struct Collected {
        QList<QJsonObject> bookings;
        std::vector<BookingIndex::Entry> entries;
    };
    QHash<QString, Collected> venues;
    auto index = std::make_shared<DashboardBookingIndex>();
    for (const QJsonObject& booking : records(dashboard.value(QStringLiteral("bookings")))) {
        Collected& venue = venues[value(booking, QStringLiteral("venueId"))];
        const auto was = known.constFind(value(booking, QStringLiteral("id")));
        // The same id is not enough: an edited booking keeps its id but needs a new entry. The old
        // entry is copied, which leaves the previous index intact.
        if (was != known.constEnd() && was->first->bookings().at(was->second) == booking) {
            venue.entries.push_back(was->first->entry(was->second));
            ++index->m_reused;
        } else {
            venue.entries.push_back(BookingIndex::entryOf(booking));
        }
        venue.bookings.append(booking);
    }
    for (auto it = venues.begin(); it != venues.end(); ++it) {
        index->m_venues.insert(it.key(),
                               BookingIndex(std::move(it->bookings), std::move(it->entries)));
    }
    return index;
}

const BookingIndex& DashboardBookingIndex::venue(const QString& id) const {
    // An unknown venue gets this shared empty index, so callers can filter the result without a
    // null check.
    static const BookingIndex none;
    const auto it = m_venues.constFind(id);
    return it == m_venues.constEnd() ? none : *it;
}

namespace {
const QString kBookingIndexKey = QStringLiteral("workspace.bookingIndex");
} // namespace

void registerBookingIndex(SectionRegistry& registry) {
    // The registry holds the result as a pointer to void, so this lambda and the unchecked cast in
    // preparedBookingIndex must agree on the type. Without a previous index the cast yields null,
    // which of() accepts.
    registry.addPreparer(kBookingIndexKey, [](const QJsonObject& dashboard,
                                              const std::shared_ptr<const void>& previous) {
        return std::shared_ptr<const void>(DashboardBookingIndex::of(
            dashboard, static_cast<const DashboardBookingIndex*>(previous.get())));
    });
}

std::shared_ptr<const DashboardBookingIndex> preparedBookingIndex(const OwnerMobile& root) {
    return std::static_pointer_cast<const DashboardBookingIndex>(
        root.dashboardPrepared(kBookingIndexKey));
}

QList<QJsonObject> BookingIndex::filteredBookings(const BookingFilter& filter) const {
    const std::vector<int> kept = filtered(filter);
    QList<QJsonObject> result;
    result.reserve(qsizetype(kept.size()));
    for (int i : kept) {
        result.append(m_bookings.at(i));
    }
    return result;
}

QList<QJsonObject> filteredBookings(const QList<QJsonObject>& bookings,
                                    const BookingFilter& filter) {
    // Computes the entries and both sort orders for this one call; a kept BookingIndex spares that
    // work when the same list is filtered repeatedly.
    return BookingIndex(bookings).filteredBookings(filter);
}

// --- Paging ---------------------------------------------------------------------------

QString BookingPage::text() const {
    return QString::number(current) + QStringLiteral(" / ") + QString::number(pages) +
           QStringLiteral(" · ") + QString::number(count);
}

BookingPage bookingPage(int count, int pageNumber, int pageSize) {
    BookingPage page;
    page.pageSize = pageSize >= 1 ? pageSize : kDefaultPageSize;
    page.count = std::max(count, 0);
    // Rounds up: 65 rows at 30 a page give (65 + 29) / 30 = 3, and page 3 then starts at 60 with 5
    // rows. No rows would give 0, so 1 is the floor, which also keeps the next clamp's range
    // valid.
    page.pages = std::max(1, (page.count + page.pageSize - 1) / page.pageSize);
    page.current = std::clamp(pageNumber, 1, page.pages);
    page.first = (page.current - 1) * page.pageSize;
    page.rows = std::clamp(page.count - page.first, 0, page.pageSize);
    return page;
}

QList<QJsonObject> pageRows(const QList<QJsonObject>& filtered, const BookingPage& page) {
    if (page.first >= filtered.size()) {
        return {};
    }
    return filtered.mid(page.first, page.pageSize);
}

std::optional<QJsonObject> selectedBooking(const QList<QJsonObject>& rows,
                                           const std::optional<QString>& selectedId) {
    if (!selectedId) {
        return std::nullopt;
    }
    // Searches just the rows passed in, so a selection that lies on another page yields none; the
    // first row with the id wins.
    for (const QJsonObject& row : rows) {
        if (value(row, QStringLiteral("id")) == *selectedId) {
            return row;
        }
    }
    return std::nullopt;
}

// --- Layout ---------------------------------------------------------------------------

bool splitView(const QString& section, bool wideLayout, double contentWidth) {
    return section == QLatin1String("bookings") && wideLayout && contentWidth >= 670;
}

double splitViewHeight(double windowHeight) {
    // The floor takes over below a window height of 650: 600 gives 360, 800 gives 510.
    return std::max(360.0, windowHeight - 290);
}
