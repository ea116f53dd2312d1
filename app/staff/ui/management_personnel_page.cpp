/*
 * Draws the personnel screen and passes the user's actions on to a ManagementPersonnel object,
 * which holds the tab, search, sorting, paging and loaded lists. The constructor builds the
 * widgets once, mostly without texts; refresh() then fills them from that object and from the
 * root. An action changes the state, the state emits changed(), and refresh() redraws, with
 * m_refreshing keeping the widgets' own signals from starting the circle again. m_view remembers
 * the page last drawn for the pager buttons. Dialogs run as coroutines that can outlast the page,
 * so they look at a guarded pointer before touching it again.
 */
#include "staff/ui/management_personnel_page.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "staff/personnel_table_model.h"
#include "staff/ui/date_range_picker.h"
#include "staff/ui/staff_dialogs.h"
#include "shell/owner_workspace.h"
#include "core/ui/flow_layout.h"
#include "core/ui/workspace_blocks.h"
#include "shell/ui/workspace_page.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace {

// Cells show one line; beyond this width the text is cut with an ellipsis.
constexpr int kCellWidth = 220;
// Space between columns.
constexpr int kColumnSpacing = 20;

// Plain text makes a venue name or an error with angle brackets appear literally instead of being
// read as markup. Wrapping is on here, and the pager's labels turn it off again to stay on one
// line.
QLabel* plainLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// QToolButton takes focus only from the Tab key by default; StrongFocus lets a click give it focus
// too. The object name is also how settingsButton() and resetButton() find their buttons, so the
// names must change together.
QToolButton* iconButton(QWidget* parent, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// These buttons show an icon without text, so the one wording serves both as the tooltip and as
// the name a screen reader announces.
void label(QAbstractButton* button, const QString& text) {
    button->setToolTip(text);
    button->setAccessibleName(text);
}

// One line per cell, at most kCellWidth wide, with the column spacing.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The spacing is added after the cap: a text needing 500 pixels asks for 220 + 20 = 240, and
    // one needing 100 asks for 120. The view uses these hints when it sizes columns to their
    // contents.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), kCellWidth) + kColumnSpacing);
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
        option->features &= ~QStyleOptionViewItem::WrapText;
        // Without the selected state the delegate draws a selected cell's text in its normal
        // colour, so a name keeps its link colour after a click.
        option->state &= ~QStyle::State_Selected;
    }
};

} // namespace

