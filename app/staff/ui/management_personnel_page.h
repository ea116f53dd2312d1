#pragma once

#include "staff/management_personnel.h"

#include <QScrollArea>

#include <QCoroTask>

#include <functional>

class OwnerMobile;
class PersonnelTableModel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTableView;
class QToolButton;

// The page of the "staff" section ("Xodimlar"): the venue's staff accounts
// with their roles and the account dialogs, and the venue's audit log, both
// as searchable, sortable, paged tables; the audit log also by a date range.
// Its state lives as long as the page; it follows the root (the venues that
// are neither archived nor demo, the busy flag, the language) in place.
//
// Keyboard: the tabs, tool row, table and pager are in the tab order; Enter
// (or a click) on an account's name opens its settings; every row of the
// staff table has its two action buttons.
class ManagementPersonnelPage : public QScrollArea {
    Q_OBJECT
public:
    ManagementPersonnelPage(OwnerMobile& root, QWidget* parent = nullptr);

    ManagementPersonnel& personnel() const { return *m_personnel; }

    // For tests of this page.
    QTabBar* tabs() const { return m_tabs; }
    QPushButton* createButton() const { return m_create; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* rangeButton() const { return m_range; }
    QToolButton* clearRangeButton() const { return m_clearRange; }
    QToolButton* reloadButton() const { return m_reload; }
    QTableView* table() const { return m_table; }
    PersonnelTableModel* model() const { return m_model; }
    QLabel* emptyText() const { return m_empty; }
    QLabel* errorText() const { return m_error; }
    QLabel* noteText() const { return m_note; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* pageText() const { return m_pageText; }
    QComboBox* pageSizeBox() const { return m_pageSize; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    // The action buttons of a row of the staff table on the page shown.
    QToolButton* settingsButton(int row) const;
    QToolButton* resetButton(int row) const;

public Q_SLOTS:
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs a dialog flow; after a success, while the page is shown, loads the
    // lists again.
    QCoro::Task<> change(std::function<QCoro::Task<bool>()> flow);
    void openEdit(const QJsonObject& staff);
    void openReset(const QJsonObject& staff);
    void pickDates();
    void headerClicked(int section);
    QList<QJsonObject> shownVenues() const;
    int pageMargin() const;
    void refreshTable(const personnel::TableView& view);
    void placeRowActions();

    OwnerMobile& m_root;
    ManagementPersonnel* m_personnel = nullptr;
    bool m_refreshing = false;
    QString m_actionsKey;

    QWidget* m_body = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_noVenue = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_venueName = nullptr;
    QTabBar* m_tabs = nullptr;
    QPushButton* m_create = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_range = nullptr;
    QToolButton* m_clearRange = nullptr;
    QToolButton* m_reload = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_note = nullptr;
    QFrame* m_card = nullptr;
    QTableView* m_table = nullptr;
    PersonnelTableModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_pager = nullptr;
    QLabel* m_pageSizeLabel = nullptr;
    QComboBox* m_pageSize = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_pageText = nullptr;
    QToolButton* m_next = nullptr;
    personnel::TableView m_view;
};
