/*
 * Draws the front desk: a day calendar and a column of booking cards, shown together when there is
 * room and one at a time otherwise. New data enters through FrontDeskPage::refresh, which picks
 * the day's lists for the current Tashkent time, turns them into blocks and hands each block to a
 * card kept by label, then refreshes the calendar. A card keeps its bookings in step with its
 * tiles, so a tapped index leads back to the booking, which the page opens. The panes get new
 * texts and colours from the same refresh.
 */
#include "calendar/ui/front_desk_page.h"

#include "calendar/owner_calendar.h"
#include "calendar/ui/calendar_dialogs.h"
#include "calendar/ui/owner_calendar_view.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"
#include "shell/owner_workspace.h"
#include "workspace/booking_vocabulary.h"
#include "workspace/front_desk.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QTimer>

using workspace_blocks::currentTheme;

namespace {

// A horizontal line takes its look from the "divider" role. A vertical one drops that role, is one
// pixel wide and gets no colour here, so its owner has to style it, as refreshTexts() does.
QFrame* divider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal) {
    auto* line = new QFrame(parent);
    line->setProperty("role", QStringLiteral("divider"));
    if (orientation == Qt::Vertical) {
        line->setProperty("role", QString());
        line->setFixedWidth(1);
        line->setObjectName(QStringLiteral("paneDivider"));
    }
    return line;
}

// The gap is a widget and not layout spacing, because arrange() has to hide it together with the
// divider.
QWidget* gap(QWidget* parent, int width) {
    auto* space = new QWidget(parent);
    space->setFixedWidth(width);
    return space;
}

} // namespace

// --- DeskCard -------------------------------------------------------------------

