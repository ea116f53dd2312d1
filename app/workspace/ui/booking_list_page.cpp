/*
 * Shows the bookings of a section as a filtered, paged table, with the details either in a pane
 * beside it or in a dialog. The user's choices live in the workspace, not in the widgets: most
 * handlers write there and then tell the root that something changed. A refresh goes the other way
 * and sets each widget from the workspace and the root. The page's refresh takes the booking
 * index, filters it, cuts out the current page and passes those rows to the table, the details and
 * the pager.
 */
#include "workspace/ui/booking_list_page.h"

#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "workspace/booking_actions.h"
#include "workspace/ui/booking_details_dialog.h"
#include "workspace/ui/booking_details_view.h"
#include "core/ui/choose_day.h"
#include "core/ui/flow_layout.h"
#include "core/ui/workspace_blocks.h"
#include "shell/ui/workspace_page.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using workspace_blocks::KeyedSlot;

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this, text that looks like markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("role", QStringLiteral("card"));
    return frame;
}

// Style sheet rules that depend on a property are not evaluated again when the property changes,
// so the button is unpolished and polished to get its new look. The early return spares that work
// on refreshes that change nothing.
void setVariant(QPushButton* button, const QString& variant) {
    if (button->property("variant").toString() == variant) {
        return;
    }
    button->setProperty("variant", variant);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// Rows carry their own colours (status, no-show, the selected row): the view's
// selection highlight would hide them.
class BookingRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call comes first because it may take a font from the model, which could override
    // the weight set here. Clearing the selected state affects the painting alone; the selection
    // model keeps its rows.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_Selected;
        if (index.data(BookingTableModel::SelectedRole).toBool()) {
            option->font.setWeight(QFont::DemiBold);
        }
    }
};

// The day chooser for one bound of the custom period; the chosen day is taken
// only while the workspace is still shown.
QCoro::Task<> pickFilterDate(QPointer<OwnerMobile> root, OwnerWorkspace* workspace, bool first,
                             QPointer<QWidget> parent) {
    // Refuses to open a chooser while the root is busy. The workspace comes as a plain pointer, so
    // it may be used after the wait only once the guarded panel pointer has been tested.
    if (!root || root->busy()) {
        co_return;
    }
    const std::optional<QDate> initial = first ? workspace->periodFrom() : workspace->periodTo();
    // The event loop runs during this wait, so the root may be gone, locked or without a venue
    // afterwards. An empty result leaves the bound as it was.
    const std::optional<QDate> chosen = co_await chooseDay(*root, initial, parent);
    // Taken only while the panel, and so the workspace, is still shown.
    if (chosen && root && parent && !root->locked() && !root->managementVenue().isEmpty()) {
        setFilterBound(*workspace, first, *chosen);
    }
}

} // namespace

// --- Filter panel -------------------------------------------------------------------

