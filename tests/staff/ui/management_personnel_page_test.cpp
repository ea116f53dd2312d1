// The personnel page and the staff account dialogs driven as an owner does,
// against a loopback service that records what arrives: the staff table with
// its buttons, creating an account (fields never typed in are not sent),
// withdrawing a role, a reset from the settings dialog (cancelled, then
// confirmed), and the audit log with its note, order, range and search.
#include "staff/ui/management_personnel_page.h"

#include "workspace_fixture.h"
#include "core/ui/owner_form.h"
#include "loopback_server.h"
#include "staff/personnel_table_model.h"
#include "widget_driver.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace workspace_fixture;

namespace {

// 12:00 on 5 March 2026 in Tashkent.
const QDateTime kNow(QDate(2026, 3, 5), QTime(7, 0), Qt::UTC);

// The path is the short label the route handler passes in, such as "staff/8", and not the full URL
// path, so checks need not repeat the venue prefix.
struct Received {
    QString method;
    QString path;
    QJsonObject body;
};

// Hidden windows are left out because a closed form can remain among the top-level widgets until
// it is deleted; counting it would make a dismissed dialog look open.
QList<OwnerForm*> openForms() {
    QList<OwnerForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
            forms.append(form);
        }
    }
    return forms;
}

// Returns null and does not fail when no form has the title, so a test can poll it for a dialog to
// appear and equally for one to vanish.
OwnerForm* form(const QString& title) {
    for (OwnerForm* f : openForms()) {
        if (f->windowTitle() == title) {
            return f;
        }
    }
    return nullptr;
}

// Looks by object name where form() looks by title, and accepts any visible top-level widget,
// which is how the day range chooser is found.
QWidget* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// A verb without its own case becomes "OTHER". Since writes() leaves out just "GET", an unexpected
// DELETE would still be counted there and break the checks on the number of writes.
QString method(const QHttpServerRequest& r) {
    switch (r.method()) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

// Audit entries one hour apart, newest first, from 12:00 on 5 March (Tashkent).
QJsonArray auditEntries(int count) {
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        // Even entries come from the owner and odd ones from account 7, so neighbouring rows show
        // both kinds of actor. Entry 99 lies 99 hours, or four days and three hours, before noon
        // on 5 March: 09:00 on 1 March. The "to" value is an explicit null, which stands for a
        // withdrawn role.
        entries.append(
            QJsonObject{{"at", kNow.addSecs(-3600 * i).toString(Qt::ISODateWithMs)},
                        {"actorType", i % 2 ? "staff" : "owner"},
                        {"actorId", "7"},
                        {"action", "staff.assigned"},
                        {"objectId", "8"},
                        {"details", QJsonObject{{"from", "cashier"}, {"to", QJsonValue()}}}});
    }
    return entries;
}

} // namespace

