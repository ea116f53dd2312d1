/*
 * Builds the finance page's widgets once, then keeps rewriting their texts, values and visibility
 * from the ManagementFinance object it owns. User input goes into that object's setters, and its
 * changed signal leads back to showFinance, which updates the header and then shows the overview
 * cards, the journal or a message. While such a pass runs, m_showing is set, so that fields filled
 * by the page do not send their text back as user input. The build step must come before the first
 * showFinance, which writes to the widgets it makes. The journal pass also leaves its page in
 * m_page, from which the pager buttons work out where to go.
 */
#include "finance/ui/management_finance_page.h"

#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/choose_day.h"
#include "core/ui/flow_layout.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <map>

using workspace_blocks::KeyedSlot;

namespace {

// Plain text format shows venue names and server messages literally, even when they contain
// something like markup. The object name is what style rules and findChild lookups go by. Wrapping
// is on by default; the pager's labels turn it off again.
QLabel* plainLabel(QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

QPushButton* outlinedButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("outlined"));
    return button;
}

// Shared by the drop-downs and the amount fields, so that the wrapped filters line up in even
// columns.
constexpr int kControlWidth = 184;
constexpr int kCardWidth = 220;

} // namespace

// --- Journal view ---------------------------------------------------------------------

FinanceJournalView::FinanceJournalView(QWidget* parent) : QTableView(parent) {
    // Single cells can be selected, in blocks or scattered, and selectedText turns whatever is
    // selected into text.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    verticalHeader()->hide();
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The page does the vertical scrolling: showJournal gives the table the full height of its
    // rows, so a bar of its own would have nothing to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Gives the selection as tab-separated text, one line per row. The selection model lists cells in
// no useful order, so they are sorted by row and then by column first. Columns that are not
// selected leave no gap: with A and C selected in row 0 and B in row 1, the result is "A", tab,
// "C", newline, "B".
QString FinanceJournalView::selectedText() const {
    // A view has no selection model until a model is set; that case gives an empty text, just as
    // an empty selection does.
    QModelIndexList cells =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QStringList lines;
    // No cell has row -1, so the first cell opens a line and lines.last() is never called on an
    // empty list.
    int row = -1;
    for (const QModelIndex& cell : cells) {
        if (cell.row() != row) {
            lines.append(QString());
            row = cell.row();
        } else {
            lines.last() += QLatin1Char('\t');
        }
        lines.last() += cell.data().toString();
    }
    return lines.join(QLatin1Char('\n'));
}

// The base class would copy only the current cell, so Copy is taken over here for the whole
// selection. With nothing selected the clipboard keeps its content, but the key still counts as
// handled. Other keys keep their usual table behaviour.
void FinanceJournalView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        if (!text.isEmpty()) {
            QApplication::clipboard()->setText(text);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// --- Page -------------------------------------------------------------------------------

ManagementFinancePage::ManagementFinancePage(OwnerMobile& root, QWidget* parent)
    : QScrollArea(parent), m_root(root), m_finance(new ManagementFinance(root, this)) {
    setObjectName(QStringLiteral("page-finance"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    build();
    // Connected before the first request starts, so that no change it reports is missed.
    connect(m_finance, &ManagementFinance::changed, this, &ManagementFinancePage::showFinance);
    workspace_blocks::rememberScroll(this, QStringLiteral("finance"));
    // The venue has to be settled before the request that depends on it. The result is ignored
    // here because a reload follows in either case.
    m_finance->followVenues();
    reload();
    // Fills in the texts at once, without waiting for a change signal; until now the widgets have
    // no wording.
    showFinance();
}

// Creates each widget once and leaves translated texts and themed icons to the show methods, so a
// change of language or theme needs no rebuilding. The signals are connected last, after the
// widgets have their initial content.
void ManagementFinancePage::build() {
    // Made without a parent because setWidget, at the end of the layout work, hands it to the
    // scroll area.
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("financePage"));
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(12);

    auto* heading = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = plainLabel(body, QStringLiteral("pageTitle"));
    m_title->setProperty("role", QStringLiteral("headlineSmall"));
    titles->addWidget(m_title);
    m_venueName = plainLabel(body, QStringLiteral("financeVenue"));
    m_venueName->setProperty("role", QStringLiteral("label"));
    titles->addWidget(m_venueName);
    heading->addLayout(titles, 1);
    m_reload = new QToolButton(body);
    m_reload->setObjectName(QStringLiteral("financeReload"));
    m_reload->setAutoRaise(true);
    m_reload->setIconSize(QSize(24, 24));
    heading->addWidget(m_reload, 0, Qt::AlignTop);
    outer->addLayout(heading);

    m_tabs = new QTabBar(body);
    m_tabs->setObjectName(QStringLiteral("financeTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    // The tabs start without text; showHeader names them in the current language. Adding the first
    // one also selects it, which goes unnoticed because currentChanged is connected only further
    // down.
    for (int i = 0; i < financeTabNames().size(); ++i) {
        m_tabs->addTab(QString());
    }
    outer->addWidget(m_tabs);

    m_progress = new QProgressBar(body);
    m_progress->setObjectName(QStringLiteral("financeProgress"));
    // An empty range makes the bar a busy indicator, as there is no progress figure to show.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    outer->addWidget(m_progress);
    m_message = plainLabel(body, QStringLiteral("financeMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(m_message);
    m_demo = plainLabel(body, QStringLiteral("financeDemo"));
    m_demo->setProperty("role", QStringLiteral("titleMedium"));
    outer->addWidget(m_demo);

    // Overview: one card per figure, wrapped.
    m_overview = new QWidget(body);
    m_overview->setObjectName(QStringLiteral("financeOverview"));
    auto* cards = new FlowLayout(m_overview, 12, 12);
    // An empty answer is enough to learn how many figures there are. The number of cards is fixed
    // here, and showOverview later fills them by position.
    for (int i = 0; i < financeOverview({}).size(); ++i) {
        auto* card = new QFrame(m_overview);
        card->setProperty("role", QStringLiteral("card"));
        card->setFixedWidth(kCardWidth);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->setSpacing(6);
        // Each card uses the same two label names, so they must be looked up from the card itself
        // and not from the page.
        QLabel* label = plainLabel(card, QStringLiteral("cardLabel"));
        label->setProperty("role", QStringLiteral("label"));
        QLabel* value = plainLabel(card, QStringLiteral("cardValue"));
        value->setProperty("role", QStringLiteral("titleMedium"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        layout->addWidget(value);
        cards->addWidget(card);
        m_cards.append(card);
    }
    outer->addWidget(m_overview);

    // Journal.
    m_journal = new QWidget(body);
    m_journal->setObjectName(QStringLiteral("financeJournal"));
    auto* journal = new QVBoxLayout(m_journal);
    journal->setContentsMargins(0, 0, 0, 0);
    journal->setSpacing(10);
    auto* tools = new QHBoxLayout();
    tools->setSpacing(8);
    m_search = new QLineEdit(m_journal);
    m_search->setObjectName(QStringLiteral("financeSearch"));
    m_search->setProperty("workspaceSearch", true);
    m_search->setClearButtonEnabled(true);
    // The icon is left empty because its colour comes from the theme; showJournal sets it through
    // the field's first action.
    m_search->addAction(QIcon(), QLineEdit::LeadingPosition)
        ->setObjectName(QStringLiteral("searchIcon"));
    tools->addWidget(m_search, 1);
    m_period = outlinedButton(m_journal, QStringLiteral("financePeriod"));
    tools->addWidget(m_period);
    m_filtersToggle = outlinedButton(m_journal, QStringLiteral("financeFiltersToggle"));
    m_filtersToggle->setCheckable(true);
    tools->addWidget(m_filtersToggle);
    journal->addLayout(tools);

    m_filterPanel = new QWidget(m_journal);
    m_filterPanel->setObjectName(QStringLiteral("financeFilters"));
    auto* filters = new FlowLayout(m_filterPanel, 8, 10);
    // Empty places for the drop-downs. Their choices and wording depend on the state and the
    // language, so placeSelect fills them during a showing pass.
    m_statusSlot = new KeyedSlot(m_filterPanel);
    m_sourceSlot = new KeyedSlot(m_filterPanel);
    m_actionSlot = new KeyedSlot(m_filterPanel);
    m_minAmount = new QLineEdit(m_filterPanel);
    m_minAmount->setObjectName(QStringLiteral("financeMinAmount"));
    m_maxAmount = new QLineEdit(m_filterPanel);
    m_maxAmount->setObjectName(QStringLiteral("financeMaxAmount"));
    for (QLineEdit* field : {m_minAmount, m_maxAmount}) {
        // Takes up to 15 digits and no sign, space or separator, so a typed amount fits in a
        // 64-bit integer. Empty text is valid too, which lets the user clear a limit.
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,15}")), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setFixedWidth(kControlWidth);
    }
    m_clearRange = outlinedButton(m_filterPanel, QStringLiteral("financeClearRange"));
    for (QWidget* control :
         {static_cast<QWidget*>(m_statusSlot), static_cast<QWidget*>(m_sourceSlot),
          static_cast<QWidget*>(m_actionSlot), static_cast<QWidget*>(m_minAmount),
          static_cast<QWidget*>(m_maxAmount), static_cast<QWidget*>(m_clearRange)}) {
        filters->addWidget(control);
    }
    journal->addWidget(m_filterPanel);

    m_totals = plainLabel(m_journal, QStringLiteral("financeTotals"));
    m_totals->setProperty("role", QStringLiteral("titleMedium"));
    journal->addWidget(m_totals);
    m_empty = plainLabel(m_journal, QStringLiteral("financeEmpty"));
    journal->addWidget(m_empty);
    m_table = new FinanceJournalView(m_journal);
    m_table->setObjectName(QStringLiteral("financeTable"));
    m_model = new FinanceJournalModel(m_table);
    m_table->setModel(m_model);
    QHeaderView* header = m_table->horizontalHeader();
    // A click only reports its section; the sorting itself is done on the journal's rows in
    // showJournal, not by the table view.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    journal->addWidget(m_table);

    m_pager = new QWidget(m_journal);
    m_pager->setObjectName(QStringLiteral("financePager"));
    auto* pager = new FlowLayout(m_pager, 8, 8);
    m_pageSizeLabel = plainLabel(m_pager);
    m_pageSizeLabel->setWordWrap(false);
    m_pageSize = new QComboBox(m_pager);
    m_pageSize->setObjectName(QStringLiteral("financePageSize"));
    for (int size : financePageSizes()) {
        // The size is also stored as item data, so that reading and finding an entry does not
        // depend on its displayed text.
        m_pageSize->addItem(QString::number(size), size);
    }
    m_previous = new QToolButton(m_pager);
    m_previous->setObjectName(QStringLiteral("financePrevious"));
    m_pageText = plainLabel(m_pager, QStringLiteral("financePageText"));
    m_pageText->setWordWrap(false);
    m_next = new QToolButton(m_pager);
    m_next->setObjectName(QStringLiteral("financeNext"));
    for (QWidget* part : {static_cast<QWidget*>(m_pageSizeLabel), static_cast<QWidget*>(m_pageSize),
                          static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_pageText),
                          static_cast<QWidget*>(m_next)}) {
        pager->addWidget(part);
    }
    journal->addWidget(m_pager);
    outer->addWidget(m_journal);
    // Takes up the spare height, so that short content stays at the top of the page.
    outer->addStretch(1);
    setWidget(body);

    connect(m_reload, &QToolButton::clicked, this, &ManagementFinancePage::reload);
    // Both the user and showHeader can change the current tab. The m_showing check lets only the
    // user's change through to the state; the search and amount fields below use the same check.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_showing) {
            m_finance->setTab(tab);
        }
    });
    // textChanged, so that text set by assistive technology filters like typing.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing) {
            m_finance->setSearch(text);
        }
    });
    connect(m_minAmount, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing) {
            m_finance->setMinAmount(text);
        }
    });
    connect(m_maxAmount, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing) {
            m_finance->setMaxAmount(text);
        }
    });
    connect(m_period, &QPushButton::clicked, this, &ManagementFinancePage::pickDates);
    connect(m_filtersToggle, &QPushButton::clicked, this, [this] { m_finance->toggleFilters(); });
    connect(m_clearRange, &QPushButton::clicked, this, [this] { m_finance->clearRange(); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // The click gives a position, while sorting goes by the column's key. The range check
        // keeps a section without a matching model column from being looked up.
        if (section >= 0 && section < m_model->columns().size()) {
            m_finance->sortBy(m_model->columns().at(section).key);
        }
    });
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so this
    // handler needs no m_showing check.
    connect(m_pageSize, &QComboBox::activated, this,
            [this](int index) { m_finance->setPageSize(m_pageSize->itemData(index).toInt()); });
    connect(m_previous, &QToolButton::clicked, this, [this] {
        // Uses the page last computed by showJournal, not the number stored in the state, so a
        // step starts from what is on screen.
        if (m_page.hasPrevious()) {
            m_finance->setPage(m_page.current - 1);
        }
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_page.hasNext()) {
            m_finance->setPage(m_page.current + 1);
        }
    });
}

