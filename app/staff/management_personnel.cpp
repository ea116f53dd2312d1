/*
 * Turns the staff and audit records of one venue into a table that can be searched, sorted and
 * paged. The free functions hold no view state: staffRows() or auditRows() makes text cells from
 * the records, and table() filters, sorts and cuts out one page. ManagementPersonnel keeps the
 * chosen venue, the view settings and the loaded lists, emits changed() after updates, and works
 * the table out afresh whenever it is asked. Search, sorting, period and paging use the lists in
 * memory, while resetting the view loads them again. Each load carries a serial number, so a late
 * answer cannot overwrite a newer one.
 */
#include "staff/management_personnel.h"

#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"
#include "workspace/booking_vocabulary.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace personnel {

// The functions keep a pointer to the root, so a Wording must not outlive it.
Wording wordingOf(const OwnerMobile& root) {
    const OwnerMobile* r = &root;
    return {[r](const QString& text) { return r->t(text); },
            [r](double sum) { return r->amount(sum); }};
}

QList<std::pair<QString, QString>> roleOptions() {
    return {{QStringLiteral("manager"), QStringLiteral("Manager")},
            {QStringLiteral("cashier"), QStringLiteral("Cashier")},
            {QStringLiteral("employee"), QStringLiteral("Employee")}};
}

QString roleLabel(const QString& role) {
    for (const auto& [key, label] : roleOptions()) {
        if (key == role) {
            return label;
        }
    }
    // Empty means the text is not a known role; auditChange() relies on this to try other
    // readings.
    return QString();
}

QString actionLabel(const QString& action) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("staff.created"), QStringLiteral("Xodim yaratildi")},
        {QStringLiteral("staff.assigned"), QStringLiteral("Xodim roli yangilandi")},
        {QStringLiteral("staff.revoked"), QStringLiteral("Xodim ruxsati bekor qilindi")},
        {QStringLiteral("staff.password_changed"), QStringLiteral("Xodim paroli almashtirildi")},
        {QStringLiteral("staff.password_reset"), QStringLiteral("Xodim paroli tiklandi")},
        {QStringLiteral("booking.created"), QStringLiteral("Bron yaratildi")},
        {QStringLiteral("booking.status"), QStringLiteral("Bron holati yangilandi")},
        {QStringLiteral("booking.rescheduled"), QStringLiteral("Bron vaqti ko‘chirildi")},
        {QStringLiteral("booking.no_show"), QStringLiteral("Kelish holati yangilandi")},
        {QStringLiteral("booking.front_desk"), QStringLiteral("Qabulxona amali")},
        {QStringLiteral("booking.calendar_blocked"), QStringLiteral("Vaqt yopildi")},
        {QStringLiteral("booking.preparation"),
         QStringLiteral("Tayyorgarlik istaklariga javob berildi")},
        {QStringLiteral("venue.updated"), QStringLiteral("Joy ma’lumotlari yangilandi")},
        {QStringLiteral("advertisement.purchased"), QStringLiteral("Reklama faollashtirildi")},
    };
    // An action without a label is shown by its raw name, so its row still says something.
    return labels.value(action, action);
}

// Finds words for a bare value by trying it as a role, then as a booking status, then as a time,
// and finally takes the text itself. So "manager" becomes "Manager", while an unknown word passes
// through unchanged to t().
QString auditChange(const QJsonValue& value, const Wording& wording) {
    if (value.isNull()) {
        return wording.t(QStringLiteral("Ruxsat yo‘q"));
    }
    const QString text = textForm(value);
    QString words = roleLabel(text);
    if (words.isEmpty()) {
        // Getting the same text back is taken to mean that there is no label for it.
        const QString status = statusBaseLabel(text);
        if (status != text) {
            words = status;
        }
    }
    // The letter T is a quick test that keeps ordinary words away from the date parser.
    // bookingDate() reads a field of an object, so the text is wrapped in one.
    if (words.isEmpty() && text.contains(u'T')) {
        const QJsonObject holder{{QStringLiteral("at"), text}};
        if (const std::optional<QDateTime> time = bookingDate(holder, QStringLiteral("at"))) {
            words = dateText(time);
        }
    }
    if (words.isEmpty()) {
        words = text;
    }
    return wording.t(words);
}

