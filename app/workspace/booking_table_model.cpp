/*
 * Turns the booking records of one page into table cells: the text helpers and cellText() choose a
 * column's words, and data() adds alignment, tooltip, background and the custom roles. setRows()
 * replaces records and look together, and cells are worked out from them on request. The selection
 * is kept as a booking id, not a row number, so it survives new rows and follows the booking to
 * wherever it then stands. Views hear of new rows as changed cells when the ids stay in place, and
 * as a model reset otherwise.
 */
#include "workspace/booking_table_model.h"

#include "core/formatting.h"
#include "core/plain_text.h"
#include "core/records.h"

#include <algorithm>

// --- Table ----------------------------------------------------------------------------

QString bookingTimeCell(const QJsonObject& booking, const QString& key) {
    return dateText(bookingDate(booking, key));
}

// "external" is tested first, so a closed time with that source shows its channel, not "Kalendar
// yopiq". The channel and the product name bypass the translation, and any source not named here
// ends at "Yolvora".
QString bookingSourceCell(const QJsonObject& booking, const Translate& t) {
    const QString source = value(booking, QStringLiteral("source"));
    if (source == QLatin1String("external")) {
        return value(booking, QStringLiteral("externalChannel"));
    }
    if (calendarBlock(booking)) {
        return t(QStringLiteral("Kalendar yopiq"));
    }
    if (source == QLatin1String("owner")) {
        return t(QStringLiteral("Eganing broni"));
    }
    return QStringLiteral("Yolvora");
}

BookingTableModel::BookingTableModel(QObject* parent) : QAbstractTableModel(parent) {
    // Calling an empty std::function throws, so the identity stands in until setRows() brings the
    // real translation.
    m_look.t = [](const QString& text) { return text; };
}

QStringList BookingTableModel::columnTitles() {
    return {QStringLiteral("Boshlanish"), QStringLiteral("Xona"),  QStringLiteral("Holat"),
            QStringLiteral("Kishi"),      QStringLiteral("Manba"), QStringLiteral("Tugash")};
}

namespace {

QStringList idsOf(const QList<QJsonObject>& rows) {
    QStringList ids;
    ids.reserve(rows.size());
    for (const QJsonObject& row : rows) {
        ids.append(value(row, QStringLiteral("id")));
    }
    return ids;
}

} // namespace

void BookingTableModel::setRows(const QList<QJsonObject>& rows, const Look& look) {
    // Ids are compared position by position: a reordered, added or removed booking resets the
    // model, while changed fields under unchanged ids take the in-place path.
    if (idsOf(rows) == idsOf(m_rows)) {
        // The same bookings in the same places: refresh the cells where they are.
        m_rows = rows;
        m_look = look;
        // An empty table has no last cell, so there is no valid index range to announce.
        if (!m_rows.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        }
        // The new look may carry another translation, so the titles are announced too, even
        // without rows.
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
        return;
    }
    beginResetModel();
    m_rows = rows;
    m_look = look;
    endResetModel();
}

void BookingTableModel::setSelectedBookingId(const std::optional<QString>& id) {
    if (id == m_selected) {
        return;
    }
    const int before = m_selected ? rowOf(*m_selected) : -1;
    m_selected = id;
    const int after = m_selected ? rowOf(*m_selected) : -1;
    // The row losing the selection and the row gaining it both need repainting. -1 means no
    // selection or a booking that is not on this page, and announces nothing.
    for (int row : {before, after}) {
        if (row >= 0) {
            Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
        }
    }
}

int BookingTableModel::rowOf(const QString& id) const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (value(m_rows.at(i), QStringLiteral("id")) == id) {
            return i;
        }
    }
    return -1;
}

int BookingTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BookingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnCount);
}

QString BookingTableModel::cellText(const QJsonObject& booking, int column, const Look& look) {
    switch (column) {
    case Start:
        return bookingTimeCell(booking, QStringLiteral("start"));
    case Room:
        return roomText(booking, look.scope, look.t);
    case Status:
        return statusLabel(booking, look.t);
    case Guests:
        return value(booking, QStringLiteral("guests"));
    case Source:
        return bookingSourceCell(booking, look.t);
    case End:
        return bookingTimeCell(booking, QStringLiteral("end"));
    default:
        return QString();
    }
}

QVariant BookingTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount) {
        return {};
    }
    const QJsonObject& booking = m_rows.at(index.row());
    const QString id = value(booking, QStringLiteral("id"));
    const bool selected = m_selected && *m_selected == id;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(booking, index.column(), m_look);
    case Qt::ToolTipRole:
        return plainToolTip(cellText(booking, index.column(), m_look));
    case Qt::TextAlignmentRole:
        return index.column() == Guests ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                        : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole: {
        // The booking's own colour wins over the selection colour: a selected pending row keeps
        // its status background, and only SelectedRole tells that it is selected.
        if (const auto color = bookingRowColor(booking, m_look.appearance, m_look.surface)) {
            return *color;
        }
        if (selected && m_look.selected.isValid()) {
            return m_look.selected;
        }
        return {};
    }
    case BookingIdRole:
        return id;
    case BookingRole:
        return QVariant::fromValue(booking);
    case SelectedRole:
        return selected;
    default:
        return {};
    }
}

QVariant BookingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check also keeps the at(section) lookup below within the six titles.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_look.t ? m_look.t(columnTitles().at(section)) : columnTitles().at(section);
    case Qt::TextAlignmentRole:
        return section == Guests ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                 : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}
