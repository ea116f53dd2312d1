#pragma once

#include "workspace/booking_vocabulary.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The owner's demo wallet as the dashboard reports it ("wallet"): the balance
// and the movements on it, in the order given. The page sends no request of
// its own and follows every dashboard.

// The untranslated label of a movement: booking fee, fee returned,
// advertising, and "Zaklad tushumi" for a deposit and for any other action.
QString walletActionLabel(const QString& action);

struct WalletRow {
    QString title;    // the movement's label, translated
    QString subtitle; // "05.03.2026 · 09:05 · ref", "—" for a missing time
    QString trailing; // "+50 000 so‘m", "-15 000 so‘m", "0 so‘m"
    double amount = 0;
};

struct WalletView {
    double balance = 0;
    QString balanceText; // "1 234 demo so‘m": the word "demo" as it is
    QList<WalletRow> rows;
};

// The wallet of a dashboard (an empty wallet when it has none).
WalletView walletView(const std::optional<QJsonObject>& dashboard, const Translate& t);

// The movements as a list: the label over the time and reference in the
// first column, the signed amount on the right in the second.
class WalletHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Movement, Amount, ColumnCount };
    enum Role { SubtitleRole = Qt::UserRole + 1 };

    explicit WalletHistoryModel(QObject* parent = nullptr);
    void setRows(const QList<WalletRow>& rows);
    const QList<WalletRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<WalletRow> m_rows;
};
