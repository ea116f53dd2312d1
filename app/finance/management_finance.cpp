/*
 * Turns a venue's finance answer into overview cards and a journal that can be filtered, sorted
 * and paged, and keeps the state behind that screen. ManagementFinance fetches the answer and
 * holds the filter, sort and page choices; its journal() builds a FinanceJournal from the answer
 * for the current tab. The journal prepares cells and search text once per row, and filtered()
 * returns row positions in sorted order. financePage cuts those positions into a page, which
 * FinanceJournalModel copies for the view. Positions belong to the journal that produced them, so
 * they must be taken again after it is rebuilt.
 */
#include "finance/management_finance.h"

#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/plain_text.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kStart = QStringLiteral("start");
const QString kAt = QStringLiteral("at");
const QString kTotal = QStringLiteral("total");
const QString kAmount = QStringLiteral("amount");

// Movements are dated by "at" and the other tabs by "start"; amountKey makes the matching choice
// between "amount" and "total". The date range, the amount bounds and the sum all follow these two
// choices.
QString dateKey(int tab) {
    return tab == financeTab::movements ? kAt : kStart;
}

QString amountKey(int tab) {
    return tab == financeTab::movements ? kAmount : kTotal;
}

bool ownerRow(const QJsonObject& row) {
    return value(row, QStringLiteral("source")) == QLatin1String("owner");
}

std::optional<QDate> rowDay(const QJsonObject& row, int tab) {
    if (const std::optional<QDateTime> date = bookingDate(row, dateKey(tab))) {
        return date->date();
    }
    return std::nullopt;
}

// Both bounds are inclusive and either may be absent. A row without a readable date passes only
// while no bound is set.
bool inRange(const std::optional<QDate>& day, const FinanceFilter& filter) {
    if (!filter.first && !filter.last) {
        return true;
    }
    if (!day) {
        return false;
    }
    return !(filter.first && *day < *filter.first) && !(filter.last && *day > *filter.last);
}

} // namespace

QStringList financeTabNames() {
    return {QStringLiteral("Umumiy"), QStringLiteral("Bron to‘lovlari"),
            QStringLiteral("Pul harakatlari")};
}

// The first column is the default sort column, so the order here matters beyond display. The flag
// at the end sets the alignment only; formatting and sorting ask numericFinanceColumn, so a new
// amount column has to be entered in both places.
QList<FinanceColumn> financeColumns(int tab) {
    if (tab == financeTab::bookings) {
        return {
            {QStringLiteral("start"), QStringLiteral("Boshlanish"), false},
            {QStringLiteral("end"), QStringLiteral("Tugash"), false},
            {QStringLiteral("id"), QStringLiteral("Bron ID"), false},
            {QStringLiteral("roomName"), QStringLiteral("Xona"), false},
            {QStringLiteral("groupName"), QStringLiteral("Krug"), false},
            {QStringLiteral("source"), QStringLiteral("Manba"), false},
            {QStringLiteral("status"), QStringLiteral("Holat"), false},
            {QStringLiteral("total"), QStringLiteral("Jami summa"), true},
            {QStringLiteral("deposit"), QStringLiteral("Zaklad"), true},
            {QStringLiteral("depositStatus"), QStringLiteral("Zaklad holati"), false},
            {QStringLiteral("fee"), QStringLiteral("Xizmat haqi"), true},
            {QStringLiteral("feeStatus"), QStringLiteral("Xizmat haqi holati"), false},
        };
    }
    if (tab == financeTab::movements) {
        return {
            {QStringLiteral("at"), QStringLiteral("Sana va vaqt"), false},
            {QStringLiteral("action"), QStringLiteral("Amal"), false},
            {QStringLiteral("amount"), QStringLiteral("Summa"), true},
            {QStringLiteral("ref"), QStringLiteral("Manba"), false},
        };
    }
    return {};
}

bool numericFinanceColumn(const QString& key) {
    return key == QLatin1String("total") || key == QLatin1String("fee") ||
           key == QLatin1String("amount") || key == QLatin1String("deposit");
}

