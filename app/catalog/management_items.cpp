/*
 * Holds, checks and sorts the rows of one venue's rooms or dishes and sends their changes to the
 * service. The model keeps saved records apart from drafts, both found by item id, with ""
 * standing for the unsaved new row; cells show the draft where one exists, while sorting follows
 * the records. An edit goes into a draft, and a save turns that draft into a request body, sends
 * it, drops the draft and reloads the root. Requests pass through perform, which keeps the table
 * busy, and its cells locked, until the reload ends.
 */
#include "catalog/management_items.h"

#include "catalog/catalog_records.h"
#include "catalog/owner_catalog.h"
#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonValue>
#include <QSet>

#include <algorithm>

namespace {

// Both the sort and the cell alignment ask this, so a new number column needs its key here to be
// ordered by value and set to the right.
bool numericKey(const QString& key) {
    return key == u"price" || key == u"capacity";
}

QString nameHeader(bool rooms, bool club) {
    if (!rooms) {
        return QStringLiteral("Taom nomi");
    }
    return roomNameLabel(club);
}

} // namespace

// Works on the draft as typed: texts are trimmed, and numbers may be JSON numbers or strings, so "
// 150000 " is sent as 150000. A ValidationError leaves before any request is made.
QJsonObject itemRowBody(const QJsonObject& draft, bool rooms) {
    const QString name = value(draft, QStringLiteral("name")).trimmed();
    const QString unit = value(draft, QStringLiteral("unit")).trimmed();
    const QString kind = value(draft, QStringLiteral("kind"));
    // The unit is demanded of dishes alone, because a room draft has no such field and would
    // otherwise fail here every time.
    if (name.isEmpty() || (!rooms && unit.isEmpty())) {
        throw ValidationError(QStringLiteral("Nom va birlikni tekshiring."));
    }
    QJsonObject body{
        {QStringLiteral("name"), name},
        {QStringLiteral("price"), integer(draft, QStringLiteral("price"), 0, kHighestPrice)}};
    if (rooms) {
        body.insert(QStringLiteral("kind"), kind);
        // The upper bound depends on the kind chosen in the same draft, so changing only the kind
        // can make an unchanged capacity invalid.
        body.insert(QStringLiteral("capacity"),
                    integer(draft, QStringLiteral("capacity"), 1, capacityLimit(kind)));
    } else {
        body.insert(QStringLiteral("unit"), unit);
    }
    // Without the key the body says nothing about the photo; a key holding "" is still sent, which
    // keeps a cleared photo distinct from an untouched one.
    if (draft.contains(QLatin1String("photo"))) {
        body.insert(QStringLiteral("photo"), draft.value(QLatin1String("photo")));
    }
    return body;
}

// One list serves both collections: it names "kind" and "capacity" as well as "unit", though a
// single body carries either the first two or the last.
QStringList itemRowBodyOrder() {
    return {QStringLiteral("name"),     QStringLiteral("price"), QStringLiteral("kind"),
            QStringLiteral("capacity"), QStringLiteral("unit"),  QStringLiteral("photo")};
}

QJsonObject newItemRecord(bool rooms, const QString& scope) {
    QJsonObject record{{QStringLiteral("name"), QString()}, {QStringLiteral("price"), 0}};
    if (rooms) {
        // Here value(0) yields a default-built entry when the scope offers no kinds, where at(0)
        // would read past the end of the list.
        record.insert(QStringLiteral("kind"), roomKinds(scope).value(0).first);
        record.insert(QStringLiteral("capacity"), 1);
    } else {
        record.insert(QStringLiteral("unit"), QStringLiteral("porsiya"));
    }
    return record;
}

// Compares over the union of both key sets, since walking one side alone would miss a key that
// exists only on the other. For example, a draft with "photo" "" against a record without "photo"
// counts as changed.
bool draftDiffers(const QJsonObject& draft, const QJsonObject& record) {
    QSet<QString> keys;
    for (auto it = draft.begin(); it != draft.end(); ++it) {
        keys.insert(it.key());
    }
    for (auto it = record.begin(); it != record.end(); ++it) {
        keys.insert(it.key());
    }
    for (const QString& key : keys) {
        // A typed "150000" equals the record's 150000; a key that one side
        // lacks (a photo set to "") differs.
        if (draft.contains(key) != record.contains(key) ||
            textForm(draft.value(key)) != textForm(record.value(key))) {
            return true;
        }
    }
    return false;
}

