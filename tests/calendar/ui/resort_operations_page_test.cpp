// The operations section driven as a user would, against a loopback service:
// the permission matrix of its panels, the readiness and date-rate dialogs,
// the iCal file chooser with its limits, and the export link and conflicts
// dialogs after a change.
#include "calendar/ui/management_resort_operations_page.h"
#include "core/ui/owner_form.h"

#include "loopback_server.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace workspace_fixture;

namespace {

// The service's answer to a GET, with odd values on purpose: a state the page has no name for,
// numbers sent as strings, and a second channel without a count. The permission test checks how
// each of these is shown.
const QJsonObject kSnapshot{
    {"housekeeping", QJsonObject{{"state", "mystery"}, {"at", "2026-03-01T07:00:00Z"}}},
    {"dateRates",
     QJsonArray{QJsonObject{{"from", "2026-03-10"}, {"to", "2026-03-12"}, {"price", "900000"}}}},
    {"channels", QJsonArray{QJsonObject{{"name", "Airbnb"}, {"count", "3"}, {"online", true}},
                            QJsonObject{{"name", "Fayl"}, {"online", false}}}},
    {"hasExport", false}};

// r1 comes first and is the room the page loads by itself; its price of 700000 is also the
// starting value for a new date rate.
QJsonObject venueRooms() {
    return {{"rooms", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Kottej"}, {"price", 700000}},
                                 QJsonObject{{"id", "r2"}, {"name", "Lyuks"}, {"price", 500000}}}}};
}

} // namespace

// The page talks to a real HTTP server inside the test process. Its handlers record what was asked
// and answer from the members below, so a test can check both the requests and what the page makes
// of the replies.
class ResortOperationsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Root> m_fixture;
    std::unique_ptr<ResortOperationsPage> m_page;
    // Requests in order of arrival: m_patches holds the bodies of changes, m_gets the room of each
    // load. Comparing the whole list also catches a request too many.
    QList<QJsonObject> m_patches;
    QStringList m_gets;
    // The reply to the next PATCH. The handler reads it when the request arrives, so a test must
    // set it before pressing the button that saves.
    QJsonObject m_answer;
    QJsonObject m_dashboard;

    // Starts the server, then the root, then the page, and returns once the first load is over.
    // The account decides which rooms exist and which controls the page offers.
    void start(const Account& account) {
        m_server = std::make_unique<LoopbackServer>();
        // The route names no method, so loads and changes of a room share this handler and are
        // told apart inside it. The <arg> part of the path arrives as the room's id.
        m_server->server().route("/api/owner/venues/v1/rooms/<arg>/operations",
                                 [this](const QString& room, const QHttpServerRequest& r) {
                                     if (r.method() == QHttpServerRequest::Method::Patch) {
                                         m_patches.append(
                                             QJsonDocument::fromJson(r.body()).object());
                                         return QHttpServerResponse(m_answer);
                                     }
                                     m_gets.append(room);
                                     return QHttpServerResponse(kSnapshot);
                                 });
        // Answers the reload of the dashboard that follows a change. m_dashboard is filled further
        // down, before the page can send anything.
        m_server->server().route("/api/owner/dashboard", [this](const QHttpServerRequest&) {
            return QHttpServerResponse(m_dashboard);
        });
        QVERIFY(m_server->listen());
        // The address is known only once the server listens, and the variable is set before the
        // root and the page are created, so their requests go to this server.
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
        m_fixture = std::make_unique<Root>(account);
        m_dashboard = dashboard(account);
        m_fixture->root->setToken("tok");
        m_page = std::make_unique<ResortOperationsPage>(*m_fixture->root);
        m_page->resize(900, 1200);
        m_page->show();
        // Also reached by an account without rooms, where the page is ready although it has sent
        // no request.
        QTRY_VERIFY(m_page->operations().load() == ResortOperations::Load::Ready);
    }

    // Gives null when the page has no such widget. The permission test relies on that: a control
    // that isn't allowed is absent, not merely disabled.
    template <class W = QWidget> W* find(const QString& name) {
        return m_page->findChild<W*>(name);
    }