// These columns are shown through dateText but sorted by their raw text.
bool dateFinanceColumn(const QString& key) {
    return key == QLatin1String("at") || key == QLatin1String("start") ||
           key == QLatin1String("end");
}

QString financeAction(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("booking_fee"), QStringLiteral("Xizmat haqi")},
        {QStringLiteral("fee_refund"), QStringLiteral("Xizmat haqi qaytarildi")},
        {QStringLiteral("deposit_hold"), QStringLiteral("Zaklad ushlandi")},
        {QStringLiteral("deposit_refund"), QStringLiteral("Zaklad qaytarildi")},
        {QStringLiteral("deposit_forfeited"), QStringLiteral("Zaklad joy egasiga qoldi")},
        {QStringLiteral("deposit_settlement"), QStringLiteral("Zaklad hisobga o‘tkazildi")},
        {QStringLiteral("premium_deposit"), QStringLiteral("Premium zaklad")},
        {QStringLiteral("premium_deposit_return"),
         QStringLiteral("Premium zaklad zaxiraga qaytdi")},
        {QStringLiteral("venue_advertisement"), QStringLiteral("Reklama")},
    };
    // An unknown action is shown under its raw key, so a new kind of movement still appears in the
    // table and in the filter list.
    return labels.value(key, key);
}

QString financeStateLabel(const QString& state) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("charged"), QStringLiteral("Yechilgan")},
        {QStringLiteral("held"), QStringLiteral("Ushlangan")},
        {QStringLiteral("settled"), QStringLiteral("O‘tkazilgan")},
        {QStringLiteral("waived"), QStringLiteral("Olinmagan")},
        {QStringLiteral("refunded"), QStringLiteral("Qaytarilgan")},
        {QStringLiteral("forfeited"), QStringLiteral("Ushlab qolingan")},
    };
    // Unlike an unknown action, an unknown or empty state shows a dash and hides the raw key.
    return labels.value(state, QStringLiteral("—"));
}

// The empty key stands for no filter. "no-show" is not read from the status field:
// financeStatusKey derives it from "noShowAt", and the two spellings must stay equal.
Options financeStatusOptions() {
    return {
        {QString(), QStringLiteral("Barchasi")},
        {bookingStatus::pending, QStringLiteral("Kutilmoqda")},
        {bookingStatus::confirmed, QStringLiteral("Tasdiqlangan")},
        {bookingStatus::completed, QStringLiteral("Yakunlangan")},
        {bookingStatus::cancelled, QStringLiteral("Bekor qilingan")},
        {bookingStatus::rejected, QStringLiteral("Rad etilgan")},
        {QStringLiteral("no-show"), QStringLiteral("Kelmadi")},
    };
}

// The keys must match the words that FinanceJournal::passes compares with; there, any row whose
// source is not "owner" counts as "platform".
Options financeSourceOptions() {
    return {
        {QString(), QStringLiteral("Barchasi")},
        {QStringLiteral("owner"), QStringLiteral("Eganing broni")},
        {QStringLiteral("platform"), QStringLiteral("Yolvora")},
    };
}

// Lists each action found in the history once, in order of first appearance, so the filter offers
// what the venue's movements contain. Rows with the actions a, b, a give "Barchasi", a, b.
Options financeActionOptions(const QList<QJsonObject>& history) {
    Options options{{QString(), QStringLiteral("Barchasi")}};
    QSet<QString> seen;
    for (const QJsonObject& movement : history) {
        const QString action = value(movement, QStringLiteral("action"));
        if (!seen.contains(action)) {
            seen.insert(action);
            options.append({action, financeAction(action)});
        }
    }
    return options;
}

QList<int> financePageSizes() {
    return {30, 100, 200};
}

// --- Overview ---------------------------------------------------------------------