BookingFilterPanel::BookingFilterPanel(OwnerMobile& root, OwnerWorkspace& workspace,
                                       QWidget* parent)
    : QFrame(parent), m_root(root), m_workspace(workspace) {
    setObjectName(QStringLiteral("bookingFilters"));
    setProperty("role", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("bookingSearch"));
    m_search->setProperty("workspaceSearch", true);
    m_search->setClearButtonEnabled(true);
    // Added without an icon; refresh finds it as the first action of the field and gives it one in
    // the theme's colour.
    m_search->addAction(QIcon(), QLineEdit::LeadingPosition)
        ->setObjectName(QStringLiteral("searchIcon"));
    row->addWidget(m_search, 1);
    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("filtersToggle"));
    m_toggle->setProperty("variant", QStringLiteral("outlined"));
    m_toggle->setCheckable(true);
    row->addWidget(m_toggle);
    layout->addLayout(row);

    m_more = new QWidget(this);
    m_more->setObjectName(QStringLiteral("moreFilters"));
    m_moreLayout = new FlowLayout(m_more, 8, 10);
    m_period = new KeyedSlot(m_more);
    m_status = new KeyedSlot(m_more);
    m_from = new QPushButton(m_more);
    m_from->setObjectName(QStringLiteral("periodFrom"));
    m_from->setProperty("variant", QStringLiteral("outlined"));
    m_to = new QPushButton(m_more);
    m_to->setObjectName(QStringLiteral("periodTo"));
    m_to->setProperty("variant", QStringLiteral("outlined"));
    m_ownerChip = new QPushButton(m_more);
    m_ownerChip->setObjectName(QStringLiteral("ownerBookingsChip"));
    m_ownerChip->setCheckable(true);
    m_platformChip = new QPushButton(m_more);
    m_platformChip->setObjectName(QStringLiteral("platformBookingsChip"));
    m_platformChip->setCheckable(true);
    m_sort = new KeyedSlot(m_more);
    // The order of this list is the order in which the layout receives the controls. Hidden ones
    // stay in the layout, and refresh decides which are shown.
    for (QWidget* control :
         {static_cast<QWidget*>(m_period), static_cast<QWidget*>(m_status),
          static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to),
          static_cast<QWidget*>(m_ownerChip), static_cast<QWidget*>(m_platformChip),
          static_cast<QWidget*>(m_sort)}) {
        m_moreLayout->addWidget(control);
    }
    layout->addWidget(m_more);

    // Every change of the text filters again, typed or set through assistive
    // technology; the page number stays. A refresh that puts the state's text
    // back changes nothing.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_workspace.searchText()) {
            return;
        }
        m_workspace.setSearchText(text);
        m_root.notifyChanged();
    });
    // The open state is kept in the workspace. The handler listens to clicked, which setChecked
    // does not emit, so a refresh that sets the button cannot toggle the filters back.
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        m_workspace.setFiltersOpen(!m_workspace.filtersOpen());
        m_root.notifyChanged();
    });
    connect(m_from, &QPushButton::clicked, this, [this] { pickBound(true); });
    connect(m_to, &QPushButton::clicked, this, [this] { pickBound(false); });
    // A source switched on or off changes which rows there are, so the old page number and
    // selection no longer fit. All three values are written before the single notification, so
    // that listeners do not see a mix of old and new state.
    connect(m_ownerChip, &QPushButton::clicked, this, [this] {
        m_workspace.setShowOwnerBookings(!m_workspace.showOwnerBookings());
        m_workspace.setPageNumber(1);
        m_workspace.setSelectedBookingId(std::nullopt);
        m_root.notifyChanged();
    });
    connect(m_platformChip, &QPushButton::clicked, this, [this] {
        m_workspace.setShowPlatformBookings(!m_workspace.showPlatformBookings());
        m_workspace.setPageNumber(1);
        m_workspace.setSelectedBookingId(std::nullopt);
        m_root.notifyChanged();
    });
    refresh();
}

void BookingFilterPanel::setContentWidth(int width) {
    // The page passes its width on every refresh and then refreshes the panel itself, so an
    // unchanged width needs no work here.
    if (width == m_contentWidth) {
        return;
    }
    m_contentWidth = width;
    refresh();
}

void BookingFilterPanel::pickBound(bool first) {
    // The coroutine goes on after its handle is dropped. The guarded pointer to this panel tells
    // it, once a day is chosen, whether the panel still exists.
    [[maybe_unused]] auto picking =
        pickFilterDate(&m_root, &m_workspace, first, QPointer<QWidget>(this));
}

void BookingFilterPanel::placeSelect(KeyedSlot* slot, const QString& label, const QString& value,
                                     const Options& options,
                                     std::function<void(const QString&)> onChange) {
    // A new drop-down for another value or another language.
    const QString key =
        workspace_blocks::SelectField::slotKey(label, value) + QChar(0x1F) + m_root.language();
    // The separator keeps the parts of the key apart: without it, a part ending in "ab" with
    // language "c" would equal one ending in "a" with language "bc". The builder refers to the
    // arguments of this call and moves onChange away, so it must run before the call returns and
    // not more than once.
    slot->place(key, [&](QWidget* parent) -> QWidget* {
        return workspace_blocks::select(m_root, label, value, options, std::move(onChange), true,
                                        parent);
    });
}

