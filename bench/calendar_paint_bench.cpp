// Painting the calendar grids after a refresh: the booking calendar for
// 60 rooms × 30 nights and for 24 hours × 7 days, and the all-venues week for
// 50 venues × 20 rooms, each with a dense set of bookings next to the same
// grid without any. The whole grid is drawn (the viewport is as wide as every
// column), into an image the size of the widget: painted again, after the same
// content is set again, and for the first time.
#include "calendar/ui/calendar_grid.h"
#include "calendar_bench_data.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace calendar_bench;

QColor toneColor(const CalendarCell& cell) {
    switch (cell.tone) {
    case CellTone::Surface:
        return QColor(0xFFFFFF);
    case CellTone::SurfaceHighest:
        return QColor(0xE6E0E9);
    case CellTone::TertiaryContainer:
        return QColor(0xFFD8E4);
    case CellTone::PrimaryContainer:
        return QColor(0xEADDFF);
    case CellTone::Status:
        return cell.statusColor.value_or(QColor());
    }
    return {};
}

// The grid content as the booking calendar screen fills it.
CalendarGrid::Content ownerContent(const OwnerCalendar& calendar) {
    const bool nights = calendar.overnight();
    CalendarGrid::Content content;
    content.corner = calendar.cornerLabel(kText);
    for (const CalendarRow& r : calendar.rows(kText)) {
        content.rowLabels.append(r.label);
    }
    for (const CalendarColumn& column : calendar.columns()) {
        content.columns.append({column.label, true});
    }
    for (const QList<CalendarCell>& line : calendar.cells(kText)) {
        QList<CalendarGrid::Cell> cells;
        for (const CalendarCell& cell : line) {
            cells.append({cell.room + cell.start.toString(Qt::ISODate), cell.text, cell.tooltip,
                          toneColor(cell)});
        }
        content.cells.append(cells);
    }
    content.rowHeight = nights ? 47 : 33;
    content.firstColumnWidth = nights ? 90 : 58;
    content.columnWidth = nights ? 92 : 128;
    return content;
}

// The grid content as the all-venues screen fills it.
CalendarGrid::Content allVenuesContent(const AllVenuesCalendar& calendar) {
    CalendarGrid::Content content;
    const QStringList header = calendar.header(kText);
    content.corner = header.value(0);
    for (int i = 1; i < header.size(); ++i) {
        content.columns.append({header[i], false});
    }
    const QList<AllVenuesRow> rows = calendar.rows();
    const QList<QList<AllVenuesCell>> cells = calendar.cells(kText);
    for (int r = 0; r < rows.size(); ++r) {
        content.rowLabels.append(rows[r].label);
        QList<CalendarGrid::Cell> line;
        for (int c = 0; c < cells[r].size(); ++c) {
            const AllVenuesCell& cell = cells[r][c];
            line.append({rows[r].label + QString::number(c), cell.text,
                         rows[r].label + QStringLiteral(" · ") + cell.text,
                         cell.highlighted ? QColor(0xE8DEF8) : QColor()});
        }
        content.cells.append(line);
    }
    content.firstColumnWidth = 200;
    content.columnWidth = 112;
    content.rowHeight = 44;
    content.rounded = true;
    return content;
}

enum class Paint {
    Again,   // the same content painted again (a colour fade, a scroll, an expose)
    Refresh, // the content set again with the same texts, as a poll does, then painted
    First,   // a new grid painted for the first time: every text laid out
};

// Paints the whole grid once per iteration; with `screenful`, only a window
// of 800 pixels of it, as a tall grid is painted inside its scrolled page.
void paint(benchmark::State& state, const CalendarGrid::Content& content, bool screenful = false,
           Paint mode = Paint::Again) {
    auto grid = std::make_unique<CalendarGrid>();
    grid->setContent(content);
    const QSize size(content.firstColumnWidth + int(content.columns.size()) * content.columnWidth,
                     grid->sizeHint().height());
    grid->resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QRegion region = screenful ? QRegion(0, size.height() / 2, size.width(), 800)
                                     : QRegion(QRect(QPoint(), size));
    grid->render(&image, QPoint(), region);
    for (auto _ : state) {
        if (mode == Paint::Refresh) {
            grid->setContent(content);
        } else if (mode == Paint::First) {
            state.PauseTiming();
            grid = std::make_unique<CalendarGrid>();
            grid->resize(size);
            state.ResumeTiming();
            grid->setContent(content);
        }
        grid->render(&image, QPoint(), region);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ResortMonthPaint(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(resort(60, state.range(0) != 0));
    paint(state, ownerContent(calendar));
    state.SetLabel(state.range(0) ? "60 rooms x 30 nights, 900 bookings"
                                  : "60 rooms x 30 nights, empty");
}
BENCHMARK(BM_ResortMonthPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HourlyWeekPaint(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(teahouseWeek(state.range(0) != 0));
    calendar.setWeekly(true);
    paint(state, ownerContent(calendar));
    state.SetLabel(state.range(0) ? "24 hours x 7 days, 336 bookings" : "24 hours x 7 days, empty");
}
BENCHMARK(BM_HourlyWeekPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AllVenuesWeekPaint(benchmark::State& state) {
    AllVenuesCalendar calendar(kNow);
    calendar.setData(portfolio(state.range(0) != 0));
    paint(state, allVenuesContent(calendar), true);
    state.SetLabel(state.range(0) ? "50 venues x 20 rooms x 7 days, 4000 bookings, 800 px shown"
                                  : "50 venues x 20 rooms x 7 days, empty, 800 px shown");
}
BENCHMARK(BM_AllVenuesWeekPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResortMonthScreenPaint(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(resort(60, state.range(0) != 0));
    paint(state, ownerContent(calendar), true);
    state.SetLabel(state.range(0) ? "60 rooms x 30 nights, 900 bookings, 800 px shown"
                                  : "60 rooms x 30 nights, empty, 800 px shown");
}
BENCHMARK(BM_ResortMonthScreenPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same screenful after a poll brought the same bookings, and on a grid
// that has never been painted.
void BM_ResortMonthScreenRefresh(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(resort(60, state.range(0) != 0));
    paint(state, ownerContent(calendar), true, Paint::Refresh);
    state.SetLabel(state.range(0) ? "60 x 30, 900 bookings, set again and painted, 800 px"
                                  : "60 x 30, empty, set again and painted, 800 px");
}
BENCHMARK(BM_ResortMonthScreenRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResortMonthScreenFirst(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(resort(60, state.range(0) != 0));
    paint(state, ownerContent(calendar), true, Paint::First);
    state.SetLabel(state.range(0) ? "60 x 30, 900 bookings, first paint, 800 px"
                                  : "60 x 30, empty, first paint, 800 px");
}
BENCHMARK(BM_ResortMonthScreenFirst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HourlyWeekFirst(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(teahouseWeek(state.range(0) != 0));
    calendar.setWeekly(true);
    paint(state, ownerContent(calendar), false, Paint::First);
    state.SetLabel(state.range(0) ? "24 hours x 7 days, 336 bookings, first paint"
                                  : "24 hours x 7 days, empty, first paint");
}
BENCHMARK(BM_HourlyWeekFirst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