// Works in a fixed order: widgets, then the state object, then the connections, then the first
// refresh(). Adding the first tab already emits currentChanged, and its handler uses m_personnel,
// so connecting earlier would reach a pointer that is not set yet.
ManagementPersonnelPage::ManagementPersonnelPage(OwnerMobile& root, QWidget* parent)
    : QScrollArea(parent), m_root(root) {
    setObjectName(QStringLiteral("page-staff"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Has no parent at first; setWidget() below hands it to the scroll area, which then owns it.
    m_body = new QWidget();
    m_body->setObjectName(QStringLiteral("personnelPage"));
    auto* outer = new QVBoxLayout(m_body);
    outer->setSpacing(0);
    m_heading = plainLabel(m_body, QStringLiteral("personnelHeading"));
    m_heading->setProperty("role", QStringLiteral("headlineSmall"));
    outer->addWidget(m_heading);
    outer->addSpacing(14);
    m_noVenue = plainLabel(m_body, QStringLiteral("noVenues"));
    outer->addWidget(m_noVenue);

    m_content = new QWidget(m_body);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_venueName = plainLabel(m_content, QStringLiteral("personnelVenue"));
    m_venueName->setProperty("role", QStringLiteral("titleMedium"));
    content->addWidget(m_venueName);
    m_tabs = new QTabBar(m_content);
    m_tabs->setObjectName(QStringLiteral("personnelTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    // Position 0 is the staff list and position 1 the audit log; the currentChanged handler and
    // refresh() both count on that. The texts stay empty here because refresh() sets them in the
    // current language.
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    content->addWidget(m_tabs, 0, Qt::AlignLeft);
    content->addSpacing(12);

    auto* tools = new QWidget(m_content);
    tools->setObjectName(QStringLiteral("personnelTools"));
    auto* toolLayout = new FlowLayout(tools, 10, 8);
    m_create = new QPushButton(tools);
    m_create->setObjectName(QStringLiteral("createStaff"));
    m_search = new QLineEdit(tools);
    m_search->setObjectName(QStringLiteral("personnelSearch"));
    m_search->setProperty("workspaceSearch", true);
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(230);
    m_search->addAction(QIcon(), QLineEdit::LeadingPosition)
        ->setObjectName(QStringLiteral("searchIcon"));
    m_range = new QPushButton(tools);
    m_range->setObjectName(QStringLiteral("auditRange"));
    m_range->setProperty("variant", QStringLiteral("outlined"));
    m_clearRange = iconButton(tools, QStringLiteral("clearRange"));
    m_reload = iconButton(tools, QStringLiteral("reloadPersonnel"));
    for (QWidget* tool : {static_cast<QWidget*>(m_create), static_cast<QWidget*>(m_search),
                          static_cast<QWidget*>(m_range), static_cast<QWidget*>(m_clearRange),
                          static_cast<QWidget*>(m_reload)}) {
        toolLayout->addWidget(tool);
    }
    content->addWidget(tools);
    content->addSpacing(10);

    m_progress = new QProgressBar(m_content);
    m_progress->setObjectName(QStringLiteral("personnelLoading"));
    // A range of 0 to 0 turns the bar into a moving busy indicator, since a load has no measurable
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    content->addWidget(m_progress);
    m_error = plainLabel(m_content, QStringLiteral("personnelError"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(m_error);
    m_note = plainLabel(m_content, QStringLiteral("auditLimitNote"));
    m_note->setContentsMargins(0, 0, 0, 8);
    content->addWidget(m_note);

    m_card = new QFrame(m_content);
    m_card->setObjectName(QStringLiteral("personnelTableCard"));
    m_card->setProperty("role", QStringLiteral("card"));
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(14, 6, 14, 6);
    m_table = new QTableView(m_card);
    m_table->setObjectName(QStringLiteral("personnelTable"));
    m_model = new PersonnelTableModel(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CellDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // refreshTable() makes the table tall enough for its rows, so a vertical bar would only take
    // width from the columns.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setTextElideMode(Qt::ElideRight);
    cardLayout->addWidget(m_table);
    content->addWidget(m_card);
    m_empty = plainLabel(m_content, QStringLiteral("personnelEmpty"));
    m_empty->setMargin(12);
    content->addWidget(m_empty);

    m_pager = new QWidget(m_content);
    m_pager->setObjectName(QStringLiteral("personnelPager"));
    auto* pager = new FlowLayout(m_pager, 8, 8);
    m_pageSizeLabel = plainLabel(m_pager, QStringLiteral("pageSizeLabel"));
    m_pageSizeLabel->setWordWrap(false);
    m_pageSize = new QComboBox(m_pager);
    m_pageSize->setObjectName(QStringLiteral("pageSize"));
    // The number is stored as item data besides the text: refresh() finds the entry with
    // findData() and the activated handler reads the size back from there.
    for (int size : personnel::pageSizes()) {
        m_pageSize->addItem(QString::number(size), size);
    }
    m_pageSizeLabel->setBuddy(m_pageSize);
    m_previous = iconButton(m_pager, QStringLiteral("previousPage"));
    m_pageText = plainLabel(m_pager, QStringLiteral("pageText"));
    m_pageText->setWordWrap(false);
    m_next = iconButton(m_pager, QStringLiteral("nextPage"));
    for (QWidget* part : {static_cast<QWidget*>(m_pageSizeLabel), static_cast<QWidget*>(m_pageSize),
                          static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_pageText),
                          static_cast<QWidget*>(m_next)}) {
        pager->addWidget(part);
    }
    content->addSpacing(8);
    content->addWidget(m_pager);
    outer->addWidget(m_content);
    outer->addStretch(1);
    setWidget(m_body);

    // Starts its first load while being constructed, before changed() is connected. Nothing is
    // lost by that, because the refresh() at the end of this constructor reads whatever state the
    // load has reached.
    m_personnel = new ManagementPersonnel(root, shownVenues(), this);

    // refresh() may move the current tab itself; the flag keeps that from being taken for a click,
    // which would start the view afresh. The index is -1 when a tab bar has no current tab.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0) {
            m_personnel->setAudit(index == 1);
        }
    });
    // The comparison skips a text the state already has, because setSearch() also goes back to
    // page 1.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_refreshing && text != m_personnel->search()) {
            m_personnel->setSearch(text);
        }
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        // Checked again at the click although refresh() disables the button, since the root may
        // have become busy after the last redraw.
        if (m_root.busy()) {
            return;
        }
        OwnerMobile* root = &m_root;
        const QJsonObject venue = m_personnel->venue();
        [[maybe_unused]] auto running =
            change([root, venue] { return staff_dialogs::createStaff(*root, venue); });
    });
    connect(m_range, &QPushButton::clicked, this, &ManagementPersonnelPage::pickDates);
    connect(m_clearRange, &QToolButton::clicked, this,
            [this] { m_personnel->setRange(std::nullopt); });
    connect(m_reload, &QToolButton::clicked, this, [this] { m_personnel->reload(); });
    connect(header, &QHeaderView::sectionClicked, this, &ManagementPersonnelPage::headerClicked);
    // Both tabs share this table, so the tab and the column are checked: the first cell opens an
    // account only on the staff tab. The record is read from the model at that moment, which
    // matches the row on screen.
    const auto openFromName = [this](const QModelIndex& index) {
        if (index.isValid() && !m_model->audit() &&
            index.column() == PersonnelTableModel::NameColumn) {
            openEdit(m_model->recordAt(index.row()));
        }
    };
    connect(m_table, &QTableView::clicked, this, openFromName);
    connect(m_table, &QTableView::activated, this, openFromName);
    // activated fires only when the user picks an entry, so the setCurrentIndex() call in
    // refresh() does not come back here and no flag is needed.
    connect(m_pageSize, &QComboBox::activated, this,
            [this](int index) { m_personnel->setPageSize(m_pageSize->itemData(index).toInt()); });
    // Counts from the page shown, not from the requested number. If page 5 was requested but the
    // search leaves 3 pages, page 3 is shown and this goes to 2; counting from 5 would request 4
    // and show page 3 again.
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (m_view.hasPrevious()) {
            m_personnel->setPageNumber(m_view.page - 1);
        }
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_view.hasNext()) {
            m_personnel->setPageNumber(m_view.page + 1);
        }
    });
    connect(m_personnel, &ManagementPersonnel::changed, this, &ManagementPersonnelPage::refresh);
    // The root supplies the venues, language, theme and busy flag that refresh() reads, so its
    // changes need a redraw as well.
    connect(&m_root, &OwnerMobile::changed, this, &ManagementPersonnelPage::refresh);
    workspace_blocks::rememberScroll(this, QStringLiteral("staff"));
    refresh();
}

