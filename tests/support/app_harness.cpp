/*
 * Drives the whole program inside the test process against a demo service that runs as a separate
 * process. startService puts the service's address in the environment, then startProgram builds
 * the root, the composition and the view, each on top of the one before. The sign-in, venue and
 * section steps act on these objects without checking for null, so they need startProgram first,
 * and they pump the event loop until the awaited state shows. stopProgram takes the objects down
 * in reverse order, while the program folder lives on for the next start.
 */
#include "app_harness.h"

#include "core/owner_sign_in.h"
#include "shell/ui/workspace_page.h"
#include "task_wait.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QFile>
#include <QTest>

#include "core/companion.h"
#include "core/companion_protocol.h"

AppHarness::AppHarness()
    : m_demo(std::make_unique<DemoService>()), m_platform(makeTestPlatform()) {}

AppHarness::~AppHarness() {
    // Destroying the members alone would skip the root's dispose().
    stopProgram();
}

bool AppHarness::startService(const QStringList& extraArguments) {
    if (!m_demo->start(extraArguments)) {
        return false;
    }
    // The address carries the port that the service reported, so it can be read only after a
    // successful start.
    qputenv("SADORIK_SERVICE_URL", m_demo->url().toString().toUtf8());
    return true;
}

void AppHarness::startProgram(QSize size, bool withInstallIdentity) {
    // A second start replaces the running program. Without this, assigning m_root would destroy
    // the old root under a view and composition that still refer to it.
    stopProgram();
    const QString idFile = m_programFolder.filePath(QStringLiteral("management-install.id"));
    if (withInstallIdentity) {
        QFile id(idFile);
        if (id.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            id.write(installIdentity().toUtf8() + "\n");
        }
    } else {
        // The folder is shared by every start of this harness, so an identity written by an
        // earlier start would still be there.
        QFile::remove(idFile);
    }
    m_root = std::make_unique<OwnerMobile>(*m_platform);
    m_root->setProgramFolder(m_programFolder.path());
    m_composition = std::make_unique<AppComposition>(*m_root);
    m_view = std::make_unique<OwnerMobileView>(*m_root, m_composition.get());
    m_view->resize(size);
    m_view->show();
    if (!QTest::qWaitForWindowExposed(m_view.get())) {
        QTest::qFail("the program's window was not shown", __FILE__, __LINE__);
    }
    m_root->initState();
    processEventsUntil([this] { return m_root->ready() && !m_root->busy(); },
                       "the program's start-up");
    settle();
}

void AppHarness::stopProgram() {
    // The view first: its pages hold on to the workspace and the root.
    m_view.reset();
    m_composition.reset();
    if (m_root) {
        m_root->dispose();
    }
    m_root.reset();
}

void AppHarness::signOutAndStop() {
    if (m_root) {
        // The outcome is awaited so that the root is not destroyed with the sign-out still
        // running.
        waitForOutcome(m_root->clearSession());
    }
    stopProgram();
}

bool AppHarness::signIn(const QString& login, const QString& password, bool staff) {
    processEventsUntil([this] { return m_root->screen() == OwnerMobile::Screen::SignIn; },
                       "the sign-in screen");
    if (staff) {
        m_root->signIn().setStaffMode(true);
        m_root->notifyChanged();
    }
    // The root reaches the sign-in state before its widgets are rebuilt, so the field needs a wait
    // of its own.
    processEventsUntil([this] { return driver::lineEdit(m_view.get(), QStringLiteral("Login")); },
                       "the login field");
    driver::type(m_view.get(), QStringLiteral("Login"), login);
    driver::type(m_view.get(), QStringLiteral("Parol"), password);
    if (!driver::click(m_view.get(), QStringLiteral("Kirish"))) {
        QTest::qFail("no button \"Kirish\" to press", __FILE__, __LINE__);
        return false;
    }
    if (!settle()) {
        return false;
    }
    // A refused login also ends the action, so settling proves nothing; the dashboard is the sign
    // of success.
    if (!m_root->dashboard()) {
        QTest::qFail(qPrintable(QStringLiteral("not signed in: ") + m_root->message()), __FILE__,
                     __LINE__);
        return false;
    }
    return true;
}

bool AppHarness::openVenue(const QString& venueId) {
    m_root->selectManagementVenue(venueId);
    processEventsUntil([this] { return workspacePage() != nullptr && currentPage() != nullptr; },
                       "the workspace");
    return m_root->managementVenue() == venueId;
}

bool AppHarness::openSection(const QString& key) {
    // Checked first, so a hidden section fails at once by name instead of as a wait that runs out.
    if (!m_composition->workspace().isVisible(key)) {
        QTest::qFail(qPrintable(QStringLiteral("the section is not offered: ") + key), __FILE__,
                     __LINE__);
        return false;
    }
    m_composition->workspace().selectSection(key);
    processEventsUntil(
        [this, key] {
            const WorkspacePage* shell = workspacePage();
            // The key can match while the page change is still animating, hence the last
            // condition.
            return shell != nullptr && shell->currentPageKey() == key && !shell->pageAnimating();
        },
        "the section's page");
    return true;
}

bool AppHarness::settle() {
    // An action starts at once; its answer comes later. The screen follows
    // the root once per turn of the event loop, so one more turn shows it.
    processEventsUntil([this] { return !m_root->busy(); }, "the running action to end");
    QCoreApplication::processEvents();
    return true;
}

WorkspacePage* AppHarness::workspacePage() const {
    return m_view ? qobject_cast<WorkspacePage*>(m_view->currentScreen()) : nullptr;
}

QWidget* AppHarness::currentPage() const {
    const WorkspacePage* shell = workspacePage();
    return shell != nullptr ? shell->currentPage() : nullptr;
}

void AppHarness::useCompanionOf(QObject* window) {
    // findChild searches all levels below the window at this moment, so the handler must already
    // be in place.
    m_platform->companion =
        makeCompanionChannel(window->findChild<QObject*>(QString::fromLatin1(kCompanionChannel)));
}