void sortItems(QList<QJsonObject>& items, const QString& key, bool ascending) {
    const bool numeric = numericKey(key);
    std::stable_sort(items.begin(), items.end(), [&](const QJsonObject& a, const QJsonObject& b) {
        // Compared as text, "90000" would come after "150000"; as numbers they fall in the
        // expected order.
        if (numeric) {
            const double x = number(a, key);
            const double y = number(b, key);
            // Descending swaps the operands instead of negating the result: equal items must
            // compare false both ways, or the comparison breaks the sort's ordering rule and ties
            // lose their stable order.
            return ascending ? x < y : y < x;
        }
        const QString x = value(a, key).toLower();
        const QString y = value(b, key).toLower();
        return ascending ? x < y : y < x;
    });
}

// --- Model -------------------------------------------------------------------------

ManagementItemsModel::ManagementItemsModel(bool rooms, bool editable, QObject* parent)
    : QAbstractTableModel(parent), m_rooms(rooms), m_editable(!editable) {
    // The initialiser above stores the opposite value on purpose, so this call does not return
    // early and the column list gets built.
    setEditable(editable);
}

void ManagementItemsModel::setEditable(bool editable) {
    if (editable == m_editable) {
        return;
    }
    // The "actions" column comes and goes with this flag, so the column count changes and views
    // must drop their old indexes. Drafts and rows are not touched.
    beginResetModel();
    m_editable = editable;
    m_columns = m_rooms ? QStringList{QStringLiteral("name"), QStringLiteral("kind"),
                                      QStringLiteral("capacity"), QStringLiteral("price"),
                                      QStringLiteral("unavailable")}
                        : QStringList{QStringLiteral("name"), QStringLiteral("unit"),
                                      QStringLiteral("price"), QStringLiteral("photo")};
    if (editable) {
        m_columns.append(QStringLiteral("actions"));
    }
    endResetModel();
}

