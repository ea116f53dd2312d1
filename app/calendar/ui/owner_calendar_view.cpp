/*
 * Shows a venue's booking calendar as one scrolling page and turns clicks into calls on the
 * calendar model. The widgets are made once by build(); rebuild() then fills them from the model,
 * so a change of period, room or selection is made in the model first and drawn afterwards.
 * refresh() takes the root's data into the model before drawing. The cells and columns of the last
 * drawing are kept, because the grid reports clicks as indexes into them. Pickers and dialogs are
 * coroutines, and since the page can be destroyed while one is open, they check that it still
 * exists before touching it again. A successful save ends in finishSave(), which drops the
 * selection and hands over to the reload.
 */
#include "calendar/ui/owner_calendar_view.h"

#include "calendar/owner_booking.h"
#include "calendar/ui/calendar_dialogs.h"
#include "calendar/ui/calendar_grid.h"
#include "calendar/ui/owner_booking_dialogs.h"
#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "shell/owner_workspace.h"
#include "core/ui/choose_day.h"
#include "core/ui/flow_layout.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using workspace_blocks::currentTheme;

namespace {

QLabel* makeLabel(const QString& role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

QPushButton* makeButton(const QString& variant, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    if (!variant.isEmpty()) {
        button->setProperty("variant", variant);
    }
    return button;
}

// A row of controls that wraps onto a new line where the page is too narrow
// for all of them; with `lastAtEnd`, the last one sits at the right end.
QWidget* row(const QList<QWidget*>& items, QWidget* parent, bool lastAtEnd = false) {
    auto* box = new QWidget(parent);
    if (lastAtEnd) {
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The flow takes the spare width and wraps inside it, which leaves the last item at its
        // own width on the right. Of three items, two go into the flow and the third stands alone.
        auto* start = new QWidget(box);
        auto* flow = new FlowLayout(start, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        // Stops one short of the end because the last item is added separately. The list must not
        // be empty in this mode, since last() needs an element.
        for (int i = 0; i + 1 < items.size(); ++i) {
            flow->addWidget(items[i]);
        }
        layout->addWidget(start, 1);
        layout->addWidget(items.last(), 0, Qt::AlignTop);
        return box;
    }
    auto* flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* item : items) {
        flow->addWidget(item);
    }
    return box;
}

QColor toneColor(const CalendarCell& cell, const Theme& theme) {
    switch (cell.tone) {
    case CellTone::Surface:
        return theme.colors.surface;
    case CellTone::SurfaceHighest:
        return theme.colors.surfaceContainerHighest;
    case CellTone::TertiaryContainer:
        return theme.colors.tertiaryContainer;
    case CellTone::PrimaryContainer:
        return theme.colors.primaryContainer;
    case CellTone::Status:
        // Only this tone takes its colour from the cell itself; a status without a colour falls
        // back to the neutral one.
        return cell.statusColor.value_or(theme.colors.surfaceContainerHighest);
    }
    // The switch has no default, so a compiler can warn about a tone that was left out. This line
    // answers for such a value at run time.
    return theme.colors.surface;
}

// Names a cell by its time and room rather than by its position or text. 14:00 in room 7 and 14:00
// in room 8 get different keys, and a cell keeps its key when its booking changes.
QString cellKey(const QDateTime& start, const QString& room) {
    return start.toString(Qt::ISODate) + QLatin1Char('|') + room;
}

} // namespace

OwnerCalendarView::OwnerCalendarView(OwnerMobile& root, OwnerWorkspace& workspace, bool desk,
                                     QWidget* parent)
    : QWidget(parent), m_root(root), m_workspace(workspace), m_desk(desk) {
    setObjectName(desk ? QStringLiteral("deskCalendar") : QStringLiteral("ownerCalendar"));
    // Must come before refresh(), which writes into the widgets made here.
    build();
    refresh();
    // The timer is a child of the page and stops with it. It ticks more often than it draws:
    // followClock() redraws only when the hour has changed.
    auto* clock = new QTimer(this);
    clock->setInterval(kClockCheckMs);
    connect(clock, &QTimer::timeout, this, &OwnerCalendarView::followClock);
    clock->start();
    // The position is restored once the content has its height.
    workspace_blocks::rememberScroll(m_scroll, desk ? QStringLiteral("desk-calendar")
                                                    : QStringLiteral("owner-calendar"));
}

// Runs once. The texts stay empty here because rebuild() sets them all, so a change of language
// shows at the next drawing without new widgets.
void OwnerCalendarView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("calendarScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Without a horizontal bar the content has to fit the width of the page, which is why the rows
    // of controls wrap.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    const int margin = m_desk ? 0 : 14;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    m_scroll->setWidget(content);

    m_noVenue = makeLabel(QStringLiteral("message"), content);
    m_noVenue->setObjectName(QStringLiteral("calendarNoVenue"));
    m_noVenue->setAlignment(Qt::AlignCenter);
    // The stretch gives the message the spare height, so it stands in the middle of the page.
    // While hidden it takes no space.
    layout->addWidget(m_noVenue, 1);

    m_body = new QWidget(content);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    layout->addWidget(m_body);
    layout->addStretch(0);

    // 1. Heading.
    m_heading = makeLabel(QStringLiteral("titleLarge"), m_body);
    m_heading->setObjectName(QStringLiteral("calendarHeading"));
    body->addWidget(m_heading);

    // 2. View chips and the day's details.
    m_daily = makeButton(QStringLiteral("outlined"), QStringLiteral("dailyView"), m_body);
    m_weekly = makeButton(QStringLiteral("outlined"), QStringLiteral("weeklyView"), m_body);
    for (QPushButton* chip : {m_daily, m_weekly}) {
        chip->setCheckable(true);
        chip->setProperty("chip", true);
    }
    m_views = new QButtonGroup(this);
    // Being exclusive, the group unchecks the other chip by itself, and a second click on the
    // checked chip does not uncheck it.
    m_views->setExclusive(true);
    m_views->addButton(m_daily, 0);
    m_views->addButton(m_weekly, 1);
    // idClicked comes from clicks only, so the setChecked() in rebuild() does not lead back here.
    connect(m_views, &QButtonGroup::idClicked, this, [this](int id) {
        const bool weekly = id == 1;
        // A click on the chip already chosen also arrives here; the comparison keeps it from
        // moving the grid back to its start.
        if (weekly != m_calendar.weekly()) {
            m_calendar.setWeekly(weekly);
            m_grid->scrollToStart();
            rebuild();
        }
    });
    m_dayDetails = makeButton(QStringLiteral("tonal"), QStringLiteral("dayDetails"), m_body);
    // The model decides what opening the first day means, and perform() carries the answer out.
    connect(m_dayDetails, &QPushButton::clicked, this,
            [this] { perform(m_calendar.openFirstDay()); });
    m_chipRow = row({m_daily, m_weekly, m_dayDetails}, m_body, true);
    body->addWidget(m_chipRow);

    // 3. Period bar.
    m_previous = makeButton(QStringLiteral("outlined"), QStringLiteral("previousPeriod"), m_body);
    m_period = makeButton(QStringLiteral("outlined"), QStringLiteral("periodDay"), m_body);
    m_next = makeButton(QStringLiteral("outlined"), QStringLiteral("nextPeriod"), m_body);
    m_today = makeButton(QStringLiteral("text"), QStringLiteral("periodToday"), m_body);
    connect(m_previous, &QPushButton::clicked, this, [this] {
        m_calendar.previousPeriod();
        m_grid->scrollToStart();
        rebuild();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_calendar.nextPeriod();
        m_grid->scrollToStart();
        rebuild();
    });
    connect(m_today, &QPushButton::clicked, this, [this] {
        // The model keeps its own copy of the time. If midnight has passed since the last update,
        // showToday() would otherwise go to yesterday.
        catchUpClock();
        m_calendar.showToday();
        m_grid->scrollToStart();
        rebuild();
    });
    // A QCoro task starts at once and runs on after its handle is dropped, so the slot returns
    // without waiting. The same holds for the other buttons that start a coroutine.
    connect(m_period, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto picking = pickPeriodDay(); });
    auto* periodBar = row({m_previous, m_period, m_next, m_today}, m_body);
    body->addWidget(periodBar);