// Asks for new data only when followVenues reports a need for it. The widgets are rewritten in
// either case, since the language or the theme may be what changed.
void ManagementFinancePage::refresh() {
    if (m_finance->followVenues()) {
        reload();
    }
    showFinance();
}

// The returned task can be dropped: a QCoro coroutine starts at once and runs on without it. The
// page learns of the outcome through the changed signal.
void ManagementFinancePage::reload() {
    [[maybe_unused]] auto loading = m_finance->refresh();
}

// Lets the user pick the journal's period. It does nothing until a request has been answered.
void ManagementFinancePage::pickDates() {
    if (m_finance->request() != ManagementFinance::Request::Answered) {
        return;
    }
    // The pointers are parameters and not captures because the lambda object is gone once
    // pickDates returns, while a coroutine keeps its own copies of its parameters across co_await.
    const auto pick = [](QPointer<ManagementFinancePage> page,
                         QPointer<ManagementFinance> finance) -> QCoro::Task<> {
        const std::optional<DayRange> range =
            co_await chooseDayRange(finance->root(), finance->rangeFirst(), finance->rangeLast(),
                                    finance->rangeStart(), finance->rangeEnd(), page);
        // The page or its finance object may have been destroyed while the picker was open; the
        // QPointers are then null and the choice is dropped. Without a returned range the old
        // period stays.
        if (range && page && finance) {
            finance->setRange(range->first, range->last);
        }
    };
    [[maybe_unused]] auto picking =
        pick(QPointer<ManagementFinancePage>(this), QPointer<ManagementFinance>(m_finance));
}