// Sets every control from the workspace and the root and may be called at any time. Values that
// would emit a signal or an accessibility event are compared first, so a refresh does not set off
// another round.
void BookingFilterPanel::refresh() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const QString searchLabel = m_root.t(QStringLiteral("Qidirish"));
    m_search->setPlaceholderText(searchLabel);
    m_search->setAccessibleName(searchLabel);
    m_search->actions().value(0)->setIcon(
        material_icons::icon(QStringLiteral("search"), theme.colors.onSurfaceVariant));
    // Setting the text moves the cursor to the end, which would disturb typing in the middle of a
    // word. After a keystroke both sides are already equal and the field is left alone.
    if (m_search->text() != m_workspace.searchText()) {
        m_search->setText(m_workspace.searchText());
    }

    const bool open = m_workspace.filtersOpen();
    const QString filters = m_root.t(QStringLiteral("Filtrlar"));
    m_toggle->setText(filters);
    m_toggle->setIcon(material_icons::icon(
        open ? QStringLiteral("expand_less") : QStringLiteral("tune"), theme.colors.primary));
    m_toggle->setChecked(open);
    m_toggle->setAccessibleName(filters);
    const QString state =
        m_root.t(open ? QStringLiteral("Filtrlar ochiq") : QStringLiteral("Filtrlar yopiq"));
    // The comparison keeps assistive technology from hearing the same state again on each refresh.
    // A change of language also changes the description and is announced.
    if (m_toggle->accessibleDescription() != state) {
        m_toggle->setAccessibleDescription(state);
        QAccessibleEvent changed(m_toggle, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
        // In a state change event these flags name the states that changed, not their new values.
        // Opening or closing flips both expanded and collapsed, so both are set either way.
        QAccessible::State expanded;
        expanded.expanded = true;
        expanded.collapsed = true;
        QAccessibleStateChangeEvent stateChanged(m_toggle, expanded);
        QAccessible::updateAccessibility(&stateChanged);
    }
    m_more->setVisible(open);

    // The date buttons need both a booking page and the "custom" period. The source chips go by
    // the root's section instead and appear in "bookings" alone.
    const bool bookingPage = m_workspace.bookingPage();
    const bool custom = bookingPage && m_workspace.period() == QLatin1String("custom");
    const bool sources = m_root.section() == QLatin1String("bookings");
    // Widget widths are whole pixels, so the result is rounded to the nearest: 219.4 becomes 219
    // and 219.6 becomes 220.
    const int width = static_cast<int>(std::lround(filterControlWidth(m_contentWidth)));

    m_period->setVisible(bookingPage);
    m_status->setVisible(bookingPage);
    if (bookingPage) {
        // The callback outlives this function, so it captures a copy of the pointer; a reference
        // to the local variable would dangle.
        OwnerWorkspace* workspace = &m_workspace;
        placeSelect(m_period, QStringLiteral("Davr"), m_workspace.period(), periodOptions(),
                    [workspace](const QString& key) { setPeriod(*workspace, key); });
        OwnerMobile* root = &m_root;
        placeSelect(m_status, QStringLiteral("Holat"), m_workspace.statusFilter(),
                    statusFilterOptions(), [workspace, root](const QString& key) {
                        workspace->setStatusFilter(key);
                        root->notifyChanged();
                    });
    }
    m_from->setVisible(custom);
    m_to->setVisible(custom);
    if (custom) {
        const auto from = m_workspace.periodFrom();
        const auto to = m_workspace.periodTo();
        // An unset bound shows its translated caption in place of a day. A set one is turned into
        // the start of that day, because dayText is given a date with a time.
        m_from->setText(from ? dayText(from->startOfDay())
                             : m_root.t(QStringLiteral("Boshlanish")));
        m_to->setText(to ? dayText(to->startOfDay()) : m_root.t(QStringLiteral("Tugash")));
        for (QPushButton* button : {m_from, m_to}) {
            button->setIcon(
                material_icons::icon(QStringLiteral("calendar_month"), theme.colors.primary));
            // Matches pickFilterDate, which ignores a click while the root is busy.
            button->setEnabled(!m_root.busy());
        }
    }
    m_ownerChip->setVisible(sources);
    m_platformChip->setVisible(sources);
    if (sources) {
        // Pairs each chip with its caption and its state in the workspace, so both go through the
        // same steps below. The captions are translation keys and pass through the root before
        // they are shown.
        const std::pair<QPushButton*, std::pair<const char*, bool>> chips[] = {
            {m_ownerChip, {"Eganing bronlari", m_workspace.showOwnerBookings()}},
            {m_platformChip, {"Yolvora bronlari", m_workspace.showPlatformBookings()}},
        };
        for (const auto& [chip, look] : chips) {
            chip->setText(m_root.t(QString::fromUtf8(look.first)));
            // A click has already flipped the chip by itself; this puts it back in line with the
            // workspace, which decides.
            chip->setChecked(look.second);
            setVariant(chip, look.second ? QStringLiteral("tonal") : QStringLiteral("outlined"));
            chip->setIcon(look.second ? material_icons::icon(QStringLiteral("check"),
                                                             theme.colors.onSecondaryContainer)
                                      : QIcon());
            chip->setEnabled(!m_root.busy());
        }
    }
    {
        OwnerWorkspace* workspace = &m_workspace;
        OwnerMobile* root = &m_root;
        // Unlike the period and the status, the order is offered in every section. The callback
        // treats any key other than "asc" as descending.
        placeSelect(m_sort, QStringLiteral("Saralash"),
                    m_workspace.ascending() ? QStringLiteral("asc") : QStringLiteral("desc"),
                    sortOptions(), [workspace, root](const QString& key) {
                        workspace->setAscending(key == QLatin1String("asc"));
                        root->notifyChanged();
                    });
    }
    // The drop-downs and date buttons share one width so that they line up. The two chips are left
    // out and keep the width of their captions.
    for (QWidget* control : {static_cast<QWidget*>(m_period), static_cast<QWidget*>(m_status),
                             static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to),
                             static_cast<QWidget*>(m_sort)}) {
        control->setFixedWidth(width);
    }
    // Visibility and widths have just changed, so the layout must drop what it worked out for the
    // old ones.
    m_moreLayout->invalidate();
}