DeskCard::DeskCard(OwnerMobile& root, QWidget* parent) : QFrame(parent), m_root(root) {
    setProperty("role", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* head = new QWidget(this);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(14, 12, 14, 12);
    headLayout->setSpacing(10);
    m_icon = new QLabel(head);
    m_icon->setFixedSize(38, 38);
    m_icon->setAlignment(Qt::AlignCenter);
    headLayout->addWidget(m_icon);
    m_header = new QLabel(head);
    m_header->setObjectName(QStringLiteral("deskCardHeader"));
    m_header->setProperty("role", QStringLiteral("titleMedium"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setWordWrap(true);
    headLayout->addWidget(m_header, 1);
    layout->addWidget(head);

    m_divider = divider(this);
    layout->addWidget(m_divider);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("deskCardEmpty"));
    m_empty->setProperty("role", QStringLiteral("message"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(m_empty);
    m_rows = new BookingTileList(this, true);
    m_rows->setObjectName(QStringLiteral("deskRows"));
    layout->addWidget(m_rows);
    // The index counts into m_bookings, which showBlock() fills in the same loop as the tiles. An
    // index outside the list is dropped.
    connect(m_rows, &BookingTileList::chosen, this, [this](int index) {
        if (index >= 0 && index < m_bookings.size()) {
            Q_EMIT bookingChosen(m_bookings[index]);
        }
    });
}

void DeskCard::showBlock(const DeskBlock& block) {
    setObjectName(QStringLiteral("desk-") + block.label);
    const Theme& theme = currentTheme(m_root);
    QColor square = theme.colors.secondaryContainer;
    QColor ink = theme.colors.onSecondaryContainer;
    // Pending blocks replace both theme colours. If no colour is found for "pending", value_or
    // keeps the secondaryContainer square, while the ink changes all the same.
    if (pendingColours(block)) {
        square = bookingColor(QStringLiteral("pending"), m_root.appearance()).value_or(square);
        ink = pendingIconColor(m_root.appearance());
    }
    const QString squareStyle =
        QStringLiteral("background: %1; border-radius: 9px;").arg(square.name(QColor::HexArgb));
    // Setting a style sheet makes Qt polish the label again, so an unchanged colour is skipped.
    if (m_icon->styleSheet() != squareStyle) {
        m_icon->setStyleSheet(squareStyle);
    }
    m_icon->setPixmap(material_icons::icon(block.icon, ink).pixmap(20, 20));
    m_icon->setProperty("squareColor", square);
    m_header->setText(block.header);

    // Both lists are rebuilt together, one entry per row in the same order. A row added to just
    // one of them would make a tap open the wrong booking.
    m_bookings.clear();
    QList<BookingTileList::Tile> tiles;
    for (const DeskRow& row : block.rows) {
        m_bookings.append(row.booking);
        tiles.append({row.key, row.title, row.subtitle});
    }
    m_empty->setVisible(block.rows.isEmpty());
    m_empty->setText(m_root.t(QStringLiteral("Hozircha bronlar yo‘q.")));
    m_rows->setVisible(!block.rows.isEmpty());
    m_rows->setTiles(tiles);
}

// --- FrontDeskPanes -------------------------------------------------------------

FrontDeskPanes::FrontDeskPanes(OwnerMobile& root, QWidget* calendar, QWidget* roster,
                               QWidget* parent)
    : QWidget(parent), m_root(root), m_calendar(calendar), m_roster(roster) {
    setObjectName(QStringLiteral("frontDeskPanes"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);

    m_segments = new QWidget(this);
    auto* segments = new QHBoxLayout(m_segments);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_calendarSegment = new QPushButton(m_segments);
    m_rosterSegment = new QPushButton(m_segments);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // The button ids are the pane indexes, 0 for the calendar and 1 for the roster, so idClicked
    // can go straight to setPaneIndex().
    int id = 0;
    for (QPushButton* segment : {m_calendarSegment, m_rosterSegment}) {
        segment->setCheckable(true);
        segment->setProperty("variant", QStringLiteral("outlined"));
        segment->setProperty("segment", true);
        segments->addWidget(segment, 1);
        m_group->addButton(segment, id++);
    }
    m_calendarSegment->setObjectName(QStringLiteral("calendarSegment"));
    m_rosterSegment->setObjectName(QStringLiteral("rosterSegment"));
    m_calendarSegment->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &FrontDeskPanes::setPaneIndex);
    outer->addWidget(m_segments);

    auto* panes = new QHBoxLayout();
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    // Both panes come from the caller; from here on they belong to this widget and are deleted
    // with it.
    calendar->setParent(this);
    roster->setParent(this);
    m_gapBefore = gap(this, 10);
    m_divider = divider(this, Qt::Vertical);
    m_gapAfter = gap(this, 10);
    // Stretch 3 : 2 shares what the gaps and the line leave. At 671 wide they take 10 + 1 + 10, so
    // 650 remain: about 390 for the calendar and 260 for the roster, if their minimum sizes allow
    // it.
    panes->addWidget(calendar, 3);
    panes->addWidget(m_gapBefore);
    panes->addWidget(m_divider);
    panes->addWidget(m_gapAfter);
    panes->addWidget(roster, 2);
    outer->addLayout(panes, 1);
    refreshTexts();
    arrange();
}

void FrontDeskPanes::refreshTexts() {
    m_calendarSegment->setText(m_root.t(QStringLiteral("Bron jadvali")));
    m_rosterSegment->setText(m_root.t(QStringLiteral("Bronlar ro‘yxati")));
    // A style sheet set again polishes every widget below the panes, the
    // whole calendar among them: only a new appearance sets them.
    if (m_styledAppearance == m_root.appearance()) {
        return;
    }
    m_styledAppearance = m_root.appearance();
    const Theme& theme = currentTheme(m_root);
    m_divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(theme.colors.outlineVariant.name()));
    // The chosen segment is filled; no check mark.
    setStyleSheet(
        QStringLiteral("QPushButton[segment=\"true\"] { border-radius: 0; }"
                       "QPushButton[segment=\"true\"]:checked { background: %1; color: %2; }")
            .arg(theme.colors.secondaryContainer.name(), theme.colors.onSecondaryContainer.name()));
}

// Measures this widget and not the window, so the page margins are already off: a page 700 wide
// with margins of 16 leaves 668 here.
bool FrontDeskPanes::sideBySide() const {
    return frontDeskSideBySide(width());
}

// Any value but 1 means the calendar, so -1 or 7 gives 0. Checking the button covers calls that do
// not come from a click, and it does not emit idClicked, so there is no loop. In the wide layout
// the index is just kept and takes effect once the panes get narrow.
void FrontDeskPanes::setPaneIndex(int index) {
    m_index = index == 1 ? 1 : 0;
    m_group->button(m_index)->setChecked(true);
    arrange();
}

void FrontDeskPanes::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void FrontDeskPanes::arrange() {
    const bool both = sideBySide();
    m_segments->setVisible(!both);
    m_gapBefore->setVisible(both);
    m_divider->setVisible(both);
    m_gapAfter->setVisible(both);
    m_calendar->setVisible(both || m_index == 0);
    m_roster->setVisible(both || m_index == 1);
}

// --- FrontDeskPage --------------------------------------------------------------

FrontDeskPage::FrontDeskPage(OwnerMobile& root, OwnerWorkspace& workspace,
                             std::function<bool()> wide, QWidget* parent)
    : QWidget(parent), m_root(root), m_workspace(workspace), m_wide(std::move(wide)) {
    setObjectName(QStringLiteral("frontDeskPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("frontDeskTitle"));
    m_title->setProperty("role", QStringLiteral("headlineSmall"));
    m_title->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_title);
    m_layout->addSpacing(4);
    m_day = new QLabel(this);
    m_day->setObjectName(QStringLiteral("frontDeskDay"));
    m_day->setProperty("role", QStringLiteral("message"));
    m_day->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_day);
    m_layout->addSpacing(12);

    // Neither pane is given a parent here; the FrontDeskPanes constructor below takes over both.
    m_calendar = new OwnerCalendarView(root, workspace, true);

    m_roster = new QScrollArea();
    m_roster->setObjectName(QStringLiteral("deskRoster"));
    m_roster->setFrameShape(QFrame::NoFrame);
    m_roster->setWidgetResizable(true);
    m_roster->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_rosterHeading = new QLabel(content);
    m_rosterHeading->setProperty("role", QStringLiteral("headlineSmall"));
    m_rosterHeading->setTextFormat(Qt::PlainText);
    column->addWidget(m_rosterHeading);
    column->addSpacing(12);
    m_blocks = new QVBoxLayout();
    m_blocks->setContentsMargins(0, 0, 0, 0);
    m_blocks->setSpacing(8);
    column->addLayout(m_blocks);
    column->addStretch(1);
    m_roster->setWidget(content);

    m_panes = new FrontDeskPanes(root, m_calendar, m_roster, this);
    m_layout->addWidget(m_panes, 1);
    // Needs the labels, the block layout, the panes and the calendar, so it comes after all of
    // them are built.
    refresh();
    workspace_blocks::rememberScroll(m_roster, QStringLiteral("desk-roster"));
    auto* clock = new QTimer(this);
    clock->setInterval(kClockCheckMs);
    connect(clock, &QTimer::timeout, this, &FrontDeskPage::followClock);
    clock->start();
}

// At 10:00:10 the hour differs from the one stored at 09:59:40, so the page refreshes. While the
// page is hidden the stored hour stays old, and the first tick after it is shown again catches up.
void FrontDeskPage::followClock() {
    const QDateTime now = tashkentFromUtc(m_root.now());
    if (at(now, now.time().hour()) != m_shownHour && isVisible()) {
        refresh();
    }
}

// isHidden() looks at the card's own flag, so a card still counts as shown when the narrow layout
// hides the whole roster around it. An unknown label gives null.
DeskCard* FrontDeskPage::card(const QString& label) const {
    DeskCard* found = m_cards.value(label);
    return found && !found->isHidden() ? found : nullptr;
}

void FrontDeskPage::refresh() {
    const int margin = m_wide && m_wide() ? 16 : 12;
    m_layout->setContentsMargins(margin, margin, margin, margin);
    const QDateTime now = tashkentFromUtc(m_root.now());
    // One reading of the clock serves the stored hour, the day line and the lists, so they agree
    // even if the hour turns during the refresh.
    m_shownHour = at(now, now.time().hour());
    const Translate t = [this](const QString& text) { return m_root.t(text); };
    m_title->setText(m_workspace.sectionName(QStringLiteral("dashboard")));
    m_day->setText(frontDeskDayLine(now, t));
    m_rosterHeading->setText(t(QStringLiteral("Bronlar ro‘yxati")));
    m_panes->refreshTexts();

    // The desk's bookings come read and sorted with the dashboard (off the UI
    // thread); only the day's lists are picked out here.
    const auto prepared = preparedFrontDesk(m_root);
    // Without prepared data the lists are worked out here from the root's bookings. With it, those
    // of the managed venue are used; if there are no venues, the lists stay empty and no venue is
    // looked up.
    FrontDeskLists lists;
    if (!prepared) {
        lists = frontDeskLists(m_root.bookings(), now);
    } else if (!m_root.venues().isEmpty()) {
        lists = frontDeskListsOf(prepared->venue(m_root.managementVenue()), now);
    }
    const QList<DeskBlock> blocks = frontDeskBlocks(lists, m_root.scope(), t);
    QSet<QString> shown;
    for (int i = 0; i < blocks.size(); ++i) {
        const DeskBlock& block = blocks[i];
        DeskCard* card = m_cards.value(block.label);
        if (card == nullptr) {
            card = new DeskCard(m_root, m_roster->widget());
            // Connected once, when the card is made. Connecting on each refresh would open the
            // booking several times for one tap.
            connect(card, &DeskCard::bookingChosen, this, [this](const QJsonObject& booking) {
                openCalendarBooking(m_root, m_workspace, booking, this);
            });
            m_cards.insert(block.label, card);
        }
        // Inserting a card that is already in the layout first takes it out, so this also
        // reorders. When A, B becomes B, A, the first pass moves B to 0 and the second puts A at
        // 1.
        m_blocks->insertWidget(i, card);
        card->showBlock(block);
        // Rows open nothing while the root is busy, so they do not look as
        // if they would.
        card->rows()->setEnabled(!m_root.busy());
        card->setVisible(true);
        shown.insert(block.label);
    }
    // Cards without a block this time are hidden and kept for reuse, and card() gives null for
    // them.
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        if (!shown.contains(it.key())) {
            it.value()->setVisible(false);
        }
    }
    m_calendar->refresh();
}
