#pragma once

#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>

class BookingTileList;
class OwnerCalendarView;
class OwnerMobile;
class OwnerWorkspace;
class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct DeskBlock;

// One roster card of the front desk: the icon square, the label with the
// count, and the first rows (or "Hozircha bronlar yo‘q.").
class DeskCard : public QFrame {
    Q_OBJECT
public:
    DeskCard(OwnerMobile& root, QWidget* parent = nullptr);

    void showBlock(const DeskBlock& block);
    QLabel* header() const { return m_header; }
    BookingTileList* rows() const { return m_rows; }

Q_SIGNALS:
    void bookingChosen(const QJsonObject& booking);

private:
    OwnerMobile& m_root;
    QLabel* m_icon;
    QLabel* m_header;
    QFrame* m_divider;
    QLabel* m_empty;
    BookingTileList* m_rows;
    QList<QJsonObject> m_bookings;
};

// The booking calendar and the roster: side by side from 670 wide (3 : 2),
// else one at a time under a two-segment switch. The hidden pane keeps its
// state and scroll position.
class FrontDeskPanes : public QWidget {
    Q_OBJECT
public:
    FrontDeskPanes(OwnerMobile& root, QWidget* calendar, QWidget* roster,
                   QWidget* parent = nullptr);

    // The pane shown in the narrow layout: 0 calendar, 1 roster.
    int paneIndex() const { return m_index; }
    void setPaneIndex(int index);
    bool sideBySide() const;
    void refreshTexts();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    OwnerMobile& m_root;
    QWidget* m_calendar;
    QWidget* m_roster;
    QWidget* m_segments;
    QPushButton* m_calendarSegment;
    QPushButton* m_rosterSegment;
    QButtonGroup* m_group;
    QWidget* m_gapBefore;
    QFrame* m_divider;
    QWidget* m_gapAfter;
    int m_index = 0;
    // The appearance the style sheets were last set for.
    QString m_styledAppearance;
};

// "Qabulxona": the day at a glance — the booking calendar in its desk mode
// beside the roster of overlaps, new requests, arrivals, departures, guests in
// the house and the latest bookings. Every row opens the booking's details.
class FrontDeskPage : public QWidget {
    Q_OBJECT
public:
    // `wide` tells whether the workspace has its wide layout now.
    FrontDeskPage(OwnerMobile& root, OwnerWorkspace& workspace, std::function<bool()> wide,
                  QWidget* parent = nullptr);

    FrontDeskPanes* panes() const { return m_panes; }
    OwnerCalendarView* calendar() const { return m_calendar; }
    QScrollArea* roster() const { return m_roster; }
    // The card of a block by its untranslated label; null when not shown.
    DeskCard* card(const QString& label) const;

    static constexpr int kClockCheckMs = 30 * 1000;

public Q_SLOTS:
    void refresh();
    // Refreshes the page when the Tashkent hour has moved on since its last
    // refresh: a quiet desk gets no new data, yet its day and its lists
    // follow the clock. Runs every half minute.
    void followClock();

private:
    OwnerMobile& m_root;
    QDateTime m_shownHour; // the Tashkent hour of the last refresh
    OwnerWorkspace& m_workspace;
    std::function<bool()> m_wide;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_day = nullptr;
    OwnerCalendarView* m_calendar = nullptr;
    QScrollArea* m_roster = nullptr;
    QLabel* m_rosterHeading = nullptr;
    QVBoxLayout* m_blocks = nullptr;
    QHash<QString, DeskCard*> m_cards;
    FrontDeskPanes* m_panes = nullptr;
};