// --- Page ---------------------------------------------------------------------------

BookingListPage::BookingListPage(OwnerMobile& root, OwnerWorkspace& workspace,
                                 const QString& section, QWidget* parent)
    : QScrollArea(parent), m_root(root), m_workspace(workspace), m_section(section) {
    setObjectName(QStringLiteral("page-") + section);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Created without a parent, because setWidget at the end of the constructor hands it to the
    // scroll area.
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("bookingListPage"));
    auto* outer = new QVBoxLayout(body);
    outer->setSpacing(0);
    m_title = plainLabel(QString(), body);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setProperty("role", QStringLiteral("headlineSmall"));
    outer->addWidget(m_title);

    // The title stays in the outer layout and everything below it goes into this nested one.
    // refreshHeader relies on that split to put the warnings between the two.
    m_content = new QVBoxLayout();
    m_content->setSpacing(12);
    m_content->setContentsMargins(0, 12, 0, 0);
    outer->addLayout(m_content);
    outer->addStretch(1);

    m_filters = new BookingFilterPanel(root, workspace, body);
    m_content->addWidget(m_filters);

    m_heading = plainLabel(QString(), body);
    m_heading->setObjectName(QStringLiteral("bookingListHeading"));
    m_heading->setProperty("role", QStringLiteral("titleMedium"));
    m_heading->setContentsMargins(0, 12, 0, 12);
    m_content->addWidget(m_heading);

    m_listBox = new QWidget(body);
    m_listBox->setObjectName(QStringLiteral("bookingListBox"));
    m_listLayout = new QHBoxLayout(m_listBox);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(12);
    auto* left = new QWidget(m_listBox);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_tableCard = card(left);
    m_tableCard->setObjectName(QStringLiteral("bookingTableCard"));
    auto* tableLayout = new QVBoxLayout(m_tableCard);
    tableLayout->setContentsMargins(12, 6, 12, 6);
    m_table = new QTableView(m_tableCard);
    m_table->setObjectName(QStringLiteral("bookingTable"));
    // A view does not own its model or its delegate, so both get the table as parent and are
    // deleted with it.
    m_model = new BookingTableModel(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new BookingRowDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(false);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = m_table->horizontalHeader();
    // The view's own sorting stays off, as it would reorder just the rows of the current page. The
    // header merely shows the arrow and reports clicks to headerClicked.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setSortIndicator(BookingTableModel::Start, Qt::DescendingOrder);
    tableLayout->addWidget(m_table);
    // In the split view the table takes the height of the box; otherwise the
    // table is as tall as its rows and the space below stays empty.
    leftLayout->addWidget(m_tableCard, 1);
    // Shares the place of the table card; refreshTable shows one of the two, depending on whether
    // the page has rows.
    m_empty = workspace_blocks::panel({}, left);
    m_empty->setObjectName(QStringLiteral("noBookings"));
    auto* emptyText = plainLabel(QString(), m_empty);
    emptyText->setObjectName(QStringLiteral("noBookingsText"));
    m_empty->layout()->addWidget(emptyText);
    leftLayout->addWidget(m_empty);
    leftLayout->addStretch(0);
    m_listLayout->addWidget(left, 3);

    m_detailPane = new QScrollArea(m_listBox);
    m_detailPane->setObjectName(QStringLiteral("bookingDetailPane"));
    m_detailPane->setFrameShape(QFrame::NoFrame);
    m_detailPane->setWidgetResizable(true);
    m_detailPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* paneBody = new QWidget();
    auto* paneLayout = new QVBoxLayout(paneBody);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    // Holds the hint and, once a booking is selected, its details view. refreshDetails hides the
    // hint whenever it shows details.
    m_detailCard = workspace_blocks::panel({}, paneBody);
    m_detailHint = plainLabel(QString(), m_detailCard);
    m_detailHint->setObjectName(QStringLiteral("detailHint"));
    m_detailCard->layout()->addWidget(m_detailHint);
    paneLayout->addWidget(m_detailCard);
    paneLayout->addStretch(1);
    m_detailPane->setWidget(paneBody);
    // The list and the details share the width 3 to 2. With 1012 pixels, the spacing takes 12 and
    // the rest splits into 600 and 400, as far as the size hints allow.
    m_listLayout->addWidget(m_detailPane, 2);
    m_content->addWidget(m_listBox);

    m_pager = new QWidget(body);
    m_pager->setObjectName(QStringLiteral("bookingPager"));
    auto* pagerLayout = new FlowLayout(m_pager, 8, 8);
    m_pageSizeLabel = plainLabel(QString(), m_pager);
    m_pageSizeLabel->setWordWrap(false);
    m_pageSize = new QComboBox(m_pager);
    m_pageSize->setObjectName(QStringLiteral("pageSize"));
    // The number is stored as item data as well, since refreshPager looks the current size up by
    // value and the handler below reads it back.
    for (int size : pageSizeOptions()) {
        m_pageSize->addItem(QString::number(size), size);
    }
    m_previous = new QToolButton(m_pager);
    m_previous->setObjectName(QStringLiteral("previousPage"));
    m_pageText = plainLabel(QString(), m_pager);
    m_pageText->setObjectName(QStringLiteral("pageText"));
    m_pageText->setWordWrap(false);
    m_next = new QToolButton(m_pager);
    m_next->setObjectName(QStringLiteral("nextPage"));
    for (QWidget* part : {static_cast<QWidget*>(m_pageSizeLabel), static_cast<QWidget*>(m_pageSize),
                          static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_pageText),
                          static_cast<QWidget*>(m_next)}) {
        pagerLayout->addWidget(part);
    }
    m_content->addWidget(m_pager);
    setWidget(body);

    connect(m_table, &QTableView::clicked, this, &BookingListPage::rowClicked);
    connect(header, &QHeaderView::sectionClicked, this, &BookingListPage::headerClicked);
    // The activated signal comes from the user alone, so refreshPager can set the index without
    // ending up here. While the root is busy the box already shows the new choice, and
    // refreshPager puts the old one back.
    connect(m_pageSize, &QComboBox::activated, this, [this](int index) {
        if (m_root.busy()) {
            refreshPager();
            return;
        }
        const int size = m_pageSize->itemData(index).toInt();
        // Item data that is missing or not a number reads as 0 and falls back to the default size.
        m_workspace.setPageSize(size > 0 ? size : kDefaultPageSize);
        // The old number would point at other rows, or past the end: 45 bookings fill five pages
        // of 10 but only two of 25.
        m_workspace.setPageNumber(1);
        m_root.notifyChanged();
    });
    // Steps from m_page, the page last drawn, and not from the number in the workspace. The two
    // may differ, for instance after a search has shortened the list while the stored number
    // stayed.
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (m_page.hasPrevious()) {
            m_workspace.setPageNumber(m_page.current - 1);
            m_root.notifyChanged();
        }
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_page.hasNext()) {
            m_workspace.setPageNumber(m_page.current + 1);
            m_root.notifyChanged();
        }
    });
    workspace_blocks::rememberScroll(this, QStringLiteral("booking-list-") + section);
    refresh();
}

