/*
 * Lays out the workspace screen and keeps it in step with the state in OwnerMobile and with its
 * own size. State changes come in through refresh(), which restyles when needed, refills the app
 * bar and navigation, and then refreshes the current page or swaps in another. Size changes come
 * in through relayout(), which stores the decided layout in m_layout; the drawer and the generic
 * page read it from there. Choosing a section only hands its key to OwnerWorkspace, and the page
 * is swapped once refresh() finds a different key in m_root. Pages are placed by hand inside
 * m_pageHost rather than by a layout, so that a new one can slide in.
 */
#include "shell/ui/workspace_page.h"

#include "core/interface_size.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/plain_text.h"
#include "core/ui/language_menu.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"
#include "shell/ui/workspace_navigation.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// A colour with its opacity scaled, as #AARRGGBB.
QString translucent(const QColor& colour, double alpha) {
    // The factor multiplies the opacity the colour already has: a colour at 0.5 with alpha 0.5
    // ends at 0.25.
    QColor faded = colour;
    faded.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    // Plain name() would drop the alpha channel, so the ARGB form is asked for.
    return faded.name(QColor::HexArgb);
}

// Pixels at the interface size.
QString px(int pixels, double scale) {
    // Rounds to the nearest whole pixel but never below 1, so a thin size does not vanish at a
    // small scale. For example, 12 at 1.25 gives 15px and 8 at 1.3 (10.4) gives 10px.
    return QStringLiteral("%1px").arg(std::max(1, static_cast<int>(std::lround(pixels * scale))));
}

// The workspace's own parts carry their looks on top of the management theme.
// Only parts whose colours are all set here get a style sheet: a widget with a
// sheet of its own stops inheriting the theme's palette.
QString navigationStyleSheet(const Theme& theme, double scale) {
    const ColorScheme& c = theme.colors;
    // The first arg() call fills %1 to %9 in one pass. The second fills the two markers left, %10
    // and %11, so a new marker has to keep this split in mind.
    return QStringLiteral(
               "QFrame#drawer { border-right: 1px solid %1; }\n"
               "QWidget#navigationContent { background: transparent; }\n"
               "QScrollArea#navigationList { background: transparent; border: none; }\n"
               "QPushButton[nav=\"entry\"] { background: transparent; color: %2; border: none;"
               " border-radius: %3; padding: %4 %5; text-align: left; font-weight: 500; }\n"
               "QPushButton[nav=\"entry\"]:hover { background: %6; }\n"
               "QPushButton[nav=\"entry\"][current=\"true\"] { background: %7; color: %8;"
               " font-weight: 700; }\n"
               "QToolButton[nav=\"icon\"] { border-radius: %3; }\n"
               "QToolButton[nav=\"icon\"][current=\"true\"] { background: %7; }\n"
               "QLabel#navigationBrand { color: %9; font-weight: 800; font-size: %10; }\n"
               "QLabel#navigationProduct { color: %2; font-size: %11; }\n"
               "QScrollBar:vertical { background: transparent; width: 6px; margin: 0;"
               " border: none; }\n"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
               " min-height: 24px; }\n"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
               " background: none; }\n")
        .arg(c.outlineVariant.name(), c.onSurfaceVariant.name(), px(12, scale), px(8, scale),
             px(12, scale), translucent(c.onSurface, 0.08), c.secondaryContainer.name(),
             c.onSecondaryContainer.name(), c.primary.name())
        .arg(px(18, scale), px(12, scale));
}

// Sets the least and greatest height to the same value, which pins the bar. The caller passes the
// height in because it depends on how many lines the bar shows.
QString appBarStyleSheet(const Theme& theme, double scale, int height) {
    return QStringLiteral("QFrame#appBar { min-height: %1px; max-height: %1px; }\n"
                          "QLabel#appBarLine { color: %2; font-size: %3; }\n")
        .arg(height)
        .arg(translucent(theme.appBarForeground, 0.72), px(12, scale));
}