// Brings all widgets in line with the state. A changed signal that arrives during the pass returns
// at once instead of starting a nested one. The flag is cleared here and not in showState, which
// may return early.
void ManagementFinancePage::showFinance() {
    if (m_showing) {
        return;
    }
    m_showing = true;
    showHeader();
    showState();
    m_showing = false;
}

void ManagementFinancePage::showHeader() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    m_title->setText(m_root.t(QStringLiteral("Moliya")));
    const QList<QJsonObject> venues = m_finance->venues();
    // The name is shown only when there is exactly one venue; with none or several the label is
    // emptied and hidden.
    m_venueName->setVisible(venues.size() == 1);
    m_venueName->setText(venues.size() == 1 ? value(venues.first(), QStringLiteral("name"))
                                            : QString());
    const QString reload = m_root.t(QStringLiteral("Yangilash"));
    m_reload->setToolTip(reload);
    m_reload->setAccessibleName(reload);
    m_reload->setIcon(material_icons::icon(QStringLiteral("refresh"), theme.colors.primary));
    // Disabled during a request, so that a second one cannot be started from here, and also while
    // there is no venue to ask about.
    m_reload->setEnabled(m_finance->request() != ManagementFinance::Request::Pending &&
                         !m_finance->venueId().isEmpty());
    const QStringList names = financeTabNames();
    for (int i = 0; i < names.size(); ++i) {
        m_tabs->setTabText(i, m_root.t(names[i]));
    }
    if (m_tabs->currentIndex() != m_finance->tab()) {
        m_tabs->setCurrentIndex(m_finance->tab());
    }
}