// Searches the parents on each call and keeps nothing, so a page that is put into the workspace
// screen after its construction picks up that screen's layout at its next refresh.
WorkspaceLayout BookingListPage::currentLayout() const {
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* shell = qobject_cast<WorkspacePage*>(up)) {
            return shell->currentLayout();
        }
    }
    // Outside the workspace screen: decided from this page's own size.
    const QSize window = this->window()->size();
    // The last argument is the shorter side of the window: 800 for a window of 1280 by 800, and
    // the same when it is turned to 800 by 1280.
    return OwnerWorkspace::decideLayout(m_root.layout(), width(),
                                        std::min(window.width(), window.height()));
}

void BookingListPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The width decides the layout, so a change of it always counts. The height matters in the
    // split view alone, where the list box is sized from the window; elsewhere the page simply
    // scrolls.
    if (event->oldSize().width() != event->size().width() ||
        (m_split && event->oldSize().height() != event->size().height())) {
        refresh();
    }
}

void BookingListPage::refreshHeader(const WorkspaceLayout& layout) {
    const int margin = layout.pageMargin;
    widget()->layout()->setContentsMargins(margin, margin, margin, margin);
    m_title->setText(m_workspace.sectionName(m_section));
    const QStringList warnings = m_workspace.bookingPolicyWarnings();
    // The cast holds because the constructor gives the body a QVBoxLayout; another layout type
    // there would break it.
    auto* outer = static_cast<QVBoxLayout*>(widget()->layout());
    // Labels are reused from one refresh to the next, and only the difference in number is removed
    // or added. Deleting a label also takes it out of the layout.
    while (m_warnings.size() > warnings.size()) {
        delete m_warnings.takeLast();
    }
    while (m_warnings.size() < warnings.size()) {
        QLabel* label = plainLabel(QString(), widget());
        label->setObjectName(QStringLiteral("bookingPolicyWarning"));
        label->setContentsMargins(0, 10, 0, 0);
        // Position 0 is the title, so with two warnings present the third goes to position 3,
        // after them and before the content.
        outer->insertWidget(1 + int(m_warnings.size()), label);
        m_warnings.append(label);
    }
    for (int i = 0; i < warnings.size(); ++i) {
        m_warnings[i]->setText(warnings[i]);
    }
}

