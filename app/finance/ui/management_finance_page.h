#pragma once

#include "finance/management_finance.h"

#include <QList>
#include <QScrollArea>
#include <QTableView>

#include <utility>
#include <vector>

class OwnerMobile;

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace workspace_blocks {
class KeyedSlot;
}

// The journal table: cells are selected one by one or as a block, and
// Ctrl+C copies the selected cells as tab-separated lines.
class FinanceJournalView : public QTableView {
    Q_OBJECT
public:
    explicit FinanceJournalView(QWidget* parent = nullptr);
    // The selected cells' texts, rows by line, cells by tab.
    QString selectedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The section "finance": the heading with the venue and "Yangilash", the
// tabs "Umumiy", "Bron to‘lovlari" and "Pul harakatlari", and under them the
// request's state, the overview cards or the journal with its tool row,
// filter panel, totals line, table and pager. It follows its own state
// (ManagementFinance) and, through `refresh()`, the root's venue list.
class ManagementFinancePage : public QScrollArea {
    Q_OBJECT
public:
    ManagementFinancePage(OwnerMobile& root, QWidget* parent = nullptr);

    ManagementFinance& finance() { return *m_finance; }
    QTabBar* tabs() const { return m_tabs; }
    QLineEdit* searchField() const { return m_search; }
    FinanceJournalView* table() const { return m_table; }
    FinanceJournalModel* model() const { return m_model; }
    // The texts of the overview cards, "label\nvalue" each, in order.
    QStringList overviewTexts() const;
    // The totals line ("Jami · 3 · 150 000 so‘m").
    QString totalsText() const;

public Q_SLOTS:
    // Follows the root: the venue list (a new venue is asked for at once),
    // the language and the busy flag.
    void refresh();

private:
    void build();
    void showFinance();
    void showHeader();
    void showState();
    void showOverview();
    void showJournal();
    void showFilters();
    void placeSelect(workspace_blocks::KeyedSlot* slot, const QString& label, const QString& value,
                     const Options& options, std::function<void(const QString&)> onChange);
    void reload();
    void pickDates();

    OwnerMobile& m_root;
    ManagementFinance* m_finance = nullptr;
    bool m_showing = false;

    QLabel* m_title = nullptr;
    QLabel* m_venueName = nullptr;
    QToolButton* m_reload = nullptr;
    QTabBar* m_tabs = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_demo = nullptr;

    QWidget* m_overview = nullptr;
    QList<QFrame*> m_cards;

    QWidget* m_journal = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_period = nullptr;
    QPushButton* m_filtersToggle = nullptr;
    QWidget* m_filterPanel = nullptr;
    workspace_blocks::KeyedSlot* m_statusSlot = nullptr;
    workspace_blocks::KeyedSlot* m_sourceSlot = nullptr;
    workspace_blocks::KeyedSlot* m_actionSlot = nullptr;
    QLineEdit* m_minAmount = nullptr;
    QLineEdit* m_maxAmount = nullptr;
    QPushButton* m_clearRange = nullptr;
    QLabel* m_totals = nullptr;
    QLabel* m_empty = nullptr;
    FinanceJournalView* m_table = nullptr;
    FinanceJournalModel* m_model = nullptr;
    QWidget* m_pager = nullptr;
    QLabel* m_pageSizeLabel = nullptr;
    QComboBox* m_pageSize = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_pageText = nullptr;
    QToolButton* m_next = nullptr;
    FinancePage m_page;
    // The table's width and font when its rows were last measured.
    std::pair<int, QString> m_rowsSizedFor{-1, QString()};
};