    // 4.–5. Hints.
    m_hint = makeLabel(QStringLiteral("message"), m_body);
    m_hint->setObjectName(QStringLiteral("calendarHint"));
    body->addWidget(m_hint);
    m_noon = makeLabel(QStringLiteral("message"), m_body);
    m_noon->setObjectName(QStringLiteral("calendarNoon"));
    body->addWidget(m_noon);

    // 6. Room picker.
    m_roomSlot = new workspace_blocks::KeyedSlot(m_body);
    body->addWidget(m_roomSlot);

    // 7. Bounds and actions.
    m_start = makeButton(QStringLiteral("outlined"), QStringLiteral("rangeStart"), m_body);
    m_end = makeButton(QStringLiteral("outlined"), QStringLiteral("rangeEnd"), m_body);
    m_book = makeButton(QString(), QStringLiteral("bookRange"), m_body);
    m_block = makeButton(QStringLiteral("tonal"), QStringLiteral("closeRange"), m_body);
    connect(m_start, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto picking = pickBoundary(true); });
    connect(m_end, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto picking = pickBoundary(false); });
    connect(m_book, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto saving = book(); });
    connect(m_block, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto saving = closeTime(); });
    // Both rows share one widget, so rebuild() can hide the bounds and the actions together where
    // booking is not possible.
    m_bounds = new QWidget(m_body);
    auto* bounds = new QVBoxLayout(m_bounds);
    bounds->setContentsMargins(0, 0, 0, 0);
    bounds->setSpacing(8);
    bounds->addWidget(row({m_start, m_end}, m_bounds));
    bounds->addWidget(row({m_book, m_block}, m_bounds));
    body->addWidget(m_bounds);

    // 8.–9. Warnings.
    m_unavailable = makeLabel(QStringLiteral("message"), m_body);
    m_unavailable->setObjectName(QStringLiteral("roomUnavailable"));
    body->addWidget(m_unavailable);
    m_collision = makeLabel(QStringLiteral("error"), m_body);
    m_collision->setObjectName(QStringLiteral("rangeCollision"));
    body->addWidget(m_collision);

    // 10. The grid.
    m_noRooms = makeLabel(QStringLiteral("message"), nullptr);
    m_noRooms->setObjectName(QStringLiteral("calendarNoRooms"));
    m_legend = new QWidget();
    auto* legend = new FlowLayout(m_legend, 6, 6);
    legend->setContentsMargins(0, 0, 0, 0);
    // The position of a chip is its meaning: the colours in refreshStyle() and the texts in
    // rebuild() are arrays of four in this same order. A chip added here needs an entry in both,
    // or the loops there read past the end.
    for (int i = 0; i < 4; ++i) {
        auto* chip = makeLabel(QString(), m_legend);
        chip->setWordWrap(false);
        chip->setObjectName(QStringLiteral("legend%1").arg(i));
        legend->addWidget(chip);
        m_legendChips.append(chip);
    }
    m_grid = new CalendarGrid();
    // The grid knows only row and column numbers; activateCell() and activateHeader() look them up
    // in the lists kept from the last drawing.
    connect(m_grid, &CalendarGrid::cellActivated, this, &OwnerCalendarView::activateCell);
    connect(m_grid, &CalendarGrid::headerActivated, this, &OwnerCalendarView::activateHeader);
    m_gridPanel = workspace_blocks::panel({m_noRooms, m_legend, m_grid}, m_body);
    m_gridPanel->setObjectName(QStringLiteral("gridPanel"));
    body->addWidget(m_gridPanel);

    // 11. The venue's bookings.
    m_listTitle = makeLabel(QStringLiteral("titleMedium"), nullptr);
    m_list = new BookingTileList();
    m_list->setObjectName(QStringLiteral("calendarBookings"));
    connect(m_list, &BookingTileList::chosen, this, [this](int index) {
        // The index is a place in m_listed, which rebuild() fills in the same order as the tiles.
        // The check turns away an index that no longer fits a shorter list.
        if (index >= 0 && index < m_listed.size()) {
            openCalendarBooking(m_root, m_workspace, m_listed[index], this);
        }
    });
    m_listPanel = workspace_blocks::panel({m_listTitle, m_list}, m_body);
    m_listPanel->setObjectName(QStringLiteral("bookingsPanel"));
    body->addWidget(m_listPanel);
}