// The order of the steps matters. The split flag must be set before the table and the details read
// it, and m_page must be worked out before the rows are cut and the pager is drawn.
void BookingListPage::refresh() {
    // Changing heights and visibility below can resize this page, and resizeEvent calls refresh
    // again. The flag makes such a nested call return at once.
    if (m_refreshing) {
        return;
    }
    m_refreshing = true;
    const WorkspaceLayout layout = currentLayout();
    refreshHeader(layout);
    m_filters->setContentWidth(layout.contentWidth);
    m_filters->refresh();

    const bool reports = m_section == QLatin1String("reports");
    m_heading->setVisible(reports);
    m_heading->setText(m_root.t(QStringLiteral("Bronlar ro‘yxati")));

    // The index comes prepared with the dashboard (off the UI thread); a root
    // without the preparer has it worked out here, once per dashboard. A
    // keystroke only compares.
    // The root keeps the prepared index (and lets it go off this thread).
    const BookingIndex* index = nullptr;
    // This shared pointer must live until the rows have been copied, because index points into the
    // object it holds.
    const std::shared_ptr<const DashboardBookingIndex> prepared = preparedBookingIndex(m_root);
    if (prepared) {
        // Static so that its address stays valid after this block, where index may still point at
        // it.
        static const BookingIndex none;
        // Only the managed venue's bookings, as the root's `bookings` has them.
        index = m_root.venues().isEmpty() ? &none : &prepared->venue(m_root.managementVenue());
        // The page's own copy is not needed while a prepared index exists, so its memory is
        // released. Should the preparer go away later, the branch below builds it again.
        m_indexed.clear();
        m_index = BookingIndex();
    } else {
        const QList<QJsonObject> bookings = m_root.bookings();
        // Lists that share their data compare equal at once; otherwise the records are compared
        // one by one. Either is meant to cost less than building the index again.
        if (bookings != m_indexed || m_index.size() != bookings.size()) {
            m_indexed = bookings;
            m_index = BookingIndex(bookings);
        }
        index = &m_index;
    }
    BookingFilter filter = bookingFilter(m_workspace);
    // The page filters for the section it was made for, whatever section bookingFilter has put
    // there.
    filter.section = m_section;
    // These are positions in the index's list of bookings, not records. Only the records of the
    // current page are copied below, so a long result stays cheap to filter.
    const std::vector<int> positions = index->filtered(filter);
    m_page = bookingPage(int(positions.size()), m_workspace.pageNumber(), m_workspace.pageSize());
    QList<QJsonObject> rows;
    rows.reserve(m_page.rows);
    // With first at 20 and 3 rows, this copies the bookings at positions 20, 21 and 22. With no
    // rows the list stays empty and the table gives way to the empty panel.
    for (int i = m_page.first; i < m_page.first + m_page.rows; ++i) {
        rows.append(index->bookings().at(positions.at(std::size_t(i))));
    }

    m_split = splitView(m_section, layout.wide, layout.contentWidth);
    refreshTable(rows, m_split);
    refreshDetails(rows);
    refreshPager();
    // Called while the flag is still set, so a refresh of this page caused by a block's new size
    // is ignored.
    for (const auto& follow : m_blocks) {
        follow(int(layout.contentWidth));
    }
    // An early return added above would have to clear the flag too, or the page would not refresh
    // again.
    m_refreshing = false;
}

