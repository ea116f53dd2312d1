/*
 * Serves one page of personnel rows to a table view, either as five audit columns or as five staff
 * columns plus an empty one for buttons. setRows() takes in a new page and decides between
 * repainting in place and a full reset; m_audit fixes the column count and whether names are
 * coloured as links. Texts come from a row's cells, while the record behind the row is available
 * through recordAt() and the custom roles.
 */
#include "staff/personnel_table_model.h"

#include "core/plain_text.h"
#include "core/records.h"

PersonnelTableModel::PersonnelTableModel(QObject* parent) : QAbstractTableModel(parent) {}

namespace {

// Compares the records in order and ignores the cell texts. After a language change the records
// are equal though the wording differs, so setRows() repaints instead of resetting; the same
// records sorted another way count as different.
bool sameRows(const QList<personnel::Row>& a, const QList<personnel::Row>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].data != b[i].data) {
            return false;
        }
    }
    return true;
}

} // namespace

bool PersonnelTableModel::setRows(const QList<personnel::Row>& rows, bool audit,
                                  const QStringList& titles) {
    if (audit == m_audit && titles.size() == m_titles.size() && sameRows(rows, m_rows)) {
        // Must be worked out before m_titles is overwritten below.
        const bool titlesChanged = titles != m_titles;
        m_rows = rows;
        m_titles = titles;
        // With no rows the last index would be row -1, which is invalid, so nothing is announced.
        if (!m_rows.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        if (titlesChanged) {
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        }
        return false;
    }
    beginResetModel();
    m_rows = rows;
    m_audit = audit;
    m_titles = titles;
    endResetModel();
    return true;
}

void PersonnelTableModel::setLinkColor(const QColor& color) {
    if (color == m_link) {
        return;
    }
    m_link = color;
    if (!m_audit && !m_rows.isEmpty()) {
        Q_EMIT dataChanged(index(0, NameColumn), index(rowCount() - 1, NameColumn),
                           {Qt::ForegroundRole});
    }
}

QJsonObject PersonnelTableModel::recordAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).data : QJsonObject();
}

int PersonnelTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PersonnelTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return m_audit ? personnel::kSortableColumns : personnel::kSortableColumns + 1;
}

QVariant PersonnelTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= columnCount()) {
        return {};
    }
    const personnel::Row& row = m_rows.at(index.row());
    // A row has five cells, so value() yields an empty text for the actions column, index 5,
    // instead of reading past the end.
    const QString text = row.cells.value(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text;
    case Qt::ToolTipRole:
        return plainToolTip(text);
    case Qt::ForegroundRole:
        if (!m_audit && index.column() == NameColumn && m_link.isValid()) {
            return m_link;
        }
        return {};
    case RecordRole:
        return QVariant::fromValue(row.data);
    case HasRoleRole:
        return !value(row.data, QStringLiteral("role")).isEmpty();
    default:
        return {};
    }
}

QVariant PersonnelTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections out of range get Qt's default answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return m_titles.value(section);
    }
    return {};
}
