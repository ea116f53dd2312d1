/*
 * Shows the page that matches the state's current screen and keeps it up to date. A change in
 * OwnerMobile queues one refresh, which applies the theme again if the appearance differs, builds
 * the page on first need, runs its refresh function and brings it to the front. Built pages stay
 * in m_screens, so returning to a screen reuses its widget. The start, sign-in and unlock pages
 * are made here, the venue picker and the workspace by the RootComposition when there is one. When
 * the state asks for overlays to close, pop-ups and dialogs still open are closed too.
 */
#include "core/ui/owner_mobile_view.h"

#include "core/interface_size.h"
#include "core/startup_steps.h"
#include "core/ui/language_menu.h"
#include "core/ui/notice_bar.h"
#include "core/ui/owner_theme.h"
#include "core/ui/sign_in_page.h"
#include "core/ui/unlock_page.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>

namespace {

// What the lock leaves over the window once the form dialogs and pickers have
// closed themselves: pop-ups (drop-down lists, menus, a calendar's month
// menu) and any other dialog of the program. Dialogs are dismissed, never
// accepted.
void closeEverythingAbove() {
    // Each pop-up closed makes the one beneath it (if any) the active one.
    for (int left = 64; left > 0; --left) {
        // A pop-up may refuse to close and stay the active one; the limit of 64 rounds keeps that
        // from looping forever.
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) {
            break;
        }
        popup->close();
    }
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog != nullptr && dialog->isVisible()) {
            dialogs.append(dialog);
        }
    }
    // Gathered first: a dialog may close or delete others as it goes.
    for (const QPointer<QDialog>& dialog : dialogs) {
        // The pointer is null for a dialog deleted by an earlier reject, and one that has closed
        // meanwhile is no longer visible.
        if (dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

// The name of a screen's first build in the start-up report.
const char* buildStepName(OwnerMobile::Screen which) {
    using S = OwnerMobile::Screen;
    switch (which) {
    case S::Start:
        return "build: start page";
    case S::Unlock:
        return "build: unlock";
    case S::SignIn:
        return "build: sign-in";
    case S::VenuePicker:
        return "build: venue picker";
    case S::Workspace:
        return "build: workspace";
    }
    return "build: other";
}

} // namespace

OwnerMobileView::OwnerMobileView(OwnerMobile& state, RootComposition* composition,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_composition(composition) {
    setObjectName(QStringLiteral("pageRoot"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    // Kept out of the layout, so it floats over the pages and takes no room from them.
    m_notice = new NoticeBar(this);

    connect(&m_state, &OwnerMobile::changed, this, &OwnerMobileView::scheduleRefresh);
    connect(&m_state, &OwnerMobile::notice, m_notice, &NoticeBar::showNotice);
    connect(&m_state, &OwnerMobile::closeOverlays, m_notice, &NoticeBar::dismiss);
    // Queued: the form dialogs and pickers answer the lock themselves first.
    connect(&m_state, &OwnerMobile::closeOverlays, this, &closeEverythingAbove,
            Qt::QueuedConnection);
    // A new interface size rescales every open page at once.
    connect(&interfaceSize(), &InterfaceSize::changed, this, &OwnerMobileView::applyOwnerTheme);
    applyOwnerTheme();
    // Called directly, so the first page is in place when the constructor returns and need not
    // wait for the event loop.
    refresh();
}

QWidget* OwnerMobileView::currentScreen() const {
    return m_pages->currentWidget();
}

// Wraps the content in a page with a title bar. `refresh` goes both ways: it comes in as the
// content's own function and leaves as one that updates the language button first and then calls
// it, so callers must use the value it has after the call.
QWidget* OwnerMobileView::titled(QWidget* content, std::function<void()>& refresh) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* appBar = new QFrame(page);
    appBar->setObjectName(QStringLiteral("appBar"));
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(16, 0, 8, 0);
    auto* title = new QLabel(QStringLiteral("Yolvora Management"), appBar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::PlainText);
    barLayout->addWidget(title);
    barLayout->addStretch();
    auto* language = new LanguageMenuButton(m_state, appBar);
    barLayout->addWidget(language);
    layout->addWidget(appBar);
    layout->addWidget(content, 1);

    // The old function is moved into the new one before the assignment replaces it, so nothing is
    // lost and it does not call itself.
    refresh = [language, inner = std::move(refresh)] {
        language->refresh();
        if (inner) {
            inner();
        }
    };
    return page;
}

OwnerMobileView::Screen OwnerMobileView::buildStartPage() {
    auto* content = new QWidget(this);
    auto* centre = new QVBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addStretch();
    m_startBusy = new QProgressBar(content);
    m_startBusy->setRange(0, 0);
    m_startBusy->setTextVisible(false);
    m_startBusy->setFixedWidth(160);
    centre->addWidget(m_startBusy, 0, Qt::AlignHCenter);
    m_startMessage = new QLabel(content);
    m_startMessage->setObjectName(QStringLiteral("startMessage"));
    m_startMessage->setProperty("role", QStringLiteral("message"));
    m_startMessage->setTextFormat(Qt::PlainText);
    m_startMessage->setWordWrap(true);
    m_startMessage->setAlignment(Qt::AlignCenter);
    m_startMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    centre->addWidget(m_startMessage);
    centre->addStretch();

    // Either the busy bar or the message is visible, never both. The texts are set here and not
    // while building, so a change of language reaches them with the next refresh.
    std::function<void()> refresh = [this] {
        m_startBusy->setVisible(m_state.busy());
        m_startBusy->setAccessibleName(m_state.t(QStringLiteral("Yuklanmoqda")));
        m_startMessage->setVisible(!m_state.busy());
        m_startMessage->setText(m_state.t(m_state.message()));
    };
    QWidget* page = titled(content, refresh);
    page->setObjectName(QStringLiteral("startPage"));
    return {page, refresh};
}

OwnerMobileView::Screen OwnerMobileView::makeScreen(OwnerMobile::Screen which) {
    using S = OwnerMobile::Screen;
    switch (which) {
    case S::SignIn: {
        auto* signIn = new SignInPage(m_state, this);
        std::function<void()> refresh = [signIn] { signIn->refresh(); };
        QWidget* page = titled(signIn, refresh);
        return {page, refresh};
    }
    case S::Unlock: {
        auto* unlock = new UnlockPage(m_state, this);
        std::function<void()> refresh = [unlock] { unlock->refresh(); };
        QWidget* page = titled(unlock, refresh);
        return {page, refresh};
    }
    case S::VenuePicker:
        // The picker draws its own title bar (with the lock and the language menu).
        if (m_composition != nullptr) {
            return m_composition->buildVenuePicker(this);
        }
        break;
    case S::Workspace:
        if (m_composition != nullptr) {
            return m_composition->buildWorkspace(this);
        }
        break;
    case S::Start:
        return buildStartPage();
    }
    // Reached for the venue picker or the workspace without a composition, which then show the
    // start page.
    return buildStartPage();
}

// Builds a page the first time its screen is asked for and returns the stored one after that, so
// only the first visit has a build time to report.
OwnerMobileView::Screen& OwnerMobileView::screen(OwnerMobile::Screen which) {
    auto it = m_screens.find(which);
    if (it == m_screens.end()) {
        const qint64 begin = startup_steps::enabled() ? startup_steps::now() : 0;
        Screen made = makeScreen(which);
        startup_steps::finish(buildStepName(which), begin);
        // A page its builder has already put into the stack is not added a second time.
        if (m_pages->indexOf(made.widget) < 0) {
            m_pages->addWidget(made.widget);
        }
        it = m_screens.emplace(which, std::move(made)).first;
    }
    return it->second;
}

void OwnerMobileView::scheduleRefresh() {
    // At most one refresh per turn of the event loop, however many changes came.
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &OwnerMobileView::refresh, Qt::QueuedConnection);
}

void OwnerMobileView::refresh() {
    // Cleared before any work, so a change signalled during this refresh queues another one
    // instead of being lost.
    m_refreshPending = false;
    if (m_state.appearance() != m_themeName) {
        applyOwnerTheme();
    }
    Screen& shown = screen(m_state.screen());
    // Refreshed before it comes to the front, so a page hidden for a while does not appear with
    // old content.
    shown.refresh();
    if (m_pages->currentWidget() != shown.widget) {
        m_pages->setCurrentWidget(shown.widget);
    }
}

// The interface size signal calls this directly: the appearance stays the same then, so refresh
// would see no reason to apply the theme again.
void OwnerMobileView::applyOwnerTheme() {
    const Theme theme = managementTheme(m_state.appearance());
    m_themeName = theme.name;
    applyTheme(this, theme);
}
