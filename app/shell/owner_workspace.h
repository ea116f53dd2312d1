#pragma once

#include "shell/section_registry.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <QObject>

#include <optional>

class OwnerMobile;

// How the workspace is laid out for one window size.
struct WorkspaceLayout {
    bool wide = false;     // navigation as a rail beside the content; a drawer otherwise
    bool extended = false; // the rail shows names beside the icons
    int railWidth = 66;
    int contentWidth = 0; // what is left for the page
    int pageMargin = 14;  // outer margin of the generic page
    int titleSpacing = 0; // space before the app bar title

    bool operator==(const WorkspaceLayout&) const = default;
};

// The text of the workspace's app bar.
struct WorkspaceAppBar {
    QString title;
    QStringList lines; // "area" and "legalName" of the venue, those that are not blank
    QString tooltip;   // the title and the lines, one per line
};

// The workspace operations of the root state: the sections and the navigation
// between them, the layout decision, the app bar texts, and the fields the
// booking pages share (paging, filters, search, the open booking).
//
// Field setters change the field only; the operation that calls them ends with
// one `root().notifyChanged()`.
//
// The workspace follows the root by its signals: a new managed venue or a
// sign-out resets its fields, and a new dashboard that no longer offers the
// current section sends the root back to "dashboard" (all in the root's
// screen update).
class OwnerWorkspace {
public:
    static constexpr int kDefaultPageSize = 30;
    static constexpr int kCompactRailWidth = 66;
    static constexpr int kExtendedRailWidth = 216;
    static constexpr int kAppBarHeight = 56;

    // `sections` (the composition's registry) and `root` outlive the workspace.
    OwnerWorkspace(OwnerMobile& root, const SectionRegistry& sections);
    OwnerWorkspace(const OwnerWorkspace&) = delete;
    OwnerWorkspace& operator=(const OwnerWorkspace&) = delete;

    OwnerMobile& root() const { return m_root; }
    const SectionRegistry& registry() const { return m_sections; }

    // --- Sections ---------------------------------------------------------------

    // Every registered section in navigation order, shown or not.
    const QList<WorkspaceSection>& sectionTable() const { return m_sections.sections(); }
    std::optional<WorkspaceSection> findSection(const QString& key) const;

    // Whether the section is offered to this account at the selected venue
    // (false for a key nobody registered).
    bool isVisible(const QString& key) const;
    // The sections offered now, in table order.
    QList<WorkspaceSection> visibleSections() const;
    // The name the user sees, translated.
    QString sectionName(const WorkspaceSection& entry) const;
    QString sectionName(const QString& key) const;
    // Whether the navigation puts a divider above this section.
    bool dividerBefore(const QString& key) const;

    // Switches to another section: back to the first page of bookings, no
    // booking open, search cleared. Choosing the current section does nothing.
    void selectSection(const QString& key);

    // The section shows the catalog ("venues", "rooms", "menu").
    bool catalogPage() const;
    // The section shows bookings ("dashboard", "bookings", "reports").
    bool bookingPage() const;

    // --- Search -----------------------------------------------------------------

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text) { m_searchText = text; }
    // True when the values, joined by blanks, contain the search text
    // (trimmed; letter case ignored). An empty search matches everything.
    bool matches(const QStringList& values) const;
    static bool matches(const QStringList& values, const QString& search);

    // --- Layout -----------------------------------------------------------------

    // `preference` is the root's layout ("auto", "phone" or "tablet"); `width` is
    // the space the workspace has, `shortestSide` the window's shorter side.
    static WorkspaceLayout decideLayout(const QString& preference, int width, int shortestSide);

    // --- App bar ----------------------------------------------------------------

    WorkspaceAppBar appBar() const;
    // The bar's height for that many lines under the title at a text scale.
    static int appBarHeight(int extraLines, double textScale);

    // "<venue> · <restriction>" for every managed venue whose new bookings the
    // service warns about or blocks.
    QStringList bookingPolicyWarnings() const;

    // --- Resets -----------------------------------------------------------------

    // What choosing another venue resets (section aside, which the root keeps).
    // Page size, sort order, the filter panel and the source switches stay.
    // Runs on the root's venueChanged().
    void resetForVenue();
    // What signing out resets (section aside). Runs on the root's signedOut().
    void resetForSignOut();

    // --- Fields of the booking pages ----------------------------------------------

    std::optional<QString> selectedBookingId() const { return m_selectedBookingId; }
    void setSelectedBookingId(std::optional<QString> id) { m_selectedBookingId = std::move(id); }
    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int page) { m_pageNumber = page; }
    int pageSize() const { return m_pageSize; }
    void setPageSize(int size) { m_pageSize = size; }
    QString statusFilter() const { return m_statusFilter; }
    void setStatusFilter(const QString& status) { m_statusFilter = status; }
    QString period() const { return m_period; }
    void setPeriod(const QString& period) { m_period = period; }
    std::optional<QDate> periodFrom() const { return m_periodFrom; }
    void setPeriodFrom(std::optional<QDate> day) { m_periodFrom = day; }
    std::optional<QDate> periodTo() const { return m_periodTo; }
    void setPeriodTo(std::optional<QDate> day) { m_periodTo = day; }
    bool ascending() const { return m_ascending; }
    void setAscending(bool ascending) { m_ascending = ascending; }
    bool filtersOpen() const { return m_filtersOpen; }
    void setFiltersOpen(bool open) { m_filtersOpen = open; }
    bool showOwnerBookings() const { return m_showOwnerBookings; }
    void setShowOwnerBookings(bool show) { m_showOwnerBookings = show; }
    bool showPlatformBookings() const { return m_showPlatformBookings; }
    void setShowPlatformBookings(bool show) { m_showPlatformBookings = show; }

private:
    // A new dashboard that no longer offers the current section (a permission
    // taken away, the venue's type changed) gives way to the front desk.
    void checkSection();

    OwnerMobile& m_root;
    const SectionRegistry& m_sections;
    // Receives the root's signals for as long as the workspace lives.
    QObject m_listener;

    std::optional<QString> m_selectedBookingId;
    int m_pageNumber = 1;
    int m_pageSize = kDefaultPageSize;
    QString m_statusFilter;
    QString m_period;
    std::optional<QDate> m_periodFrom;
    std::optional<QDate> m_periodTo;
    bool m_ascending = false;
    bool m_filtersOpen = false;
    bool m_showOwnerBookings = true;
    bool m_showPlatformBookings = true;
    QString m_searchText;
};
