#pragma once

#include "calendar/all_venues_calendar.h"

#include <QWidget>

#include <QCoroTask>

class CalendarGrid;
class OwnerMobile;
class OwnerWorkspace;
class QLabel;
class QPushButton;

// "Barcha muassasalar jadvali": a week of occupancy of every room of every
// venue the account may read, one row per room. A click on a busy cell lists
// the day's bookings of that room; choosing one switches to that venue's
// booking list and opens the booking.
class PortfolioCalendar : public QWidget {
    Q_OBJECT
public:
    PortfolioCalendar(OwnerMobile& root, OwnerWorkspace& workspace, QWidget* parent = nullptr);

    const AllVenuesCalendar& calendar() const { return m_calendar; }
    CalendarGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void refresh();

private:
    void activateCell(int row, int column);
    QCoro::Task<> showCell(QList<QJsonObject> bookings);
    QCoro::Task<> pickDay();

    OwnerMobile& m_root;
    OwnerWorkspace& m_workspace;
    AllVenuesCalendar m_calendar;
    QList<QList<AllVenuesCell>> m_cells;
    QString m_styledAppearance;

    QLabel* m_heading = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_period = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_empty = nullptr;
    CalendarGrid* m_grid = nullptr;
};
