#pragma once

#include "composition.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/ui/owner_mobile_view.h"
#include "demo_service.h"
#include "test_config.h"

#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class WorkspacePage;

// The program as a user meets it, for end-to-end tests: the demo service on
// loopback, and the real composition (root state, section registry, workspace,
// root view) built the way the application module builds it, on the test
// platform (the test run's Secret Service, a throw-away configuration).
//
//   AppHarness app;
//   QVERIFY2(app.startService(), qPrintable(app.demo().errorText()));
//   app.startProgram();
//   QVERIFY(app.signIn("demo", "demo12345"));
//   QVERIFY(app.openVenue("v-bahor"));
//   QVERIFY(app.openSection("bookings"));
//   auto* page = app.page<BookingListPage>();
//
// Every wait has a deadline; a step that does not happen fails the test with
// what was awaited.
class AppHarness {
public:
    AppHarness();
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Starts the demo service (see DemoService::start) and points the client
    // at it through SADORIK_SERVICE_URL.
    bool startService(const QStringList& extraArguments = {});

    // Builds and shows the program and runs its start-up (initState). With an
    // install identity a signed-in session is kept and found again by the
    // next start; without one every start begins signed out.
    void startProgram(QSize size = QSize(1400, 1000), bool withInstallIdentity = true);
    // Closes the program as a quit does: the view, the composition and the
    // root go; the stored session stays.
    void stopProgram();
    // Forgets the session (as clearSession does) and stops the program.
    void signOutAndStop();

    // Signs in through the sign-in screen: login and password typed, "Kirish"
    // clicked (staff mode switched on first for staff). True when a dashboard
    // came; the test fails with the message line otherwise.
    bool signIn(const QString& login, const QString& password, bool staff = false);
    // Manages the venue, as its card in the venue picker does, and waits for the workspace.
    bool openVenue(const QString& venueId);
    // Opens a section as its navigation entry does and waits for its page.
    bool openSection(const QString& key);
    // Waits until the root's running action has ended.
    bool settle();
    // Answers the companion channel with the handler the host put among the
    // children of `window` (found by its object name, as the module finds it),
    // instead of the test platform's channel without a handler.
    void useCompanionOf(QObject* window);

    // The identifier in the program's "management-install.id".
    static QString installIdentity() {
        return QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3302");
    }

    DemoService& demo() { return *m_demo; }
    Platform& platform() { return *m_platform; }
    OwnerMobile& root() { return *m_root; }
    AppComposition& composition() { return *m_composition; }
    OwnerWorkspace& workspace() { return m_composition->workspace(); }
    OwnerMobileView& view() { return *m_view; }
    QString programFolder() const { return m_programFolder.path(); }

    // The workspace screen, once built; null before.
    WorkspacePage* workspacePage() const;
    // The page of the current section; null outside the workspace.
    QWidget* currentPage() const;
    template <typename Page> Page* page() const { return qobject_cast<Page*>(currentPage()); }

private:
    TestConfig m_config;
    QTemporaryDir m_programFolder;
    std::unique_ptr<DemoService> m_demo;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_root;
    std::unique_ptr<AppComposition> m_composition;
    std::unique_ptr<OwnerMobileView> m_view;
};