// Leaves out venues marked archived or demo. A venue without these keys is kept, because toBool()
// on a missing value gives false. The order of the root's list is preserved, which matters because
// the state takes the first venue.
QList<QJsonObject> ManagementPersonnelPage::shownVenues() const {
    QList<QJsonObject> shown;
    for (const QJsonObject& venue : m_root.venues()) {
        if (venue.value(QStringLiteral("archived")).toBool() ||
            venue.value(QStringLiteral("demo")).toBool()) {
            continue;
        }
        shown.append(venue);
    }
    return shown;
}

// Takes the margin of the nearest WorkspacePage above this widget, so the page lines up with its
// shell. Outside a shell it has the layout decided from its own width and the shorter side of the
// window, for example 800 for a window of 1200 by 800.
int ManagementPersonnelPage::pageMargin() const {
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* shell = qobject_cast<WorkspacePage*>(up)) {
            return shell->currentLayout().pageMargin;
        }
    }
    const QSize window = this->window()->size();
    return OwnerWorkspace::decideLayout(m_root.layout(), width(),
                                        std::min(window.width(), window.height()))
        .pageMargin;
}

void ManagementPersonnelPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The margin can depend on the width, so a new width needs a redraw; a change of height alone
    // is ignored here.
    if (event->oldSize().width() != event->size().width()) {
        refresh();
    }
}