double directBookingsTotal(const QJsonObject& answer) {
    double sum = 0;
    for (const QJsonObject& row : records(answer.value(QStringLiteral("directBookings")))) {
        const QString status = value(row, QStringLiteral("status"));
        // Pending, cancelled and rejected bookings add nothing. With 100 confirmed, 50 completed
        // and 70 cancelled the sum is 150.
        if (status == bookingStatus::confirmed || status == bookingStatus::completed) {
            sum += number(row, kTotal);
        }
    }
    return sum;
}

QList<FinanceCard> financeOverview(const QJsonObject& answer) {
    const QJsonObject totals = record(answer.value(QStringLiteral("totals")));
    const QJsonObject venue = record(answer.value(QStringLiteral("venue")));
    // One name serves both as the card's key and as the field read from "totals". The later cards
    // are written out because their figures come from the venue record or are summed from the
    // direct bookings.
    const auto total = [&totals](const char* key, const char* label) {
        return FinanceCard{QString::fromLatin1(key), QString::fromUtf8(label),
                           number(totals, QString::fromLatin1(key))};
    };
    return {
        total("bookingTotal", "Tasdiqlangan va yakunlangan bronlar"),
        total("serviceFees", "Sof xizmat haqi"),
        total("heldDeposits", "Ushlangan zaklad"),
        total("premiumDeposits", "Premium zaklad"),
        total("depositRefunds", "Zaklad qaytarildi"),
        total("advertising", "Reklama"),
        {QStringLiteral("direct"), QStringLiteral("Eganing bronlari jami"),
         directBookingsTotal(answer)},
        {QStringLiteral("effectiveFee"), QStringLiteral("Bron uchun xizmat haqi"),
         number(venue, QStringLiteral("effectiveFee"))},
        {QStringLiteral("deposit"), QStringLiteral("Bron uchun zaklad"),
         number(venue, QStringLiteral("deposit"))},
    };
}

// --- Journal ------------------------------------------------------------------------

QList<QJsonObject> journalRows(const QJsonObject& answer, int tab) {
    if (tab == financeTab::movements) {
        return records(answer.value(QStringLiteral("history")));
    }
    // Platform and direct bookings share one table; ownerRow tells them apart later by their
    // "source" field.
    if (tab == financeTab::bookings) {
        return records(answer.value(QStringLiteral("bookings"))) +
               records(answer.value(QStringLiteral("directBookings")));
    }
    return {};
}

QString financeAmount(double sum, const Translate& t) {
    return formattedNumber(sum) + QLatin1Char(' ') + t(QStringLiteral("so‘m"));
}

// Gives the text the table shows, which is also what the search looks through and what most text
// columns sort by. The kind of column is decided by key alone, and a key without a rule of its own
// shows the raw value, or a dash when that is empty.
QString financeCell(const QJsonObject& row, const QString& key, const Translate& t) {
    if (dateFinanceColumn(key)) {
        return dateText(bookingDate(row, key));
    }
    if (numericFinanceColumn(key)) {
        return financeAmount(number(row, key), t);
    }
    if (key == QLatin1String("status")) {
        return statusLabel(row, t);
    }
    if (key == QLatin1String("action")) {
        return t(financeAction(value(row, key)));
    }
    if (key == QLatin1String("source")) {
        return ownerRow(row) ? t(QStringLiteral("Eganing broni")) : QStringLiteral("Yolvora");
    }
    if (key == QLatin1String("feeStatus") || key == QLatin1String("depositStatus")) {
        return t(financeStateLabel(value(row, key)));
    }
    const QString text = value(row, key);
    return text.isEmpty() ? QStringLiteral("—") : text;
}

std::optional<double> amountBound(const QString& typed) {
    QString digits = typed;
    // Allows grouped input: "1 500 000" is read as 1500000.
    digits.remove(u' ');
    bool ok = false;
    const double bound = digits.toDouble(&ok);
    if (!ok || !std::isfinite(bound)) {
        return std::nullopt;
    }
    return bound;
}

QString financeStatusKey(const QJsonObject& row) {
    // A no-show outranks the stored status: a row with "noShowAt" set and status "completed" is
    // found under "no-show" and not under "completed".
    return isSet(row, QStringLiteral("noShowAt")) ? QStringLiteral("no-show")
                                                  : value(row, QStringLiteral("status"));
}