// Decides which parts are visible. A missing venue comes first: it hides the progress bar, the
// demo note and the body, and its message replaces any error text. Otherwise a pending request
// shows the bar, a failed one its error, and an answered one the body.
void ManagementFinancePage::showState() {
    const ManagementFinance::Request request = m_finance->request();
    const bool answered = request == ManagementFinance::Request::Answered;
    const bool noVenue = m_finance->venueId().isEmpty();
    m_progress->setVisible(request == ManagementFinance::Request::Pending && !noVenue);
    QString message;
    if (noVenue) {
        message = m_root.t(QStringLiteral("Hozircha joylar yo‘q."));
    } else if (request == ManagementFinance::Request::Failed) {
        message = m_root.t(m_finance->errorText());
    }
    m_message->setText(message);
    m_message->setProperty("role", request == ManagementFinance::Request::Failed
                                       ? QStringLiteral("error")
                                       : QStringLiteral("message"));
    m_message->setVisible(!message.isEmpty());
    const bool demo = answered && m_finance->answer().value(QStringLiteral("demo")).toBool();
    m_demo->setText(m_root.t(QStringLiteral("Demo hisob-kitoblari")));
    m_demo->setVisible(demo && !noVenue);
    const bool body = answered && !noVenue;
    m_overview->setVisible(body && m_finance->tab() == financeTab::overview);
    // One journal widget serves all tabs except the overview; the columns, rows and filters are
    // changed to suit the tab.
    m_journal->setVisible(body && m_finance->tab() != financeTab::overview);
    // Without an answer the hidden cards and table are left as they are, and the next answered
    // pass rewrites the part it shows.
    if (!body) {
        return;
    }
    if (m_finance->tab() == financeTab::overview) {
        showOverview();
    } else {
        showJournal();
    }
}

