#pragma once

#include "core/formatting.h"
#include "workspace/booking_vocabulary.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class OwnerWorkspace;

// The booking list of the "bookings" and "reports" sections: which bookings
// pass the filters, in which order, on which page, and what each table cell
// shows. Everything here is computed from the dashboard's booking records and
// the workspace's filter fields; the widgets only draw it.

// The filter fields of the workspace that the list reads.
struct BookingFilter {
    // The workspace section: the source switches apply on "bookings" only.
    QString section = QStringLiteral("bookings");
    // "", a status, "no-show" or "block".
    QString statusFilter;
    // Inclusive bounds on the Tashkent day of the start.
    std::optional<QDate> periodFrom;
    std::optional<QDate> periodTo;
    bool ascending = false;
    bool showOwnerBookings = true;
    bool showPlatformBookings = true;
    QString search;
};

// The filter the workspace's fields describe now (the section is the root's).
BookingFilter bookingFilter(const OwnerWorkspace& workspace);

// --- Drop-down options (key, untranslated text), in the order shown ---------

Options periodOptions();       // "" Barchasi, today, week, month, custom
Options statusFilterOptions(); // "" Barchasi, five statuses, no-show, block
Options sortOptions();         // "desc", "asc"
QList<int> pageSizeOptions();  // 30, 100, 200
inline constexpr int kDefaultPageSize = 30;

// The width of every drop-down and date button of the filter panel.
double filterControlWidth(double contentWidth);

// --- Search -------------------------------------------------------------------

// The search text as it is compared: trimmed and lower-cased.
QString searchKey(const QString& search);
// True when the lower-cased values joined by one blank contain the trimmed,
// lower-cased search text; an empty search matches everything.
bool matchesSearch(const QStringList& values, const QString& search);
// The values a booking is searched by, in order: venue, room, group, id, the
// customer's first and last name and phone, and the food summary.
QStringList bookingSearchValues(const QJsonObject& booking);

// --- Period -------------------------------------------------------------------


struct PeriodBounds {
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool operator==(const PeriodBounds&) const = default;
};

// The dates a period preset implies on `today` (the Tashkent calendar day):
// "today" that day; "week" Monday to Sunday around it; "month" the 1st to the
// last day of its month; "" none; "custom" (or any other key) `current`.
PeriodBounds periodBounds(const QString& period, const QDate& today, const PeriodBounds& current);

// A chosen first bound: the last bound follows it when it would otherwise lie
// before it.
PeriodBounds withFirstBound(PeriodBounds bounds, const QDate& chosen);
// A chosen last bound: the first bound follows it when it would otherwise lie
// after it.
PeriodBounds withLastBound(PeriodBounds bounds, const QDate& chosen);

// Chooses a period preset: `period` becomes the key and the dates follow it,
// counted from today in Tashkent by the root's clock. The page stays; one
// screen update.
void setPeriod(OwnerWorkspace& workspace, const QString& period);
// Takes a date chosen for the first or the last bound, the other bound
// following it when they would cross. One screen update.
void setFilterBound(OwnerWorkspace& workspace, bool firstBound, const QDate& chosen);


// --- Filtering and order --------------------------------------------------------

// The bookings of one dashboard with what filtering and sorting need worked out
// once: the Tashkent start, its day and the lower-cased search text. Build one
// per dashboard (the filters then run without parsing a date or lower-casing a
// text again).
class BookingIndex {
public:
    BookingIndex() = default;
    explicit BookingIndex(QList<QJsonObject> bookings);
    struct Entry;
    // With the entries already worked out (one per booking, in order).
    BookingIndex(QList<QJsonObject> bookings, std::vector<Entry> entries);

    // What the filters read of one booking, worked out once.
    struct Entry {
        enum class Source { Platform, Owner, External };
        // Tashkent start in milliseconds since the epoch; 0 without a start.
        qint64 startKey = 0;
        std::optional<QDate> day;
        QString status;
        Source source = Source::Platform;
        bool block = false;
        bool noShow = false;
        // The search values joined by one blank, lower-cased.
        QString haystack;
    };
    static Entry entryOf(const QJsonObject& booking);
    const Entry& entry(qsizetype i) const { return m_entries[std::size_t(i)]; }
    // Whether the entry passes `filter`, whose search text is already `searchKey`.
    static bool passes(const Entry& entry, const BookingFilter& filter, const QString& searchKey);