// The first matching form wins: a marked flag, a change from one value to another, a new value
// alone, a role, a price, and a dash if none fits.
QString auditDetails(const QJsonObject& details, const Wording& wording) {
    const QJsonValue marked = details.value(QStringLiteral("marked"));
    if (marked.isBool()) {
        return wording.t(marked.toBool() ? QStringLiteral("Kelmadi")
                                         : QStringLiteral("Belgi olib tashlandi"));
    }
    // Asks whether the keys exist and not what they hold, because null is a meaningful value here.
    // A change from null to "manager" reads "Ruxsat yo‘q → Manager" before translation.
    const bool hasFrom = details.contains(QStringLiteral("from"));
    const bool hasTo = details.contains(QStringLiteral("to"));
    if (hasFrom && hasTo) {
        return auditChange(details.value(QStringLiteral("from")), wording) + QStringLiteral(" → ") +
               auditChange(details.value(QStringLiteral("to")), wording);
    }
    if (hasTo) {
        return auditChange(details.value(QStringLiteral("to")), wording);
    }
    if (details.contains(QStringLiteral("role"))) {
        return auditChange(details.value(QStringLiteral("role")), wording);
    }
    const QJsonValue price = details.value(QStringLiteral("price"));
    // Only a numeric price counts; one stored as text ends in the dash.
    if (price.isDouble()) {
        return wording.amount(price.toDouble());
    }
    return QStringLiteral("—");
}

// Both end days belong to the period. Without a period every entry passes, but once one is set an
// entry without a readable time is left out.
bool inPeriod(const QJsonObject& entry, const std::optional<DateRange>& range) {
    if (!range) {
        return true;
    }
    const std::optional<QDateTime> at = bookingDate(entry, QStringLiteral("at"));
    if (!at) {
        return false;
    }
    const QDate day = at->date();
    return day >= range->first && day <= range->last;
}

QList<Row> staffRows(const QList<QJsonObject>& staff, const Wording& wording) {
    QList<Row> rows;
    rows.reserve(staff.size());
    for (const QJsonObject& account : staff) {
        const QString role = value(account, QStringLiteral("role"));
        const QString label = roleLabel(role);
        // The cells follow the order of columnTitles(false), whose last column has no cell here.
        // An account with an unknown role shows a dash for the role but still counts as active,
        // because only an empty role means no access.
        rows.append(Row{
            {value(account, QStringLiteral("name")), value(account, QStringLiteral("login")),
             value(account, QStringLiteral("phone")),
             label.isEmpty() ? QStringLiteral("—") : wording.t(label),
             wording.t(role.isEmpty() ? QStringLiteral("Ruxsat yo‘q") : QStringLiteral("Faol"))},
            account});
    }
    return rows;
}

QList<Row> auditRows(const QList<QJsonObject>& audit, const QList<QJsonObject>& staff,
                     const std::optional<DateRange>& range, const Wording& wording) {
    // The index turns ids into names both for the person who acted and for the object acted on.
    QHash<QString, QString> names;
    for (const QJsonObject& account : staff) {
        names.insert(value(account, QStringLiteral("id")), value(account, QStringLiteral("name")));
    }
    QList<Row> rows;
    for (const QJsonObject& entry : audit) {
        if (!inPeriod(entry, range)) {
            continue;
        }
        QString actor;
        if (value(entry, QStringLiteral("actorType")) == QLatin1String("staff")) {
            const QString id = value(entry, QStringLiteral("actorId"));
            // A staff member no longer in the list gets the general word for staff. Any actor type
            // other than "staff" is shown as the owner.
            actor = names.contains(id) ? names.value(id) : wording.t(QStringLiteral("Xodim"));
        } else {
            actor = wording.t(QStringLiteral("Joy egasi"));
        }
        const QString objectId = value(entry, QStringLiteral("objectId"));
        // An object that is not in the staff list is shown by its id. The whole entry is kept
        // beside the cells, so sorting can use the raw time.
        rows.append(Row{{dateText(bookingDate(entry, QStringLiteral("at"))), actor,
                         wording.t(actionLabel(value(entry, QStringLiteral("action")))),
                         names.contains(objectId) ? names.value(objectId) : objectId,
                         auditDetails(record(entry.value(QStringLiteral("details"))), wording)},
                        entry});
    }
    return rows;
}

