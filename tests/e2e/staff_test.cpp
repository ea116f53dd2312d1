// The personnel page against the demo service: the owner creates an account
// and hands over its temporary password, the staff member signs in with it in
// a second client and must choose a new one; the owner withdraws a role and
// the account loses the venue; a reset ends the staff member's running
// session; the audit log shows each of these. Runs under a Secret Service
// (scripts/test).
#include "core/owner_mobile.h"
#include "core/owner_sign_in.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "core/ui/sign_in_page.h"
#include "staff/personnel_table_model.h"
#include "staff/ui/management_personnel_page.h"

#include "app_harness.h"
#include "task_wait.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Milliseconds, so 20 seconds at most. The QTRY macros go on as soon as their condition holds, so
// a long limit costs time only when a test fails.
constexpr int kWait = 20000;

// The dialogs are windows of their own and not children of the page, so they are looked for among
// the application's top-level widgets. Hidden ones are left out, since a closed dialog may still
// exist as an object.
QList<OwnerForm*> openForms() {
    QList<OwnerForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
            forms.append(form);
        }
    }
    return forms;
}

// Answers null while no such dialog is open, which lets the tests poll it both for a dialog to
// appear and for one to go away. With two of the same title the first found wins.
OwnerForm* form(const QString& title) {
    for (OwnerForm* f : openForms()) {
        if (f->windowTitle() == title) {
            return f;
        }
    }
    return nullptr;
}

// Replaces the text of the visible field with this label. When there is none, QFAIL marks the test
// as failed and returns to the caller, which goes on.
void type(QWidget* page, const QString& label, const QString& text) {
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == label && edit->isVisibleTo(page)) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            return;
        }
    }
    QFAIL(qPrintable(label));
}

} // namespace

// Two clients run against one service in one process: the owner's full program in the harness, and
// a bare OwnerMobile for the staff member. Each change made on the owner's page is checked from
// the other client, and at the end in the audit log.
class StaffEndToEndTest : public QObject {
    Q_OBJECT

    // The owner's program, on the section "staff".
    std::unique_ptr<AppHarness> m_app;
    // Borrowed from m_app, set in init() and not to be used once the harness is gone.
    DemoService* m_demo = nullptr;
    OwnerMobile* m_owner = nullptr;
    ManagementPersonnelPage* m_page = nullptr;
    // The staff member's own client, on another computer (no install identity).
    QTemporaryDir m_programFolder;
    // Declared before m_staff, which is built on a reference to it: members are destroyed in
    // reverse order, so the client goes first. cleanup() keeps the same order.
    std::unique_ptr<Platform> m_staffPlatform;
    std::unique_ptr<OwnerMobile> m_staff;

    ManagementPersonnelPage& page() { return *m_page; }
    const PersonnelTableModel* model() { return m_page->model(); }

