#pragma once

#include <functional>

#include "workspace/booking_list.h"
#include "workspace/booking_table_model.h"
#include "shell/owner_workspace.h"
#include "workspace/ui/booking_details_view.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

class OwnerMobile;

class FlowLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace workspace_blocks {
class KeyedSlot;
}

// The filter panel above the booking list (and, reduced to the search and the
// sort, above the catalog lists): a search field that filters on every
// keystroke, and behind "Filtrlar" the period, status, date bounds, source
// chips (on "bookings") and sort direction. It writes the workspace's fields
// and follows them in place: typed text and focus survive a refresh.
class BookingFilterPanel : public QFrame {
    Q_OBJECT
public:
    BookingFilterPanel(OwnerMobile& root, OwnerWorkspace& workspace, QWidget* parent = nullptr);

    // The width the page gives its content; sets the width of every drop-down
    // and date button.
    void setContentWidth(int width);

    QLineEdit* searchField() const { return m_search; }
    QPushButton* filtersButton() const { return m_toggle; }

public Q_SLOTS:
    void refresh();

private:
    void placeSelect(workspace_blocks::KeyedSlot* slot, const QString& label, const QString& value,
                     const Options& options, std::function<void(const QString&)> onChange);
    void pickBound(bool first);

    OwnerMobile& m_root;
    OwnerWorkspace& m_workspace;
    int m_contentWidth = 0;
    QLineEdit* m_search = nullptr;
    QPushButton* m_toggle = nullptr;
    QWidget* m_more = nullptr;
    FlowLayout* m_moreLayout = nullptr;
    workspace_blocks::KeyedSlot* m_period = nullptr;
    workspace_blocks::KeyedSlot* m_status = nullptr;
    QPushButton* m_from = nullptr;
    QPushButton* m_to = nullptr;
    QPushButton* m_ownerChip = nullptr;
    QPushButton* m_platformChip = nullptr;
    workspace_blocks::KeyedSlot* m_sort = nullptr;
};

// The page of the sections "bookings" and "reports": the title, the venues'
// booking-policy warnings, the filter panel and the booking list — a table
// over the page's rows (beside the selected booking's details on a wide
// "bookings" page) and the pager. Everything follows the workspace's fields.
class BookingListPage : public QScrollArea {
    Q_OBJECT
public:
    BookingListPage(OwnerMobile& root, OwnerWorkspace& workspace, const QString& section,
                    QWidget* parent = nullptr);

    BookingFilterPanel* filterPanel() const { return m_filters; }
    QTableView* table() const { return m_table; }
    BookingTableModel* model() const { return m_model; }
    // The details in the detail pane, when one booking is shown there.
    BookingDetailsView* detailsView() const { return m_details; }
    bool splitShown() const { return m_split; }
    const BookingPage& shownPage() const { return m_page; }

    // The part below the title and warnings; the reports page places more
    // blocks between the filters and this list.
    QVBoxLayout* contentLayout() const { return m_content; }
    // Places a block between the filters and the list, after those added
    // before; `follow` runs with the page's content width on every refresh.
    void addBlockAboveList(QWidget* block, std::function<void(int contentWidth)> follow);

public Q_SLOTS:
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WorkspaceLayout currentLayout() const;
    void refreshHeader(const WorkspaceLayout& layout);
    void refreshTable(const QList<QJsonObject>& rows, bool split);
    void refreshDetails(const QList<QJsonObject>& rows);
    void refreshPager();
    void syncSelection();
    void rowClicked(const QModelIndex& index);
    void headerClicked(int section);

    OwnerMobile& m_root;
    OwnerWorkspace& m_workspace;
    QString m_section;
    QVBoxLayout* m_content = nullptr;
    QLabel* m_title = nullptr;
    QList<QLabel*> m_warnings;
    BookingFilterPanel* m_filters = nullptr;
    QLabel* m_heading = nullptr;

    QWidget* m_listBox = nullptr;
    QHBoxLayout* m_listLayout = nullptr;
    QFrame* m_tableCard = nullptr;
    QTableView* m_table = nullptr;
    BookingTableModel* m_model = nullptr;
    QFrame* m_empty = nullptr;
    QScrollArea* m_detailPane = nullptr;
    QFrame* m_detailCard = nullptr;
    QLabel* m_detailHint = nullptr;
    QPointer<BookingDetailsView> m_details;

    QWidget* m_pager = nullptr;
    QLabel* m_pageSizeLabel = nullptr;
    QComboBox* m_pageSize = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_pageText = nullptr;
    QToolButton* m_next = nullptr;

    BookingIndex m_index;
    QList<QJsonObject> m_indexed;
    BookingPage m_page;
    bool m_split = false;
    bool m_refreshing = false;
    QList<std::function<void(int)>> m_blocks;
};
