#pragma once

#include "workspace/booking_overview.h"

#include <QFrame>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <utility>

class OwnerMobile;
class QBoxLayout;
class QLabel;
class QVBoxLayout;
class FlowLayout;

// One bar chart card: the title, then per entry its label and value over a
// horizontal bar filled to value / scale; "Hozircha yozuv topilmadi." when
// there is no entry. The bars are progress bars: a short list of labelled
// bars needs neither axes nor a chart library.
class OverviewChart : public QFrame {
    Q_OBJECT
public:
    OverviewChart(OwnerMobile& root, QWidget* parent = nullptr);
    void setEntries(const QString& title, const QList<ChartEntry>& entries);

private:
    OwnerMobile& m_root;
    QVBoxLayout* m_layout = nullptr;
    // What the rows show now (the title translated): the same again builds nothing.
    std::optional<std::pair<QString, QList<ChartEntry>>> m_shown;
};

// The reports section's overview: the figures wrapped in 6, 3 or 2 columns,
// then the charts by month and by dish, side by side from a width of 640.
class BookingOverviewView : public QWidget {
    Q_OBJECT
public:
    BookingOverviewView(OwnerMobile& root, QWidget* parent = nullptr);

    // The report bookings and the width the page gives its content. Up to
    // kInlineBookings bookings the overview is worked out at once; a longer
    // list is worked out on a worker, the figures shown staying until it is
    // done, and the overview of a list replaced meanwhile is dropped.
    void setBookings(const QList<QJsonObject>& bookings, int contentWidth);
    static constexpr qsizetype kInlineBookings = 2000;
    // Whether the overview of the last list is still being worked out.
    bool overviewPending() const { return m_pending; }
    // "label\nvalue" of every figure shown, in order.
    QStringList figureTexts() const;
    OverviewChart* monthChart() const { return m_months; }
    OverviewChart* dishChart() const { return m_dishes; }
    bool chartsSideBySide() const { return m_sideBySide; }

private:
    void showOverview(const BookingOverview& overview);
    // The figures' widths and the charts' direction for m_contentWidth.
    void place();

    OwnerMobile& m_root;
    int m_contentWidth = 0;
    quint64 m_asked = 0;
    bool m_pending = false;
    QWidget* m_figures = nullptr;
    FlowLayout* m_figureLayout = nullptr;
    QList<QFrame*> m_figurePanels;
    QBoxLayout* m_charts = nullptr;
    OverviewChart* m_months = nullptr;
    OverviewChart* m_dishes = nullptr;
    bool m_sideBySide = true;
};