// Shows as much of `full` as fits in the label, ending in an ellipsis.
void elide(QLabel* label) {
    // Reads the whole text from the property, not from text(), which may already be cut; a label
    // that grows again gets its lost letters back. Before the label has a width, the text is set
    // uncut.
    const QString full = label->property("fullText").toString();
    const int width = label->contentsRect().width();
    label->setText(width > 0 ? label->fontMetrics().elidedText(full, Qt::ElideRight, width) : full);
}

// The property must be set before elide() runs, as that is where it looks for the text. Later
// resizes call elide() again through eventFilter().
void setElidedText(QLabel* label, const QString& text) {
    label->setProperty("fullText", text);
    elide(label);
}

// Makes a button that shows its icon alone. The icon, tooltip and accessible name are missing
// until refreshAppBar() sets them, since they depend on theme and language.
QToolButton* appBarButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The buttons show no text, so the accessible name is what a screen reader has to announce.
void setButtonText(QToolButton* button, const QString& text) {
    button->setToolTip(text);
    button->setAccessibleName(text);
}

} // namespace

// Creates every widget first and runs relayout() and refresh() last, because those two use the
// rail, the drawer, the shortcuts and the app bar without null checks.
WorkspacePage::WorkspacePage(OwnerMobile& root, OwnerWorkspace& workspace, QWidget* parent)
    : QWidget(parent), m_root(root), m_workspace(workspace) {
    setObjectName(QStringLiteral("workspacePage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    auto* main = new QHBoxLayout();
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    m_rail = new WorkspaceNavigation(root, workspace, WorkspaceNavigation::Mode::Compact, this);
    m_railDivider = new QFrame(this);
    m_railDivider->setObjectName(QStringLiteral("railDivider"));
    m_railDivider->setFixedWidth(1);
    main->addWidget(m_rail);
    main->addWidget(m_railDivider);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("workspaceBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_busyBar = new QProgressBar(body);
    m_busyBar->setObjectName(QStringLiteral("workspaceBusy"));
    // A range of 0 to 0 makes the progress bar show endless motion instead of a percentage.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(4);
    column->addWidget(m_busyBar);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("workspaceMessage"));
    m_message->setProperty("role", QStringLiteral("error"));
    // Markup inside a message is shown as typed instead of being rendered.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setMargin(12);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);
    m_pageHost = new QWidget(body);
    m_pageHost->setObjectName(QStringLiteral("workspacePageHost"));
    // The page inside the host has no layout to size it, so the filter watches the host's resizes
    // and calls placePage().
    m_pageHost->installEventFilter(this);
    column->addWidget(m_pageHost, 1);
    main->addWidget(body, 1);
    outer->addLayout(main, 1);

    // The drawer lies over everything, with a scrim that closes it when clicked.
    m_scrim = new QWidget(this);
    m_scrim->setObjectName(QStringLiteral("drawerScrim"));
    // Lets the widget paint the background from its style sheet, here the translucent colour set
    // in refreshStyle().
    m_scrim->setAttribute(Qt::WA_StyledBackground);
    m_scrim->installEventFilter(this);
    m_scrim->hide();
    // The drawer and the scrim belong to no layout. openDrawer() gives them their geometry, and
    // relayout() adjusts it while they are open.
    m_drawer = new WorkspaceNavigation(root, workspace, WorkspaceNavigation::Mode::Drawer, this);
    m_drawer->setAttribute(Qt::WA_StyledBackground);
    m_drawer->hide();

    // Both navigations end in the same method; the flag tells it whether the drawer has to be
    // closed first.
    connect(m_rail, &WorkspaceNavigation::entryChosen, this,
            [this](const QString& key) { selectFromNavigation(key, false); });
    connect(m_drawer, &WorkspaceNavigation::entryChosen, this,
            [this](const QString& key) { selectFromNavigation(key, true); });

    m_refreshShortcut = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(m_refreshShortcut, &QShortcut::activated, this, &WorkspacePage::refreshNow);
    m_lockShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(m_lockShortcut, &QShortcut::activated, this, &WorkspacePage::lockNow);
    // The digit keys have consecutive codes, so Key_0 + 3 is the key 3. The number is captured by
    // value because the loop variable is gone when the shortcut fires.
    for (int number = 1; number <= 9; ++number) {
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)), this);
        connect(shortcut, &QShortcut::activated, this, [this, number] { selectByNumber(number); });
    }
    auto* search = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(search, &QShortcut::activated, this, &WorkspacePage::focusSearch);
    m_closeDrawerShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Enabled only while the drawer is open; otherwise this shortcut would take Esc away from the
    // widgets of the page.
    m_closeDrawerShortcut->setEnabled(false);
    connect(m_closeDrawerShortcut, &QShortcut::activated, this, &WorkspacePage::closeDrawer);

    // A new interface size arrives by this signal, not through refresh(). The style comes first
    // because refreshAppBar() may then replace the bar's sheet with one for the new height.
    connect(&interfaceSize(), &InterfaceSize::changed, this, [this] {
        refreshStyle();
        refreshAppBar();
    });

    // Recording the preference here keeps the refresh() below from laying out a second time.
    // relayout() goes first so that the first page is built with its margins already in m_layout.
    m_layoutPreference = m_root.layout();
    relayout();
    refresh();
}