// Brings the widgets in line with the state and the root. It can be called at any time and as
// often as needed: it reads the current values and keeps nothing of its own but m_view and the key
// of the row buttons.
void ManagementPersonnelPage::refresh() {
    if (m_refreshing) {
        return;
    }
    // Set before setVenues(), which can emit changed() and so call this method again. That inner
    // call returns at once, and nothing is missed because the values below are read only after
    // setVenues() has finished.
    m_refreshing = true;
    // The venues may have changed with the dashboard; another venue starts afresh.
    m_personnel->setVenues(shownVenues());

    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const int margin = pageMargin();
    m_body->layout()->setContentsMargins(margin, margin, margin, margin);
    m_heading->setText(m_root.t(QStringLiteral("Xodimlar")));
    const bool hasVenue = !m_personnel->venueId().isEmpty();
    m_noVenue->setVisible(!hasVenue);
    m_noVenue->setText(m_root.t(QStringLiteral("Hozircha joylar yo‘q.")));
    m_content->setVisible(hasVenue);
    m_venueName->setText(value(m_personnel->venue(), QStringLiteral("name")));

    const bool audit = m_personnel->audit();
    m_tabs->setTabText(0, m_root.t(QStringLiteral("Xodimlar va rollar")));
    m_tabs->setTabText(1, m_root.t(QStringLiteral("Audit jurnali")));
    if (m_tabs->currentIndex() != (audit ? 1 : 0)) {
        m_tabs->setCurrentIndex(audit ? 1 : 0);
    }

    m_create->setVisible(!audit);
    m_create->setText(m_root.t(QStringLiteral("Xodim yaratish")));
    m_create->setIcon(material_icons::icon(QStringLiteral("person_add"), theme.colors.onPrimary));
    m_create->setEnabled(!m_root.busy());
    const QString searchLabel = m_root.t(QStringLiteral("Qidirish"));
    m_search->setPlaceholderText(searchLabel);
    m_search->setAccessibleName(searchLabel);
    m_search->actions().value(0)->setIcon(
        material_icons::icon(QStringLiteral("search"), theme.colors.onSurfaceVariant));
    // Writes only a differing text, such as after the state cleared the search. Setting the same
    // text on each redraw would move the cursor to the end while the user is typing.
    if (m_search->text() != m_personnel->search()) {
        m_search->setText(m_personnel->search());
    }
    m_range->setVisible(audit);
    // rangeText() is used only when a range is set, when it consists of dates; the word for no
    // range goes through the translation instead.
    m_range->setText(m_personnel->range() ? m_personnel->rangeText()
                                          : m_root.t(QStringLiteral("Davr")));
    m_range->setAccessibleName(m_range->text());
    m_range->setToolTip(m_root.t(QStringLiteral("Davr")));
    m_range->setIcon(material_icons::icon(QStringLiteral("date_range"), theme.colors.primary));
    m_clearRange->setVisible(audit && m_personnel->range().has_value());
    label(m_clearRange, m_root.t(QStringLiteral("Tozalash")));
    m_clearRange->setIcon(material_icons::icon(QStringLiteral("clear"), theme.colors.primary));
    label(m_reload, m_root.t(QStringLiteral("Yangilash")));
    m_reload->setIcon(material_icons::icon(QStringLiteral("refresh"), theme.colors.primary));

    const ManagementPersonnel::LoadState state = m_personnel->loadState();
    m_progress->setVisible(state == ManagementPersonnel::LoadState::Waiting);
    m_error->setVisible(state == ManagementPersonnel::LoadState::Failed);
    m_error->setText(m_root.t(m_personnel->loadError()));
    m_note->setVisible(m_personnel->limitNoteShown());
    m_note->setText(m_root.t(QStringLiteral("So‘nggi 100 ta yozuv ko‘rsatiladi.")));

    const bool loaded = state == ManagementPersonnel::LoadState::Loaded;
    // Until the lists are loaded an empty view stands in: no rows, page 1 of 1. It empties the
    // table and disables both pager buttons, so rows of an earlier load do not linger during a
    // reload or after a failure.
    m_view = loaded ? m_personnel->table() : personnel::TableView();
    m_empty->setVisible(loaded && m_view.count == 0);
    m_empty->setText(m_view.empty.isEmpty() ? QString() : m_root.t(m_view.empty));
    m_card->setVisible(loaded && m_view.count > 0);
    m_pager->setVisible(loaded && m_view.count > 0);
    refreshTable(m_view);

    m_pageSizeLabel->setText(m_root.t(QStringLiteral("Bir sahifada")));
    m_pageSize->setAccessibleName(m_pageSizeLabel->text());
    const int sizeIndex = m_pageSize->findData(m_personnel->pageSize());
    if (m_pageSize->currentIndex() != sizeIndex) {
        m_pageSize->setCurrentIndex(sizeIndex);
    }
    label(m_previous, m_root.t(QStringLiteral("Oldingi sahifa")));
    label(m_next, m_root.t(QStringLiteral("Keyingi sahifa")));
    m_previous->setIcon(material_icons::icon(QStringLiteral("chevron_left"), theme.colors.primary));
    m_next->setIcon(material_icons::icon(QStringLiteral("chevron_right"), theme.colors.primary));
    m_previous->setEnabled(m_view.hasPrevious());
    m_next->setEnabled(m_view.hasNext());
    m_pageText->setText(m_view.pagerText());
    m_refreshing = false;
}

