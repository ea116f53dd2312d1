#include "calendar/ui/all_venues_calendar_page.h"

#include "calendar/owner_calendar.h"
#include "calendar/ui/calendar_dialogs.h"
#include "calendar/ui/calendar_grid.h"
#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "shell/owner_workspace.h"
#include "core/ui/choose_day.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using workspace_blocks::currentTheme;

PortfolioCalendar::PortfolioCalendar(OwnerMobile& root, OwnerWorkspace& workspace, QWidget* parent)
    : QWidget(parent), m_root(root), m_workspace(workspace),
      m_calendar(tashkentFromUtc(root.now())) {
    setObjectName(QStringLiteral("portfolioCalendar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    m_heading = new QLabel(this);
    m_heading->setProperty("role", QStringLiteral("titleLarge"));
    m_heading->setTextFormat(Qt::PlainText);
    layout->addWidget(m_heading);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    m_previous = new QPushButton(this);
    m_previous->setObjectName(QStringLiteral("previousWeek"));
    m_period = new QPushButton(this);
    m_period->setObjectName(QStringLiteral("weekDay"));
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("nextWeek"));
    for (QPushButton* button : {m_previous, m_period, m_next}) {
        button->setProperty("variant", QStringLiteral("outlined"));
        bar->addWidget(button);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    connect(m_previous, &QPushButton::clicked, this, [this] {
        m_calendar.previousWeek();
        refresh();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_calendar.nextWeek();
        refresh();
    });
    connect(m_period, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto picking = pickDay(); });

    m_hint = new QLabel(this);
    m_hint->setProperty("role", QStringLiteral("message"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("portfolioEmpty"));
    m_empty->setProperty("role", QStringLiteral("message"));
    m_empty->setTextFormat(Qt::PlainText);
    layout->addWidget(m_empty);

    m_grid = new CalendarGrid(this);
    m_grid->setObjectName(QStringLiteral("portfolioGrid"));
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_grid, &CalendarGrid::cellActivated, this, &PortfolioCalendar::activateCell);
    layout->addWidget(m_grid);
    layout->addStretch(1);
    refresh();
}

void PortfolioCalendar::refresh() {
    const Translate t = [this](const QString& text) { return m_root.t(text); };
    m_calendar.sync(m_root);
    const Theme& theme = currentTheme(m_root);
    if (m_styledAppearance != m_root.appearance()) {
        m_styledAppearance = m_root.appearance();
        CalendarGrid::Colors colors;
        colors.background = theme.colors.surface;
        colors.text = theme.colors.onSurface;
        colors.mutedText = theme.colors.onSurfaceVariant;
        colors.link = theme.colors.primary;
        colors.line = theme.colors.outlineVariant;
        colors.fixedBackground = theme.colors.surfaceContainerLow;
        colors.focus = theme.colors.primary;
        m_grid->setColors(colors);
        m_period->setIcon(
            material_icons::icon(QStringLiteral("calendar_month"), theme.colors.primary));
    }
    m_heading->setText(t(QStringLiteral("Barcha muassasalar jadvali")));
    m_previous->setText(t(QStringLiteral("Oldingi davr")));
    m_period->setText(m_calendar.periodText());
    m_next->setText(t(QStringLiteral("Keyingi davr")));
    m_hint->setText(t(QStringLiteral("Katakni bosib, shu kundagi bandliklarni ko‘ring.")));

    const QList<AllVenuesRow> rows = m_calendar.rows();
    m_empty->setVisible(rows.isEmpty());
    m_empty->setText(t(QStringLiteral("Hozircha yozuv topilmadi.")));
    m_grid->setVisible(!rows.isEmpty());
    m_cells = m_calendar.cells(t);

    const QStringList header = m_calendar.header(t);
    const QList<QDate> days = m_calendar.days();
    CalendarGrid::Content content;
    content.corner = header.value(0);
    for (int i = 1; i < header.size(); ++i) {
        content.columns.append({header[i], false});
    }
    for (int r = 0; r < rows.size(); ++r) {
        content.rowLabels.append(rows[r].label);
        QList<CalendarGrid::Cell> line;
        for (int c = 0; c < m_cells.value(r).size(); ++c) {
            const AllVenuesCell& cell = m_cells[r][c];
            line.append({value(rows[r].venue, QStringLiteral("id")) + QLatin1Char('|') +
                             value(rows[r].room, QStringLiteral("id")) + QLatin1Char('|') +
                             days.value(c).toString(Qt::ISODate),
                         cell.text, rows[r].label + QStringLiteral(" · ") + cell.text,
                         cell.highlighted ? theme.colors.secondaryContainer : QColor()});
        }
        content.cells.append(line);
    }
    content.firstColumnWidth = 200;
    content.columnWidth = 112;
    content.rowHeight = 44;
    content.rounded = true;
    m_grid->setContent(std::move(content));
}

void PortfolioCalendar::activateCell(int row, int column) {
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_cells[row].size()) {
        return;
    }
    const AllVenuesCell& cell = m_cells[row][column];
    if (!cell.clickable) {
        return;
    }
    [[maybe_unused]] auto showing = showCell(cell.bookings);
}

QCoro::Task<> PortfolioCalendar::showCell(QList<QJsonObject> bookings) {
    const Translate t = [this](const QString& text) { return m_root.t(text); };
    QList<BookingTileList::Tile> tiles;
    for (const QJsonObject& booking : bookings) {
        const AllVenuesBookingText text = allVenuesBookingText(booking, t);
        tiles.append({value(booking, QStringLiteral("id")), text.title, text.subtitle});
    }
    QPointer<PortfolioCalendar> self(this);
    OwnerMobile& root = m_root;
    OwnerWorkspace& workspace = m_workspace;
    const std::optional<QJsonObject> chosen = co_await chooseDayBooking(
        root, QStringLiteral("Kun tafsilotlari"), bookings, tiles, QString());
    if (!chosen) {
        co_return;
    }
    // The workspace moves to the booking's venue and its booking list; the
    // booking opens over it while this screen is still there.
    root.selectManagementVenue(value(*chosen, QStringLiteral("venueId")));
    workspace.selectSection(QStringLiteral("bookings"));
    if (self) {
        openCalendarBooking(root, workspace, *chosen, self->window());
    }
}

QCoro::Task<> PortfolioCalendar::pickDay() {
    QPointer<PortfolioCalendar> self(this);
    const std::optional<QDate> day = co_await chooseDay(m_root, m_calendar.day(), this);
    if (!day || !self) {
        co_return;
    }
    m_calendar.setDay(*day);
    refresh();
}