// Creates the bar's widgets without their texts and icons, which refreshAppBar() fills in on each
// refresh.
QWidget* WorkspacePage::buildAppBar() {
    m_appBar = new QFrame(this);
    m_appBar->setObjectName(QStringLiteral("appBar"));
    auto* row = new QHBoxLayout(m_appBar);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(4);

    m_menuButton = appBarButton(m_appBar, "workspaceMenu");
    connect(m_menuButton, &QToolButton::clicked, this, &WorkspacePage::openDrawer);
    row->addWidget(m_menuButton);
    m_titleSpace = new QWidget(m_appBar);
    row->addWidget(m_titleSpace);

    auto* titles = new QVBoxLayout();
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    m_title = new QLabel(m_appBar);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets the label become narrower than its text. Otherwise a long title
    // would set a minimum width for the whole window and never be elided.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->installEventFilter(this);
    titles->addStretch(1);
    titles->addWidget(m_title);
    // Both line labels exist from the start and stay hidden until refreshAppBar() has text for
    // them, so the number of lines can change without touching the layout.
    for (int i = 0; i < 2; ++i) {
        auto* line = new QLabel(m_appBar);
        line->setObjectName(QStringLiteral("appBarLine"));
        line->setTextFormat(Qt::PlainText);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->installEventFilter(this);
        line->hide();
        titles->addWidget(line);
        m_titleLines.append(line);
    }
    titles->addStretch(1);
    row->addLayout(titles, 1);

    m_switchVenue = appBarButton(m_appBar, "switchVenue");
    connect(m_switchVenue, &QToolButton::clicked, this, [this] {
        // The button is disabled while busy, but only as of the last refreshAppBar(), so the state
        // is asked again at the click.
        if (!m_root.busy()) {
            m_root.selectManagementVenue(QString());
        }
    });
    row->addWidget(m_switchVenue);
    m_language = new LanguageMenuButton(m_root, m_appBar);
    row->addWidget(m_language);
    m_refresh = appBarButton(m_appBar, "refreshWorkspace");
    connect(m_refresh, &QToolButton::clicked, this, &WorkspacePage::refreshNow);
    row->addWidget(m_refresh);
    m_lock = appBarButton(m_appBar, "lockWorkspace");
    connect(m_lock, &QToolButton::clicked, this, &WorkspacePage::lockNow);
    row->addWidget(m_lock);
    return m_appBar;
}

// Brings the screen up to date without rebuilding the page, unless the section has changed. The
// layout is settled first, since the parts refreshed after it depend on it.
void WorkspacePage::refresh() {
    if (m_root.layout() != m_layoutPreference) {
        m_layoutPreference = m_root.layout();
        relayout();
    }
    refreshStyle();
    refreshAppBar();
    m_rail->refresh();
    // A hidden drawer is skipped because openDrawer() refreshes it before showing it.
    if (m_drawer->isVisible()) {
        m_drawer->refresh();
    }
    refreshBody();
    const bool idle = !m_root.busy();
    m_refreshShortcut->setEnabled(idle);
    m_lockShortcut->setEnabled(idle);
}