QStringList columnTitles(bool audit) {
    if (audit) {
        return {QStringLiteral("Sana va vaqt"), QStringLiteral("Bajargan"), QStringLiteral("Amal"),
                QStringLiteral("Obyekt"), QStringLiteral("Tafsilotlar")};
    }
    return {QStringLiteral("Ism va familiya"), QStringLiteral("Login"),
            QStringLiteral("Mobil raqam"),     QStringLiteral("Rol"),
            QStringLiteral("Holat"),           QStringLiteral("Amallar")};
}

QString sortValue(const Row& row, int column, bool audit) {
    // The date column sorts by the raw time and not by the text on display. Other columns compare
    // in lower case, and a column with no cell gives an empty key.
    if (audit && column == 0) {
        return value(row.data, QStringLiteral("at"));
    }
    return row.cells.value(column).toLower();
}

// Page 2 of 5 with 130 entries reads "2 / 5 · 130".
QString TableView::pagerText() const {
    return QString::number(page) + QStringLiteral(" / ") + QString::number(pages) +
           QStringLiteral(" · ") + QString::number(count);
}

TableView table(const QList<Row>& rows, const TableQuery& query) {
    const QString key = query.search.trimmed().toLower();
    // The sort key is worked out once per row instead of at every comparison. The pointer refers
    // into `rows`, which must stay unchanged until the page has been copied out.
    struct Keyed {
        QString sortKey;
        const Row* row;
    };
    std::vector<Keyed> passing;
    passing.reserve(std::size_t(rows.size()));
    const int column = std::clamp(query.sortColumn, 0, kSortableColumns - 1);
    for (const Row& row : rows) {
        // The search looks through all cells joined by spaces, so it can match text running from
        // one cell into the next. A blank search lets every row through.
        if (!key.isEmpty() && !row.cells.join(u' ').toLower().contains(key)) {
            continue;
        }
        passing.push_back({sortValue(row, column, query.audit), &row});
    }
    // Descending order turns the comparison round instead of reversing the result, so rows with
    // equal keys keep their incoming order either way.
    if (query.ascending) {
        std::stable_sort(passing.begin(), passing.end(), [](const Keyed& a, const Keyed& b) {
            return QString::compare(a.sortKey, b.sortKey, Qt::CaseSensitive) < 0;
        });
    } else {
        std::stable_sort(passing.begin(), passing.end(), [](const Keyed& a, const Keyed& b) {
            return QString::compare(a.sortKey, b.sortKey, Qt::CaseSensitive) > 0;
        });
    }

    TableView view;
    const int size = pageSizes().contains(query.pageSize) ? query.pageSize : kDefaultPageSize;
    view.count = int(passing.size());
    // Rounds up: 61 rows at 30 a page give (61 + 29) / 30 = 3 pages. An empty result still has one
    // page, which keeps the clamp below valid.
    view.pages = std::max(1, (view.count + size - 1) / size);
    // A page past the end becomes the last one. For page 3 of those 61 rows, `first` is 60 and the
    // loop copies a single row.
    view.page = std::clamp(query.pageNumber, 1, view.pages);
    const int first = (view.page - 1) * size;
    for (int i = first; i < std::min(view.count, first + size); ++i) {
        view.rows.append(*passing[std::size_t(i)].row);
    }
    if (view.count == 0) {
        // The text about having no staff appears only when the staff list itself is empty, not
        // when a search finds nobody.
        view.empty = query.audit || query.hasStaff ? QStringLiteral("Hozircha yozuv topilmadi.")
                                                   : QStringLiteral("Hozircha xodimlar yo‘q.");
    }
    return view;
}

