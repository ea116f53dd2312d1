#pragma once

#include "workspace/booking_vocabulary.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class OwnerMobile;

// The finance section: what the service reports about the money of one venue
// (totals, the ledger of its bookings with their fee and deposit states, the
// money movements), read with one request and then filtered, searched, sorted
// and paged here. Everything below the state class is a plain function of the
// answer and the screen's fields; the widgets only draw it.

namespace financeTab {
inline constexpr int overview = 0;  // "Umumiy"
inline constexpr int bookings = 1;  // "Bron to‘lovlari"
inline constexpr int movements = 2; // "Pul harakatlari"
} // namespace financeTab

// The untranslated tab names, in order.
QStringList financeTabNames();

struct FinanceColumn {
    QString key;
    QString header;       // untranslated
    bool numeric = false; // money: compared as numbers, aligned right
};
// The columns of a journal tab, in order; none for the overview.
QList<FinanceColumn> financeColumns(int tab);
// Whether the column compares as a number ("total", "fee", "amount", "deposit").
bool numericFinanceColumn(const QString& key);
// Whether the column compares its stored text ("at", "start", "end").
bool dateFinanceColumn(const QString& key);

// The untranslated label of a money-movement action; any other key unchanged.
QString financeAction(const QString& key);
// The untranslated label of a fee or deposit state; "—" for any other value.
QString financeStateLabel(const QString& state);

// Drop-down options (key, untranslated text), in the order shown.
Options financeStatusOptions(); // "" Barchasi, the five statuses, "no-show" Kelmadi
Options financeSourceOptions(); // "" Barchasi, "owner" Eganing broni, "platform" Yolvora
// "" Barchasi, then every action of the history in order of first occurrence.
Options financeActionOptions(const QList<QJsonObject>& history);
QList<int> financePageSizes(); // 30, 100, 200

// --- Overview --------------------------------------------------------------------

struct FinanceCard {
    QString key;
    QString label; // untranslated
    double value = 0;
};
// The nine cards in order: six totals, the owner's own bookings, the venue's
// fee and deposit per booking.
QList<FinanceCard> financeOverview(const QJsonObject& answer);
// The sum of "total" over the owner's own bookings that are confirmed or completed.
double directBookingsTotal(const QJsonObject& answer);

// --- Journal -----------------------------------------------------------------------

// The rows of a journal tab: the money movements on tab 2; on tab 1 the
// platform bookings followed by the owner's own ones.
QList<QJsonObject> journalRows(const QJsonObject& answer, int tab);

// A sum of money as shown: "1 234 567 so‘m" in the interface language.
QString financeAmount(double sum, const Translate& t);
// The text of one cell.
QString financeCell(const QJsonObject& row, const QString& key, const Translate& t);

// The screen's filter fields that decide which rows of a tab are kept.
struct FinanceFilter {
    int tab = financeTab::bookings;
    QString search;
    QString statusFilter;
    QString sourceFilter;
    QString actionFilter;
    QString minAmount; // as typed
    QString maxAmount;
    std::optional<QDate> first; // inclusive day range
    std::optional<QDate> last;
};

// A typed amount bound: spaces removed, read as a number; none when it does
// not read as one.
std::optional<double> amountBound(const QString& typed);
// The status key a row is filtered by: "no-show" when "noShowAt" is set,
// otherwise its "status".
QString financeStatusKey(const QJsonObject& row);
// Whether one row of the filter's tab is kept.
bool financeMatches(const QJsonObject& row, const FinanceFilter& filter, const Translate& t);

// One page of the filtered rows.
struct FinancePage {
    int count = 0;
    int pages = 1;
    int current = 1; // the page asked for, clamped to 1 … pages
    int first = 0;
    int rows = 0;
    bool hasPrevious() const { return current >= 2; }
    bool hasNext() const { return current < pages; }
};
FinancePage financePage(int count, int page, int pageSize);

// The rows of one tab with what filtering and sorting need worked out once:
// every cell text, the lower-cased search text, the day, the amount. Built
// once per answer, tab and language; a keystroke then only compares.
class FinanceJournal {
public:
    FinanceJournal() = default;
    FinanceJournal(QList<QJsonObject> rows, int tab, const Translate& t);

    struct Entry {
        QStringList cells;
        QString haystack; // the cells joined by one blank, lower-cased
        std::optional<QDate> day;
        double amount = 0; // "amount" (tab 2) or "total" (tab 1), signed
        QString statusKey;
        bool owner = false;
        QString action;
    };

    int tab() const { return m_tab; }
    const QList<QJsonObject>& rows() const { return m_rows; }
    const QList<FinanceColumn>& columns() const { return m_columns; }
    qsizetype size() const { return m_rows.size(); }
    const Entry& entry(int row) const { return m_entries[std::size_t(row)]; }

    static bool passes(const Entry& entry, const FinanceFilter& filter, const QString& searchKey,
                       std::optional<double> minimum, std::optional<double> maximum);
    // Positions of the kept rows, sorted by `sortKey` ("" is the first
    // column), reversed unless `ascending`.
    std::vector<int> filtered(const FinanceFilter& filter, const QString& sortKey,
                              bool ascending) const;
    // The signed sum of the amounts of the given rows.
    double sum(const std::vector<int>& positions) const;

private:
    void sort(std::vector<int>& positions, const QString& sortKey, bool ascending) const;