// Gives the model its rows first and measures afterwards, because the column widths, row heights
// and the final table height depend on the new contents. Changing the tab also changes the column
// count between six and five.
void ManagementPersonnelPage::refreshTable(const personnel::TableView& view) {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const bool audit = m_personnel->audit();
    QStringList titles;
    for (const QString& title : personnel::columnTitles(audit)) {
        titles.append(m_root.t(title));
    }
    m_model->setLinkColor(theme.colors.primary);
    m_model->setRows(view.rows, audit, titles);
    m_table->setAccessibleName(
        m_root.t(audit ? QStringLiteral("Audit jurnali") : QStringLiteral("Xodimlar va rollar")));

    QHeaderView* header = m_table->horizontalHeader();
    const Qt::SortOrder order = m_personnel->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The header turns its own arrow when clicked, before the state has decided anything. This
    // sets it back to the state's column and direction, and also shows the order chosen by a fresh
    // start, such as newest first on the audit tab.
    if (header->sortIndicatorSection() != m_personnel->sortColumn() ||
        header->sortIndicatorOrder() != order) {
        header->setSortIndicator(m_personnel->sortColumn(), order);
    }

    // The action buttons follow the rows, their texts and the theme.
    QString key = QString::number(audit) + m_root.language() + m_root.appearance();
    for (const personnel::Row& row : view.rows) {
        key += QChar(0x1F) + value(row.data, QStringLiteral("id")) + u':' +
               value(row.data, QStringLiteral("role"));
    }
    if (key != m_actionsKey) {
        m_actionsKey = key;
        placeRowActions();
    }

    // The page scrolls; the table shows all the rows of its page.
    m_table->resizeRowsToContents();
    m_table->resizeColumnsToContents();
    const int scrollBar = m_table->horizontalScrollBar()->isVisible()
                              ? m_table->horizontalScrollBar()->sizeHint().height()
                              : 0;
    // Adds up the header, the rows, both frame edges, a visible horizontal bar and 2 spare pixels.
    // With a header of 28, ten rows of 30, a frame of 1 and no bar that is 28 + 300 + 2 + 0 + 2 =
    // 332.
    m_table->setFixedHeight(header->sizeHint().height() + m_table->verticalHeader()->length() +
                            2 * m_table->frameWidth() + scrollBar + 2);
    // The column's height-for-width is cached by the page's layout: tell it
    // the card grew or shrank.
    for (QWidget* box : {static_cast<QWidget*>(m_card), m_content}) {
        box->layout()->invalidate();
        box->updateGeometry();
    }
}

// Puts a settings and a reset button into the last cell of each staff row. The audit tab has no
// such column, so there is nothing to place there. The model must already hold the page's rows, as
// the records are read from it.
void ManagementPersonnelPage::placeRowActions() {
    if (m_model->audit()) {
        return;
    }
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QJsonObject staff = m_model->recordAt(row);
        auto* cell = new QWidget();
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        QToolButton* settings = iconButton(cell, QStringLiteral("staffSettings"));
        label(settings, m_root.t(QStringLiteral("Xodim akkaunti sozlamalari")));
        settings->setIcon(
            material_icons::icon(QStringLiteral("manage_accounts"), theme.colors.primary));
        QToolButton* reset = iconButton(cell, QStringLiteral("staffReset"));
        label(reset, m_root.t(QStringLiteral("Parolni tiklash")));
        reset->setIcon(material_icons::icon(QStringLiteral("key"), theme.colors.primary));
        // An account without a role at this venue cannot have its password reset from here, while
        // its settings stay open so that a role can be given.
        reset->setEnabled(!value(staff, QStringLiteral("role")).isEmpty());
        layout->addWidget(settings);
        layout->addWidget(reset);
        layout->addStretch(1);
        // The handlers keep a copy of the record, not the row number, so a button acts on the
        // account it was made for even if the rows have been reordered.
        connect(settings, &QToolButton::clicked, this, [this, staff] { openEdit(staff); });
        connect(reset, &QToolButton::clicked, this, [this, staff] { openReset(staff); });
        // Replaces (and deletes) the widget the cell held before.
        m_table->setIndexWidget(m_model->index(row, PersonnelTableModel::ActionsColumn), cell);
    }
}