namespace {

// Prepares everything a filter needs, so that changing a filter does not format or translate
// again. The cells follow the order of the columns, which sort and the table model rely on when
// they index them by column number.
FinanceJournal::Entry entryOf(const QJsonObject& row, int tab, const QList<FinanceColumn>& columns,
                              const Translate& t) {
    FinanceJournal::Entry entry;
    entry.cells.reserve(columns.size());
    for (const FinanceColumn& column : columns) {
        entry.cells.append(financeCell(row, column.key, t));
    }
    // The search text is made of the translated cells, so a search finds what the user sees,
    // formatted dates and amounts included. It is lowercased here, and the typed text has to be
    // lowercased too before it is compared.
    entry.haystack = entry.cells.join(u' ').toLower();
    entry.day = rowDay(row, tab);
    entry.amount = number(row, amountKey(tab));
    entry.statusKey = financeStatusKey(row);
    entry.owner = ownerRow(row);
    entry.action = value(row, QStringLiteral("action"));
    return entry;
}

} // namespace

// Tests a single row by the same rule as the journal, but builds its entry anew on each call. For
// a whole list FinanceJournal::filtered is cheaper, as it prepares the entries and the bounds
// once.
bool financeMatches(const QJsonObject& row, const FinanceFilter& filter, const Translate& t) {
    const int tab = filter.tab;
    return FinanceJournal::passes(entryOf(row, tab, financeColumns(tab), t), filter,
                                  filter.search.trimmed().toLower(), amountBound(filter.minAmount),
                                  amountBound(filter.maxAmount));
}

FinancePage financePage(int count, int page, int pageSize) {
    FinancePage shown;
    // A size below 1 falls back to 30, which also prevents a division by zero.
    const int size = pageSize >= 1 ? pageSize : 30;
    shown.count = std::max(count, 0);
    // Rounds up and keeps at least one page, even for an empty list. With 65 rows, size 30 and
    // page 5 requested: (65 + 29) / 30 gives 3 pages, the current page becomes 3, the first
    // position is 60 and 5 rows are shown.
    shown.pages = std::max(1, (shown.count + size - 1) / size);
    shown.current = std::clamp(page, 1, shown.pages);
    shown.first = (shown.current - 1) * size;
    shown.rows = std::clamp(shown.count - shown.first, 0, size);
    return shown;
}

FinanceJournal::FinanceJournal(QList<QJsonObject> rows, int tab, const Translate& t)
    : m_tab(tab), m_rows(std::move(rows)), m_columns(financeColumns(tab)) {
    m_entries.reserve(std::size_t(m_rows.size()));
    // The parameter has been moved from, so the loop reads the member. Entry i describes row i,
    // and this pairing must hold because positions index both lists.
    for (const QJsonObject& row : std::as_const(m_rows)) {
        m_entries.push_back(entryOf(row, tab, m_columns, t));
    }
}

bool FinanceJournal::passes(const Entry& entry, const FinanceFilter& filter,
                            const QString& searchKey, std::optional<double> minimum,
                            std::optional<double> maximum) {
    if (!inRange(entry.day, filter)) {
        return false;
    }
    // Each tab checks only its own choices. A status chosen on the bookings tab can therefore stay
    // set without hiding movements, and a chosen action does not affect bookings.
    if (filter.tab == financeTab::movements) {
        if (!filter.actionFilter.isEmpty() && entry.action != filter.actionFilter) {
            return false;
        }
    } else {
        if (!filter.statusFilter.isEmpty() && entry.statusKey != filter.statusFilter) {
            return false;
        }
        if (!filter.sourceFilter.isEmpty() &&
            (entry.owner ? QStringLiteral("owner") : QStringLiteral("platform")) !=
                filter.sourceFilter) {
            return false;
        }
    }
    // The bounds compare the size of the amount without its sign: a movement of -5000 passes a
    // minimum of 3000. sum() keeps the sign.
    const double amount = std::abs(entry.amount);
    if ((minimum && amount < *minimum) || (maximum && amount > *maximum)) {
        return false;
    }
    // The key must already be trimmed and lowercased, since the comparison is case-sensitive
    // against lowercased text.
    return searchKey.isEmpty() || entry.haystack.contains(searchKey);
}