// Inserts right before the heading, so blocks appear below the filters in the order they were
// added. The callback is first run by the next refresh and stays stored with the page, so whatever
// it captures must remain valid that long.
void BookingListPage::addBlockAboveList(QWidget* block,
                                        std::function<void(int contentWidth)> follow) {
    m_content->insertWidget(m_content->indexOf(m_heading), block);
    if (follow) {
        m_blocks.append(std::move(follow));
    }
}

void BookingListPage::refreshTable(const QList<QJsonObject>& rows, bool split) {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    BookingTableModel::Look look;
    look.t = translator(m_root);
    look.scope = m_root.scope();
    look.appearance = m_root.appearance();
    look.surface = theme.colors.surface;
    look.selected = theme.colors.secondaryContainer;
    // The selected booking is drawn as selected in every layout, also when a
    // narrower window has put the detail pane away.
    m_model->setSelectedBookingId(m_workspace.selectedBookingId());
    m_model->setRows(rows, look);
    m_model->setSelectedBookingId(m_workspace.selectedBookingId());

    QHeaderView* header = m_table->horizontalHeader();
    const Qt::SortOrder order = m_workspace.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (header->sortIndicatorSection() != BookingTableModel::Start ||
        header->sortIndicatorOrder() != order) {
        header->setSortIndicator(BookingTableModel::Start, order);
    }

    const bool empty = rows.isEmpty();
    m_tableCard->setVisible(!empty);
    m_empty->setVisible(empty);
    m_empty->findChild<QLabel*>(QStringLiteral("noBookingsText"))
        ->setText(m_root.t(QStringLiteral("Hozircha bronlar yo‘q.")));

    // Without the pane a click opens a dialog, so the table keeps no selection of its own in that
    // layout.
    m_table->setSelectionMode(split ? QAbstractItemView::SingleSelection
                                    : QAbstractItemView::NoSelection);
    m_detailPane->setVisible(split);
    if (split) {
        const int height = static_cast<int>(std::lround(splitViewHeight(window()->height())));
        m_listBox->setFixedHeight(height);
        // The other branch fixes the table's height, which sets both its minimum and its maximum.
        // Both limits must be lifted here or the table would not fill the box.
        m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_table->setMinimumHeight(0);
        m_table->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // The page scrolls; the table shows all its rows.
        m_listBox->setMinimumHeight(0);
        m_listBox->setMaximumHeight(QWIDGETSIZE_MAX);
        m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The rows must have their final heights before the length of the vertical header is read
        // below. That length is the sum of the row heights, even though the header itself is
        // hidden.
        m_table->resizeRowsToContents();
        // A visible horizontal scroll bar takes its height from the rows, so it is added to the
        // total; otherwise the last row would be partly covered.
        const int scrollBar = m_table->horizontalScrollBar()->isVisible()
                                  ? m_table->horizontalScrollBar()->sizeHint().height()
                                  : 0;
        // With a header of 30, five rows of 32, a frame of 1 and no scroll bar, this gives 30 +
        // 160 + 2 + 0 + 2 = 194 pixels.
        m_table->setFixedHeight(header->sizeHint().height() + m_table->verticalHeader()->length() +
                                2 * m_table->frameWidth() + scrollBar + 2);
    }
    syncSelection();
}