// Gives null for a row outside the page and on the audit tab: the model then returns an invalid
// index, for which the view has no widget.
QToolButton* ManagementPersonnelPage::settingsButton(int row) const {
    QWidget* cell = m_table->indexWidget(m_model->index(row, PersonnelTableModel::ActionsColumn));
    return cell ? cell->findChild<QToolButton*>(QStringLiteral("staffSettings")) : nullptr;
}

QToolButton* ManagementPersonnelPage::resetButton(int row) const {
    QWidget* cell = m_table->indexWidget(m_model->index(row, PersonnelTableModel::ActionsColumn));
    return cell ? cell->findChild<QToolButton*>(QStringLiteral("staffReset")) : nullptr;
}

// Runs a dialog and reloads the lists if it reports a change; a dismissed dialog answers false and
// costs no request. The page may be destroyed while the dialog is awaited, so members are reached
// only through the guarded pointer afterwards. Callers drop the returned task, which does not stop
// the coroutine.
QCoro::Task<> ManagementPersonnelPage::change(std::function<QCoro::Task<bool>()> flow) {
    QPointer<ManagementPersonnelPage> self(this);
    const bool changed = co_await flow();
    if (changed && self) {
        self->m_personnel->reload();
    }
}

// The flow captures the root, the venue and the account but not the page, so it does not depend on
// the page staying alive. The venue is the one selected at opening, and a later change of
// selection does not redirect the dialog.
void ManagementPersonnelPage::openEdit(const QJsonObject& staff) {
    OwnerMobile* root = &m_root;
    const QJsonObject venue = m_personnel->venue();
    [[maybe_unused]] auto running =
        change([root, venue, staff] { return staff_dialogs::editStaff(*root, venue, staff); });
}

// Follows the same pattern as openEdit(), with copies of both records held by the flow.
void ManagementPersonnelPage::openReset(const QJsonObject& staff) {
    OwnerMobile* root = &m_root;
    const QJsonObject venue = m_personnel->venue();
    [[maybe_unused]] auto running = change(
        [root, venue, staff] { return staff_dialogs::resetStaffPassword(*root, venue, staff); });
}

void ManagementPersonnelPage::pickDates() {
    QPointer<ManagementPersonnelPage> self(this);
    // The lambda captures nothing and takes what it needs as parameters, because those are copied
    // into the coroutine's frame. Captures would live in the lambda object, which is gone once
    // pickDates() returns while the dialog is still open.
    auto picking = [](QPointer<ManagementPersonnelPage> page, OwnerMobile* root,
                      std::optional<personnel::DateRange> initial) -> QCoro::Task<> {
        const std::optional<personnel::DateRange> chosen =
            co_await chooseDateRange(*root, initial, page);
        // A dismissed dialog leaves the range as it was; clearing it is the job of the separate
        // clear button.
        if (chosen && page) {
            page->m_personnel->setRange(chosen);
        }
    };
    [[maybe_unused]] auto running = picking(self, &m_root, m_personnel->range());
}

// Receives a click after the header has already moved its arrow. For a sortable column the redraw
// comes through the state's changed().
void ManagementPersonnelPage::headerClicked(int section) {
    if (section < 0 || section >= personnel::kSortableColumns) {
        // "Amallar" does not sort; the arrow stays where the order is.
        refresh();
        return;
    }
    // A second click on the sorted column reverses it, and another column starts ascending: with
    // column 0 ascending, clicking 0 gives descending, and clicking 2 after that gives column 2
    // ascending.
    const bool ascending = section == m_personnel->sortColumn() ? !m_personnel->ascending() : true;
    m_personnel->sortBy(section, ascending);
}