// Replaces the builder for a section and, if that section is on show, rebuilds its page at once.
// An empty function has no effect as an override: showPage() then falls back to the section's own
// page.
void WorkspacePage::setSectionPage(const QString& key, PageBuilder build) {
    m_builders.insert(key, std::move(build));
    if (key == m_pageKey) {
        showPage(key);
    }
}

void WorkspacePage::refreshStyle() {
    const int size = interfaceSize().value();
    // Setting a style sheet makes Qt restyle the widget and its children, so nothing is done while
    // appearance and size are the same as last time.
    if (m_root.appearance() == m_styledAppearance && size == m_styledSize) {
        return;
    }
    m_styledAppearance = m_root.appearance();
    m_styledSize = size;
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const double scale = interfaceSize().textScale();
    const QString navigation = navigationStyleSheet(theme, scale);
    m_rail->setStyleSheet(navigation);
    m_drawer->setStyleSheet(navigation);
    m_railDivider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(theme.colors.outlineVariant.name()));
    m_scrim->setStyleSheet(
        QStringLiteral("background: %1;").arg(translucent(theme.colors.scrim, 0.32)));
    // Uses the height known so far, which is 0 on the first run. refreshAppBar() works out the
    // real height and sets this sheet again when it differs.
    m_appBar->setStyleSheet(appBarStyleSheet(theme, scale, m_appBarHeight));
}

void WorkspacePage::refreshAppBar() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const QColor ink = theme.appBarForeground;
    const WorkspaceAppBar bar = m_workspace.appBar();
    setElidedText(m_title, bar.title);
    m_title->setToolTip(plainToolTip(bar.tooltip));
    m_title->setAccessibleName(bar.tooltip);
    // With one entry in bar.lines, the first label shows it and the second is emptied and hidden.
    for (int i = 0; i < m_titleLines.size(); ++i) {
        QLabel* line = m_titleLines[i];
        const bool shown = i < bar.lines.size();
        setElidedText(line, shown ? bar.lines[i] : QString());
        line->setToolTip(plainToolTip(bar.tooltip));
        line->setVisible(shown);
    }
    const int height = OwnerWorkspace::appBarHeight(static_cast<int>(bar.lines.size()),
                                                    interfaceSize().textScale());
    // The height follows from the number of lines and the text scale. The sheet and the fixed
    // height are set only when it changes, to avoid needless restyling.
    if (height != m_appBarHeight) {
        m_appBarHeight = height;
        // The bar's own rule wins over the theme's fixed bar height.
        m_appBar->setStyleSheet(appBarStyleSheet(theme, interfaceSize().textScale(), height));
        m_appBar->setFixedHeight(height);
    }

    const bool idle = !m_root.busy();
    // Each row joins a button to its label, which goes through t() below, and to the name of its
    // icon. The icons are drawn anew on every call so that they follow the theme's foreground
    // colour.
    const std::pair<QToolButton*, std::pair<const char*, const char*>> actions[] = {
        {m_switchVenue, {"Muassasani almashtirish", "storefront"}},
        {m_refresh, {"Yangilash", "refresh"}},
        {m_lock, {"Qulflash", "lock"}},
    };
    for (const auto& [button, texts] : actions) {
        setButtonText(button, m_root.t(QString::fromUtf8(texts.first)));
        button->setIcon(material_icons::icon(QString::fromLatin1(texts.second), ink));
        button->setEnabled(idle);
    }
    setButtonText(m_menuButton, m_root.t(QStringLiteral("Bo‘limlar")));
    m_menuButton->setIcon(material_icons::icon(QStringLiteral("menu"), ink));
    m_language->refresh();
}