// Needed when the root holds new data: rebuild() alone draws what the model already has.
void OwnerCalendarView::refresh() {
    m_calendar.sync(m_root);
    rebuild();
}

void OwnerCalendarView::catchUpClock() {
    // The root's time is in UTC while the model works in Tashkent time, five hours ahead. 20:30
    // UTC is already 01:30 of the next day there, so the current day cannot be read from the UTC
    // date.
    m_calendar.setNow(tashkentFromUtc(m_root.now()));
}

void OwnerCalendarView::followClock() {
    const QDateTime now = tashkentFromUtc(m_root.now());
    // rebuild() stores the drawn hour by the same expression, so a tick within that hour costs one
    // comparison. A page drawn at 14:59 is redrawn at the first tick from 15:00 on. A hidden page
    // is passed over and its stored hour stays behind, so it catches up at the first tick after it
    // is shown.
    if (at(now, now.time().hour()) != m_drawnHour && isVisible()) {
        rebuild();
    }
}

void OwnerCalendarView::refreshStyle() {
    // rebuild() calls this for each click that changes something, and setting style sheets makes
    // Qt style the widgets again, so it is done only when the appearance has changed.
    if (m_styledAppearance == m_root.appearance()) {
        return;
    }
    m_styledAppearance = m_root.appearance();
    const Theme& theme = currentTheme(m_root);
    const ColorScheme& c = theme.colors;
    // The first marker stands twice and arg() fills both places, giving a checked chip a border in
    // the colour of its background.
    const QString chip = QStringLiteral(
        "QPushButton[chip=\"true\"] { border-radius: 8px; padding: 6px 14px; }"
        "QPushButton[chip=\"true\"]:checked { background: %1; color: %2; border-color: %1; }");
    setStyleSheet(chip.arg(c.secondaryContainer.name(), c.onSecondaryContainer.name()));
    // In the order of the legend chips. The two booking states may have no colour of their own in
    // this appearance and then take a neutral one.
    const QColor legend[] = {
        bookingColor(QStringLiteral("pending"), m_root.appearance())
            .value_or(c.surfaceContainerHigh),
        bookingColor(QStringLiteral("confirmed"), m_root.appearance())
            .value_or(c.surfaceContainerHigh),
        c.tertiaryContainer,
        c.surfaceContainerHighest,
    };
    for (int i = 0; i < m_legendChips.size(); ++i) {
        // HexArgb keeps the transparency of a colour, which name() without a format would drop.
        m_legendChips[i]->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 4px 10px;")
                .arg(legend[i].name(QColor::HexArgb), c.onSurface.name()));
    }
    CalendarGrid::Colors colors;
    colors.background = c.surface;
    colors.text = c.onSurface;
    colors.mutedText = c.onSurfaceVariant;
    colors.link = c.primary;
    colors.line = c.outlineVariant;
    colors.fixedBackground = c.surfaceContainerLow;
    colors.focus = c.primary;
    m_grid->setColors(colors);
}