    const QList<QJsonObject>& bookings() const { return m_bookings; }
    qsizetype size() const { return m_bookings.size(); }

    // Positions (into bookings()) of the bookings that pass, sorted.
    std::vector<int> filtered(const BookingFilter& filter) const;
    // The bookings that pass, sorted.
    QList<QJsonObject> filteredBookings(const BookingFilter& filter) const;

private:
    void sortOnce();

    QList<QJsonObject> m_bookings;
    std::vector<Entry> m_entries;
    // Positions by start, oldest and newest first; bookings with equal starts
    // keep the service's order. Filtering walks one of them and never sorts.
    std::vector<int> m_ascending;
    std::vector<int> m_descending;
};

// The bookings of every venue of one dashboard, each venue's indexed. It is
// prepared with each new dashboard on a worker thread (registerBookingIndex),
// taking over the entry of every booking that is the same as in the previous
// dashboard (same "id", same record) instead of working it out again.
class DashboardBookingIndex {
public:
    static std::shared_ptr<const DashboardBookingIndex> of(const QJsonObject& dashboard,
                                                           const DashboardBookingIndex* previous);
    // The bookings whose "venueId" is `id`, in the service's order.
    const BookingIndex& venue(const QString& id) const;
    // How many entries were taken over from the previous dashboard's index.
    qsizetype reused() const { return m_reused; }

private:
    QHash<QString, BookingIndex> m_venues;
    qsizetype m_reused = 0;
};

class OwnerMobile;
class SectionRegistry;
// Has every new dashboard's booking index prepared off the UI thread.
void registerBookingIndex(SectionRegistry& registry);
// The index prepared for the installed dashboard; null when none was (no
// dashboard, or a root built without the registry's preparers).
std::shared_ptr<const DashboardBookingIndex> preparedBookingIndex(const OwnerMobile& root);

// The bookings that pass every filter, sorted by start: newest first, or
// oldest first with `ascending`. Bookings without a start sort as the epoch.
QList<QJsonObject> filteredBookings(const QList<QJsonObject>& bookings,
                                    const BookingFilter& filter);

// Whether one booking passes the filter (without the search).
bool passesSourceFilter(const QJsonObject& booking, const BookingFilter& filter);
bool passesStatusFilter(const QJsonObject& booking, const QString& statusFilter);
bool passesPeriod(const std::optional<QDate>& day, const BookingFilter& filter);

// --- Paging ---------------------------------------------------------------------

struct BookingPage {
    int count = 0;   // filtered bookings
    int pages = 1;   // at least 1
    int current = 1; // pageNumber clamped to 1 … pages
    int first = 0;   // index of the first row of the page
    int rows = 0;    // rows on the page
    int pageSize = kDefaultPageSize;
    bool hasPrevious() const { return current >= 2; }
    bool hasNext() const { return current < pages; }
    // "current / pages · count".
    QString text() const;
};
// The page `pageNumber` shows of `count` rows; `pageNumber` itself is left to
// the caller. A page size below 1 counts as the default.
BookingPage bookingPage(int count, int pageNumber, int pageSize);
// The rows of that page.
QList<QJsonObject> pageRows(const QList<QJsonObject>& filtered, const BookingPage& page);

// The booking of the page's rows whose "id" is `selectedId` (the one the
// detail pane shows), or none.
std::optional<QJsonObject> selectedBooking(const QList<QJsonObject>& rows,
                                           const std::optional<QString>& selectedId);

// --- Layout -----------------------------------------------------------------------

// The table and the detail pane side by side: on "bookings", in the wide
// layout, from a content width of 670.
bool splitView(const QString& section, bool wideLayout, double contentWidth);
// The height of the split view's box.
double splitViewHeight(double windowHeight);
