// Room operations, channels and stay deals against the demo service through
// the real program: a platform's iCal link served on loopback is connected
// and its nights show on the booking calendar with the channel in the
// tooltip; an iCal file is uploaded; the room's own link is published and
// read; a date rate set in the operations section is the "Bronlash" dialog's
// initial total; a stay deal is published and withdrawn. Runs under a Secret
// Service (scripts/test).
#include "calendar/stay_deals.h"
#include "calendar/ui/calendar_grid.h"
#include "calendar/ui/management_resort_operations_page.h"
#include "calendar/ui/owner_calendar_view.h"
#include "calendar/ui/stay_deals_page.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/owner_form.h"

#include "app_harness.h"
#include "loopback_server.h"
#include "widget_driver.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHttpServerResponse>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

QByteArray nights(const QString& uid, const QDate& first, const QDate& end) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Platform//EN\r\nBEGIN:VEVENT\r\nUID:" +
           uid.toLatin1() + "\r\nDTSTART;VALUE=DATE:" + first.toString("yyyyMMdd").toLatin1() +
           "\r\nDTEND;VALUE=DATE:" + end.toString("yyyyMMdd").toLatin1() +
           "\r\nSUMMARY:Reserved\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

void type(QWidget* in, const QString& key, const QString& text) {
    auto* edit = in->findChild<QLineEdit*>(key);
    QVERIFY2(edit != nullptr, qPrintable(key));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

class RoomOperationsEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    LoopbackServer m_platform;
    QByteArray m_served;
    OwnerMobile* m_root = nullptr;
    QDate m_today;

    ResortOperationsPage* operations() {
        return m_app->openSection("operations") ? m_app->page<ResortOperationsPage>() : nullptr;
    }
    OwnerCalendarView* calendar() {
        return m_app->openSection("calendar") ? m_app->page<OwnerCalendarView>() : nullptr;
    }

    QList<QJsonObject> external(const QString& channel) const {
        QList<QJsonObject> out;
        for (const QJsonObject& b : m_root->bookings()) {
            if (value(b, "source") == "external" && value(b, "externalChannel") == channel) {
                out.append(b);
            }
        }
        return out;
    }

    // Saves the dialog and waits until it has closed and the root is idle.
    void save(OwnerForm* dialog) {
        QVERIFY(dialog != nullptr);
        const QString title = dialog->windowTitle();
        QPointer<OwnerForm> alive(dialog);
        QSignalSpy applied(m_root, &OwnerMobile::dashboardApplied);
        QVERIFY(driver::click(dialog, "Saqlash"));
        QTRY_VERIFY2_WITH_TIMEOUT(!alive || !alive->isVisible(),
                                  qPrintable(alive ? alive->error() : QString()), 20000);
        // The dashboard is read again once the dialog has closed.
        QTRY_VERIFY_WITH_TIMEOUT(applied.count() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_root->busy(), 20000);
        QCOMPARE(m_root->message(), QString());
    }

    static void clickCell(OwnerCalendarView* view, const QDateTime& at, const QString& room) {
        CalendarGrid* grid = view->grid();
        const auto [row, column] = view->cellAt(at, room);
        QVERIFY(row >= 0 && column >= 0);
        QRect box = grid->cellRect(row, column);
        QScrollBar* across = grid->horizontalScrollBar();
        if (box.right() > grid->viewport()->width()) {
            across->setValue(across->value() + box.right() - grid->viewport()->width() + 1);
        } else if (box.left() < 0) {
            across->setValue(across->value() + box.left());
        }
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(row, column).center());
    }

    static bool cellEmpty(OwnerCalendarView* view, const QDateTime& at, const QString& room) {
        const auto [row, column] = view->cellAt(at, room);
        return row >= 0 && column >= 0 && view->grid()->content().cells[row][column].text.isEmpty();
    }