void OwnerCalendarView::rebuild() {
    // The clock is set before the model is asked for anything, so that the texts, cells and
    // permissions below all rest on the same moment.
    catchUpClock();
    // Taken from the model's time and not from a second reading of the clock, so it names the hour
    // that is really drawn.
    m_drawnHour = at(m_calendar.now(), m_calendar.now().time().hour());
    refreshStyle();
    const Translate t = [this](const QString& text) { return m_root.t(text); };
    const auto venue = m_calendar.venue();
    m_noVenue->setVisible(!venue);
    m_body->setVisible(venue.has_value());
    // Without a venue the rest has nothing to show, so the body stays hidden with its old texts.
    if (!venue) {
        m_noVenue->setText(t(QStringLiteral("Bron qilish uchun joy topilmadi.")));
        // With these lists empty, a late click from the grid fails the range checks and cannot
        // reach a cell of the venue shown before.
        m_cells.clear();
        m_columns.clear();
        return;
    }
    const bool busy = m_root.busy();
    const bool overnight = m_calendar.overnight();
    const bool canBook = m_calendar.canBook();
    const QList<QJsonObject> rooms = m_calendar.rooms();
    const auto selected = m_calendar.selectedRoom();

    m_heading->setText(t(QStringLiteral("Bron jadvali")));

    m_daily->setText(t(QStringLiteral("Kunlik")));
    m_weekly->setText(t(QStringLiteral("Haftalik")));
    m_daily->setVisible(!overnight);
    m_weekly->setVisible(!overnight);
    (m_calendar.weekly() ? m_weekly : m_daily)->setChecked(true);
    m_dayDetails->setText(t(QStringLiteral("Kun tafsilotlari")));

    m_previous->setText(t(QStringLiteral("Oldingi davr")));
    m_period->setText(m_calendar.periodText());
    m_period->setIcon(material_icons::icon(QStringLiteral("calendar_month"),
                                           currentTheme(m_root).colors.primary));
    m_next->setText(t(QStringLiteral("Keyingi davr")));
    m_today->setText(t(QStringLiteral("Bugun")));

    m_hint->setVisible(canBook);
    m_hint->setText(m_calendar.hint(t));
    m_noon->setVisible(overnight);
    m_noon->setText(t(QStringLiteral("Kirish va chiqish vaqti 12:00.")));

    if (m_calendar.roomPickerShown()) {
        // The field translates its own label: it is given the source text.
        const QString label = m_calendar.roomPickerLabel([](const QString& text) { return text; });
        const QString current = value(selected, QStringLiteral("id"));
        workspace_blocks::Options options;
        // The key gathers the label, the chosen id and each option with its name, so a picker that
        // would differ in one of them gets a different key. The control character used for joining
        // keeps neighbours apart: "ab", "c" and "a", "bc" do not become the same text.
        QStringList keyParts{label, current};
        for (const auto& [id, name] : m_calendar.roomOptions(t)) {
            options.append({id, name});
            keyParts << id << name;
        }
        m_roomSlot->place(keyParts.join(QChar(0x1f)), [&](QWidget* parent) -> QWidget* {
            auto* field = workspace_blocks::select(
                m_root, label, current, options,
                [this](const QString& id) {
                    // The picker hands back the id of an option, not its name, so rooms with equal
                    // names stay distinct.
                    m_calendar.selectRoom(id);
                    rebuild();
                },
                false, parent);
            field->setObjectName(QStringLiteral("roomPicker"));
            return field;
        });
        m_roomSlot->setVisible(true);
    } else {
        m_roomSlot->setVisible(false);
    }

    m_bounds->setVisible(canBook);
    m_start->setText(m_calendar.startButtonText(t));
    m_end->setText(m_calendar.endButtonText(t));
    m_book->setText(t(QStringLiteral("Bronlash")));
    m_block->setText(t(QStringLiteral("Vaqtni yopish")));
    // Booking and closing need a complete range as well as an idle root. The buttons for the
    // bounds need only the idle root, since they are the way to get such a range.
    const bool actions = m_calendar.bookable() && !busy;
    m_book->setEnabled(actions);
    m_block->setEnabled(actions);
    m_start->setEnabled(!busy);
    m_end->setEnabled(!busy);

    // The optional is tested first, so no chosen room means no warning; a room without this field
    // counts as available.
    const bool unavailable =
        selected && selected->value(QStringLiteral("unavailable")).toBool(false);
    m_unavailable->setVisible(unavailable);
    m_unavailable->setText(t(QStringLiteral("Xona vaqtincha bron uchun yopiq")));
    m_collision->setVisible(m_calendar.collision().has_value());
    m_collision->setText(t(QStringLiteral("Tanlangan oraliq band.")));

    // The grid.
    const bool hasRooms = !rooms.isEmpty();
    m_noRooms->setVisible(!hasRooms);
    m_noRooms->setText(t(QStringLiteral("Bron qilish uchun xona yoki o‘rin qo‘shing.")));
    m_legend->setVisible(hasRooms);
    m_grid->setVisible(hasRooms);
    const QString legendTexts[] = {QStringLiteral("Kutilmoqda"), QStringLiteral("Tasdiqlangan"),
                                   QStringLiteral("Eganing broni"),
                                   QStringLiteral("Kalendar yopiq")};
    for (int i = 0; i < m_legendChips.size(); ++i) {
        m_legendChips[i]->setText(t(legendTexts[i]));
    }
    if (hasRooms) {
        const Theme& theme = currentTheme(m_root);
        // Kept as members in the same pass that fills the grid, so that a row and column reported
        // later point at the cell the user saw.
        m_columns = m_calendar.columns();
        m_cells = m_calendar.cells(t);
        CalendarGrid::Content content;
        content.corner = m_calendar.cornerLabel(t);
        for (const CalendarRow& r : m_calendar.rows(t)) {
            content.rowLabels.append(r.label);
        }
        for (const CalendarColumn& column : m_columns) {
            content.columns.append({column.label, true});
        }
        for (const QList<CalendarCell>& line : m_cells) {
            QList<CalendarGrid::Cell> cells;
            cells.reserve(line.size());
            for (const CalendarCell& cell : line) {
                cells.append({cellKey(cell.start, cell.room), cell.text, cell.tooltip,
                              toneColor(cell, theme)});
            }
            content.cells.append(cells);
        }
        content.rowHeight = overnight ? 47 : 33;
        content.firstColumnWidth = overnight ? 90 : 58;
        content.columnWidth = overnight ? 92 : 128;
        // The content is moved into the call and must not be read after this line.
        m_grid->setContent(std::move(content));
        m_grid->setEnabled(true);
    } else {
        m_cells.clear();
        m_columns.clear();
    }

    // The venue's bookings, outside the desk.
    m_listed = m_desk ? QList<QJsonObject>() : m_calendar.venueBookings();
    m_listPanel->setVisible(!m_listed.isEmpty());
    m_listTitle->setText(t(QStringLiteral("Bronlar ro‘yxati")));
    QList<BookingTileList::Tile> tiles;
    for (const QJsonObject& booking : m_listed) {
        const BookingTileText text = bookingTile(booking, t);
        tiles.append({value(booking, QStringLiteral("id")), text.title, text.subtitle});
    }
    m_list->setTiles(tiles);
}