void ManagementItemsModel::setLook(const Look& look) {
    m_look = look;
    // An empty table has no valid last row, so the cell signal is sent only when rows exist; the
    // header texts are refreshed either way.
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ManagementItemsModel::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    // Busy changes the edit flag and the save state of the cells, so the whole table is announced
    // as changed.
    m_busy = busy;
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

// Sorts a copy of the saved records, not the drafts, so a row stays in place while its name or
// price is being typed. The new row's "" is put in front whatever the sort.
QList<QString> ManagementItemsModel::orderedIds() const {
    QList<QJsonObject> sorted = m_records;
    sortItems(sorted, m_sortKey, m_ascending);
    QList<QString> ids;
    ids.reserve(sorted.size() + 1);
    if (hasNewRow()) {
        ids.append(QString());
    }
    for (const QJsonObject& record : std::as_const(sorted)) {
        ids.append(value(record, QStringLiteral("id")));
    }
    return ids;
}

// Drafts are left alone, so unsaved edits outlive a reload and show again on the rows with the
// same ids.
void ManagementItemsModel::setRecords(const QList<QJsonObject>& records) {
    m_records.clear();
    m_recordIndex.clear();
    for (const QJsonObject& record : records) {
        // Of two records with the same id the first wins. Ids must be unique because relayout and
        // rowOf find rows by id.
        const QString id = value(record, QStringLiteral("id"));
        // A saved item always has an id; one without is no row of this table.
        if (id.isEmpty() || m_recordIndex.contains(id)) {
            continue;
        }
        m_recordIndex.insert(id, int(m_records.size()));
        m_records.append(record);
    }
    relayout();
}

// Brings m_rowIds in line with the records, the drafts and the sort, using the mildest model
// signal that fits: changed data, a new order, one row in or out, or a full reset. Milder signals
// let views keep their persistent indexes and open editors.
void ManagementItemsModel::relayout() {
    const QList<QString> ids = orderedIds();
    // Equal ids do not mean equal contents, as the records may carry new values, so the cells are
    // still announced.
    if (ids == m_rowIds) {
        if (!m_rowIds.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        return;
    }
    const QSet<QString> before(m_rowIds.begin(), m_rowIds.end());
    const QSet<QString> after(ids.begin(), ids.end());
    if (before == after && ids.size() == m_rowIds.size()) {
        // The same rows in another order: open editors move with their rows.
        Q_EMIT layoutAboutToBeChanged();
        // The old indexes are read while m_rowIds still holds the old order. With a, b, c becoming
        // c, a, b, an index on row 0 is looked up as a and moves to row 1.
        const QModelIndexList old = persistentIndexList();
        QModelIndexList moved;
        moved.reserve(old.size());
        for (const QModelIndex& i : old) {
            const int row = int(ids.indexOf(m_rowIds.value(i.row())));
            moved.append(row >= 0 ? index(row, i.column()) : QModelIndex());
        }
        m_rowIds = ids;
        changePersistentIndexList(old, moved);
        Q_EMIT layoutChanged();
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    // One row more or less (a new row, a saved or deleted item) keeps the others.
    if (ids.size() == m_rowIds.size() + 1) {
        for (int i = 0; i < ids.size(); ++i) {
            // Tries each position: if the new list without entry i equals the old one, entry i is
            // the added row. From a, b to "", a, b this matches at i = 0.
            QList<QString> without = ids;
            without.removeAt(i);
            if (without == m_rowIds) {
                // The row list must change between the begin and end calls, because views read the
                // old count before and the new one after.
                beginInsertRows({}, i, i);
                m_rowIds = ids;
                endInsertRows();
                if (rowCount() > 0) {
                    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                }
                return;
            }
        }
    } else if (ids.size() + 1 == m_rowIds.size()) {
        // The mirror case: the old list without entry i must equal the new one. Dropping the new
        // row's draft matches at 0.
        for (int i = 0; i < m_rowIds.size(); ++i) {
            QList<QString> without = m_rowIds;
            without.removeAt(i);
            if (without == ids) {
                beginRemoveRows({}, i, i);
                m_rowIds = ids;
                endRemoveRows();
                if (rowCount() > 0) {
                    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                }
                return;
            }
        }
    }
    // Reached when several rows differ at once, for instance after another search; open editors
    // are lost here.
    beginResetModel();
    m_rowIds = ids;
    endResetModel();
}

void ManagementItemsModel::sortBy(const QString& key) {
    // A key that is not a column of this table is ignored too, so the sort key keeps naming a real
    // field.
    if (key == u"photo" || key == u"actions" || !m_columns.contains(key)) {
        return;
    }
    if (key == m_sortKey) {
        m_ascending = !m_ascending;
    } else {
        m_sortKey = key;
        m_ascending = true;
    }
    relayout();
}

QJsonObject ManagementItemsModel::recordOf(const QString& id) const {
    if (id.isEmpty()) {
        // The new row has no saved record, so its draft stands in; without a new row the result is
        // an empty object.
        return m_drafts.value(QString());
    }
    const int at = m_recordIndex.value(id, -1);
    return at >= 0 ? m_records.at(at) : QJsonObject();
}

QJsonObject ManagementItemsModel::shownOf(const QString& id) const {
    const auto draft = m_drafts.constFind(id);
    return draft != m_drafts.constEnd() ? *draft : recordOf(id);
}

// The new row can be saved even before it is edited; itemRowBody then refuses its blank name. A
// saved row needs a real difference, so typing a value and then typing the old one back turns
// saving off again.
bool ManagementItemsModel::canSave(const QString& id) const {
    if (m_busy) {
        return false;
    }
    if (id.isEmpty()) {
        return hasNewRow();
    }
    const auto draft = m_drafts.constFind(id);
    return draft != m_drafts.constEnd() && draftDiffers(*draft, recordOf(id));
}

void ManagementItemsModel::change(const QString& id, const QString& key, const QJsonValue& value) {
    if (!m_drafts.contains(id)) {
        // The whole record is copied, not just the edited field, because the save builds its body
        // from the draft alone.
        m_drafts.insert(id, recordOf(id));
    }
    m_drafts[id].insert(key, value);
    ++m_revision;
    rowChanged(id);
    Q_EMIT edited();
}

void ManagementItemsModel::addNewRow(const QString& scope) {
    if (hasNewRow()) {
        return;
    }
    // The draft under "" is itself the new row, so it must exist before relayout asks hasNewRow.
    m_drafts.insert(QString(), newItemRecord(m_rooms, scope));
    relayout();
    Q_EMIT newRowChanged();
}

// Dropping the new row's draft removes the row, so the layout is rebuilt; for a saved row only the
// cells fall back to the record. An id without a draft changes nothing and sends no signal.
void ManagementItemsModel::dropDraft(const QString& id) {
    if (!m_drafts.remove(id)) {
        return;
    }
    if (id.isEmpty()) {
        relayout();
        Q_EMIT newRowChanged();
    } else {
        rowChanged(id);
    }
    ++m_revision;
    Q_EMIT edited();
}

void ManagementItemsModel::rowChanged(const QString& id) {
    const int row = rowOf(id);
    // A draft may belong to an item that the present search hides; rowOf then gives -1 and there
    // is nothing to repaint.
    if (row >= 0) {
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

int ManagementItemsModel::rowOf(const QString& id) const {
    return int(m_rowIds.indexOf(id));
}

// A row out of range gives "", which is also the new row's id, so callers that must tell them
// apart check the row first.
QString ManagementItemsModel::idAt(int row) const {
    return m_rowIds.value(row);
}

int ManagementItemsModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent has zero; the column count follows the same
    // rule.
    return parent.isValid() ? 0 : int(m_rowIds.size());
}

int ManagementItemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString ManagementItemsModel::cellText(const QJsonObject& shown, const QString& key) const {
    if (key == u"kind") {
        return m_look.t(roomKind(m_look.scope, value(shown, key)));
    }
    if (key == u"price") {
        // Read-only tables use the root's money format when one is set; editable ones show the
        // price in the form that setData can turn back into digits.
        if (!m_editable && m_look.amount) {
            return m_look.amount(number(shown, key));
        }
        return managementPriceDisplay(value(shown, key));
    }
    return value(shown, key);
}

// Also turns away indexes of another model and ones kept from a longer table, so that at() in
// data, setData and flags stays within bounds.
bool ManagementItemsModel::inRange(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() < m_rowIds.size() && index.column() < m_columns.size();
}

QVariant ManagementItemsModel::data(const QModelIndex& index, int role) const {
    if (!inRange(index)) {
        return {};
    }
    const QString id = m_rowIds.at(index.row());
    const QString key = m_columns.at(index.column());
    const QJsonObject shown = shownOf(id);
    const QJsonObject record = recordOf(id);
    // Open or closed is read from the saved record, so the cell changes only when the reload
    // brings the new state.
    const bool closed = record.value(QLatin1String("unavailable")) == QJsonValue(true);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (key == u"unavailable") {
            return id.isEmpty() ? QString()
                                : m_look.t(closed ? QStringLiteral("Vaqtincha yopiq")
                                                  : QStringLiteral("Ochiq"));
        }
        if (key == u"photo" || key == u"actions") {
            // These columns have no display text; a screen reader is given the translated column
            // title instead.
            return role == Qt::AccessibleTextRole
                       ? m_look.t(headerData(index.column(), Qt::Horizontal).toString())
                       : QVariant();
        }
        return cellText(shown, key);
    case Qt::EditRole:
        if (key == u"photo" || key == u"actions" || key == u"unavailable") {
            return {};
        }
        return value(shown, key);
    case Qt::TextAlignmentRole:
        return numericKey(key) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case ItemIdRole:
        return id;
    case FieldKeyRole:
        return key;
    case ClosedRole:
        return closed;
    case CanSaveRole:
        return canSave(id);
    case PhotoRole: {
        // A photo that is absent or not a string gives an invalid value, whereas "" gives a valid
        // empty one, so a view can tell a removed photo from none.
        const QJsonValue photo = shown.value(QLatin1String("photo"));
        return photo.isString() ? QVariant(photo.toString()) : QVariant();
    }
    case PhotoUrlRole:
        return value(record, QStringLiteral("photoUrl"));
    case NewRowRole:
        return id.isEmpty();
    case KindChoicesRole: {
        QVariantList choices;
        for (const auto& [kind, label] : roomKindChoices(m_look.scope, value(shown, key))) {
            choices.append(QVariantList{kind, m_look.t(label)});
        }
        return choices;
    }
    default:
        return {};
    }
}

bool ManagementItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags test also covers a busy table: an editor opened before a request began cannot
    // write into the draft while it runs.
    if (role != Qt::EditRole || !inRange(index) || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const QString id = m_rowIds.at(index.row());
    const QString key = m_columns.at(index.column());
    QString text = value.toString();
    if (key == u"price") {
        // The price cell may hold formatted text, so it is reduced to digits before it is compared
        // and stored; itemRowBody expects a plain whole number.
        text = managementPriceDigits(text);
    }
    // Text equal to what an existing draft shows is accepted without raising the revision or
    // sending signals.
    if (textForm(shownOf(id).value(key)) == text && m_drafts.contains(id)) {
        return true;
    }
    change(id, key, text);
    return true;
}

Qt::ItemFlags ManagementItemsModel::flags(const QModelIndex& index) const {
    if (!inRange(index)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QString key = m_columns.at(index.column());
    // The photo, state and action columns are not edited as text; their changes come through
    // change, toggleClosed, save and remove.
    if (m_editable && !m_busy &&
        (key == u"name" || key == u"kind" || key == u"capacity" || key == u"price" ||
         key == u"unit")) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant ManagementItemsModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size() ||
        role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The keys are column keys and the titles are translated at each call, so the static table
    // stays valid when the language changes. "name" is missing because its title depends on the
    // collection and the club flag.
    static const QHash<QString, QString> titles{
        {QStringLiteral("kind"), QStringLiteral("Turi")},
        {QStringLiteral("capacity"), QStringLiteral("Sig‘im")},
        {QStringLiteral("unit"), QStringLiteral("Birlik")},
        {QStringLiteral("price"), QStringLiteral("Narx (so‘m)")},
        {QStringLiteral("unavailable"), QStringLiteral("Holat")},
        {QStringLiteral("photo"), QStringLiteral("Rasm")},
        {QStringLiteral("actions"), QStringLiteral("Amallar")},
    };
    const QString key = m_columns.at(section);
    return m_look.t(key == u"name" ? nameHeader(m_rooms, m_look.club) : titles.value(key));
}

// --- Table state and actions ------------------------------------------------------------

ManagementItems::ManagementItems(OwnerMobile& root, const QJsonObject& venue,
                                 const QString& collection, QObject* parent)
    : QObject(parent), m_root(root), m_venue(venue), m_collection(collection),
      m_model(new ManagementItemsModel(collection == u"rooms", false, this)) {
    // The model starts read-only because editable() needs m_venue and m_root; the true state is
    // set once the members exist.
    m_model->setEditable(editable());
    refreshLook();
}

bool ManagementItems::editable() const {
    // The leading :: reaches the free function that reads the venue's flags; the bare name would
    // find this member instead.
    return ::editable(m_venue) && m_root.permit(m_venue, QStringLiteral("price.edit")) &&
           m_root.permit(m_venue, QStringLiteral("establishment.edit"));
}

void ManagementItems::setVenue(const QJsonObject& venue, const QList<QJsonObject>& items) {
    m_venue = venue;
    m_model->setEditable(editable());
    m_model->setRecords(items);
}

void ManagementItems::refreshLook() {
    ManagementItemsModel::Look look;
    OwnerMobile* root = &m_root;
    // The functions capture the root, not this object, so the root has to outlive the model that
    // keeps them.
    look.t = [root](const QString& text) { return root->t(text); };
    look.amount = [root](double sum) { return root->amount(sum); };
    look.scope = m_root.scope();
    look.club = m_root.club();
    m_model->setLook(look);
}

void ManagementItems::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    // The model has its own copy of the flag for flags() and canSave(); setting both here keeps
    // them equal.
    m_model->setBusy(busy);
    Q_EMIT busyChanged();
}

void ManagementItems::setError(const QString& error) {
    if (error == m_error) {
        return;
    }
    m_error = error;
    Q_EMIT errorChanged();
}

QString ManagementItems::collectionPath() const {
    const QString venueId = value(m_venue, QStringLiteral("id"));
    return rooms() ? servicePath::venueRooms(venueId) : servicePath::venueMenu(venueId);
}

QString ManagementItems::itemPath(const QString& id) const {
    const QString venueId = value(m_venue, QStringLiteral("id"));
    return rooms() ? servicePath::venueRoom(venueId, id) : servicePath::venueMenuItem(venueId, id);
}

void ManagementItems::change(const QString& id, const QString& key, const QJsonValue& value) {
    m_model->change(id, key, value);
    setError(QString());
}

void ManagementItems::addRow() {
    if (m_busy || !editable()) {
        return;
    }
    m_model->addNewRow(m_root.scope());
}

// The common frame of the requests: the first check and setBusy run without a suspension between
// them, so two actions cannot both start.
QCoro::Task<> ManagementItems::perform(std::function<QCoro::Task<>()> action) {
    if (m_busy) {
        co_return;
    }
    // The table may be destroyed while the action is awaited, so members are touched after each
    // wait only once self is found alive.
    QPointer<ManagementItems> self(this);
    setBusy(true);
    setError(QString());
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // The failure is kept for later so that self can be tested first; setError would write
        // into a destroyed object otherwise.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // After a failure nothing is reloaded and the drafts stay, so the user can correct the row
        // and save again.
        setError(failureMessage(failure, api::genericActionFailure()));
    } else {
        OwnerMobile* root = &m_root;
        // A named action: GCC 12 destroys a lambda made inside a co_await twice.
        std::function<QCoro::Task<>()> reload = [root]() -> QCoro::Task<> {
            co_await root->reload();
        };
        // Busy stays on during the reload, which keeps the rows locked until their records are
        // fresh.
        co_await m_root.run(std::move(reload));
    }
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> ManagementItems::save(QString id) {
    if (m_busy || !editable() || !m_model->canSave(id)) {
        co_return;
    }
    QPointer<ManagementItems> self(this);
    // Texts made outside the coroutine body (GCC cannot build QStringLiteral inside one).
    const QString method = id.isEmpty() ? QStringLiteral("POST") : QStringLiteral("PATCH");
    const QString path = id.isEmpty() ? collectionPath() : itemPath(id);
    // A QJsonObject does not keep insertion order, so the wanted key order is passed beside the
    // body.
    const QStringList order = itemRowBodyOrder();
    std::function<QCoro::Task<>()> action = [self, id, method, path, order]() -> QCoro::Task<> {
        const QJsonObject draft = self->m_model->shownOf(id);
        // The body is built inside the action, so a ValidationError is caught by perform and
        // appears on the error line like a failed request.
        const QJsonObject body = itemRowBody(draft, self->rooms());
        OwnerMobile& root = self->m_root;
        co_await root.call(path, body, method, OwnerMobile::kCallTimeout, order);
        if (self) {
            // Reached only when the call did not throw. The draft goes before the reload, so the
            // row then shows the saved record instead of the old edits.
            self->m_model->dropDraft(id);
        }
    };
    co_await perform(std::move(action));
}

QCoro::Task<> ManagementItems::toggleClosed(QString id) {
    if (m_busy || !editable() || id.isEmpty() || !rooms()) {
        co_return;
    }
    // The record's value is flipped, not the draft's; drafts stay.
    const bool closed =
        m_model->recordOf(id).value(QLatin1String("unavailable")) == QJsonValue(true);
    const QString path = itemPath(id);
    OwnerMobile* root = &m_root;
    const QString method = QStringLiteral("PATCH");
    // Only this field is sent, so unsaved edits of the row are not saved along with it. A record
    // without "unavailable" counts as open, and the request sends true.
    const QJsonObject body{{QStringLiteral("unavailable"), !closed}};
    std::function<QCoro::Task<>()> action = [root, path, body, method]() -> QCoro::Task<> {
        co_await root->call(path, body, method);
    };
    co_await perform(std::move(action));
}

QCoro::Task<> ManagementItems::remove(QString id) {
    if (m_busy || !editable()) {
        co_return;
    }
    // The new row was never sent, so it is dropped locally with no question and no request.
    if (id.isEmpty()) {
        m_model->dropDraft(id);
        co_return;
    }
    // With no confirm function set, a saved item is not deleted at all.
    if (!m_confirm) {
        co_return;
    }
    QPointer<ManagementItems> self(this);
    const QString title =
        rooms() ? QStringLiteral("Xonani o‘chirish") : QStringLiteral("Taomni o‘chirish");
    const QString name = value(m_model->recordOf(id), QStringLiteral("name"));
    // A local copy keeps the function alive while its question is open, even if setConfirm
    // replaces the member or this object is destroyed.
    Confirm confirm = m_confirm;
    const bool confirmed = co_await confirm(title, name);
    if (!confirmed || !self) {
        co_return;
    }
    const QString path = itemPath(id);
    const QString method = QStringLiteral("DELETE");
    std::function<QCoro::Task<>()> action = [self, path, id, method]() -> QCoro::Task<> {
        OwnerMobile& root = self->m_root;
        co_await root.call(path, std::nullopt, method);
        if (self) {
            // Without this the deleted item's draft would remain in the model under an id that no
            // longer has a record.
            self->m_model->dropDraft(id);
        }
    };
    // The table is not busy while the question is open, so perform checks again and ignores the
    // deletion if another action has begun meanwhile.
    co_await perform(std::move(action));
}