std::vector<int> FinanceJournal::filtered(const FinanceFilter& filter, const QString& sortKey,
                                          bool ascending) const {
    // The search text and bounds are worked out once here instead of once per row.
    const QString key = filter.search.trimmed().toLower();
    const std::optional<double> minimum = amountBound(filter.minAmount);
    const std::optional<double> maximum = amountBound(filter.maxAmount);
    std::vector<int> kept;
    kept.reserve(m_entries.size());
    for (int i = 0; i < int(m_entries.size()); ++i) {
        if (passes(m_entries[std::size_t(i)], filter, key, minimum, maximum)) {
            kept.push_back(i);
        }
    }
    sort(kept, sortKey, ascending);
    return kept;
}

// Reorders positions, not rows, so the row and entry lists stay aligned. Sort keys are computed
// for all rows on the first use of a column and kept; they stay correct under every filter because
// the keys are indexed by row position and do not depend on which rows were kept.
void FinanceJournal::sort(std::vector<int>& positions, const QString& sortKey,
                          bool ascending) const {
    // The overview tab has no columns, so there is no default column to take below.
    if (m_columns.isEmpty()) {
        return;
    }
    const QString key = sortKey.isEmpty() ? m_columns.first().key : sortKey;
    int column = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].key == key) {
            column = i;
        }
    }
    if (numericFinanceColumn(key)) {
        auto cached = m_numberKeys.find(key);
        if (cached == m_numberKeys.end()) {
            std::vector<double> keys(m_entries.size());
            for (int i = 0; i < int(keys.size()); ++i) {
                // Numbers are compared as numbers; as text, "900" would come after "1000".
                keys[std::size_t(i)] = number(m_rows.at(i), key);
            }
            cached = m_numberKeys.insert(key, std::move(keys));
        }
        const std::vector<double>& keys = *cached;
        std::sort(positions.begin(), positions.end(), [&](int a, int b) {
            return ascending ? keys[std::size_t(a)] < keys[std::size_t(b)]
                             : keys[std::size_t(a)] > keys[std::size_t(b)];
        });
        return;
    }
    auto cached = m_textKeys.find(key);
    if (cached == m_textKeys.end()) {
        std::vector<QString> keys(m_entries.size());
        for (int i = 0; i < int(keys.size()); ++i) {
            // Dates compare by their stored text, since the displayed form need not sort in time
            // order. Other columns use the translated cell, so their order follows the language
            // shown.
            if (dateFinanceColumn(key)) {
                keys[std::size_t(i)] = value(m_rows.at(i), key);
            } else if (column >= 0) {
                // A key that is not among this tab's columns leaves column at -1 and falls through
                // to the raw value, which avoids an invalid index into the cells.
                keys[std::size_t(i)] = m_entries[std::size_t(i)].cells.at(column).toLower();
            } else {
                keys[std::size_t(i)] = value(m_rows.at(i), key).toLower();
            }
        }
        cached = m_textKeys.insert(key, std::move(keys));
    }
    const std::vector<QString>& keys = *cached;
    std::sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int order = QString::compare(keys[std::size_t(a)], keys[std::size_t(b)]);
        return ascending ? order < 0 : order > 0;
    });
}

// Adds the signed amounts of the given positions, so charges and returns with opposite signs
// offset each other: -300 and 100 give -200.
double FinanceJournal::sum(const std::vector<int>& positions) const {
    double total = 0;
    for (int i : positions) {
        total += m_entries[std::size_t(i)].amount;
    }
    return total;
}

// --- Table model -----------------------------------------------------------------------