// Searches the cells of the last drawing and answers row and column, or -1 for both when the slot
// is not on the grid, for example because another period is shown. The answer holds only until the
// next rebuild().
QPair<int, int> OwnerCalendarView::cellAt(const QDateTime& start, const QString& room) const {
    for (int r = 0; r < m_cells.size(); ++r) {
        for (int c = 0; c < m_cells[r].size(); ++c) {
            if (m_cells[r][c].start == start && m_cells[r][c].room == room) {
                return {r, c};
            }
        }
    }
    return {-1, -1};
}

void OwnerCalendarView::activateCell(int row, int column) {
    // Cells do nothing while the root is busy.
    if (m_root.busy() || row < 0 || row >= m_cells.size() || column < 0 ||
        column >= m_cells[row].size()) {
        return;
    }
    // A copy, because rebuild() below replaces m_cells and a reference into it would be left
    // hanging.
    const CalendarCell cell = m_cells[row][column];
    // chooseCell() is to judge the click by the present time, not by that of the last drawing.
    catchUpClock();
    const CellAction action = m_calendar.chooseCell(cell.start, cell.room, cell.bookings);
    // Only these two kinds change what the grid shows. perform() then does nothing with them,
    // while an action that opens something passes by this step.
    if (action.kind == CellAction::SelectionStarted || action.kind == CellAction::SelectionEnded) {
        rebuild();
    }
    perform(action);
}