// Makes the table's selection follow the workspace and not the reverse. Besides ending each table
// refresh, it undoes a click made while the root was busy.
void BookingListPage::syncSelection() {
    QItemSelectionModel* selection = m_table->selectionModel();
    const std::optional<QString> id = m_workspace.selectedBookingId();
    // The row is -1 outside the split view and when nothing is selected. A negative answer from
    // rowOf is treated the same way, and the table then shows no selection.
    const int row = m_split && id ? m_model->rowOf(*id) : -1;
    if (row < 0) {
        if (selection->hasSelection()) {
            selection->clearSelection();
        }
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    // Selects again only if this row is not the single selected one, so repeated refreshes do not
    // emit selection changes.
    if (!selection->isRowSelected(row, {}) || selection->selectedRows().size() != 1) {
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Moves the current cell without touching the selection. Only the row is compared, so a click
    // in another column of the selected row keeps its cell.
    if (selection->currentIndex().row() != row) {
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

void BookingListPage::refreshDetails(const QList<QJsonObject>& rows) {
    // Without the pane the details view would go on following the root unseen, so it is deleted.
    // Deleting a null pointer does nothing.
    if (!m_split) {
        delete m_details.data();
        return;
    }
    // Searches the rows of the current page alone. A booking selected on another page, or filtered
    // out, leaves the pane with the hint while the workspace still remembers its id.
    const std::optional<QJsonObject> booking =
        selectedBooking(rows, m_workspace.selectedBookingId());
    m_detailHint->setText(m_root.t(QStringLiteral("Tafsilotlarni ko‘rish uchun bronni tanlang.")));
    m_detailHint->setVisible(!booking);
    if (!booking) {
        delete m_details.data();
        return;
    }
    const QString id = value(*booking, QStringLiteral("id"));
    // The same booking keeps its view, and with it the loaded customer history; the view itself
    // decides whether the newer record needs a redraw.
    if (m_details && m_details->bookingId() == id) {
        m_details->setBooking(*booking);
        return;
    }
    // Another booking gets details of its own (its customer history included).
    delete m_details.data();
    m_details = new BookingDetailsView(m_root, *booking, m_detailCard);
    m_detailCard->layout()->addWidget(m_details);
}

// Also called on its own to put the size box back after a choice made while the root was busy. It
// relies on m_page from the last refresh.
void BookingListPage::refreshPager() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const bool idle = !m_root.busy();
    m_pageSizeLabel->setText(m_root.t(QStringLiteral("Bir sahifada")));
    // A size that is not among the choices gives -1, and the box then shows no choice at all.
    const int index = m_pageSize->findData(m_workspace.pageSize());
    if (m_pageSize->currentIndex() != index) {
        m_pageSize->setCurrentIndex(index);
    }
    m_pageSize->setAccessibleName(m_root.t(QStringLiteral("Bir sahifada")));
    m_pageSize->setEnabled(idle);
    m_previous->setIcon(material_icons::icon(QStringLiteral("chevron_left"), theme.colors.primary));
    m_next->setIcon(material_icons::icon(QStringLiteral("chevron_right"), theme.colors.primary));
    m_previous->setToolTip(m_root.t(QStringLiteral("Oldingi sahifa")));
    // Reads the tool tip back, so the tool tip has to be set first.
    m_previous->setAccessibleName(m_previous->toolTip());
    m_next->setToolTip(m_root.t(QStringLiteral("Keyingi sahifa")));
    m_next->setAccessibleName(m_next->toolTip());
    m_previous->setEnabled(m_page.hasPrevious());
    m_next->setEnabled(m_page.hasNext());
    m_pageText->setText(m_page.text());
}

void BookingListPage::rowClicked(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    // The table has already selected the clicked row by itself; syncSelection returns to the
    // booking that the workspace holds.
    if (m_root.busy()) {
        syncSelection();
        return;
    }
    // Read from whichever cell was clicked, so the model has to answer this role in each column.
    const QString id = index.data(BookingTableModel::BookingIdRole).toString();
    // In the split view the click just records the id, and the details appear with the refresh
    // that follows the notification. Otherwise a dialog opens and the stored selection stays as it
    // was.
    if (m_split) {
        m_workspace.setSelectedBookingId(id);
        m_root.notifyChanged();
        return;
    }
    openBookingDetails(m_root, m_workspace, id, this);
}

void BookingListPage::headerClicked(int section) {
    QHeaderView* header = m_table->horizontalHeader();
    // By the time this runs the header has already moved its arrow to the clicked column or
    // flipped it, so a refused click must set it back.
    if (section != BookingTableModel::Start || m_root.busy()) {
        // Only the start sorts; the arrow stays where the order is.
        header->setSortIndicator(BookingTableModel::Start, m_workspace.ascending()
                                                               ? Qt::AscendingOrder
                                                               : Qt::DescendingOrder);
        return;
    }
    // The arrow was flipped by the header, and the next refresh sets it from the workspace in any
    // case. The list goes back to page 1 because the reversed order puts other bookings on the
    // current page.
    m_workspace.setAscending(!m_workspace.ascending());
    m_workspace.setPageNumber(1);
    m_root.notifyChanged();
}
