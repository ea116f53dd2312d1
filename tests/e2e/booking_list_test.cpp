// The booking list against the demo service: sign in, open "Bronlar", pick the
// pending request in the table, confirm it from the detail pane and see its row
// and details change after the reload. Runs under a Secret Service
// (scripts/test).
#include "core/owner_mobile.h"
#include "core/owner_sign_in.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "core/ui/sign_in_page.h"
#include "workspace/owner_workspace.h"
#include "workspace/ui/booking_details_view.h"
#include "workspace/ui/booking_list_page.h"
#include "workspace/ui/booking_pages.h"
#include "workspace/ui/workspace_page.h"

#include "demo_service.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class BookingListEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestConfig> m_config;
    std::unique_ptr<DemoService> m_demo;
    QTemporaryDir m_programFolder;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_root;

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

    // The status line of the details ("Kutilmoqda · 4 kishi" …).
    static QString statusLine(const BookingDetailsView* details) {
        for (const DetailBlock& block : details->blocks()) {
            if (block.part == DetailPart::StatusLine) {
                return block.text;
            }
        }
        return {};
    }

    // Signs in as the demo owner through the sign-in screen and manages the teahouse.
    void signInToTheTeahouse() {
        SignInPage signIn(*m_root);
        connect(m_root.get(), &OwnerMobile::changed, &signIn, &SignInPage::refresh);
        signIn.resize(600, 900);
        signIn.show();
        type(&signIn, QStringLiteral("Login"), QStringLiteral("demo"));
        type(&signIn, QStringLiteral("Parol"), QStringLiteral("demo12345"));
        QVERIFY(driver::click(&signIn, QStringLiteral("Kirish")));
        processEventsUntil([this] { return !m_root->busy(); });
        QVERIFY2(m_root->dashboard().has_value(), qPrintable(m_root->message()));
        m_root->selectManagementVenue(QStringLiteral("v-bahor"));
    }

    // The row of the first booking whose status cell reads `status`, or -1.
    static int rowWithStatus(const BookingTableModel* model, const QString& status) {
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->index(i, BookingTableModel::Status).data().toString() == status) {
                return i;
            }
        }
        return -1;
    }

    static void clickRow(BookingListPage* page, int row) {
        QTableView* table = page->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(page->model()->index(row, 1)).center());
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init() {
        m_config = std::make_unique<TestConfig>();
        m_demo = std::make_unique<DemoService>();
        QVERIFY2(m_demo->start(), qPrintable(m_demo->errorText()));
        qputenv("SADORIK_SERVICE_URL", m_demo->url().toString().toUtf8());
        m_platform = makeTestPlatform();
        m_root = std::make_unique<OwnerMobile>(*m_platform);
        m_root->setProgramFolder(m_programFolder.path());
        awaitResult(m_root->initialLoad());
    }

    void cleanup() {
        if (m_root) {
            awaitResult(m_root->clearSession());
        }
        m_root.reset();
        m_platform.reset();
        m_demo.reset();
        m_config.reset();
    }

    void confirmAPendingBookingFromTheDetailPane() {
        signInToTheTeahouse();
        if (QTest::currentTestFailed()) {
            return;
        }

        OwnerWorkspace workspace(*m_root);
        WorkspacePage shell(*m_root, workspace);
        registerBookingPages(shell, *m_root, workspace);
        connect(m_root.get(), &OwnerMobile::changed, &shell, &WorkspacePage::refresh,
                Qt::QueuedConnection);
        shell.resize(1400, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        workspace.selectSection(QStringLiteral("bookings"));
        QCoreApplication::processEvents();
        auto* page = qobject_cast<BookingListPage*>(shell.currentPage());
        QVERIFY(page != nullptr);
        QVERIFY(page->splitShown());

        // The pending request of the teahouse.
        BookingTableModel* model = page->model();
        int row = -1;
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->index(i, BookingTableModel::Status).data().toString() ==
                QStringLiteral("Kutilmoqda")) {
                row = i;
            }
        }
        QVERIFY(row >= 0);
        const QString id = model->index(row, 0).data(BookingTableModel::BookingIdRole).toString();
        QTableView* table = page->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model->index(row, 1)).center());
        QCoreApplication::processEvents();
        QCOMPARE(workspace.selectedBookingId(), std::optional<QString>(id));
        BookingDetailsView* details = page->detailsView();
        QVERIFY(details != nullptr);
        QVERIFY(
            driver::visibleLabelTexts(details).contains(QStringLiteral("Kutilmoqda · 4 kishi")));

        // "Tasdiqlash" sends the status at once and reloads.
        QVERIFY(driver::click(details, QStringLiteral("Tasdiqlash")));
        QVERIFY(m_root->busy());
        processEventsUntil([this] { return !m_root->busy(); });
        QCOMPARE(m_root->message(), QString());
        QCoreApplication::processEvents();
        QTRY_COMPARE(model->index(model->rowOf(id), BookingTableModel::Status).data().toString(),
                     QStringLiteral("Tasdiqlangan"));
        QCOMPARE(table->selectionModel()->selectedRows().first().row(), model->rowOf(id));
        QVERIFY(page->detailsView() != nullptr);
        QTRY_VERIFY(statusLine(page->detailsView()).startsWith(QStringLiteral("Tasdiqlangan · ")));
        QVERIFY(driver::visibleButton(page->detailsView(), QStringLiteral("Tasdiqlash")) ==
                nullptr);
    }
    void cancelThroughTheDialogAskingWhoInitiatedIt() {
        signInToTheTeahouse();
        if (QTest::currentTestFailed()) {
            return;
        }
        OwnerWorkspace workspace(*m_root);
        WorkspacePage shell(*m_root, workspace);
        registerBookingPages(shell, *m_root, workspace);
        connect(m_root.get(), &OwnerMobile::changed, &shell, &WorkspacePage::refresh,
                Qt::QueuedConnection);
        // Narrow: a row opens "Bron tafsilotlari".
        shell.resize(560, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        workspace.selectSection(QStringLiteral("bookings"));
        QCoreApplication::processEvents();
        auto* page = qobject_cast<BookingListPage*>(shell.currentPage());
        QVERIFY(page != nullptr);
        QVERIFY(!page->splitShown());

        BookingTableModel* model = page->model();
        const int row = rowWithStatus(model, QStringLiteral("Kutilmoqda"));
        QVERIFY(row >= 0);
        const QString id = model->index(row, 0).data(BookingTableModel::BookingIdRole).toString();
        clickRow(page, row);
        QTRY_VERIFY(qobject_cast<OwnerForm*>(QApplication::activeModalWidget()) != nullptr);
        auto* details = qobject_cast<OwnerForm*>(QApplication::activeModalWidget());
        QCOMPARE(details->windowTitle(), QStringLiteral("Bron tafsilotlari"));

        // "Bekor qilish" replaces the details with its own dialog.
        QVERIFY(driver::click(details, QStringLiteral("Bekor qilish")));
        QTRY_VERIFY(qobject_cast<OwnerForm*>(QApplication::activeModalWidget()) != nullptr &&
                    QApplication::activeModalWidget()->windowTitle() ==
                        QStringLiteral("Bekor qilish"));
        auto* cancel = qobject_cast<OwnerForm*>(QApplication::activeModalWidget());
        QComboBox* initiator = nullptr;
        for (QComboBox* combo : cancel->findChildren<QComboBox*>()) {
            if (combo->accessibleName() == QStringLiteral("Kimning tashabbusi?")) {
                initiator = combo;
            }
        }
        QVERIFY(initiator != nullptr);
        QCOMPARE(initiator->currentText(), QStringLiteral("Joy egasi"));
        QCOMPARE(initiator->itemText(1), QStringLiteral("Mijoz · administrator tekshiradi"));

        QVERIFY(driver::click(cancel, QStringLiteral("Saqlash")));
        QTRY_COMPARE(m_root->openDialogs(), 0);
        processEventsUntil([this] { return !m_root->busy(); });
        QCOMPARE(m_root->message(), QString());
        QTRY_COMPARE(model->index(model->rowOf(id), BookingTableModel::Status).data().toString(),
                     QStringLiteral("Bekor qilingan"));
    }
};

QTEST_MAIN(BookingListEndToEndTest)
#include "booking_list_test.moc"