FinanceJournalModel::FinanceJournalModel(QObject* parent) : QAbstractTableModel(parent) {}

// Copies one page out of the journal and returns whether anything changed. The model keeps its own
// rows and cells, so rebuilding the journal later does not affect what the view is reading.
bool FinanceJournalModel::setPage(const FinanceJournal& journal, const std::vector<int>& positions,
                                  const FinancePage& page, const Translate& t,
                                  const QColor& surface) {
    QStringList headers;
    for (const FinanceColumn& column : journal.columns()) {
        // An empty translate function leaves the headers untranslated.
        headers.append(t ? t(column.header) : column.header);
    }
    QList<QJsonObject> rows;
    QList<QStringList> cells;
    rows.reserve(page.rows);
    cells.reserve(page.rows);
    // The second bound protects against a page computed for a longer list than the positions
    // given.
    for (int i = page.first; i < page.first + page.rows && i < int(positions.size()); ++i) {
        const int position = positions[std::size_t(i)];
        rows.append(journal.rows().at(position));
        cells.append(journal.entry(position).cells);
    }
    // An update in place is possible only with the same number of rows and the same column keys; a
    // different count would leave the view with wrong indexes.
    const bool sameShape =
        columns().size() == journal.columns().size() && rows.size() == m_rows.size();
    bool sameColumns = sameShape;
    for (int i = 0; sameColumns && i < m_columns.size(); ++i) {
        sameColumns = m_columns[i].key == journal.columns()[i].key;
    }
    // The surface colour is compared too, because the no-show background is derived from it.
    // Without that, a theme change with equal data would be taken for no change.
    if (sameColumns && rows == m_rows && cells == m_cells && surface == m_surface &&
        headers == m_headers) {
        return false;
    }
    if (sameColumns) {
        // The same shape: refresh the cells in place (the view keeps its
        // selection and scroll position).
        m_rows = rows;
        m_cells = cells;
        m_surface = surface;
        // Has to be compared before m_headers is overwritten on the next line.
        const bool headersChanged = headers != m_headers;
        m_headers = headers;
        // With no rows the last index would be row -1, so there is nothing to announce.
        if (!m_rows.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        if (headersChanged && !m_columns.isEmpty()) {
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        }
        return true;
    }
    // The reset brackets all the assignments, because the row and column counts may change and
    // views must not read them halfway.
    beginResetModel();
    m_columns = journal.columns();
    m_headers = headers;
    m_rows = rows;
    m_cells = cells;
    m_surface = surface;
    endResetModel();
    return true;
}

int FinanceJournalModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gives 0, as Qt expects from flat models.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FinanceJournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FinanceJournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_cells.at(index.row()).value(index.column());
    case Qt::ToolTipRole:
        return plainToolTip(m_cells.at(index.row()).value(index.column()));
    case Qt::TextAlignmentRole:
        return m_columns.at(index.column()).numeric
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        // The tint is mixed for a given surface, so without a valid one the row keeps the view's
        // own background.
        if (isSet(m_rows.at(index.row()), QStringLiteral("noShowAt")) && m_surface.isValid()) {
            return noShowRowColor(m_surface);
        }
        return {};
    // Hands out the whole source row, so a view can reach fields that have no column.
    case RowRole:
        return QVariant::fromValue(m_rows.at(index.row()));
    default:
        return {};
    }
}

QVariant FinanceJournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_headers.value(section);
    case Qt::TextAlignmentRole:
        return m_columns.at(section).numeric ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                             : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

// --- State ---------------------------------------------------------------------------------

ManagementFinance::ManagementFinance(OwnerMobile& root, QObject* parent)
    : QObject(parent), m_root(root) {}

QList<QJsonObject> ManagementFinance::venues() const {
    QList<QJsonObject> allowed;
    for (const QJsonObject& venue : m_root.venues()) {
        if (m_root.permit(venue, QStringLiteral("payment.read"))) {
            allowed.append(venue);
        }
    }
    return allowed;
}

