/*
 * Turns the "wallet" object of a dashboard into texts ready for display, and serves the movements
 * to a table view. walletView() keeps no state: it reads the JSON, translates the labels and
 * formats the amounts in one pass. WalletHistoryModel holds the rows last given to setRows() and
 * composes the cell, tool tip and accessible texts from them on request.
 */
#include "workspace/wallet.h"

#include "core/formatting.h"
#include "core/plain_text.h"
#include "core/records.h"

// The returned text is also the key for translation, so rewording a label here means changing the
// matching phrase in the Russian texts too.
QString walletActionLabel(const QString& action) {
    if (action == QLatin1String("booking_fee")) {
        return QStringLiteral("Bron komissiyasi");
    }
    if (action == QLatin1String("fee_refund")) {
        return QStringLiteral("Komissiya qaytdi");
    }
    if (action == QLatin1String("venue_advertisement")) {
        return QStringLiteral("Reklama");
    }
    return QStringLiteral("Zaklad tushumi");
}

WalletView walletView(const std::optional<QJsonObject>& dashboard, const Translate& t) {
    // Without a dashboard the code below runs on an empty object, so no separate branch is needed.
    const QJsonObject wallet =
        dashboard ? record(dashboard->value(QStringLiteral("wallet"))) : QJsonObject();
    const QString currency = t(QStringLiteral("so‘m"));
    WalletView view;
    view.balance = number(wallet, QStringLiteral("balance"));
    // "demo" is part of the product's wording and stays as it is.
    view.balanceText = formattedNumber(view.balance) + QStringLiteral(" demo ") + currency;
    for (const QJsonObject& movement : records(wallet.value(QStringLiteral("history")))) {
        WalletRow row;
        row.title = t(walletActionLabel(value(movement, QStringLiteral("action"))));
        const std::optional<QDateTime> at = bookingDate(movement, QStringLiteral("at"));
        row.subtitle =
            (at ? dayText(*at) + QStringLiteral(" · ") + timeText(*at) : QStringLiteral("—")) +
            QStringLiteral(" · ") + value(movement, QStringLiteral("ref"));
        row.amount = number(movement, QStringLiteral("amount"));
        // Only the plus is added here. A negative amount has its minus from formattedNumber(), and
        // zero stays unsigned.
        row.trailing = (row.amount > 0 ? QStringLiteral("+") : QString()) +
                       formattedNumber(row.amount) + QLatin1Char(' ') + currency;
        view.rows.append(row);
    }
    return view;
}

WalletHistoryModel::WalletHistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void WalletHistoryModel::setRows(const QList<WalletRow>& rows) {
    // With an unchanged row count the view is told that contents changed, which keeps its
    // selection and scroll position, unlike a reset. The selection stays on the row number, even
    // if another movement now stands there.
    if (rows.size() == m_rows.size()) {
        m_rows = rows;
        // Going from empty to empty sends no signal, as there is no last row to name. For three
        // rows the range runs from (0, 0) to (2, 1).
        if (!m_rows.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        }
        return;
    }
    // A different count resets the model, and views drop their selection. The rows must be
    // replaced between the two calls.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int WalletHistoryModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WalletHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant WalletHistoryModel::data(const QModelIndex& index, int role) const {
    // A valid index has no negative row or column, so the upper bounds are what remains to check.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount) {
        return {};
    }
    const WalletRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The line break puts the subtitle under the title, so a row needs at least two lines of
        // height.
        return index.column() == Movement ? row.title + QLatin1Char('\n') + row.subtitle
                                          : row.trailing;
    // Qt renders tool tips that look like rich text as markup, and the reference comes from the
    // dashboard, hence plainToolTip(). Both columns give the whole movement here and in the
    // accessible text.
    case Qt::ToolTipRole:
        return plainToolTip(row.title + QStringLiteral(" · ") + row.subtitle +
                            QStringLiteral(" · ") + row.trailing);
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(" · ") + row.subtitle + QStringLiteral(" · ") +
               row.trailing;
    case Qt::TextAlignmentRole:
        return index.column() == Amount ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                        : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case SubtitleRole:
        return row.subtitle;
    default:
        return {};
    }
}