void ManagementFinancePage::showOverview() {
    const QList<FinanceCard> figures = financeOverview(m_finance->answer());
    // Cards and figures are matched by position. The double limit keeps the loop inside both lists
    // should their lengths ever differ.
    for (int i = 0; i < figures.size() && i < m_cards.size(); ++i) {
        QFrame* card = m_cards[i];
        card->setObjectName(QStringLiteral("financeCard-") + figures[i].key);
        card->findChild<QLabel*>(QStringLiteral("cardLabel"))->setText(m_root.t(figures[i].label));
        card->findChild<QLabel*>(QStringLiteral("cardValue"))
            ->setText(m_root.amount(figures[i].value));
    }
}

// Reads the texts back from the labels, so it returns what the cards show, as label, newline and
// value. Before the first overview pass both parts are empty.
QStringList ManagementFinancePage::overviewTexts() const {
    QStringList texts;
    for (QFrame* card : m_cards) {
        texts.append(card->findChild<QLabel*>(QStringLiteral("cardLabel"))->text() +
                     QLatin1Char('\n') +
                     card->findChild<QLabel*>(QStringLiteral("cardValue"))->text());
    }
    return texts;
}

// The line last written by showJournal; empty until a journal has been shown.
QString ManagementFinancePage::totalsText() const {
    return m_totals->text();
}

// Puts a drop-down into its slot under a key that describes it, so that an unchanged one can stay
// in place during the frequent passes.
void ManagementFinancePage::placeSelect(KeyedSlot* slot, const QString& label, const QString& value,
                                        const Options& options,
                                        std::function<void(const QString&)> onChange) {
    QStringList keys;
    for (const auto& option : options) {
        keys.append(option.first);
    }
    // A new drop-down for another value, language or list of choices.
    const QString key = workspace_blocks::SelectField::slotKey(label, value) + QChar(0x1F) +
                        m_root.language() + QChar(0x1F) + keys.join(QChar(0x1E));
    // The builder refers to local variables and moves onChange away, so it must run inside this
    // call and no more than once.
    slot->place(key, [&](QWidget* parent) -> QWidget* {
        workspace_blocks::Options choices;
        for (const auto& option : options) {
            choices.append({option.first, option.second});
        }
        QWidget* field = workspace_blocks::select(m_root, label, value, choices,
                                                  std::move(onChange), true, parent);
        field->setFixedWidth(kControlWidth);
        return field;
    });
}