void OwnerCalendarView::activateHeader(int column) {
    // The column may be out of range when the columns were cleared or replaced since the grid was
    // drawn. Unlike cells, headers also answer while the root is busy.
    if (column < 0 || column >= m_columns.size()) {
        return;
    }
    perform(m_calendar.openColumn(m_columns[column]));
}

// Carries out the two kinds that open something and passes over the rest, so callers can hand in
// an action without looking at its kind.
void OwnerCalendarView::perform(const CellAction& action) {
    if (action.kind == CellAction::OpenDay) {
        [[maybe_unused]] auto showing = showDayBookings(action);
    } else if (action.kind == CellAction::OpenBooking) {
        openCalendarBooking(m_root, m_workspace, action.booking, this);
    }
}

// The action is taken by value because the coroutine outlives the caller's object, which is often
// a temporary.
QCoro::Task<> OwnerCalendarView::showDayBookings(CellAction action) {
    const Translate t = [this](const QString& text) { return m_root.t(text); };
    const QList<QJsonObject> bookings =
        dayBookings(action.day, action.bookings, action.resource, m_calendar.overnight());
    QList<BookingTileList::Tile> tiles;
    for (const QJsonObject& booking : bookings) {
        const BookingTileText text = bookingTile(booking, t);
        // The tiles are made in the order of the bookings they are passed with, so each tile
        // stands for the booking at the same index.
        tiles.append({value(booking, QStringLiteral("id")), text.title, text.subtitle});
    }
    // While the list is open the page may be destroyed. The pointer tells, and the two references
    // are copied to locals so that they are not read through the page afterwards.
    QPointer<OwnerCalendarView> self(this);
    OwnerMobile& root = m_root;
    OwnerWorkspace& workspace = m_workspace;
    const std::optional<QJsonObject> chosen = co_await chooseDayBooking(
        root, dayText(action.day), bookings, tiles, QStringLiteral("Bu kunda bron yo‘q."));
    // Nothing is opened when the list was closed without a choice.
    if (chosen && self) {
        openCalendarBooking(root, workspace, *chosen, self);
    }
}