// Each test gets its own server, root and page. The route handlers read the members below when a
// request arrives, so a test steers the next answer by changing them, before openPage() for the
// first load or later together with a reload.
class ManagementPersonnelPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // Owns the root that the page is built on, so it has to outlive m_page.
    std::unique_ptr<Root> m_fixture;
    std::unique_ptr<ManagementPersonnelPage> m_page;
    // Watches the page's model for as long as it exists, so breaches of the item model rules fail
    // the test even where no check looks for them.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Requests in order of arrival, reads and writes mixed; count() and writes() pick out what a
    // test needs.
    QList<Received> m_received;
    // Sent as it is for each staff read. The handlers for creating, changing and resetting do not
    // touch it, so after a save the reloaded table still shows the accounts as set here.
    QJsonArray m_staff;
    int m_auditCount = 100;
    bool m_auditRefused = false;

    // This and page() dereference pointers that stay null until openPage() has created the
    // objects, so neither may be used before that.
    TestRoot& root() { return *m_fixture->root; }
    ManagementPersonnelPage& page() { return *m_page; }

    int count(const QString& verb, const QString& path) const {
        int n = 0;
        for (const Received& r : m_received) {
            n += r.method == verb && r.path == path;
        }
        return n;
    }
    // Everything that is not a GET, in order of arrival. An empty result proves that a dialog sent
    // no change to the service.
    QList<Received> writes() const {
        QList<Received> out;
        for (const Received& r : m_received) {
            if (r.method != QLatin1String("GET")) {
                out.append(r);
            }
        }
        return out;
    }

    // A body that is missing or not a JSON object is stored as an empty object, so a request
    // without a body and one with "{}" look the same in the checks.
    void record(const QHttpServerRequest& r, const QString& path) {
        m_received.append({method(r), path, QJsonDocument::fromJson(r.body()).object()});
    }

    void serve() {
        m_server = std::make_unique<LoopbackServer>();
        QHttpServer& http = m_server->server();
        http.route(
            QStringLiteral("/api/owner/venues/v1/staff"), [this](const QHttpServerRequest& r) {
                record(r, QStringLiteral("staff"));
                // Listing and creating share one path, so the handler tells them apart by verb: a
                // POST gets 201 with fixed credentials, anything else gets the list.
                if (r.method() == QHttpServerRequest::Method::Post) {
                    return QHttpServerResponse(
                        QJsonObject{{"login", "yangi"}, {"temporaryPassword", "Kx7mPq2RtW9z"}},
                        QHttpServerResponse::StatusCode::Created);
                }
                return QHttpServerResponse(QJsonObject{{"staff", m_staff}});
            });
        // The placeholder matches a single path segment, so "staff/7/reset" does not end up here
        // and needs the route of its own below.
        http.route(QStringLiteral("/api/owner/venues/v1/staff/<arg>"),
                   [this](const QString& id, const QHttpServerRequest& r) {
                       record(r, QStringLiteral("staff/") + id);
                       return QHttpServerResponse(QJsonObject{{"id", id}});
                   });
        http.route(QStringLiteral("/api/owner/venues/v1/staff/<arg>/reset"),
                   [this](const QString& id, const QHttpServerRequest& r) {
                       record(r, QStringLiteral("staff/") + id + QStringLiteral("/reset"));
                       return QHttpServerResponse(QJsonObject{
                           {"login", "menejer"}, {"temporaryPassword", "Nw4hJc8LbZ2e"}});
                   });
        http.route(
            QStringLiteral("/api/owner/venues/v1/audit"), [this](const QHttpServerRequest& r) {
                record(r, QStringLiteral("audit"));
                if (m_auditRefused) {
                    return QHttpServerResponse(
                        QJsonObject{{"error", "Bu amal uchun ruxsatingiz yo‘q."}},
                        QHttpServerResponse::StatusCode::Forbidden);
                }
                return QHttpServerResponse(QJsonObject{{"audit", auditEntries(m_auditCount)}});
            });
        // The URL is known only once the server listens, so this comes before the address is
        // exported. The check leaves just this helper when it fails, not the test that called it.
        QVERIFY(m_server->listen());
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
    }

    void openPage() {
        m_fixture = std::make_unique<Root>();
        // The clock is fixed before the page is built, so whatever asks for the current day gets 5
        // March 2026. The upper limit of the range chooser depends on it.
        root().setClock([] { return kNow; });
        root().setToken(QStringLiteral("tok-1"));
        m_page = std::make_unique<ManagementPersonnelPage>(root());
        m_page->resize(1100, 800);
        m_page->show();
        // Simulated clicks and the isVisible() checks need a window that is really on screen, so
        // the test waits for that before going on.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_tester = std::make_unique<QAbstractItemModelTester>(
            page().model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The page loads on its own after construction. Waiting here means that every test starts
        // from a filled staff table, and it also requires the first staff request to succeed.
        QTRY_COMPARE(page().personnel().loadState(), ManagementPersonnel::LoadState::Loaded);
    }

    QString cell(int row, int column) {
        return page().model()->index(row, column).data().toString();
    }
    // Rows move with the sort order, so tests look an account up by its login, which stands in
    // column 1. The result holds only until the table is sorted, filtered or loaded again; -1
    // means the login is not shown.
    int rowOf(const QString& login) {
        for (int row = 0; row < page().model()->rowCount(); ++row) {
            if (cell(row, 1) == login) {
                return row;
            }
        }
        return -1;
    }
    void clickCell(int row, int column) {
        QTableView* table = page().table();
        // visualRect() gives viewport coordinates, so the click has to be sent to the viewport and
        // not to the table, whose headers would shift the point.
        const QRect rect = table->visualRect(page().model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Waits for the staff list to be asked for once more than `before` times.
    void awaitReload(int before) {
        // The caller must take the count before the action that triggers the reload. Waiting for
        // the request first matters: the state may still read Loaded from the previous load, and
        // the second wait alone would then pass too early.
        QTRY_COMPARE(count(QStringLiteral("GET"), QStringLiteral("staff")), before + 1);
        QTRY_COMPARE(page().personnel().loadState(), ManagementPersonnel::LoadState::Loaded);
    }

private Q_SLOTS:
    void init() {
        m_received.clear();
        m_auditCount = 100;
        m_auditRefused = false;
        // The three accounts cover one with everything filled in, one with an empty phone and one
        // without a role, who therefore has no access.
        m_staff = QJsonDocument::fromJson(R"([
          {"id":"7","name":"Sardor Aliyev","login":"menejer","phone":"+998977001122","role":"manager"},
          {"id":"8","name":"Nodira Qodirova","login":"xodim","phone":"","role":"cashier"},
          {"id":"9","name":"Bekzod Tursunov","login":"kassir","phone":"+998977005566","role":null}
        ])")
                      .array();
        // Starts the service but does not open the page, so that a test can still change the
        // answers for the first load.
        serve();
    }

    void cleanup() {
        for (OwnerForm* f : openForms()) {
            f->dismiss();
        }
        // Lets events queued by the dismissed forms run while the page and root they may refer to
        // still exist.
        QCoreApplication::processEvents();
        // The order goes from user to used: the tester holds the page's model, the page holds the
        // root, and the server goes last so that nothing is left that could still call it.
        m_tester.reset();
        m_page.reset();
        m_fixture.reset();
        m_server.reset();
    }

    void staffTableShowsRolesAndButtons() {
        openPage();
        QCOMPARE(page().findChild<QLabel*>(QStringLiteral("personnelVenue"))->text(),
                 QStringLiteral("Venue 1"));
        QCOMPARE(page().model()->rowCount(), 3);
        // The five data columns plus one for the buttons, which has a header of its own. The audit
        // table below has no such column.
        QCOMPARE(page().model()->columnCount(), 6);
        QCOMPARE(page().model()->headerData(5, Qt::Horizontal).toString(),
                 QStringLiteral("Amallar"));
        const int bekzod = rowOf(QStringLiteral("kassir"));
        QCOMPARE(cell(bekzod, 3), QStringLiteral("—"));
        QCOMPARE(cell(bekzod, 4), QStringLiteral("Ruxsat yo‘q"));
        // An account without access has no password worth resetting, so that button is disabled,
        // while the settings stay open because a role can be given there.
        QVERIFY(!page().resetButton(bekzod)->isEnabled());
        QVERIFY(page().settingsButton(bekzod)->isEnabled());
        const int sardor = rowOf(QStringLiteral("menejer"));
        QCOMPARE(cell(sardor, 4), QStringLiteral("Faol"));
        QVERIFY(page().resetButton(sardor)->isEnabled());
        QCOMPARE(page().resetButton(sardor)->toolTip(), QStringLiteral("Parolni tiklash"));
        QCOMPARE(page().pageText()->text(), QStringLiteral("1 / 1 · 3"));
        QVERIFY(!page().previousButton()->isEnabled());
        // The staff tab must not load the log: opening the page asks for the accounts alone.
        QCOMPARE(count(QStringLiteral("GET"), QStringLiteral("audit")), 0);

        // A search that removes every account.
        QTest::keyClicks(page().searchField(), QStringLiteral("Nobody"));
        // The text takes the place of the table, so exactly one of the two is visible.
        QVERIFY(page().emptyText()->isVisible());
        QCOMPARE(page().emptyText()->text(), QStringLiteral("Hozircha yozuv topilmadi."));
        QVERIFY(!page().table()->isVisible());

        // A venue without accounts.
        m_staff = QJsonArray();
        // Taken after the array was emptied but before the click, because awaitReload() expects
        // exactly one request more than this number.
        const int before = count(QStringLiteral("GET"), QStringLiteral("staff"));
        QTest::mouseClick(page().reloadButton(), Qt::LeftButton);
        awaitReload(before);
        // The text typed above is still in the field after the reload. With it removed, the empty
        // table is due to the venue alone.
        page().searchField()->clear();
        QCOMPARE(page().emptyText()->text(), QStringLiteral("Hozircha xodimlar yo‘q."));
    }

    void createSendsOnlyWhatWasTyped() {
        openPage();
        const int before = count(QStringLiteral("GET"), QStringLiteral("staff"));
        QTest::mouseClick(page().createButton(), Qt::LeftButton);
        QTRY_VERIFY(form(QStringLiteral("Xodim yaratish")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Xodim yaratish"));
        // The dialog starts out with a role already chosen, which is why "role" is part of the
        // body below although the test never touches the box.
        QCOMPARE(dialog->findChild<QComboBox*>()->currentText(), QStringLiteral("Employee"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("name")),
                         QStringLiteral("Yangi Xodim"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("login")),
                         QStringLiteral("yangi"));
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));

        QTRY_VERIFY(form(QStringLiteral("Xodim uchun kirish ma’lumotlari")) != nullptr);
        // The credentials dialog opens only after the service has answered, so by now the request
        // is recorded and a second one would be noticed.
        QCOMPARE(writes().size(), 1);
        QCOMPARE(writes().first().method, QStringLiteral("POST"));
        // The comparison covers the whole object, so a "phone" key with an empty value would fail
        // it. Leaving the key out is the point: the field was never typed in.
        QCOMPARE(writes().first().body,
                 (QJsonObject{{"name", "Yangi Xodim"}, {"login", "yangi"}, {"role", "employee"}}));
        OwnerForm* credentials = form(QStringLiteral("Xodim uchun kirish ma’lumotlari"));
        auto* password = credentials->findChild<QLabel*>(QStringLiteral("temporaryPassword"));
        QCOMPARE(password->text(), QStringLiteral("Kx7mPq2RtW9z"));
        // The password has to be passed on to the employee, so the label must allow selecting it
        // with the mouse for copying.
        QVERIFY(password->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(credentials->findChild<QLabel*>(QStringLiteral("credentialsLogin"))->text(),
                 QStringLiteral("Login · yangi"));
        QVERIFY(driver::visibleButton(credentials, QStringLiteral("Saqlash")) == nullptr);
        // The list is loaded again once the credentials were handed over.
        QCOMPARE(count(QStringLiteral("GET"), QStringLiteral("staff")), before);
        QVERIFY(driver::click(credentials, QStringLiteral("Yopish")));
        awaitReload(before);
    }

    void withdrawingARoleSendsNull() {
        openPage();
        const int before = count(QStringLiteral("GET"), QStringLiteral("staff"));
        // A click on the name opens the same settings dialog as the settings button does in the
        // reset test.
        clickCell(rowOf(QStringLiteral("xodim")), PersonnelTableModel::NameColumn);
        QTRY_VERIFY(form(QStringLiteral("Xodim akkaunti sozlamalari")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Xodim akkaunti sozlamalari"));
        // No phone: no phone line.
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("staffPhone")) == nullptr);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("staffVenue"))->text(),
                 QStringLiteral("Muassasa · Venue 1"));
        auto* role = dialog->findChild<QComboBox*>();
        QCOMPARE(role->currentText(), QStringLiteral("Cashier"));
        // The entry is found by its text, not by a fixed index, so the test does not depend on the
        // order of the roles in the box.
        role->setCurrentIndex(role->findText(QStringLiteral("Ruxsat yo‘q")));
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_VERIFY(form(QStringLiteral("Xodim akkaunti sozlamalari")) == nullptr);
        QCOMPARE(writes().size(), 1);
        QCOMPARE(writes().first().method, QStringLiteral("PATCH"));
        QCOMPARE(writes().first().path, QStringLiteral("staff/8"));
        // The key must be present with a null value. An empty object would not tell the service
        // that the role is to be withdrawn.
        QCOMPARE(writes().first().body, (QJsonObject{{"role", QJsonValue()}}));
        // Waiting for the reload matters for the next step too, since the row of "kassir" is
        // looked up and clicked in the freshly filled table.
        awaitReload(before);

        // An account without a role: no reset in its settings.
        clickCell(rowOf(QStringLiteral("kassir")), PersonnelTableModel::NameColumn);
        QTRY_VERIFY(form(QStringLiteral("Xodim akkaunti sozlamalari")) != nullptr);
        QVERIFY(driver::visibleButton(form(QStringLiteral("Xodim akkaunti sozlamalari")),
                                      QStringLiteral("Parolni tiklash")) == nullptr);
    }

    void resetFromTheSettingsDialog() {
        openPage();
        const int before = count(QStringLiteral("GET"), QStringLiteral("staff"));
        // Looked up once and used for both attempts. That works because cancelling causes no
        // reload, so the rows keep their places.
        const int sardor = rowOf(QStringLiteral("menejer"));
        QTest::mouseClick(page().settingsButton(sardor), Qt::LeftButton);
        QTRY_VERIFY(form(QStringLiteral("Xodim akkaunti sozlamalari")) != nullptr);
        QVERIFY(driver::click(form(QStringLiteral("Xodim akkaunti sozlamalari")),
                              QStringLiteral("Parolni tiklash")));
        // Straight on to the reset, nothing saved; cancelling it changes nothing.
        QTRY_VERIFY(form(QStringLiteral("Parolni tiklash")) != nullptr);
        // The settings dialog must be gone by now; the reset replaces it and does not open on top
        // of it.
        QVERIFY(form(QStringLiteral("Xodim akkaunti sozlamalari")) == nullptr);
        OwnerForm* reset = form(QStringLiteral("Parolni tiklash"));
        QCOMPARE(reset->findChild<QLabel*>(QStringLiteral("resetAccount"))->text(),
                 QStringLiteral("Sardor Aliyev · menejer"));
        QVERIFY(driver::click(reset, QStringLiteral("Yopish")));
        // Waits until no form at all is open, which also shows that cancelling the reset does not
        // lead back to the settings dialog.
        QTRY_VERIFY(openForms().isEmpty());
        QVERIFY(writes().isEmpty());

        // Again, confirmed this time.
        QTest::mouseClick(page().settingsButton(sardor), Qt::LeftButton);
        QTRY_VERIFY(form(QStringLiteral("Xodim akkaunti sozlamalari")) != nullptr);
        QVERIFY(driver::click(form(QStringLiteral("Xodim akkaunti sozlamalari")),
                              QStringLiteral("Parolni tiklash")));
        QTRY_VERIFY(form(QStringLiteral("Parolni tiklash")) != nullptr);
        // The save button reads "Parolni tiklash" too.
        QVERIFY(driver::click(form(QStringLiteral("Parolni tiklash")),
                              QStringLiteral("Parolni tiklash")));
        QTRY_VERIFY(form(QStringLiteral("Xodim uchun kirish ma’lumotlari")) != nullptr);
        QCOMPARE(writes().size(), 1);
        // The id in the path belongs to the account whose settings were opened, and the body is
        // empty: the new password is made by the service and comes back in the answer.
        QCOMPARE(writes().first().path, QStringLiteral("staff/7/reset"));
        QCOMPARE(writes().first().body, QJsonObject());
        QCOMPARE(form(QStringLiteral("Xodim uchun kirish ma’lumotlari"))
                     ->findChild<QLabel*>(QStringLiteral("temporaryPassword"))
                     ->text(),
                 QStringLiteral("Nw4hJc8LbZ2e"));
        // Nothing has been loaded again while the credentials are still on screen. The reload
        // comes after they are closed, as it does when an account is created.
        QCOMPARE(count(QStringLiteral("GET"), QStringLiteral("staff")), before);
        QVERIFY(driver::click(form(QStringLiteral("Xodim uchun kirish ma’lumotlari")),
                              QStringLiteral("Yopish")));
        awaitReload(before);
    }

    void auditLogOrderNoteRangeAndSearch() {
        openPage();
        // Typed only to give the tab switch something to clear. The field is checked right after
        // the switch, with no wait, so clearing must not depend on the load.
        QTest::keyClicks(page().searchField(), QStringLiteral("Sardor"));
        page().tabs()->setCurrentIndex(1);
        QCOMPARE(page().searchField()->text(), QString());
        QTRY_COMPARE(page().personnel().loadState(), ManagementPersonnel::LoadState::Loaded);
        QCOMPARE(count(QStringLiteral("GET"), QStringLiteral("audit")), 1);
        QVERIFY(!page().createButton()->isVisible());
        QVERIFY(page().rangeButton()->isVisible());
        QVERIFY(page().noteText()->isVisible());
        QCOMPARE(page().noteText()->text(), QStringLiteral("So‘nggi 100 ta yozuv ko‘rsatiladi."));
        QCOMPARE(page().model()->columnCount(), 5);
        // Newest first, 30 on a page.
        QCOMPARE(cell(0, 0), QStringLiteral("05.03.2026 · 12:00"));
        // Row 1 is an odd entry, made by account 7, so its actor is resolved to a name. Row 0
        // belongs to the owner, who is shown by a general word and not by a name.
        QCOMPARE(cell(1, 1), QStringLiteral("Sardor Aliyev"));
        QCOMPARE(cell(0, 1), QStringLiteral("Joy egasi"));
        QCOMPARE(cell(0, 3), QStringLiteral("Nodira Qodirova"));
        QCOMPARE(cell(0, 4), QStringLiteral("Cashier → Ruxsat yo‘q"));
        // 100 entries at 30 to a page need four pages, the last one holding 10.
        QCOMPARE(page().pageText()->text(), QStringLiteral("1 / 4 · 100"));
        QCOMPARE(page().model()->index(0, 4).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Cashier → Ruxsat yo‘q"));

        // One tap on "Sana va vaqt": oldest first.
        QHeaderView* header = page().table()->horizontalHeader();
        // The section position is relative to the header's viewport, so that is where the click
        // goes: five pixels into the date column, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        QTRY_COMPARE(cell(0, 0), QStringLiteral("01.03.2026 · 09:00"));
        QVERIFY(page().personnel().ascending());

        // Paging, then the page size.
        QTest::mouseClick(page().nextButton(), Qt::LeftButton);
        QCOMPARE(page().pageText()->text(), QStringLiteral("2 / 4 · 100"));
        // Choosing an entry from code does not emit activated(), which Qt reserves for a choice
        // made by the user. The signal is therefore emitted by hand on the next line, otherwise
        // the page would not learn of the new size.
        page().pageSizeBox()->setCurrentIndex(page().pageSizeBox()->findData(100));
        Q_EMIT page().pageSizeBox()->activated(page().pageSizeBox()->currentIndex());
        // The second page was open before. With 100 rows to a page there is just one, so the pager
        // must return to the first.
        QCOMPARE(page().pageText()->text(), QStringLiteral("1 / 1 · 100"));

        // A range of one Tashkent day: 5 March holds the entries from 00:00 to 12:00.
        QTest::mouseClick(page().rangeButton(), Qt::LeftButton);
        QTRY_VERIFY(topLevel(QStringLiteral("dayRangeChooser")) != nullptr);
        QWidget* picker = topLevel(QStringLiteral("dayRangeChooser"));
        auto* first = picker->findChild<QCalendarWidget*>(QStringLiteral("rangeFirst"));
        auto* last = picker->findChild<QCalendarWidget*>(QStringLiteral("rangeLast"));
        QCOMPARE(first->minimumDate(), QDate(2000, 1, 1));
        // The upper limit is today by the fixed clock, read as a Tashkent day, so no day in the
        // future can be chosen.
        QCOMPARE(last->maximumDate(), QDate(2026, 3, 5));
        first->setSelectedDate(QDate(2026, 3, 5));
        last->setSelectedDate(QDate(2026, 3, 5));
        QVERIFY(driver::click(picker, QStringLiteral("Tanlash")));
        QTRY_COMPARE(page().rangeButton()->text(), QStringLiteral("05.03.2026 – 05.03.2026"));
        // One entry an hour from 12:00 back to 00:00, both ends included, makes 13. The next older
        // one, at 23:00, already belongs to 4 March.
        QCOMPARE(page().pageText()->text(), QStringLiteral("1 / 1 · 13"));
        QVERIFY(page().clearRangeButton()->isVisible());
        QTest::mouseClick(page().clearRangeButton(), Qt::LeftButton);
        QCOMPARE(page().pageText()->text(), QStringLiteral("1 / 1 · 100"));
        QCOMPARE(page().rangeButton()->text(), QStringLiteral("Davr"));

        // 99 entries: no note.
        m_auditCount = 99;
        QTest::mouseClick(page().reloadButton(), Qt::LeftButton);
        // The second request for the log in the whole test: sorting, paging, the page size and the
        // range all worked on the entries already loaded.
        QTRY_COMPARE(count(QStringLiteral("GET"), QStringLiteral("audit")), 2);
        QTRY_COMPARE(page().personnel().loadState(), ManagementPersonnel::LoadState::Loaded);
        QVERIFY(!page().noteText()->isVisible());

        // Back to the staff tab: afresh.
        QTest::keyClicks(page().searchField(), QStringLiteral("Nodira"));
        // A search is standing in the field once more, so this checks the reset in the other
        // direction, from the log back to the accounts.
        page().tabs()->setCurrentIndex(0);
        QCOMPARE(page().searchField()->text(), QString());
        QTRY_COMPARE(page().personnel().loadState(), ManagementPersonnel::LoadState::Loaded);
        QCOMPARE(page().model()->columnCount(), 6);
    }

    void failedLoadShowsTheServicesMessage() {
        // May be set before the page opens, because only the audit route looks at it. The staff
        // list still loads, which openPage() waits for.
        m_auditRefused = true;
        openPage();
        page().tabs()->setCurrentIndex(1);
        QTRY_COMPARE(page().personnel().loadState(), ManagementPersonnel::LoadState::Failed);
        QVERIFY(page().errorText()->isVisible());
        // The text is the "error" field of the 403 answer, shown word for word and not replaced by
        // a general message.
        QCOMPARE(page().errorText()->text(), QStringLiteral("Bu amal uchun ruxsatingiz yo‘q."));
        QVERIFY(!page().table()->isVisible());
    }
};

// The widgets need a full QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(ManagementPersonnelPageTest)
#include "management_personnel_page_test.moc"