void ManagementFinancePage::showFilters() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const bool open = m_finance->filtersOpen();
    const QString filters = m_root.t(QStringLiteral("Filtrlar"));
    m_filtersToggle->setText(filters);
    m_filtersToggle->setAccessibleName(filters);
    m_filtersToggle->setChecked(open);
    m_filtersToggle->setIcon(material_icons::icon(
        open ? QStringLiteral("expand_less") : QStringLiteral("tune"), theme.colors.primary));
    m_filterPanel->setVisible(open);

    const bool movements = m_finance->tab() == financeTab::movements;
    ManagementFinance* finance = m_finance;
    // Movements are filtered by action, the other journal tabs by status and source, so only the
    // matching drop-downs are shown and filled.
    m_statusSlot->setVisible(!movements);
    m_sourceSlot->setVisible(!movements);
    m_actionSlot->setVisible(movements);
    if (movements) {
        // The choices come from the rows of the current answer, so a new answer can change the
        // list and, through the slot's key, replace the drop-down.
        placeSelect(m_actionSlot, QStringLiteral("Amal"), m_finance->actionFilter(),
                    financeActionOptions(journalRows(m_finance->answer(), financeTab::movements)),
                    [finance](const QString& key) { finance->setActionFilter(key); });
    } else {
        placeSelect(m_statusSlot, QStringLiteral("Holat"), m_finance->statusFilter(),
                    financeStatusOptions(),
                    [finance](const QString& key) { finance->setStatusFilter(key); });
        placeSelect(m_sourceSlot, QStringLiteral("Manba"), m_finance->sourceFilter(),
                    financeSourceOptions(),
                    [finance](const QString& key) { finance->setSourceFilter(key); });
    }
    const std::pair<QLineEdit*, std::pair<const char*, QString>> amounts[] = {
        {m_minAmount, {"Minimum summa", m_finance->minAmount()}},
        {m_maxAmount, {"Maksimum summa", m_finance->maxAmount()}},
    };
    for (const auto& [field, setUp] : amounts) {
        const QString label = m_root.t(QString::fromUtf8(setUp.first));
        field->setPlaceholderText(label);
        field->setAccessibleName(label);
        // Setting even the same text would move the cursor to the end, which would disturb someone
        // typing in the middle of an amount.
        if (field->text() != setUp.second) {
            field->setText(setUp.second);
        }
    }
    const bool range = m_finance->rangeFirst().has_value();
    m_clearRange->setVisible(range);
    m_clearRange->setText(m_root.t(QStringLiteral("Davrni tozalash")));
    m_clearRange->setIcon(material_icons::icon(QStringLiteral("clear"), theme.colors.primary));
}