// Decides between rail and drawer and applies the result. It runs on each resize, so the costlier
// page refreshes happen only when the decision differs from the stored one.
void WorkspacePage::relayout() {
    const QSize window = this->window()->size();
    // The shorter side is taken from the top-level window, while the width passed on is that of
    // this page.
    const int shortest = std::min(window.width(), window.height());
    const WorkspaceLayout next = OwnerWorkspace::decideLayout(m_root.layout(), width(), shortest);
    // Both comparisons need the old layout, so they come before the assignment. The assignment in
    // turn comes before closeDrawer(), which reads m_layout.
    const bool changed = !(next == m_layout);
    const bool wideChanged = next.wide != m_layout.wide;
    m_layout = next;

    // The menu button and the rail take turns: exactly one of them is shown, so there is one way
    // to the sections at any width.
    m_menuButton->setVisible(!m_layout.wide);
    m_titleSpace->setFixedWidth(m_layout.titleSpacing);
    m_language->setVisible(m_layout.wide);
    m_rail->setVisible(m_layout.wide);
    m_railDivider->setVisible(m_layout.wide);
    if (m_layout.wide) {
        m_rail->setFixedWidth(m_layout.railWidth);
        m_rail->setMode(m_layout.extended ? WorkspaceNavigation::Mode::Extended
                                          : WorkspaceNavigation::Mode::Compact);
        // m_layout is already wide at this point, so closeDrawer() does not try to focus the menu
        // button that was just hidden.
        closeDrawer();
    }
    // Does nothing unless the generic page is shown, which is why the check below leaves that page
    // out.
    if (changed) {
        refreshGenericPage();
    }
    if (wideChanged && !m_genericTitle) {
        // Section pages set their margins and arrangement from the layout.
        refreshCurrentPage();
    }
    // No layout manages the open drawer and its scrim, so they are fitted to the new size here.
    if (drawerOpen()) {
        m_scrim->setGeometry(rect());
        m_drawer->setGeometry(0, 0, std::min(kDrawerWidth, std::max(0, width() - 56)), height());
    }
}

void WorkspacePage::refreshBody() {
    m_busyBar->setVisible(m_root.busy());
    const QString message = m_root.message();
    m_message->setVisible(!message.isEmpty());
    m_message->setText(message.isEmpty() ? QString() : m_root.t(message));

    const QString key = m_root.section();
    // The page pointer is also null when the page was destroyed from elsewhere; it is then built
    // again even though the key is the same.
    if (m_page.isNull() || key != m_pageKey) {
        showPage(key);
    } else {
        refreshCurrentPage();
    }
}

void WorkspacePage::refreshCurrentPage() {
    if (m_page.isNull()) {
        return;
    }
    if (m_genericTitle) {
        refreshGenericPage();
    } else if (m_page->metaObject()->indexOfMethod("refresh()") >= 0) {
        // The method is looked up by name, so pages need no common base class. It has to be a slot
        // or invokable to be found, and a page without one is left as it is.
        QMetaObject::invokeMethod(m_page, "refresh");
    }
}

