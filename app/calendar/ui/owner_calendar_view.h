#pragma once

#include "calendar/owner_calendar.h"

#include <QWidget>

#include <QCoroTask>

class BookingTileList;
class CalendarGrid;
class OwnerMobile;
class OwnerWorkspace;
class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace workspace_blocks {
class KeyedSlot;
}

// The booking calendar of the managed venue ("Bron jadvali"): the view chips,
// the period bar, the room picker, the selected interval with its two actions,
// the grid and the list of the venue's bookings. The workspace shows it on its
// own; the front desk embeds it in its desk mode (no outer margin, no list).
//
// It keeps the selection, the first day shown and the view while it lives,
// and follows the root's dashboard on every refresh.
class OwnerCalendarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClockCheckMs = 30 * 1000;

    OwnerCalendarView(OwnerMobile& root, OwnerWorkspace& workspace, bool desk,
                      QWidget* parent = nullptr);

    const OwnerCalendar& calendar() const { return m_calendar; }
    bool desk() const { return m_desk; }

    // For the tests of this screen.
    CalendarGrid* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    BookingTileList* bookingList() const { return m_list; }
    // The cell of the grid that starts at `start` on `room`, as {row, column};
    // {-1, -1} when it is not shown.
    QPair<int, int> cellAt(const QDateTime& start, const QString& room) const;

public Q_SLOTS:
    // Reads the root again and updates every element in place.
    void refresh();
    // Redraws the grid when the Tashkent hour has moved on since it was last
    // drawn, so cells that began turn to the past; runs every half minute.
    void followClock();

private:
    // Brings the calendar's now up to the root's clock. Every action reads
    // it first: a quiet desk may have had no new data for hours.
    void catchUpClock();
    void build();
    void rebuild();
    void refreshStyle();
    void activateCell(int row, int column);
    void activateHeader(int column);
    void perform(const CellAction& action);
    QCoro::Task<> showDayBookings(CellAction action);
    QCoro::Task<> pickPeriodDay();
    QCoro::Task<> pickBoundary(bool first);
    QCoro::Task<> book();
    QCoro::Task<> closeTime();
    QCoro::Task<> finishSave();

    OwnerMobile& m_root;
    OwnerWorkspace& m_workspace;
    const bool m_desk;
    OwnerCalendar m_calendar;
    QList<QList<CalendarCell>> m_cells;
    QList<CalendarColumn> m_columns;
    QString m_styledAppearance;
    QDateTime m_drawnHour; // the Tashkent hour the grid was last drawn in

    QScrollArea* m_scroll = nullptr;
    QLabel* m_noVenue = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_heading = nullptr;
    QWidget* m_chipRow = nullptr;
    QPushButton* m_daily = nullptr;
    QPushButton* m_weekly = nullptr;
    QButtonGroup* m_views = nullptr;
    QPushButton* m_dayDetails = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_period = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_today = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_noon = nullptr;
    workspace_blocks::KeyedSlot* m_roomSlot = nullptr;
    QWidget* m_bounds = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_end = nullptr;
    QPushButton* m_book = nullptr;
    QPushButton* m_block = nullptr;
    QLabel* m_unavailable = nullptr;
    QLabel* m_collision = nullptr;
    QFrame* m_gridPanel = nullptr;
    QLabel* m_noRooms = nullptr;
    QWidget* m_legend = nullptr;
    QList<QLabel*> m_legendChips;
    CalendarGrid* m_grid = nullptr;
    QFrame* m_listPanel = nullptr;
    QLabel* m_listTitle = nullptr;
    BookingTileList* m_list = nullptr;
    QList<QJsonObject> m_listed;
};