// Keeps the selected venue while the user may still read its payments. The first call prefers the
// root's current venue, and later calls fall back to the first readable one, or to none. Returns
// true when the selection was set anew; the request is then None until refresh() runs.
bool ManagementFinance::followVenues() {
    const QList<QJsonObject> list = venues();
    QStringList ids;
    for (const QJsonObject& venue : list) {
        ids.append(value(venue, QStringLiteral("id")));
    }
    if (!m_venueId.isEmpty() && ids.contains(m_venueId)) {
        return false;
    }
    QString next;
    if (!m_venueChosen && ids.contains(m_root.managementVenue())) {
        next = m_root.managementVenue();
    } else if (!ids.isEmpty()) {
        next = ids.first();
    }
    const bool first = !m_venueChosen;
    m_venueChosen = true;
    // The first call goes on even when no venue is readable and both ids are empty, so it still
    // signals and returns true.
    if (next == m_venueId && !first) {
        return false;
    }
    m_venueId = next;
    m_page = 1;
    m_answer = {};
    // The journal was built from the answer just cleared, so it must be marked stale along with
    // it.
    m_journalValid = false;
    m_request = Request::None;
    Q_EMIT changed();
    return true;
}

QCoro::Task<> ManagementFinance::refresh() {
    // Raised before the empty check, so that a request still running is also outdated when no
    // venue is left.
    const quint64 serial = ++m_serial;
    // A copy is needed because m_venueId may change while the coroutine waits; the comparison
    // after the wait depends on the old value.
    const QString venueId = m_venueId;
    if (venueId.isEmpty()) {
        m_request = Request::None;
        m_answer = {};
        m_journalValid = false;
        Q_EMIT changed();
        co_return;
    }
    m_request = Request::Pending;
    m_error.clear();
    Q_EMIT changed();
    QPointer<ManagementFinance> self(this);
    QJsonObject answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_root.call(servicePath::venueFinance(venueId));
    } catch (...) {
        // The exception is only stored here, so that the check below also drops the failure of an
        // outdated request and no old error is shown.
        failure = std::current_exception();
    }
    // The guard comes first because the members may be read only while the object exists. The
    // venue is compared as well, since followVenues switches venues without raising the serial.
    if (!self || serial != m_serial || venueId != m_venueId) {
        co_return; // the screen is gone, or a newer request took over
    }
    if (failure) {
        m_request = Request::Failed;
        m_error = mediaError(failure);
        m_answer = {};
    } else {
        m_request = Request::Answered;
        m_answer = answer;
    }
    // Needed for a failure too: the emptied answer must replace the rows built from the earlier
    // one.
    m_journalValid = false;
    Q_EMIT changed();
}

// Resolves an empty key to the first column, the same default that FinanceJournal::sort applies,
// so the sort mark and the row order agree.
QString ManagementFinance::effectiveSortKey() const {
    if (!m_sortKey.isEmpty()) {
        return m_sortKey;
    }
    const QList<FinanceColumn> columns = financeColumns(m_tab);
    return columns.isEmpty() ? QString() : columns.first().key;
}

FinanceFilter ManagementFinance::filter() const {
    FinanceFilter filter = m_filter;
    // The tab is kept in m_tab, and the copy inside m_filter is not updated, so filters should be
    // taken through this method.
    filter.tab = m_tab;
    return filter;
}

void ManagementFinance::setTab(int tab) {
    // Refuses tabs outside the known range; the test relies on overview being the lowest and
    // movements the highest number.
    if (tab == m_tab || tab < financeTab::overview || tab > financeTab::movements) {
        return;
    }
    m_tab = tab;
    // Search text, bounds and sort column belong to one tab's columns and amounts, so they are
    // dropped. The date range and the chosen status, source and action stay.
    m_filter.search.clear();
    m_filter.minAmount.clear();
    m_filter.maxAmount.clear();
    m_sortKey.clear();
    m_ascending = false;
    m_page = 1;
    Q_EMIT changed();
}