    int m_tab = financeTab::bookings;
    QList<QJsonObject> m_rows;
    QList<FinanceColumn> m_columns;
    std::vector<Entry> m_entries;
    // Sort keys of every row by column, worked out on the first sort by it.
    mutable QHash<QString, std::vector<double>> m_numberKeys;
    mutable QHash<QString, std::vector<QString>> m_textKeys;
};

// The journal table over the rows of one page: one column per column key,
// money columns aligned right, a no-show row tinted.
class FinanceJournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1 }; // the row's record (QJsonObject)

    explicit FinanceJournalModel(QObject* parent = nullptr);

    // The page's rows of `journal` and the headers in the interface language.
    // `surface` is the theme's surface colour under the no-show tint. Answers
    // whether anything shown changed: the same page again signals nothing,
    // so that a dashboard that leaves the page as it was repaints nothing.
    bool setPage(const FinanceJournal& journal, const std::vector<int>& positions,
                 const FinancePage& page, const Translate& t, const QColor& surface);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QList<FinanceColumn>& columns() const { return m_columns; }

private:
    QList<FinanceColumn> m_columns;
    QStringList m_headers;
    QList<QJsonObject> m_rows;
    QList<QStringList> m_cells;
    QColor m_surface;
};

// --- The screen's state ------------------------------------------------------------

// The fields of the finance screen and its one request. Every change emits
// `changed()` once; the page follows it in place.
class ManagementFinance : public QObject {
    Q_OBJECT
public:
    enum class Request { None, Pending, Failed, Answered };

    explicit ManagementFinance(OwnerMobile& root, QObject* parent = nullptr);

    OwnerMobile& root() const { return m_root; }

    // The venues of the workspace whose payments the user may read.
    QList<QJsonObject> venues() const;
    // Follows the venue list: keeps `venueId` while it is listed; otherwise
    // takes the selected venue (first time) or the first venue, goes back to
    // page 1 and asks again. Answers whether the venue changed.
    bool followVenues();
    // The request for `venueId`; none without a venue. An answer for an
    // earlier request or another venue is dropped.
    QCoro::Task<> refresh();

    QString venueId() const { return m_venueId; }
    Request request() const { return m_request; }
    const QJsonObject& answer() const { return m_answer; }
    // The failure's text (untranslated), after a failed request.
    QString errorText() const { return m_error; }

    int tab() const { return m_tab; }
    QString search() const { return m_filter.search; }
    QString statusFilter() const { return m_filter.statusFilter; }
    QString sourceFilter() const { return m_filter.sourceFilter; }
    QString actionFilter() const { return m_filter.actionFilter; }
    QString minAmount() const { return m_filter.minAmount; }
    QString maxAmount() const { return m_filter.maxAmount; }
    std::optional<QDate> rangeFirst() const { return m_filter.first; }
    std::optional<QDate> rangeLast() const { return m_filter.last; }
    QString sortKey() const { return m_sortKey; }
    // The column the rows are sorted by: `sortKey`, or the tab's first column.
    QString effectiveSortKey() const;
    bool ascending() const { return m_ascending; }
    int page() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    bool filtersOpen() const { return m_filtersOpen; }
    FinanceFilter filter() const;

    // Another tab: clears the search, the amount bounds and the sort; the
    // drop-down filters and the range stay.
    void setTab(int tab);
    void setSearch(const QString& text);
    void setStatusFilter(const QString& key);
    void setSourceFilter(const QString& key);
    void setActionFilter(const QString& key);
    void setMinAmount(const QString& text);
    void setMaxAmount(const QString& text);
    void setRange(const QDate& first, const QDate& last);
    void clearRange();
    // A click on a column header: the column sorts ascending, the sorted
    // column reverses its order.
    void sortBy(const QString& key);
    void setPage(int page);
    void setPageSize(int size);
    void toggleFilters();

    // The index of the current tab's rows (rebuilt when the answer, the tab
    // or the language changed).
    const FinanceJournal& journal();
    // The dates the range picker offers: 1 January 2000 to 1 January of the
    // current Tashkent year + 3.
    QDate rangeStart() const;
    QDate rangeEnd() const;

Q_SIGNALS:
    void changed();

private:
    void clearPageAnd(std::function<void()> change);

    OwnerMobile& m_root;
    QString m_venueId;
    bool m_venueChosen = false;
    Request m_request = Request::None;
    QJsonObject m_answer;
    QString m_error;
    quint64 m_serial = 0;

    int m_tab = financeTab::overview;
    FinanceFilter m_filter;
    QString m_sortKey;
    bool m_ascending = false;
    int m_page = 1;
    int m_pageSize = 30;
    bool m_filtersOpen = false;

    FinanceJournal m_journal;
    bool m_journalValid = false;
    int m_journalTab = -1;
    QString m_journalLanguage;
};
