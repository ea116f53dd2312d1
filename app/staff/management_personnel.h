#pragma once

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class OwnerMobile;

// The personnel screen of the "staff" section without widgets: the venue's
// staff accounts and its audit log, loaded from the service and kept only
// while the screen is open; search, sorting, paging and the date range work
// on the loaded lists.

namespace personnel {

// How cells are worded: the translation and the money text of the root.
struct Wording {
    std::function<QString(const QString&)> t;
    std::function<QString(double)> amount;
};
Wording wordingOf(const OwnerMobile& root);

// The untranslated label of a staff role; "" for any other value.
QString roleLabel(const QString& role);
// The roles in the order they are offered, with their untranslated labels.
QList<std::pair<QString, QString>> roleOptions();
// The untranslated label of an audit action; the action itself when unknown.
QString actionLabel(const QString& action);

// One value of an audit entry's details in words: null → "Ruxsat yo‘q"; a
// role or booking status by its label; an ISO date-time ("…T…") as
// "dd.MM.yyyy · HH:mm" in Tashkent; any other text as it is. Translated.
QString auditChange(const QJsonValue& value, const Wording& wording);
// The "Tafsilotlar" cell: a no-show mark, a change "from → to", a new value,
// a role, a price, or "—".
QString auditDetails(const QJsonObject& details, const Wording& wording);

// An inclusive range of Tashkent calendar days.
struct DateRange {
    QDate first;
    QDate last;
    bool operator==(const DateRange&) const = default;
};
// Whether the entry's "at" lies on a Tashkent day of the range; every entry
// passes without a range.
bool inPeriod(const QJsonObject& entry, const std::optional<DateRange>& range);

// A row of either table: five cell texts and the record they came from.
struct Row {
    QStringList cells;
    QJsonObject data;
};

// The staff table, one row per account in the answer's order.
QList<Row> staffRows(const QList<QJsonObject>& staff, const Wording& wording);
// The audit table: the entries in the range, in the answer's order, actors
// and objects named from the staff list of the same load.
QList<Row> auditRows(const QList<QJsonObject>& audit, const QList<QJsonObject>& staff,
                     const std::optional<DateRange>& range, const Wording& wording);

// The untranslated column titles: five on the audit tab; on the staff tab
// five and "Amallar".
QStringList columnTitles(bool audit);
inline constexpr int kSortableColumns = 5;

// The key a row sorts by: the raw "at" on the audit tab's first column,
// otherwise the cell lower-cased.
QString sortValue(const Row& row, int column, bool audit);

// What one page of a table shows.
struct TableView {
    QList<Row> rows; // the rows of the page shown
    int count = 0;   // rows passing the search
    int pages = 1;
    int page = 1; // the page shown: the page number lowered to `pages`
    // When nothing passes: "Hozircha yozuv topilmadi." or "Hozircha xodimlar
    // yo‘q." (untranslated); "" otherwise.
    QString empty;
    bool hasPrevious() const { return page >= 2; }
    bool hasNext() const { return page < pages; }
    // "page / pages · count".
    QString pagerText() const;
};

struct TableQuery {
    bool audit = false;
    QString search;
    int sortColumn = 0;
    bool ascending = true;
    int pageNumber = 1;
    int pageSize = 30;
    // The venue has staff accounts (the staff tab's empty text).
    bool hasStaff = false;
};
// Search, sort and paging over the rows.
TableView table(const QList<Row>& rows, const TableQuery& query);

QList<int> pageSizes(); // 30, 100, 200
inline constexpr int kDefaultPageSize = 30;
// The audit answer holds at most this many entries; a full answer gets a note.
inline constexpr int kAuditLimit = 100;

// The bounds of the range picker: 1 January 2000 to today in Tashkent.
QDate firstSelectableDay();

} // namespace personnel

// The state of the personnel screen (`ManagementPersonnel`): the venue it
// shows, the tab, the table controls and the last load. Every change is
// followed by one `changed()`.
class ManagementPersonnel : public QObject {
    Q_OBJECT
public:
    // The answer of one load.
    struct Lists {
        QList<QJsonObject> audit; // empty on the staff tab
        QList<QJsonObject> staff;
    };
    enum class LoadState { None, Waiting, Failed, Loaded };

    // `venues`: the venues the screen may show (at most the selected one).
    // Loads the first one's lists at once.
    ManagementPersonnel(OwnerMobile& root, QList<QJsonObject> venues, QObject* parent = nullptr);

    OwnerMobile& root() const { return m_root; }

    // A new list of venues: the same selection stays, another one starts
    // afresh from the first venue.
    void setVenues(QList<QJsonObject> venues);
    QList<QJsonObject> venues() const { return m_venues; }
    QString venueId() const { return m_venueId; }
    // The selected venue's record (empty without one).
    QJsonObject venue() const;

    // Takes the first venue's id and starts afresh (resetView).
    void selectAvailableVenue();
    // Clears the search and the range, page 1, sort by the first column
    // (ascending on the staff tab, newest first on the audit tab) and reloads.
    void resetView();
    // Loads the selected venue's lists again (none without a venue).
    void reload();
    // The staff list and, on the audit tab, the audit log, requested at once.
    QCoro::Task<Lists> fetch(QString venueId, bool audit);

    bool audit() const { return m_audit; }
    // Shows the other tab; starts afresh (resetView).
    void setAudit(bool audit);

    QString search() const { return m_search; }
    void setSearch(const QString& text); // back to page 1
    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    void sortBy(int column, bool ascending); // back to page 1; "Amallar" does not sort
    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int page);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int size); // 30 for anything but 30, 100 or 200; back to page 1
    const std::optional<personnel::DateRange>& range() const { return m_range; }
    void setRange(std::optional<personnel::DateRange> range); // back to page 1

    LoadState loadState() const { return m_state; }
    // The failure shown in place of the table (untranslated); "" unless failed.
    QString loadError() const { return m_error; }
    const Lists& lists() const { return m_lists; }
    // The audit answer was full: "So‘nggi 100 ta yozuv ko‘rsatiladi.".
    bool limitNoteShown() const;

    // The rows of the loaded lists for the tab shown, and the page of them.
    QList<personnel::Row> rows() const;
    personnel::TableView table() const;
    // The button text of the range: "Davr" (untranslated) or "first – last".
    QString rangeText() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(quint64 serial, QString venueId, bool audit);

    OwnerMobile& m_root;
    QList<QJsonObject> m_venues;
    QString m_venueId;
    bool m_audit = false;
    QString m_search;
    int m_sortColumn = 0;
    bool m_ascending = true;
    int m_pageNumber = 1;
    int m_pageSize = personnel::kDefaultPageSize;
    std::optional<personnel::DateRange> m_range;

    LoadState m_state = LoadState::None;
    QString m_error;
    Lists m_lists;
    // Counts the loads started; an answer for an older one is dropped.
    quint64 m_serial = 0;
};