QList<int> pageSizes() {
    return {30, 100, 200};
}

QDate firstSelectableDay() {
    return QDate(2000, 1, 1);
}

} // namespace personnel

using namespace personnel;

// Selects the first venue and starts loading at once. The changed() emitted meanwhile comes before
// anyone can connect, so a new listener has to read the state for itself.
ManagementPersonnel::ManagementPersonnel(OwnerMobile& root, QList<QJsonObject> venues,
                                         QObject* parent)
    : QObject(parent), m_root(root), m_venues(std::move(venues)) {
    selectAvailableVenue();
}

QJsonObject ManagementPersonnel::venue() const {
    for (const QJsonObject& v : m_venues) {
        if (value(v, QStringLiteral("id")) == m_venueId) {
            return v;
        }
    }
    return {};
}

// A venue that is still listed stays selected, with its view and loaded lists untouched. Otherwise
// the first of the new list is chosen.
void ManagementPersonnel::setVenues(QList<QJsonObject> venues) {
    m_venues = std::move(venues);
    bool present = false;
    for (const QJsonObject& v : std::as_const(m_venues)) {
        present = present || (!m_venueId.isEmpty() && value(v, QStringLiteral("id")) == m_venueId);
    }
    // With nothing selected and nothing to select, a reset would only clear an empty view. If the
    // list empties while a venue is selected, the reset does run and leads to LoadState::None.
    if (!present && !(m_venueId.isEmpty() && m_venues.isEmpty())) {
        selectAvailableVenue();
    }
}

void ManagementPersonnel::selectAvailableVenue() {
    m_venueId = m_venues.isEmpty() ? QString() : value(m_venues.first(), QStringLiteral("id"));
    resetView();
}

// Returns to the first page and first column and then reloads; the page size is kept. The audit
// starts with the latest time on top, and the staff list starts in ascending order by name.
void ManagementPersonnel::resetView() {
    m_search.clear();
    m_range.reset();
    m_pageNumber = 1;
    m_sortColumn = 0;
    m_ascending = !m_audit;
    reload();
}

void ManagementPersonnel::reload() {
    // The number goes up even when there is no venue, so a load still under way is dropped when it
    // ends.
    const quint64 serial = ++m_serial;
    if (m_venueId.isEmpty()) {
        m_state = LoadState::None;
        m_error.clear();
        m_lists = {};
        Q_EMIT changed();
        return;
    }
    // The earlier lists stay in m_lists during the wait, so the state is what tells whether they
    // are current.
    m_state = LoadState::Waiting;
    m_error.clear();
    Q_EMIT changed();
    // Letting go of the task does not stop the coroutine. It therefore takes its arguments by
    // value and deals with its own failures.
    [[maybe_unused]] auto loading = load(serial, m_venueId, m_audit);
}

QCoro::Task<> ManagementPersonnel::load(quint64 serial, QString venueId, bool audit) {
    // The object may be destroyed during the wait, so this pointer is tested before any member is
    // read.
    QPointer<ManagementPersonnel> self(this);
    Lists lists;
    std::exception_ptr failure;
    try {
        lists = co_await fetch(venueId, audit);
    } catch (...) {
        // Only stored for now, so that an outdated failure is dropped by the same check as an
        // outdated answer.
        failure = std::current_exception();
    }
    // Only the latest load of a screen that is still open is shown.
    if (!self || serial != m_serial) {
        co_return;
    }
    if (failure) {
        m_state = LoadState::Failed;
        m_error = failureMessage(failure, api::genericActionFailure());
        m_lists = {};
    } else {
        m_state = LoadState::Loaded;
        m_lists = std::move(lists);
    }
    Q_EMIT changed();
}

