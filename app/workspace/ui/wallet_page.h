#pragma once

#include <QScrollArea>

class OwnerMobile;
class QLabel;
class QTableView;
class WalletHistoryModel;

// The section "wallet" ("Demo balans"): the balance card and, under it, the
// movements card. It follows the dashboard through `refresh()`.
class WalletPage : public QScrollArea {
    Q_OBJECT
public:
    WalletPage(OwnerMobile& root, QWidget* parent = nullptr);

    QLabel* balanceLabel() const { return m_balance; }
    QTableView* history() const { return m_history; }
    WalletHistoryModel* model() const { return m_model; }

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows as tall as their wrapped text at the list's present width, and the
    // list as tall as its rows (the page scrolls, not the list).
    void fitHistory();

    OwnerMobile& m_root;
    QLabel* m_title = nullptr;
    QLabel* m_balance = nullptr;
    QLabel* m_empty = nullptr;
    QTableView* m_history = nullptr;
    WalletHistoryModel* m_model = nullptr;
};