private Q_SLOTS:
    void initTestCase() {
        m_platform.server().route("/airbnb/listing.ics", [this]() {
            return QHttpServerResponse("text/calendar", m_served);
        });
        QVERIFY(m_platform.listen());
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService({"--allow-private-ical"}),
                 qPrintable(m_app->demo().errorText()));
        m_app->startProgram(QSize(1400, 1000));
        QVERIFY(m_app->signIn("demo", "demo12345"));
        m_root = &m_app->root();
        m_today = tashkentDay(m_root->now());
    }

    void cleanup() {
        while (OwnerForm* f = driver::shownForm()) {
            f->dismiss();
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(!m_root->busy());
    }

    void connectedLinkShowsOnTheCalendar() {
        QVERIFY(m_app->openVenue("v-chorvoq"));
        // Nights a week ahead, between the seeded stays.
        const QDate first = m_today.addDays(7);
        m_served = nights("stay-1", first, first.addDays(2));
        ResortOperationsPage* page = operations();
        QVERIFY(page);
        QTRY_VERIFY(page->operations().load() == ResortOperations::Load::Ready);
        QVERIFY(driver::click(page, "Kanal havolasini ulash"));
        OwnerForm* dialog = driver::waitForForm("Kanal havolasini ulash");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("url")->echoMode(), QLineEdit::Password);
        type(dialog, "url", m_platform.url().toString() + "/airbnb/listing.ics");
        save(dialog);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(driver::visibleButton(
                        page, "Airbnb\n1 · Band · " +
                                  dateText(bookingDate(page->operations().channels().value(0),
                                                       "updatedAt")) +
                                  " · Avtomatik") != nullptr);

        // The calendar shows the platform's nights, and where they come from.
        const QList<QJsonObject> stays = external("Airbnb");
        QCOMPARE(stays.size(), 1);
        QCOMPARE(bookingDate(stays[0], "start")->date(), first);
        OwnerCalendarView* view = calendar();
        QVERIFY(view);
        const QDateTime night = view->calendar().windowStart().addDays(
            view->calendar().windowStart().date().daysTo(first));
        const auto [row, column] = view->cellAt(night, "r-chorvoq");
        QVERIFY(row >= 0 && column >= 0);
        QVERIFY2(
            view->grid()->content().cells[row][column].tooltip.contains("Tashqi bandlik · Airbnb"),
            qPrintable(view->grid()->content().cells[row][column].tooltip));
    }

    void uploadedFileAndPublishedLink() {
        QVERIFY(m_app->openVenue("v-chorvoq"));
        QTemporaryDir dir;
        const QString path = dir.filePath("mehmonxona.ics");
        const QDate first = m_today.addDays(14);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(nights("file-1", first, first.addDays(1)));
        }
        ResortOperationsPage::setFileChooser([path](QWidget*) { return path; });
        ResortOperationsPage* page = operations();
        QVERIFY(page);
        QTRY_VERIFY(page->operations().load() == ResortOperations::Load::Ready);
        QVERIFY(driver::click(page, "iCal faylini yuklash"));
        OwnerForm* dialog = driver::waitForForm("iCal faylini yuklash");
        QVERIFY(dialog);
        type(dialog, "name", "Mehmonxona");
        QVERIFY(driver::click(dialog, "iCal faylini tanlang"));
        QTRY_VERIFY(driver::visibleButton(dialog, "mehmonxona.ics") != nullptr);
        save(dialog);
        QVERIFY(!QTest::currentTestFailed());
        ResortOperationsPage::setFileChooser([](QWidget*) { return QString(); });
        QCOMPARE(external("Mehmonxona").size(), 1);
        QCOMPARE(bookingDate(external("Mehmonxona")[0], "start")->date(), first);

        // The room's own link: published, shown, and readable by any calendar.
        QVERIFY(driver::click(page, "iCal havolasi"));
        dialog = driver::waitForForm("iCal havolasi");
        QVERIFY(dialog);
        QVERIFY(driver::visibleLabelTexts(dialog).contains(
            "Havolani tashqi platformaning kalendariga qo‘shing."));
        QVERIFY(driver::click(dialog, "Saqlash"));
        QTRY_VERIFY_WITH_TIMEOUT(
            driver::shownForm() && driver::shownForm()->findChild<QLineEdit*>("exportLink"), 20000);
        OwnerForm* link = driver::shownForm();
        const QString address = link->findChild<QLineEdit*>("exportLink")->text();
        QVERIFY2(address.startsWith(m_app->demo().url().toString() + "/calendar/"),
                 qPrintable(address));
        const auto feed = m_app->demo().request("GET", QUrl(address));
        QCOMPARE(feed.status, 200);
        QVERIFY(feed.raw.startsWith("BEGIN:VCALENDAR"));
        QVERIFY(feed.raw.contains("DTSTART;VALUE=DATE:" + first.toString("yyyyMMdd").toLatin1()));
        QVERIFY(driver::click(link, "Yopish"));
        QTRY_VERIFY(driver::visibleButton(page, "iCal havolasini yangilash") != nullptr);
    }

    void dateRateIsTheInitialTotal() {
        QVERIFY(m_app->openVenue("v-chorvoq"));
        OwnerCalendarView* view = calendar();
        QVERIFY(view);
        // A free night in the shown period.
        const QDateTime start = view->calendar().windowStart();
        QDateTime night;
        for (int day = 1; day + 1 < 30 && !night.isValid(); ++day) {
            if (cellEmpty(view, start.addDays(day), "r-chorvoq") &&
                cellEmpty(view, start.addDays(day + 1), "r-chorvoq")) {
                night = start.addDays(day);
            }
        }
        QVERIFY(night.isValid());

        ResortOperationsPage* page = operations();
        QVERIFY(page);
        QTRY_VERIFY(page->operations().load() == ResortOperations::Load::Ready);
        QVERIFY(driver::click(page, "Tarif qo‘shish"));
        OwnerForm* dialog = driver::waitForForm("Sana bo‘yicha tarif");
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>("tariffFrom")->click();
        QDialog* picker = nullptr;
        QTRY_VERIFY((picker = qobject_cast<QDialog*>(QApplication::activeModalWidget())) &&
                    picker->objectName() == "dayChooser");
        picker->findChild<QCalendarWidget*>()->setSelectedDate(night.date());
        QVERIFY(driver::click(picker, "Tanlash"));
        const QString shown = dayText(night);
        QTRY_COMPARE(dialog->findChild<QPushButton*>("tariffFrom")->text(),
                     "Boshlanish · " + shown);
        QCOMPARE(dialog->findChild<QPushButton*>("tariffTo")->text(), "Tugash · " + shown);
        type(dialog, "price", "2345000");
        save(dialog);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(driver::visibleButton(page, night.date().toString(Qt::ISODate) + " – " +
                                                    night.date().toString(Qt::ISODate) +
                                                    "\n2 345 000 so‘m") != nullptr);

        view = calendar();
        QVERIFY(view);
        clickCell(view, night, "r-chorvoq");
        clickCell(view, night.addDays(1), "r-chorvoq");
        QVERIFY(driver::click(view, "Bronlash"));
        OwnerForm* booking = driver::waitForForm("Bronlash");
        QVERIFY(booking);
        QCOMPARE(managementPriceDigits(booking->findChild<QLineEdit*>("total")->text()), "2345000");
        QVERIFY(driver::click(booking, "Yopish"));
    }

    void resortRoomsHaveTheirOwnOperations() {
        QVERIFY(m_app->openVenue("v-zomin"));
        ResortOperationsPage* page = operations();
        QVERIFY(page);
        QTRY_VERIFY(page->operations().load() == ResortOperations::Load::Ready);
        auto* rooms = page->findChild<QComboBox*>();
        QVERIFY(rooms);
        QCOMPARE(rooms->count(), 4);
        QCOMPARE(page->operations().chosen(), "r-zomin-101");
        rooms->setCurrentIndex(rooms->findData("r-zomin-k1"));
        emit rooms->activated(rooms->currentIndex());
        QTRY_COMPARE(page->operations().chosen(), "r-zomin-k1");
        QTRY_VERIFY(page->operations().load() == ResortOperations::Load::Ready);
        // The cottage's readiness, set from its panel.
        QVERIFY(driver::click(page, "Holatni o‘zgartirish"));
        OwnerForm* dialog = driver::waitForForm("Xona tayyorligi");
        QVERIFY(dialog);
        auto* state = dialog->findChild<QComboBox*>();
        state->setCurrentIndex(state->findData("inspection"));
        emit state->activated(state->currentIndex());
        save(dialog);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(driver::visibleLabelTexts(page).contains("Tekshiruvda"));
        QCOMPARE(page->operations().housekeeping().value("state").toString(), "inspection");
    }

    void stayDealPublishedAndWithdrawn() {
        QVERIFY(m_app->openVenue("v-zomin"));
        QJsonObject venue;
        for (const QJsonObject& v : m_root->allOwnedVenues()) {
            if (value(v, "id") == "v-zomin") {
                venue = v;
            }
        }
        QVERIFY(!venue.isEmpty());
        // A room free tomorrow night.
        const QDateTime from = tashkentTime(m_today.addDays(1), QTime(12, 0));
        QString room;
        QString roomName;
        for (const QJsonObject& r : records(venue.value("rooms"))) {
            bool taken = false;
            for (const QJsonObject& b : m_root->bookings()) {
                const QString status = value(b, "status");
                taken = taken || (value(b, "roomId") == value(r, "id") &&
                                  (status == "pending" || status == "confirmed") &&
                                  *bookingDate(b, "start") < from.addDays(1) &&
                                  from < *bookingDate(b, "end"));
            }
            if (!taken && room.isEmpty()) {
                room = value(r, "id");
                roomName = value(r, "name");
            }
        }
        QVERIFY(!room.isEmpty());

        StayDealsPanel panel(*m_root, venue);
        panel.resize(700, 600);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.deals().loading(), 10000);
        QVERIFY(panel.deals().enabled());
        auto* rooms = panel.findChild<QComboBox*>("stayDealRoom");
        QVERIFY(rooms->isVisible());
        rooms->setCurrentIndex(rooms->findData(room));
        emit rooms->activated(rooms->currentIndex());
        type(&panel, "stayDealPercent", "50");
        QVERIFY(driver::click(&panel, "Chegirmani e’lon qilish"));
        QTRY_COMPARE_WITH_TIMEOUT(panel.deals().message(), "Chegirma e’lon qilindi.", 10000);
        QTRY_COMPARE(panel.deals().deals().size(), 1);
        QTRY_VERIFY(driver::visibleLabelTexts(&panel).contains("−50% · " + roomName));
        QVERIFY(driver::visibleLabelTexts(&panel).contains(
            m_today.addDays(1).toString(Qt::ISODate) + " · 1 kecha · Bo‘sh"));

        auto* withdraw = panel.findChild<QToolButton*>("withdrawStayDeal");
        QVERIFY(withdraw);
        QCOMPARE(withdraw->toolTip(), "Chegirmani olib tashlash");
        withdraw->click();
        QTRY_COMPARE_WITH_TIMEOUT(panel.deals().message(), "Chegirma olib tashlandi.", 10000);
        QTRY_VERIFY(panel.deals().deals().isEmpty());
        QTRY_VERIFY(!panel.deals().busy());
    }
};

QTEST_MAIN(RoomOperationsEndToEndTest)
#include "room_operations_test.moc"