// Swaps the page for the given key. A builder set through setSectionPage() wins, then the page
// registered for the section, and the generic page is the last resort.
void WorkspacePage::showPage(const QString& key) {
    // A slide that is cut short needs no tidying up: its page becomes `old` below and is hidden
    // and deleted.
    if (m_animation) {
        m_animation->stop();
    }
    QPointer<QWidget> old = m_page;
    // A set m_genericTitle marks the current page as generic, so it must be cleared before
    // building; buildGenericPage() sets it again. The warning labels belong to the old page and go
    // away with it.
    m_genericTitle.clear();
    m_genericLayout.clear();
    m_genericWarnings.clear();
    QWidget* next = nullptr;
    if (const auto builder = m_builders.constFind(key);
        builder != m_builders.constEnd() && *builder) {
        next = (*builder)(m_pageHost);
    } else if (const WorkspaceSection* section = m_workspace.registry().find(key);
               section != nullptr && section->page) {
        next = section->page(SectionPageContext{m_root, m_workspace, *this}, m_pageHost);
    } else {
        next = buildGenericPage(key);
    }
    // Puts the page into the host even if its builder ignored the parent it was given.
    next->setParent(m_pageHost);
    // The key must be stored before the generic refresh, which looks up the title by m_pageKey.
    // Other pages get no refresh() call here, so they have to come from their builder already
    // filled.
    m_page = next;
    m_pageKey = key;
    if (m_genericTitle) {
        refreshGenericPage();
    }
    next->setGeometry(m_pageHost->rect());
    next->show();
    // The first page has nothing to replace and appears without animation.
    if (!old) {
        return;
    }
    old->hide();
    // Deletion waits for the event loop, because the switch may have been started by a widget
    // inside the old page.
    old->deleteLater();

    // The new page fades in while sliding in from a little to the right.
    auto* effect = new QGraphicsOpacityEffect(next);
    effect->setOpacity(0.0);
    // The page takes ownership of the effect, so removing the effect at the end also deletes it.
    next->setGraphicsEffect(effect);
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(kPageAnimationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    auto* slide = new QPropertyAnimation(next, "pos", group);
    slide->setDuration(kPageAnimationMs);
    // The slide starts at 3.5 percent of the host's width: 35 pixels for a host 1000 pixels wide.
    slide->setStartValue(
        QPoint(static_cast<int>(std::lround(m_pageHost->width() * kPageSlide)), 0));
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(fade);
    group->addAnimation(slide);
    // The page may be gone or replaced by the time the animation ends. The guarded pointer covers
    // the first case, and the comparison with m_page keeps a replaced page from being moved.
    const QPointer<QWidget> animated(next);
    connect(group, &QAbstractAnimation::finished, this, [this, animated] {
        if (animated) {
            // Painting through an opacity effect costs; the settled page needs none.
            animated->setGraphicsEffect(nullptr);
            if (animated == m_page) {
                animated->setGeometry(m_pageHost->rect());
            }
        }
    });
    m_animation = group;
    // The group deletes itself when it stops. m_animation is a guarded pointer, so it turns null
    // by itself.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

bool WorkspacePage::pageAnimating() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void WorkspacePage::placePage() {
    if (m_page.isNull()) {
        return;
    }
    // While the page slides, the animation controls its position, so only the size is changed
    // here. The handler for the end of the animation then sets the full geometry.
    if (pageAnimating()) {
        m_page->resize(m_pageHost->size());
    } else {
        m_page->setGeometry(m_pageHost->rect());
    }
}

// Builds an empty frame of title and stretch inside a scroll area. Setting the two m_generic
// pointers marks the page as generic, and refreshGenericPage() then supplies the texts and
// margins.
QWidget* WorkspacePage::buildGenericPage(const QString& key) {
    auto* scroll = new QScrollArea(m_pageHost);
    scroll->setObjectName(QStringLiteral("page-") + key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("genericPage"));
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    auto* title = new QLabel(content);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setProperty("role", QStringLiteral("headlineSmall"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);
    // The stretch stays last and pushes the title, and the warnings inserted between them, to the
    // top.
    layout->addStretch(1);
    scroll->setWidget(content);
    m_genericLayout = layout;
    m_genericTitle = title;
    return scroll;
}

void WorkspacePage::refreshGenericPage() {
    if (!m_genericTitle || !m_genericLayout) {
        return;
    }
    const int margin = m_layout.pageMargin;
    m_genericLayout->setContentsMargins(margin, margin, margin, margin);
    m_genericTitle->setText(m_workspace.sectionName(m_pageKey));

    const QStringList warnings = m_workspace.bookingPolicyWarnings();
    QWidget* content = m_genericTitle->parentWidget();
    // Existing labels are reused, and only the difference is deleted or added. With three labels
    // and one warning, the last two go. Deleting a label also takes it out of the layout.
    while (m_genericWarnings.size() > warnings.size()) {
        QPointer<QLabel> label = m_genericWarnings.takeLast();
        delete label.data();
    }
    while (m_genericWarnings.size() < warnings.size()) {
        auto* label = new QLabel(content);
        label->setObjectName(QStringLiteral("bookingPolicyWarning"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setContentsMargins(0, 10, 0, 0);
        // Position 0 is the title, so the first warning goes to 1 and the second to 2, always
        // ahead of the closing stretch.
        m_genericLayout->insertWidget(1 + static_cast<int>(m_genericWarnings.size()), label);
        m_genericWarnings.append(label);
    }
    for (int i = 0; i < warnings.size(); ++i) {
        m_genericWarnings[i]->setText(warnings[i]);
    }
}

void WorkspacePage::selectFromNavigation(const QString& key, bool fromDrawer) {
    if (fromDrawer) {
        closeDrawer();
    }
    m_workspace.selectSection(key);
}

void WorkspacePage::selectByNumber(int number) {
    // Numbers follow the order of the visible sections: 3 opens shown[2]. A number past the end,
    // such as 9 with five sections, does nothing and leaves the drawer open.
    const QList<WorkspaceSection> shown = m_workspace.visibleSections();
    if (number < 1 || number > shown.size()) {
        return;
    }
    closeDrawer();
    m_workspace.selectSection(shown[number - 1].key);
}

void WorkspacePage::refreshNow() {
    if (m_root.busy()) {
        return;
    }
    // The task captures the root and not this page, so it uses no member of the page if it runs on
    // after the page is gone.
    OwnerMobile& root = m_root;
    root.run([&root] { return root.reload(); });
}

void WorkspacePage::lockNow() {
    if (m_root.busy()) {
        return;
    }
    m_root.lockWorkspace();
}

void WorkspacePage::focusSearch() {
    if (m_page.isNull()) {
        return;
    }
    // Takes the first marked field that is enabled and not hidden within the page. Selecting its
    // text lets the next typing replace the old search.
    for (QLineEdit* field : m_page->findChildren<QLineEdit*>()) {
        if (field->property("workspaceSearch").toBool() && field->isVisibleTo(m_page) &&
            field->isEnabled()) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
            return;
        }
    }
}

bool WorkspacePage::drawerOpen() const {
    // Also false while the whole page is hidden, because isVisible() depends on the parents too.
    return m_drawer->isVisible();
}

// Does nothing in the wide layout, where the rail is already showing the sections.
void WorkspacePage::openDrawer() {
    if (m_layout.wide || drawerOpen()) {
        return;
    }
    m_drawer->refresh();
    m_scrim->setGeometry(rect());
    // At least 56 pixels beside the drawer are left for the scrim as long as the page is that
    // wide. A page of 320 gives a drawer of 264, while one of 800 gives the full 304.
    m_drawer->setGeometry(0, 0, std::min(kDrawerWidth, std::max(0, width() - 56)), height());
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    // Raised after the scrim, so the drawer lies on top of it and the scrim lies on top of
    // everything else.
    m_drawer->raise();
    m_closeDrawerShortcut->setEnabled(true);
    // Keyboard focus goes to the entry of the current section, or to the drawer itself when that
    // section has no entry.
    if (QWidget* first = m_drawer->entry(m_root.section())) {
        first->setFocus(Qt::PopupFocusReason);
    } else {
        m_drawer->setFocus(Qt::PopupFocusReason);
    }
}

void WorkspacePage::closeDrawer() {
    // Done before the early return, so Esc is released even if the drawer is already hidden.
    m_closeDrawerShortcut->setEnabled(false);
    if (!m_drawer->isVisible()) {
        return;
    }
    m_drawer->hide();
    m_scrim->hide();
    // Focus returns to the button that opens the drawer. In the wide layout that button is hidden
    // and cannot take it.
    if (!m_layout.wide) {
        m_menuButton->setFocus(Qt::PopupFocusReason);
    }
}

void WorkspacePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool WorkspacePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageHost && event->type() == QEvent::Resize) {
        placePage();
    } else if (watched == m_scrim && event->type() == QEvent::MouseButtonPress) {
        closeDrawer();
        // Consumes the click, so it closes the drawer and does nothing else.
        return true;
    } else if (event->type() == QEvent::Resize &&
               (watched == m_title || m_titleLines.contains(qobject_cast<QLabel*>(watched)))) {
        // The label ignores its width hint, so the shorter text set here does not change its width
        // and set off another round of resizing.
        elide(static_cast<QLabel*>(watched));
    }
    return QWidget::eventFilter(watched, event);
}