// Runs the change at once, before returning, which is why callers may capture their parameters by
// reference. The page goes back to 1 before the signal, as the old page number says nothing about
// the new list.
void ManagementFinance::clearPageAnd(std::function<void()> change) {
    change();
    m_page = 1;
    Q_EMIT changed();
}

void ManagementFinance::setSearch(const QString& text) {
    // Setting the same text again must not throw the user back to page 1.
    if (text == m_filter.search) {
        return;
    }
    clearPageAnd([&] { m_filter.search = text; });
}

void ManagementFinance::setStatusFilter(const QString& key) {
    clearPageAnd([&] { m_filter.statusFilter = key; });
}

void ManagementFinance::setSourceFilter(const QString& key) {
    clearPageAnd([&] { m_filter.sourceFilter = key; });
}

void ManagementFinance::setActionFilter(const QString& key) {
    clearPageAnd([&] { m_filter.actionFilter = key; });
}

void ManagementFinance::setMinAmount(const QString& text) {
    if (text == m_filter.minAmount) {
        return;
    }
    clearPageAnd([&] { m_filter.minAmount = text; });
}

void ManagementFinance::setMaxAmount(const QString& text) {
    if (text == m_filter.maxAmount) {
        return;
    }
    clearPageAnd([&] { m_filter.maxAmount = text; });
}

void ManagementFinance::setRange(const QDate& first, const QDate& last) {
    // The two dates may come in either order; the smaller becomes the start, as inRange would
    // match nothing with reversed bounds.
    clearPageAnd([&] {
        m_filter.first = std::min(first, last);
        m_filter.last = std::max(first, last);
    });
}

void ManagementFinance::clearRange() {
    clearPageAnd([&] {
        m_filter.first.reset();
        m_filter.last.reset();
    });
}

void ManagementFinance::sortBy(const QString& key) {
    clearPageAnd([&] {
        // Compared with the effective key, so choosing the default column reverses it even though
        // m_sortKey is empty. After a tab change the order is descending: the first choice of that
        // column makes it ascending, while another column starts ascending.
        if (key == effectiveSortKey()) {
            m_ascending = !m_ascending;
        } else {
            m_sortKey = key;
            m_ascending = true;
        }
    });
}

void ManagementFinance::setPage(int page) {
    if (page == m_page) {
        return;
    }
    // Only the lower end is limited here; financePage brings a number past the last page back to
    // the last one.
    m_page = std::max(1, page);
    Q_EMIT changed();
}

void ManagementFinance::setPageSize(int size) {
    const QList<int> sizes = financePageSizes();
    // A size that is not offered falls back to the first one, 30.
    clearPageAnd([&] { m_pageSize = sizes.contains(size) ? size : sizes.first(); });
}

void ManagementFinance::toggleFilters() {
    m_filtersOpen = !m_filtersOpen;
    Q_EMIT changed();
}

// Builds the journal on demand and keeps it until the answer, the tab or the language changes. The
// language counts because the entries hold translated cells. Filter, sort and page changes reuse
// it. The returned reference stays the same object, but a rebuild replaces its content.
const FinanceJournal& ManagementFinance::journal() {
    if (!m_journalValid || m_journalTab != m_tab || m_journalLanguage != m_root.language()) {
        QPointer<OwnerMobile> root(&m_root);
        const Translate t = [root](const QString& text) { return root ? root->t(text) : text; };
        m_journal = FinanceJournal(journalRows(m_answer, m_tab), m_tab, t);
        m_journalValid = true;
        m_journalTab = m_tab;
        m_journalLanguage = m_root.language();
    }
    return m_journal;
}

QDate ManagementFinance::rangeStart() const {
    return QDate(2000, 1, 1);
}

QDate ManagementFinance::rangeEnd() const {
    // The day is taken in Tashkent time whatever the device's own zone. Late on 31 December in UTC
    // it is already the next year there, and the range end moves on by a year with it.
    const QDate today = m_root.now().toUTC().addSecs(kTashkentOffsetSeconds).date();
    return QDate(today.year() + 3, 1, 1);
}