private Q_SLOTS:
    void cleanup() {
        // Closing one form can bring up the next, as the export link does with the conflicts, so
        // the loop looks again after processing events until none is left.
        while (OwnerForm* f = driver::shownForm()) {
            f->dismiss();
            QCoreApplication::processEvents();
        }
        // A change ends with the reload the root runs; the root outlives it.
        if (m_fixture) {
            QTRY_VERIFY(!m_fixture->root->busy());
        }
        // The page goes before the root it refers to, and the server last, so that it still
        // answers while the others are being taken down.
        m_page.reset();
        m_fixture.reset();
        m_server.reset();
        // One test object serves all the test functions, so the records must be emptied or the
        // next test would count these requests.
        m_patches.clear();
        m_gets.clear();
    }

    void permissionMatrix_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("readiness");
        QTest::addColumn<bool>("rates");
        QTest::addColumn<bool>("channels");
        // An owner has an empty permission list and still gets all three panels' controls; the
        // list matters only for staff.
        QTest::newRow("owner") << false << QStringList() << true << true << true;
        QTest::newRow("reader") << true << QStringList{"booking.read"} << false << false << false;
        QTest::newRow("no establishment.edit")
            << true << QStringList{"booking.read", "booking.manage", "price.edit"} << true << true
            << false;
        // establishment.edit without booking.manage doesn't open the channels. Together with the
        // row above, which has booking.manage but lacks establishment.edit, this shows that the
        // channels need more than either one.
        QTest::newRow("no booking.manage")
            << true << QStringList{"booking.read", "establishment.edit"} << false << false << false;
    }
    void permissionMatrix() {
        QFETCH(bool, staff);
        QFETCH(QStringList, permissions);
        QFETCH(bool, readiness);
        QFETCH(bool, rates);
        QFETCH(bool, channels);
        Account account;
        account.staff = staff;
        account.managementType = "resort";
        account.permissions = permissions;
        account.venueExtra = venueRooms();
        start(account);
        QCOMPARE(m_gets, QStringList{"r1"});
        // The snapshot's state "mystery" is unknown to the page, which falls back to the text for
        // a state not set and keeps the time beside it.
        QCOMPARE(find<QLabel>("readinessState")->text(), "Holat belgilanmagan");
        QVERIFY(find("readinessAt") != nullptr);
        QCOMPARE(find("changeReadiness") != nullptr, readiness);
        QCOMPARE(find("addTariff") != nullptr, rates);
        QCOMPARE(find("dateRate0Open") != nullptr, rates);
        // The rate's row is there for every account in the table; only the button that opens it
        // depends on the permission.
        QVERIFY(find("dateRate0") != nullptr);
        for (const char* name : {"connectChannel", "importChannel", "exportChannel",
                                 "unlinkChannel0", "channel0Open", "channel1Open"}) {
            QCOMPARE(find(name) != nullptr, channels);
        }
        // The rows are there either way, with their counts.
        const QStringList texts =
            driver::visibleLabelTexts(m_page.get()) +
            QStringList{channels ? find<QPushButton>("channel0Open")->text() : QString()};
        // With the channel permission a row's text sits on a button and not in a label, so the
        // button's text was added to the list above. The count "3" comes as a string, and online
        // true gives the last word.
        QVERIFY(texts.join('\n').contains("3 · Band · — · Avtomatik"));
        // The second channel has no count, which is shown as 0. Testing channels first keeps the
        // lookup from being dereferenced when the button doesn't exist.
        QVERIFY(texts.join('\n').contains("0 · Band · — · Qo‘lda") ||
                (channels && find<QPushButton>("channel1Open")->text().contains("0 · Band")));
        if (channels) {
            QCOMPARE(find<QPushButton>("exportChannel")->text(), "iCal havolasi");
        }
    }

    void anotherRoomIsLoaded() {
        Account account;
        account.managementType = "resort";
        account.venueExtra = venueRooms();
        start(account);
        auto* combo = m_page->findChild<QComboBox*>();
        QVERIFY(combo);
        combo->setCurrentIndex(1);
        // setCurrentIndex() in code doesn't emit activated(), which Qt keeps for a choice by the
        // user, so the test emits it by hand.
        emit combo->activated(1);
        QTRY_COMPARE(m_gets, (QStringList{"r1", "r2"}));
        QCOMPARE(m_page->operations().chosen(), "r2");
        QCOMPARE(m_page->operations().endpoint(), "venues/v1/rooms/r2/operations");
        // A new dashboard without that room shows the first room again.
        Account without = account;
        // Keeps r1 and drops r2, the room now on show. The page must leave the missing room and
        // load r1 afresh, the third GET in the list.
        without.venueExtra = {{"rooms", QJsonArray{venueRooms().value("rooms").toArray().first()}}};
        m_fixture->show(without);
        QTRY_COMPARE(m_gets, (QStringList{"r1", "r2", "r1"}));
        QCOMPARE(m_page->operations().chosen(), "r1");
    }

    void readinessDialogStartsAtReady() {
        Account account;
        account.managementType = "dacha";
        account.venueExtra = venueRooms();
        start(account);
        // The answer is the snapshot with another readiness, "dirty", which differs from the
        // "cleaning" sent below. That way the label tells whether the page shows the reply or its
        // own request.
        m_answer = kSnapshot;
        m_answer.insert("housekeeping",
                        QJsonObject{{"state", "dirty"}, {"at", "2026-03-02T07:00:00Z"}});
        QVERIFY(driver::click(m_page.get(), "Holatni o‘zgartirish"));
        OwnerForm* form = driver::waitForForm("Xona tayyorligi");
        QVERIFY(form);
        auto* combo = form->findChild<QComboBox*>();
        // The loaded state is unknown, so the list can't start on it and starts at its first
        // entry.
        QCOMPARE(combo->currentText(), "Xona tayyor");
        combo->setCurrentIndex(2);
        emit combo->activated(2);
        QVERIFY(driver::click(form, "Saqlash"));
        QTRY_COMPARE(m_patches.size(), 1);
        // expectedAt repeats the time from the loaded snapshot, 1 March 07:00 UTC, and not the
        // time of the click. Index 2 of the list stands for "cleaning".
        QCOMPARE(m_patches[0], (QJsonObject{{"action", "housekeeping"},
                                            {"state", "cleaning"},
                                            {"expectedAt", "2026-03-01T07:00:00Z"}}));
        // The answer is shown without a new GET.
        QTRY_COMPARE(find<QLabel>("readinessState")->text(), "Tozalash kerak");
        // Still the one GET from start(): the PATCH reply was enough to update the page.
        QCOMPARE(m_gets.size(), 1);
    }

    void tariffDialog() {
        Account account;
        account.managementType = "dacha";
        account.venueExtra = venueRooms();
        start(account);
        m_answer = kSnapshot;
        // An existing rate opens with its values; reset sends null whatever the field holds.
        QVERIFY(driver::click(m_page.get(), find<QPushButton>("dateRate0Open")->text()));
        OwnerForm* form = driver::waitForForm("Sana bo‘yicha tarif");
        QVERIFY(form);
        QCOMPARE(form->findChild<QPushButton*>("tariffFrom")->text(), "Boshlanish · 10.03.2026");
        QCOMPARE(form->findChild<QPushButton*>("tariffTo")->text(), "Tugash · 12.03.2026");
        // The service sent "900000" as a string; the field shows it grouped in thousands.
        QCOMPARE(form->findChild<QLineEdit*>("price")->text(), "900 000");
        form->findChild<QCheckBox*>("tariffReset")->click();
        QTRY_VERIFY(!form->findChild<QLineEdit*>("price")->isEnabled());
        QVERIFY(driver::click(form, "Saqlash"));
        QTRY_COMPARE(m_patches.size(), 1);
        // The field still held 900 000 when the box was ticked, yet the price goes out as null,
        // which is how a reset is told from a new price.
        QCOMPARE(m_patches[0], (QJsonObject{{"action", "tariff"},
                                            {"from", "2026-03-10"},
                                            {"to", "2026-03-12"},
                                            {"price", QJsonValue::Null}}));
        QTRY_VERIFY(driver::shownForm() == nullptr);
        // The reload after the change ends before the page takes new actions.
        QTRY_VERIFY(!m_fixture->root->busy());

        // A new rate starts at the room's price; an empty price is refused in the dialog.
        QVERIFY(driver::click(m_page.get(), "Tarif qo‘shish"));
        form = driver::waitForForm("Sana bo‘yicha tarif");
        // Room r1 costs 700000, and a new rate starts from that and not from the 900000 of the
        // existing rate.
        QCOMPARE(form->findChild<QLineEdit*>("price")->text(), "700 000");
        QVERIFY(driver::type(form, "price", ""));
        form->findChild<QLineEdit*>("price")->clear();
        QVERIFY(driver::click(form, "Saqlash"));
        QTRY_COMPARE(form->error(), "Narxni tekshiring.");
        // Still the one change from the first half: the empty price was stopped in the dialog
        // before a request was made.
        QCOMPARE(m_patches.size(), 1);
    }

    void importChoosesAFile() {
        Account account;
        account.managementType = "resort";
        account.venueExtra = venueRooms();
        start(account);
        QTemporaryDir dir;
        // Returns the full path. The file is closed when f goes out of scope, so its bytes are on
        // disk before the page reads it; the directory removes itself at the end of the test.
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        const QString big = write("big.ics", QByteArray(1000001, 'x'));
        // The byte E9 is "é" in Latin-1. In UTF-8 it opens a sequence of three bytes, and the
        // carriage return after it can't continue one, so the text is invalid.
        const QString latin = write("latin.ics", "BEGIN:VCALENDAR\r\nSUMMARY:Caf\xe9\r\n");
        const QString good = write("airbnb.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        QString chosen;
        // Takes the place of the system's file dialog, which a test can't operate. The lambda
        // refers to chosen, so assigning a path there decides what the next click picks.
        ResortOperationsPage::setFileChooser([&chosen](QWidget*) { return chosen; });
        QSignalSpy notices(m_fixture->root.get(), &OwnerMobile::notice);

        // Re-uploading a manual channel presets its name.
        QVERIFY(driver::click(m_page.get(), find<QPushButton>("channel1Open")->text()));
        OwnerForm* form = driver::waitForForm("iCal faylini yuklash");
        QVERIFY(form);
        QCOMPARE(form->findChild<QLineEdit*>("name")->text(), "Fayl");
        QVERIFY(driver::click(form, "Saqlash"));
        QTRY_COMPARE(form->error(), "iCal faylini tanlang");

        // An empty path stands for a chooser closed without a choice; it must pass without a
        // notice.
        chosen = "";
        QVERIFY(driver::click(form, "iCal faylini tanlang"));
        QCOMPARE(notices.size(), 0);
        chosen = big;
        QVERIFY(driver::click(form, "iCal faylini tanlang"));
        // A refused file is reported through the root's notice, while the missing file above was
        // reported as the form's own error. The big file is 1000001 bytes, one more than a
        // million.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.last().first().toString(), "iCal fayl hajmi 1 MB dan oshmasin.");
        chosen = latin;
        QVERIFY(driver::click(form, "iCal faylini tanlang"));
        QCOMPARE(notices.last().first().toString(), "iCal fayl UTF-8 matn emas.");
        chosen = good;
        QVERIFY(driver::click(form, "iCal faylini tanlang"));
        // The button takes the name of the chosen file, which shows that the file was accepted.
        QTRY_VERIFY(driver::visibleButton(form, "airbnb.ics") != nullptr);
        m_answer = kSnapshot;
        // A token and a conflict in the same reply make two dialogs due, so their order can be
        // checked.
        m_answer.insert("exportToken", "abc123");
        m_answer.insert("conflicts", QJsonArray{QJsonObject{{"start", "2026-03-01T07:00:00Z"},
                                                            {"end", "2026-03-03T07:00:00Z"}}});
        QVERIFY(driver::click(form, "Saqlash"));
        QTRY_COMPARE(m_patches.size(), 1);
        // The file goes out as text inside the JSON with its CRLF line ends unchanged, under the
        // channel name that the form had preset.
        QCOMPARE(m_patches[0], (QJsonObject{{"action", "import"},
                                            {"name", "Fayl"},
                                            {"ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"}}));

        // The link first, then the conflicts.
        OwnerForm* link = driver::waitForForm("iCal havolasi");
        QVERIFY(link);
        // The link is the service's address, /calendar/, the token from the reply and .ics; it
        // doesn't go through the /api/owner path of the other requests.
        QCOMPARE(link->findChild<QLineEdit*>("exportLink")->text(),
                 m_server->url().toString() + "/calendar/abc123.ics");
        QVERIFY(driver::click(link, "Nusxa olish"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 m_server->url().toString() + "/calendar/abc123.ics");
        QCOMPARE(notices.last().first().toString(), "Nusxa olindi");
        // Copying leaves the dialog open. Closing it is what lets the conflicts appear.
        QVERIFY(driver::shownForm() == link);
        QVERIFY(driver::click(link, "Yopish"));
        OwnerForm* conflicts = driver::waitForForm("Bandliklar ustma-ust tushdi");
        QVERIFY(conflicts);
        // 07:00 UTC is shown as 12:00, five hours ahead, on both days.
        QVERIFY(driver::visibleLabelTexts(conflicts).contains(
            "01.03.2026 · 12:00 – 03.03.2026 · 12:00"));
        QVERIFY(driver::click(conflicts, "Yopish"));
        // The chooser is shared by the whole class and outlives this test, while the one set above
        // refers to a local variable. It is replaced before that variable goes away.
        ResortOperationsPage::setFileChooser([](QWidget*) { return QString(); });
    }

    void noRoomsMakeNoRequest() {
        Account account;
        account.managementType = "dacha";
        // The account has no extra venue data and so no rooms.
        start(account);
        QVERIFY(m_gets.isEmpty());
        QVERIFY(find("operationsNoRooms")->isVisible());
        // With no room to describe, the panels are not built at all, and the page shows the
        // message for this case in their place.
        QVERIFY(!find("readinessPanel"));
    }
};

// Creates the QApplication that the widgets need and runs the tests; the moc include below belongs
// to the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(ResortOperationsPageTest)
#include "resort_operations_page_test.moc"