// Members are used only before the first wait; after that the coroutine works on its own locals.
// The staff list is fetched for the audit too, as it supplies the names.
QCoro::Task<ManagementPersonnel::Lists> ManagementPersonnel::fetch(QString venueId, bool audit) {
    QPointer<OwnerMobile> root(&m_root);
    // Both requests are under way before either answer is awaited.
    QCoro::Task<QJsonObject> staffRequest = m_root.call(servicePath::venueStaff(venueId));
    std::optional<QCoro::Task<QJsonObject>> auditRequest;
    if (audit) {
        auditRequest.emplace(m_root.call(servicePath::venueAudit(venueId)));
    }
    // Both answers are awaited even if the first request fails, and the first failure is the one
    // thrown on.
    std::exception_ptr failure;
    QJsonObject staffAnswer;
    QJsonObject auditAnswer;
    try {
        staffAnswer = co_await std::move(staffRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    if (auditRequest) {
        try {
            auditAnswer = co_await std::move(*auditRequest);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return Lists{records(auditAnswer.value(QStringLiteral("audit"))),
                    records(staffAnswer.value(QStringLiteral("staff")))};
}

// Setting the same view again is ignored, since a reset would throw away the search and the
// period. The flag changes before resetView(), which takes the sort direction from it.
void ManagementPersonnel::setAudit(bool audit) {
    if (audit == m_audit) {
        return;
    }
    m_audit = audit;
    resetView();
}

void ManagementPersonnel::setSearch(const QString& text) {
    m_search = text;
    // Back to the first page, since the current one may lie past the end of the new results.
    m_pageNumber = 1;
    Q_EMIT changed();
}

void ManagementPersonnel::sortBy(int column, bool ascending) {
    // Columns outside the sortable range are ignored without a signal.
    if (column < 0 || column >= kSortableColumns) {
        return;
    }
    m_sortColumn = column;
    m_ascending = ascending;
    m_pageNumber = 1;
    Q_EMIT changed();
}

void ManagementPersonnel::setPageNumber(int page) {
    // Only the lower limit is applied here. The upper one depends on the filtered rows, so table()
    // applies it, and the page to show is the one in its result.
    m_pageNumber = std::max(1, page);
    Q_EMIT changed();
}

void ManagementPersonnel::setPageSize(int size) {
    m_pageSize = pageSizes().contains(size) ? size : kDefaultPageSize;
    m_pageNumber = 1;
    Q_EMIT changed();
}

void ManagementPersonnel::setRange(std::optional<DateRange> range) {
    m_range = range;
    m_pageNumber = 1;
    Q_EMIT changed();
}

bool ManagementPersonnel::limitNoteShown() const {
    // Counts the entries as loaded, before the period and the search narrow them.
    return m_state == LoadState::Loaded && m_audit && m_lists.audit.size() >= kAuditLimit;
}

QList<Row> ManagementPersonnel::rows() const {
    const Wording wording = wordingOf(m_root);
    return m_audit ? auditRows(m_lists.audit, m_lists.staff, m_range, wording)
                   : staffRows(m_lists.staff, wording);
}

TableView ManagementPersonnel::table() const {
    TableQuery query;
    query.audit = m_audit;
    query.search = m_search;
    query.sortColumn = m_sortColumn;
    query.ascending = m_ascending;
    query.pageNumber = m_pageNumber;
    query.pageSize = m_pageSize;
    // Taken from the loaded list and not from the filtered rows, so that table() can tell an empty
    // venue from a search without matches.
    query.hasStaff = !m_lists.staff.isEmpty();
    return personnel::table(rows(), query);
}

QString ManagementPersonnel::rangeText() const {
    if (!m_range) {
        return QStringLiteral("Davr");
    }
    // Each day is passed on as its midnight in UTC, a moment that no clock change can skip.
    return dayText(m_range->first.startOfDay(Qt::UTC)) + QStringLiteral(" – ") +
           dayText(m_range->last.startOfDay(Qt::UTC));
}