    // Column 1 holds the login. Rows may move when the list is loaded again, so tests look the row
    // up anew after a change. Answers -1 when the login is not listed.
    int rowOf(const QString& login) {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->index(row, 1).data().toString() == login) {
                return row;
            }
        }
        return -1;
    }
    // The same model serves both tabs, so a column's meaning depends on the tab shown: for
    // accounts, 2 is the phone, 3 the role and 4 the state; for the audit log, 1 to 4 are the
    // parts that auditLines() joins.
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    void awaitLoaded() {
        QTRY_COMPARE_WITH_TIMEOUT(page().personnel().loadState(),
                                  ManagementPersonnel::LoadState::Loaded, kWait);
    }
    // Closes the credentials dialog and answers the temporary password it showed.
    QString takeCredentials(const QString& login) {
        // On failure QTRY_VERIFY returns without a value, which a function answering a QString
        // cannot do. The lambda gives it a void function to leave, and the null check below then
        // ends this one.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(form(QStringLiteral("Xodim uchun kirish ma’lumotlari")),
                                     kWait);
        }();
        OwnerForm* dialog = form(QStringLiteral("Xodim uchun kirish ma’lumotlari"));
        if (dialog == nullptr) {
            return {};
        }
        const QString shownLogin =
            dialog->findChild<QLabel*>(QStringLiteral("credentialsLogin"))->text();
        const QString password =
            dialog->findChild<QLabel*>(QStringLiteral("temporaryPassword"))->text();
        driver::click(dialog, QStringLiteral("Yopish"));
        // The password counts only if the dialog names the expected account, such as "Login ·
        // laylo.k". Otherwise the answer is empty, and the callers' check for 12 characters fails.
        return shownLogin == QStringLiteral("Login · ") + login ? password : QString();
    }
    // The audit rows' cells (actor, action, object, details) of the page shown.
    QStringList auditLines() {
        // Joins the four cells of a row so that a test can look for a whole entry at once, for
        // example "Joy egasi | Xodim yaratildi | Laylo Karimova | Cashier". The audit tab has to
        // be open and loaded first.
        QStringList lines;
        for (int row = 0; row < model()->rowCount(); ++row) {
            lines << QStringList{cell(row, 1), cell(row, 2), cell(row, 3), cell(row, 4)}.join(
                QStringLiteral(" | "));
        }
        return lines;
    }

    // A second client: signs in through the sign-in screen as staff.
    void openStaffClient() {
        m_staffPlatform = makeTestPlatform();
        m_staff = std::make_unique<OwnerMobile>(*m_staffPlatform);
        // Set before the first load. The temporary folder is left empty, so this client has no
        // install identity to find there.
        m_staff->setProgramFolder(m_programFolder.path());
        awaitResult(m_staff->initialLoad());
    }
    // The page has to be in staff mode already; this does not switch it. It waits only for the
    // request to end, not for success, since the first sign-in with a temporary password ends
    // without a dashboard. The caller checks the outcome.
    void staffSignIn(SignInPage& signIn, const QString& login, const QString& password) {
        type(&signIn, QStringLiteral("Login"), login);
        type(&signIn, QStringLiteral("Parol"), password);
        QVERIFY(driver::click(&signIn, QStringLiteral("Kirish")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_staff->busy(), kWait);
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_demo = &m_app->demo();
        m_app->startProgram(QSize(1200, 900));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        m_owner = &m_app->root();
        QVERIFY(m_app->openVenue(QStringLiteral("v-bahor")));
        QVERIFY(m_app->openSection(QStringLiteral("staff")));
        // The page can be fetched only once its section is open, and the tests read its rows at
        // once, so the list is awaited as well.
        m_page = m_app->page<ManagementPersonnelPage>();
        QVERIFY(m_page != nullptr);
        awaitLoaded();
    }

    void cleanup() {
        // A test that failed halfway can leave a dialog open. It is dismissed while the page and
        // the program still exist.
        for (OwnerForm* f : openForms()) {
            f->dismiss();
        }
        QCoreApplication::processEvents();
        m_page = nullptr;
        // The client exists only if the test opened it. Its session is ended while the service is
        // still running, before the harness stops it.
        if (m_staff) {
            awaitResult(m_staff->clearSession());
        }
        m_staff.reset();
        m_staffPlatform.reset();
        m_owner = nullptr;
        m_app->signOutAndStop();
        m_app.reset();
    }

    void createdAccountSignsInAndChoosesItsPassword() {
        QCOMPARE(cell(rowOf(QStringLiteral("menejer")), 3), QStringLiteral("Manager"));
        QTest::mouseClick(page().createButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form(QStringLiteral("Xodim yaratish")), kWait);
        OwnerForm* dialog = form(QStringLiteral("Xodim yaratish"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("name")),
                         QStringLiteral("Laylo Karimova"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("login")),
                         QStringLiteral("laylo.k"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("phone")),
                         QStringLiteral("901234567"));
        // Looked up by type alone, so this takes the first combo box of the form, which has to be
        // the role.
        auto* role = dialog->findChild<QComboBox*>();
        role->setCurrentIndex(role->findText(QStringLiteral("Cashier")));
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        const QString temporary = takeCredentials(QStringLiteral("laylo.k"));
        // An empty answer from takeCredentials() fails here too, before it could be typed as a
        // password.
        QCOMPARE(temporary.size(), 12);
        awaitLoaded();
        // The loaded state does not tell which list was loaded, so the new row itself is awaited
        // before its cells are read.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("laylo.k")) >= 0, kWait);
        const int laylo = rowOf(QStringLiteral("laylo.k"));
        // The form takes the nine digits 901234567; the list shows them with +998 in front.
        QCOMPARE(cell(laylo, 2), QStringLiteral("+998901234567"));
        QCOMPARE(cell(laylo, 3), QStringLiteral("Cashier"));
        QCOMPARE(cell(laylo, 4), QStringLiteral("Faol"));

        // The staff member, in a client of their own, must replace it first.
        openStaffClient();
        SignInPage signIn(*m_staff);
        // The page stands alone here, without the root view, so the test itself has it redrawn
        // when the client changes. Being a local, the page is gone before cleanup() destroys the
        // client it refers to.
        connect(m_staff.get(), &OwnerMobile::changed, &signIn, &SignInPage::refresh);
        signIn.resize(600, 900);
        signIn.show();
        QVERIFY(driver::click(&signIn, QStringLiteral("Xodim sifatida kirish")));
        staffSignIn(signIn, QStringLiteral("laylo.k"), temporary);
        QCOMPARE(m_staff->signIn().step(), OwnerSignIn::Step::StaffPassword);
        type(&signIn, QStringLiteral("Vaqtinchalik parol"), temporary);
        type(&signIn, QStringLiteral("Yangi parol"), QStringLiteral("laylo-yangi-parol"));
        type(&signIn, QStringLiteral("Parolni takrorlang"), QStringLiteral("laylo-yangi-parol"));
        QVERIFY(driver::click(&signIn, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(m_staff->dashboard().has_value(), kWait);
        QVERIFY(m_staff->isStaff());
        // The account sees only the venue in which the owner created it, while the owner has
        // several.
        QCOMPARE(m_staff->allOwnedVenues().size(), 1);
        QCOMPARE(value(m_staff->allOwnedVenues().first(), QStringLiteral("id")),
                 QStringLiteral("v-bahor"));

        // And signs in again with the password they chose.
        awaitResult(m_staff->clearSession());
        QVERIFY(!m_staff->dashboard().has_value());
        // Staff mode was switched on once above and is expected to have outlasted the end of the
        // session, so the switch is not pressed again.
        staffSignIn(signIn, QStringLiteral("laylo.k"), QStringLiteral("laylo-yangi-parol"));
        QVERIFY2(m_staff->dashboard().has_value(), qPrintable(m_staff->message()));

        // The owner's audit log.
        page().tabs()->setCurrentIndex(1);
        awaitLoaded();
        const QStringList lines = auditLines();
        QVERIFY2(lines.contains(
                     QStringLiteral("Joy egasi | Xodim yaratildi | Laylo Karimova | Cashier")),
                 qPrintable(lines.join(u'\n')));
        // She changed her own password, so she is both actor and object of the entry; the last
        // cell is a dash.
        QVERIFY2(lines.contains(QStringLiteral(
                     "Laylo Karimova | Xodim paroli almashtirildi | Laylo Karimova | —")),
                 qPrintable(lines.join(u'\n')));
    }

    void withdrawnRoleAndResetPassword() {
        // Nodira works in a client of her own.
        openStaffClient();
        // Takes a token straight from the service and skips the sign-in screen, which the other
        // test covers. The reload then fetches the account's dashboard with it.
        m_staff->setToken(
            m_demo->signIn(QStringLiteral("xodim"), QStringLiteral("xodim12345"), true));
        awaitResult(m_staff->reload());
        QCOMPARE(m_staff->allOwnedVenues().size(), 1);

        // The owner withdraws her role.
        const int nodira = rowOf(QStringLiteral("xodim"));
        QVERIFY(nodira >= 0);
        QTest::mouseClick(page().settingsButton(nodira), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form(QStringLiteral("Xodim akkaunti sozlamalari")), kWait);
        OwnerForm* dialog = form(QStringLiteral("Xodim akkaunti sozlamalari"));
        auto* role = dialog->findChild<QComboBox*>();
        role->setCurrentIndex(role->findText(QStringLiteral("Ruxsat yo‘q")));
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        // The dialog closing comes first, then the list showing the new state. The dialog is
        // looked up by title again, as the old pointer may no longer be valid.
        QTRY_VERIFY_WITH_TIMEOUT(form(QStringLiteral("Xodim akkaunti sozlamalari")) == nullptr,
                                 kWait);
        QTRY_COMPARE_WITH_TIMEOUT(cell(rowOf(QStringLiteral("xodim")), 4),
                                  QStringLiteral("Ruxsat yo‘q"), kWait);
        // An account without a role cannot have its password reset from the list.
        QVERIFY(!page().resetButton(rowOf(QStringLiteral("xodim")))->isEnabled());
        // Her client no longer has the venue.
        awaitResult(m_staff->reload());
        // The withdrawn role takes away the venue. The client learns of it only by the reload
        // before this check.
        QVERIFY(m_staff->allOwnedVenues().isEmpty());
        // The same client is used for Sardor next, so Nodira's session is ended first.
        awaitResult(m_staff->clearSession());

        // Sardor is signed in when the owner resets his password.
        m_staff->setToken(
            m_demo->signIn(QStringLiteral("menejer"), QStringLiteral("menejer12345"), true));
        awaitResult(m_staff->reload());
        QVERIFY(m_staff->dashboard().has_value());
        const int sardor = rowOf(QStringLiteral("menejer"));
        QTest::mouseClick(page().resetButton(sardor), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form(QStringLiteral("Parolni tiklash")), kWait);
        // The title of the dialog and its button have the same text. The click is limited to the
        // dialog, so nothing on the page can be hit instead.
        QVERIFY(driver::click(form(QStringLiteral("Parolni tiklash")),
                              QStringLiteral("Parolni tiklash")));
        const QString temporary = takeCredentials(QStringLiteral("menejer"));
        QCOMPARE(temporary.size(), 12);
        awaitLoaded();

        // His running session is over.
        std::function<QCoro::Task<>()> refresh = [this]() { return m_staff->reload(); };
        // This reload goes through run(), not directly as before, and the checks below expect the
        // refused session to have become a signed-out client with a message. The function is a
        // named local, so it outlives the awaited task.
        awaitResult(m_staff->run(refresh));
        QVERIFY(!m_staff->dashboard().has_value());
        QVERIFY(m_staff->token().isEmpty());
        QCOMPARE(m_staff->message(), QStringLiteral("Sessiya tugagan. Qaytadan kiring."));
        const DemoService::Reply old =
            m_demo->call("POST", QStringLiteral("staff/login"),
                         {{"login", "menejer"}, {"password", "menejer12345"}});
        // The reset ends more than the session: the password he had before is refused as well.
        QCOMPARE(old.status, 401);

        page().tabs()->setCurrentIndex(1);
        awaitLoaded();
        const QStringList lines = auditLines();
        // For a changed role the last cell shows the old and the new one, here from Employee to no
        // access.
        QVERIFY2(lines.contains(QStringLiteral("Joy egasi | Xodim ruxsati bekor qilindi | Nodira "
                                               "Qodirova | Employee → Ruxsat yo‘q")),
                 qPrintable(lines.join(u'\n')));
        QVERIFY2(
            lines.contains(QStringLiteral("Joy egasi | Xodim paroli tiklandi | Sardor Aliyev | —")),
            qPrintable(lines.join(u'\n')));
    }
};

QTEST_MAIN(StaffEndToEndTest)
#include "staff_test.moc"
