// The booking list against the demo service: sign in, open "Bronlar", pick the
// pending request in the table, confirm it from the detail pane and see its row
// and details change after the reload. Runs under a Secret Service
// (scripts/test).
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "shell/ui/workspace_page.h"
#include "workspace/ui/booking_details_view.h"
#include "workspace/ui/booking_list_page.h"

#include "app_harness.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTest>

#include <memory>

// Both tests take a pending booking through a status change, one in a wide window with the details
// beside the table, the other in a narrow one where they open as a dialog. openBookings() starts
// the program, signs in and returns the list page. The test then picks a row, acts through the
// details and waits for the table to show the new status. A booking is followed by its id, since a
// reload may move it to another row.
class BookingListEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;

    // The status line of the details ("Kutilmoqda · 4 kishi" …).
    static QString statusLine(const BookingDetailsView* details) {
        // Without a status line the result is empty, so a QTRY check on it keeps polling until the
        // details are filled.
        for (const DetailBlock& block : details->blocks()) {
            if (block.part == DetailPart::StatusLine) {
                return block.text;
            }
        }
        return {};
    }

    // The row of the first booking whose status cell reads `status`, or -1.
    static int rowWithStatus(const BookingTableModel* model, const QString& status) {
        // Compares the text shown in the cell, so `status` must be in the language the program
        // runs in.
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->index(i, BookingTableModel::Status).data().toString() == status) {
                return i;
            }
        }
        return -1;
    }

    // Signed in as the demo owner through the sign-in screen, on the
    // teahouse's "Bronlar" in a window of that size.
    BookingListPage* openBookings(QSize size) {
        // The steps depend on each other and stop at the first that fails. The caller then gets
        // nullptr and has to check it.
        m_app->startProgram(size);
        if (!m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")) ||
            !m_app->openVenue(QStringLiteral("v-bahor")) ||
            !m_app->openSection(QStringLiteral("bookings"))) {
            return nullptr;
        }
        return m_app->page<BookingListPage>();
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
    }

    void cleanup() {
        m_app->signOutAndStop();
        m_app.reset();
    }

    void confirmAPendingBookingFromTheDetailPane() {
        BookingListPage* page = openBookings(QSize(1400, 900));
        QVERIFY(page != nullptr);
        // At 1400 wide the details share the page with the table; the other test uses 560, where
        // they do not.
        QVERIFY(page->splitShown());
        // Stays attached until the test ends, so it also checks the model's signals and indexes
        // during the reload after confirming.
        QAbstractItemModelTester modelTester(page->model());

        // The pending request of the teahouse.
        BookingTableModel* model = page->model();
        // The loop has no break and so ends on the last pending row, where rowWithStatus() gives
        // the first. With pending rows 1 and 4 it picks 4.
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
        driver::clickRow(table, row);
        QCOMPARE(m_app->workspace().selectedBookingId(), std::optional<QString>(id));
        BookingDetailsView* details = page->detailsView();
        QVERIFY(details != nullptr);
        QVERIFY(
            driver::visibleLabelTexts(details).contains(QStringLiteral("Kutilmoqda · 4 kishi")));

        // "Tasdiqlash" sends the status at once and reloads.
        QVERIFY(driver::click(details, QStringLiteral("Tasdiqlash")));
        // Checked right after the click, before events are processed, so the save must start
        // within the click itself. settle() then waits for it.
        QVERIFY(m_app->root().busy());
        m_app->settle();
        QCOMPARE(m_app->root().message(), QString());
        // rowOf(id) is evaluated again on each try, so the check follows the booking wherever the
        // reload puts it.
        QTRY_COMPARE(model->index(model->rowOf(id), BookingTableModel::Status).data().toString(),
                     QStringLiteral("Tasdiqlangan"));
        // The selection must stay with the booking, not with the old row number.
        QCOMPARE(table->selectionModel()->selectedRows().first().row(), model->rowOf(id));
        QVERIFY(page->detailsView() != nullptr);
        // The view is asked for again because the reload may have replaced the one held in
        // `details`.
        QTRY_VERIFY(statusLine(page->detailsView()).startsWith(QStringLiteral("Tasdiqlangan · ")));
        QVERIFY(driver::visibleButton(page->detailsView(), QStringLiteral("Tasdiqlash")) ==
                nullptr);
    }
    void cancelThroughTheDialogAskingWhoInitiatedIt() {
        // Narrow: a row opens "Bron tafsilotlari".
        BookingListPage* page = openBookings(QSize(560, 900));
        QVERIFY(page != nullptr);
        QVERIFY(!page->splitShown());

        BookingTableModel* model = page->model();
        const int row = rowWithStatus(model, QStringLiteral("Kutilmoqda"));
        QVERIFY(row >= 0);
        const QString id = model->index(row, 0).data(BookingTableModel::BookingIdRole).toString();
        driver::clickRow(page->table(), row);
        // The dialog may appear a turn after the click, so it is awaited before its pointer is
        // taken.
        QTRY_VERIFY(qobject_cast<OwnerForm*>(QApplication::activeModalWidget()) != nullptr);
        auto* details = qobject_cast<OwnerForm*>(QApplication::activeModalWidget());
        QCOMPARE(details->windowTitle(), QStringLiteral("Bron tafsilotlari"));

        // "Bekor qilish" replaces the details with its own dialog.
        QVERIFY(driver::click(details, QStringLiteral("Bekor qilish")));
        // The title has to be part of the condition, since the details dialog is an OwnerForm too
        // and would pass the cast alone. The cast comes first and guards the call on a null
        // widget.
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
        // The owner is preselected, and saving without touching the choice cancels on the owner's
        // behalf.
        QCOMPARE(initiator->currentText(), QStringLiteral("Joy egasi"));
        QCOMPARE(initiator->itemText(1), QStringLiteral("Mijoz · administrator tekshiradi"));

        QVERIFY(driver::click(cancel, QStringLiteral("Saqlash")));
        // Saving must close every dialog, the replaced details included, before the result is
        // looked at.
        QTRY_COMPARE(m_app->root().openDialogs(), 0);
        m_app->settle();
        QCOMPARE(m_app->root().message(), QString());
        QTRY_COMPARE(model->index(model->rowOf(id), BookingTableModel::Status).data().toString(),
                     QStringLiteral("Bekor qilingan"));
    }
};

QTEST_MAIN(BookingListEndToEndTest)
#include "booking_list_test.moc"