// Fills the journal from top to bottom: search and period, filters, totals, table, pager. The
// order matters within the table part, where the rows must be set before they are measured and
// measured before the height is fixed.
void ManagementFinancePage::showJournal() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const QString search = m_root.t(QStringLiteral("Qidirish"));
    m_search->setPlaceholderText(search);
    m_search->setAccessibleName(search);
    m_search->actions().value(0)->setIcon(
        material_icons::icon(QStringLiteral("search"), theme.colors.onSurfaceVariant));
    if (m_search->text() != m_finance->search()) {
        m_search->setText(m_finance->search());
    }
    const std::optional<QDate> first = m_finance->rangeFirst();
    const std::optional<QDate> last = m_finance->rangeLast();
    const QString period = m_root.t(QStringLiteral("Davr"));
    // The button shows the chosen dates only when both ends are known, and the plain word
    // otherwise. Its accessible name stays the plain word.
    m_period->setText(first && last ? dayText(first->startOfDay(Qt::UTC)) + QStringLiteral(" – ") +
                                          dayText(last->startOfDay(Qt::UTC))
                                    : period);
    m_period->setAccessibleName(period);
    m_period->setIcon(material_icons::icon(QStringLiteral("date_range"), theme.colors.primary));
    m_period->setEnabled(!m_root.busy());
    showFilters();

    const FinanceJournal& journal = m_finance->journal();
    // Positions point into the journal's rows, already filtered and in sort order. The count, the
    // sum and the table page are all taken from this one list, so they agree with each other.
    const std::vector<int> positions =
        journal.filtered(m_finance->filter(), m_finance->sortKey(), m_finance->ascending());
    m_page = financePage(int(positions.size()), m_finance->page(), m_finance->pageSize());
    const Translate t = [this](const QString& text) { return m_root.t(text); };
    // Count and sum cover all rows that pass the filter, not just those on the visible page, so
    // turning pages does not change them.
    m_totals->setText(m_root.t(QStringLiteral("Jami")) + QStringLiteral(" · ") +
                      QString::number(m_page.count) + QStringLiteral(" · ") +
                      m_root.amount(journal.sum(positions)));
    const bool empty = m_page.count == 0;
    m_empty->setText(m_root.t(QStringLiteral("Hozircha yozuv topilmadi.")));
    m_empty->setVisible(empty);
    m_table->setVisible(!empty);
    m_pager->setVisible(!empty);
    const bool changed = m_model->setPage(journal, positions, m_page, t, theme.colors.surface);

    QHeaderView* header = m_table->horizontalHeader();
    const QString sortKey = m_finance->effectiveSortKey();
    for (int i = 0; i < m_model->columns().size(); ++i) {
        if (m_model->columns().at(i).key == sortKey) {
            const Qt::SortOrder order =
                m_finance->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
            // The header flips its arrow by itself on a click; this puts it back in line with the
            // state where the two differ.
            if (header->sortIndicatorSection() != i || header->sortIndicatorOrder() != order) {
                header->setSortIndicator(i, order);
            }
        }
    }
    // The page scrolls; the table shows all the rows of its page. Rows are
    // measured again only for new cells, a new width or a new font (the
    // interface size).
    const std::pair<int, QString> sizedFor(m_table->viewport()->width(),
                                           m_table->font().toString());
    if (changed || sizedFor != m_rowsSizedFor) {
        // Each row whose height changes asks for a repaint of its own; the
        // table is repainted once, whole, instead of through a region of
        // hundreds of pieces.
        m_table->setUpdatesEnabled(false);
        m_table->resizeRowsToContents();
        m_table->setUpdatesEnabled(true);
        // Stored only after measuring. If the viewport narrows from 900 to 700 pixels with the
        // same cells, the pair differs and the rows are measured again; the next pass at 700 skips
        // it.
        m_rowsSizedFor = sizedFor;
    }
    const int scrollBar = m_table->horizontalScrollBar()->isVisible()
                              ? m_table->horizontalScrollBar()->sizeHint().height()
                              : 0;
    // Adds up all that the table has to show, so the row heights must be final by now. With a
    // header of 30, ten rows of 24, a frame of 1 and no scroll bar this gives 30 + 240 + 2 + 0 + 2
    // = 274; a scroll bar of 12 makes it 286.
    m_table->setFixedHeight(header->sizeHint().height() + m_table->verticalHeader()->length() +
                            2 * m_table->frameWidth() + scrollBar + 2);

    m_pageSizeLabel->setText(m_root.t(QStringLiteral("Bir sahifada")));
    m_pageSize->setAccessibleName(m_pageSizeLabel->text());
    // A size that is not among the entries gives -1, which leaves the box without a selection.
    const int index = m_pageSize->findData(m_finance->pageSize());
    if (m_pageSize->currentIndex() != index) {
        m_pageSize->setCurrentIndex(index);
    }
    m_previous->setIcon(material_icons::icon(QStringLiteral("chevron_left"), theme.colors.primary));
    m_next->setIcon(material_icons::icon(QStringLiteral("chevron_right"), theme.colors.primary));
    m_previous->setToolTip(m_root.t(QStringLiteral("Oldingi sahifa")));
    m_previous->setAccessibleName(m_previous->toolTip());
    m_next->setToolTip(m_root.t(QStringLiteral("Keyingi sahifa")));
    m_next->setAccessibleName(m_next->toolTip());
    m_previous->setEnabled(m_page.hasPrevious());
    m_next->setEnabled(m_page.hasNext());
    m_pageText->setText(QString::number(m_page.current) + QStringLiteral(" / ") +
                        QString::number(m_page.pages));
}