QCoro::Task<> OwnerCalendarView::pickPeriodDay() {
    QPointer<OwnerCalendarView> self(this);
    catchUpClock();
    // The picker opens on the day the calendar is anchored to, or on today when it has no anchor.
    const QDate initial = m_calendar.anchor().value_or(m_calendar.today()).date();
    const std::optional<QDate> day = co_await chooseDay(m_root, initial, this);
    // This test has to stand before the first use of a member after the wait. A cancelled choice
    // leaves the period as it was.
    if (!day || !self) {
        co_return;
    }
    // The picker gives a bare date; the model wants a moment, so the day is passed as its midnight
    // in Tashkent time.
    m_calendar.showDay(tashkentTime(*day, QTime(0, 0)));
    m_grid->scrollToStart();
    rebuild();
}

// Sets one end of the range in up to two steps, the day and then the time. Cancelling either step
// leaves the selection untouched, because the model is changed only after both.
QCoro::Task<> OwnerCalendarView::pickBoundary(bool first) {
    QPointer<OwnerCalendarView> self(this);
    catchUpClock();
    OwnerMobile& root = m_root;
    const std::optional<QDate> day =
        co_await chooseDay(root, m_calendar.boundaryPickerDay(first).date(), this);
    if (!day || !self) {
        co_return;
    }
    // An overnight stay begins and ends at noon, as the hint on the page says, so the time is
    // asked for only at other venues.
    QTime time(12, 0);
    if (!m_calendar.overnight()) {
        const std::optional<QTime> chosen =
            co_await chooseTime(root, m_calendar.boundaryPickerTime(first), this);
        // The second wait needs its own check, as the page may also have gone while the time was
        // being chosen.
        if (!chosen || !self) {
            co_return;
        }
        time = *chosen;
    }
    catchUpClock(); // the pickers may have stayed open a while
    m_calendar.pickBoundary(first, *day, time);
    m_grid->scrollToStart();
    rebuild();
}

QCoro::Task<> OwnerCalendarView::book() {
    catchUpClock();
    // The button's state dates from the last drawing, so the conditions are tested again with the
    // fresh clock. A range that was open then may have slipped into the past since. The
    // dereferences below also rely on bookable(): they need a venue and both ends of the range.
    if (m_root.busy() || !m_calendar.bookable() || !m_calendar.canStartAction()) {
        co_return;
    }
    QPointer<OwnerCalendarView> self(this);
    // The dialog takes its arguments by value, so it keeps the interval chosen now even if the
    // calendar moves on while it is open.
    const bool saved = co_await openOwnerBookingDialog(
        m_root, *m_calendar.venue(), value(m_calendar.selectedRoom(), QStringLiteral("id")),
        *m_calendar.rangeStart(), *m_calendar.rangeEnd(), m_calendar.data().scope);
    // When the page has gone, the booking stands all the same and only the redraw is left out.
    if (saved && self) {
        co_await finishSave();
    }
}

QCoro::Task<> OwnerCalendarView::closeTime() {
    catchUpClock();
    // The same gate as in book(), and for the same reason: the venue and both bounds are
    // dereferenced below.
    if (m_root.busy() || !m_calendar.bookable() || !m_calendar.canStartAction()) {
        co_return;
    }
    QPointer<OwnerCalendarView> self(this);
    // Unlike a booking, a closed time is passed without the scope.
    const bool saved = co_await openClosedTimeDialog(
        m_root, *m_calendar.venue(), value(m_calendar.selectedRoom(), QStringLiteral("id")),
        *m_calendar.rangeStart(), *m_calendar.rangeEnd());
    if (saved && self) {
        co_await finishSave();
    }
}

// Uses members from its first line, so it may be started only while the page exists; book() and
// closeTime() check this just before.
QCoro::Task<> OwnerCalendarView::finishSave() {
    // The selection is forgotten at once, even when the root is still busy
    // with something else and so will not reload; then the dashboard is
    // loaded again so the new booking shows on the grid.
    m_calendar.clearSelection();
    // Drawn before the wait, so the page does not show the old range while the reload runs.
    rebuild();
    co_await afterCalendarSave(m_root, m_calendar);
}
