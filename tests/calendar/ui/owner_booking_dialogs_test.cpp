// The "Bronlash" dialog typed into as a user does: the preset total, the
// remaining sum and the tax estimate following the typing, digits only, the
// dishes of the menu moving the total, and the checks that keep it open; the
// "Vaqtni yopish" dialog; the 500-character notes; a refused save tried
// again with the same request id.
#include "calendar/ui/owner_booking_dialogs.h"
#include "core/formatting.h"
#include "core/ui/owner_form.h"

#include "workspace_fixture.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace workspace_fixture;

class OwnerBookingDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Root> m_fixture;
    // The running dialog. The task is kept so that a test can wait for its result after the form
    // closes; it is empty between tests.
    std::optional<QCoro::Task<bool>> m_dialog;
    // The loopback service taking "bookings" (POST): the bodies as they came,
    // and the answer to the next one.
    std::unique_ptr<LoopbackServer> m_server;
    // Raw bytes, not parsed objects, so that two requests can be compared exactly and the order of
    // their keys can be read.
    QList<QByteArray> m_posted;
    // The handler reads the status and the answer when a request arrives, so a test sets both
    // before it clicks save and can change them between two tries.
    int m_status = 200;
    QJsonObject m_answer{{"ok", true}};

    // Starts the service and puts its address in the environment. The tests that use it call it
    // before open(), so the address is in place when the root is built.
    void serveBookings() {
        m_posted.clear();
        m_server = std::make_unique<LoopbackServer>();
        m_server->server().route(
            QStringLiteral("/api/owner/bookings"), [this](const QHttpServerRequest& request) {
                // Recorded before answering, so refused requests are counted as well.
                m_posted << request.body();
                return QHttpServerResponse(m_answer, QHttpServerResponse::StatusCode(m_status));
            });
        QVERIFY(m_server->listen());
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
    }
    // QJsonObject sorts its keys by name, so the written order has to come from the bytes. For
    // {"b":1,"a":2} the keys are found at 1 and 7, which gives b, a. It suits compact JSON, with
    // the colon right after the key, and takes the first match, so a nested key of the same name
    // could mislead it.
    static QStringList keysInOrder(const QByteArray& body) {
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        QList<QPair<qsizetype, QString>> found;
        for (const QString& key : object.keys()) {
            found.append({body.indexOf(QByteArray("\"") + key.toUtf8() + "\":"), key});
        }
        std::sort(found.begin(), found.end());
        QStringList keys;
        for (const auto& entry : found) {
            keys << entry.second;
        }
        return keys;
    }

    // Usable only after open(), as the fixture is empty until then.
    TestRoot& root() { return *m_fixture->root; }

    // Creates just the root, with one management type and extra venue fields such as rooms and
    // menu. No page is needed, since the tests start the dialogs directly on the root.
    void open(const QString& type, const QJsonObject& extra) {
        Account account;
        account.managementType = type;
        account.venueExtra = extra;
        m_fixture = std::make_unique<Root>(account);
    }

    // Several forms can be open at once, as the menu opens over the booking dialog. Dismissed
    // forms that still await deletion are left out by the visibility check.
    QList<OwnerForm*> openForms() {
        QList<OwnerForm*> forms;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
                forms.append(form);
            }
        }
        return forms;
    }
    // Null means no such form is visible. The tests wait on that both ways: for a dialog to appear
    // and for it to close.
    OwnerForm* form(const QString& title) {
        for (OwnerForm* f : openForms()) {
            if (f->windowTitle() == title) {
                return f;
            }
        }
        return nullptr;
    }
    // Replaces a field's text through real key events, so input limits and the recalculation react
    // as they do for a user. The field is found by its object name. If it is missing, the QVERIFY
    // ends this helper but not the test.
    static void type(QWidget* in, const QString& key, const QString& text) {
        auto* edit = in->findChild<QLineEdit*>(key);
        QVERIFY2(edit != nullptr, qPrintable(key));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Returns a value, so QVERIFY, which returns nothing, can't be used in it. The field must
    // exist; label() below has the same condition.
    static QString text(QWidget* in, const QString& key) {
        return in->findChild<QLineEdit*>(key)->text();
    }
    static QString label(QWidget* in, const QString& name) {
        return in->findChild<QLabel*>(name)->text();
    }

private Q_SLOTS:
    // The forms are closed and events processed while the root and the server still exist, since a
    // dialog may be waiting on them. The task goes next, then the root, then the server. Status
    // and answer are put back so that a refusal set by one test doesn't reach the next.
    void cleanup() {
        for (OwnerForm* f : openForms()) {
            f->dismiss();
        }
        QCoreApplication::processEvents();
        m_dialog.reset();
        m_fixture.reset();
        m_server.reset();
        m_status = 200;
        m_answer = {{"ok", true}};
    }

    void dachaStayWithDepositAndTax() {
        const QJsonObject room{{"id", "r1"}, {"name", "Butun dacha"}, {"price", 1000000}};
        open(QStringLiteral("dacha"), {{"rooms", QJsonArray{room}}});
        const QJsonObject venue = root().venues().first();
        m_dialog = openOwnerBookingDialog(
            root(), venue, QStringLiteral("r1"), tashkentTime(QDate(2026, 5, 1), QTime(12, 0)),
            tashkentTime(QDate(2026, 5, 3), QTime(12, 0)), QStringLiteral("dacha"));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bronlash"));
        QCOMPARE(label(dialog, QStringLiteral("bookingInterval")),
                 QStringLiteral("01.05.2026 · 12:00 – 03.05.2026 · 12:00"));
        // Noon on 1 May to noon on 3 May is two days at 1000000 each.
        QCOMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("2000000"));
        // Without a deposit the remaining sum is the whole total. Expected sums go through
        // root().amount(), so the test doesn't depend on how money is written.
        QCOMPARE(label(dialog, QStringLiteral("remainingSum")),
                 QStringLiteral("Qolgan summa · ") + root().amount(2000000));

        // The letter is dropped while the digits around it stay, leaving 500000, and the remaining
        // sum becomes 2000000 - 500000 = 1500000.
        type(dialog, QStringLiteral("receivedDeposit"), QStringLiteral("50a0000"));
        QCOMPARE(text(dialog, QStringLiteral("receivedDeposit")), QStringLiteral("500000"));
        QCOMPARE(label(dialog, QStringLiteral("remainingSum")),
                 QStringLiteral("Qolgan summa · ") + root().amount(1500000));

        auto* tax = dialog->findChild<QCheckBox*>(QStringLiteral("taxResident"));
        QVERIFY(tax != nullptr);
        QCOMPARE(tax->text(), QStringLiteral("Rezident jismoniy shaxs ijarasi · 12%"));
        auto* estimate = dialog->findChild<QLabel*>(QStringLiteral("taxEstimate"));
        QVERIFY(!estimate->isVisible());
        // The estimate is hidden until the box is ticked. It is 12% of the total, 240000, and not
        // of the remaining sum, which would give 180000.
        tax->click();
        QVERIFY(estimate->isVisible());
        QCOMPARE(estimate->text(),
                 QStringLiteral("Daromad solig‘i taxmini (12%) · ") + root().amount(240000));
        // The estimate follows the total as it is typed, without ticking the box again: 12% of
        // 1000000 is 120000.
        type(dialog, QStringLiteral("total"), QStringLiteral("1000000"));
        QCOMPARE(estimate->text(),
                 QStringLiteral("Daromad solig‘i taxmini (12%) · ") + root().amount(120000));
        // At most ten digits.
        type(dialog, QStringLiteral("total"), QStringLiteral("123456789012"));
        QCOMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("1234567890"));

        // A deposit above the total keeps the dialog open with the reason.
        type(dialog, QStringLiteral("total"), QStringLiteral("400000"));
        // The deposit typed earlier is still 500000, now above the total of 400000. This test
        // starts no service, so the reason shown is the dialog's own check.
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_COMPARE(
            dialog->error(),
            QStringLiteral("Summa va zakladni tekshiring. Zaklad jami summadan oshmasin."));
        QVERIFY(dialog->isVisible());
    }

    void teahouseDishesMoveTheTotal() {
        const QJsonObject room{{"id", "r1"}, {"name", "Tapchan"}, {"price", 50000}};
        const QJsonObject dish{{"id", "m1"}, {"name", "Osh"}, {"price", 15000}};
        open(QStringLiteral("choyxona"), {{"rooms", QJsonArray{room}}, {"menu", QJsonArray{dish}}});
        m_dialog = openOwnerBookingDialog(root(), root().venues().first(), QStringLiteral("r1"),
                                          tashkentTime(QDate(2026, 5, 1), QTime(14, 0)),
                                          tashkentTime(QDate(2026, 5, 1), QTime(16, 0)),
                                          QStringLiteral("choyxona"));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bronlash"));
        // The tax box belongs to the dacha case above; for this type it isn't created at all, not
        // merely hidden.
        QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("taxResident")) == nullptr);
        // The room's price is taken once for the two hours from 14:00 to 16:00, unlike the dacha's
        // price, which was counted per day.
        QCOMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("50000"));

        QVERIFY(driver::click(dialog, QStringLiteral("Menyu")));
        QTRY_VERIFY(form(QStringLiteral("Menyu")) != nullptr);
        OwnerForm* menu = form(QStringLiteral("Menyu"));
        // Each dish has a quantity field named after the dish's id, starting at zero.
        QCOMPARE(text(menu, QStringLiteral("m1")), QStringLiteral("0"));
        // The field lets 101 be typed, and the quantity is refused only on saving. The menu then
        // stays open, so the same form takes the corrected number.
        type(menu, QStringLiteral("m1"), QStringLiteral("101"));
        QVERIFY(driver::click(menu, QStringLiteral("Saqlash")));
        QTRY_COMPARE(menu->error(), QStringLiteral("Taom yoki miqdor noto‘g‘ri"));
        type(menu, QStringLiteral("m1"), QStringLiteral("2"));
        QVERIFY(driver::click(menu, QStringLiteral("Saqlash")));
        QTRY_VERIFY(form(QStringLiteral("Menyu")) == nullptr);

        // Two dishes at 15000 add 30000 to the room's 50000. The total is read after the menu has
        // closed, and waited for, as it may change a moment later.
        QTRY_COMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("80000"));
        // The button names the sum of the dishes alone, 30000, not the new total.
        QVERIFY(driver::visibleButton(dialog, QStringLiteral("Menyu · ") + root().amount(30000)) !=
                nullptr);
    }

    // "Vaqtni yopish": what it shows, a reason of at most 500 characters that
    // must not be blank, and a refused save tried again with the same id.
    void closedTimeRefusedThenSavedWithTheSameId() {
        // Comes before open(), so that the service's address is set by the time the root exists.
        serveBookings();
        const QJsonObject room{{"id", "r1"}, {"name", "Tapchan"}, {"price", 50000}};
        open(QStringLiteral("choyxona"), {{"rooms", QJsonArray{room}}});
        m_dialog = openClosedTimeDialog(root(), root().venues().first(), QStringLiteral("r1"),
                                        tashkentTime(QDate(2026, 5, 1), QTime(14, 0)),
                                        tashkentTime(QDate(2026, 5, 1), QTime(16, 0)));
        QTRY_VERIFY(form(QStringLiteral("Vaqtni yopish")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Vaqtni yopish"));
        const QStringList texts = driver::visibleLabelTexts(dialog);
        // contains() on a string list compares whole strings, so each text has to be a label of
        // its own, not a part of a longer one.
        for (const QString& expected :
             {QStringLiteral("Venue 1"), QStringLiteral("01.05.2026 · 14:00 – 01.05.2026 · 16:00"),
              QStringLiteral("Bu vaqt mijozlarga band ko‘rinadi."),
              QStringLiteral("Yopish sababi")}) {
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(u'|')));
        }
        auto* reason = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reason"));
        QVERIFY(reason != nullptr);

        // Only spaces: refused, nothing sent.
        reason->setFocus();
        QTest::keyClicks(reason, QStringLiteral("   "));
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_COMPARE(dialog->error(), QStringLiteral("Yopish sababini yozing."));
        // The blank reason is caught before any request is made.
        QVERIFY(m_posted.isEmpty());

        // At most 500 characters, typed or pasted.
        reason->setPlainText(QString(600, QLatin1Char('x')));
        // setPlainText() involves no key presses, so the limit must act on the text itself and not
        // on typing alone.
        QCOMPARE(reason->toPlainText().size(), 500);
        reason->selectAll();
        // Typed over the selected 500 characters, so a full field must still allow replacement.
        // The outer spaces are deliberate: they are expected to be gone from the note that is
        // sent.
        QTest::keyClicks(reason, QStringLiteral(" Tamirlash ishlari "));

        m_status = 409;
        m_answer = {{"error", "Bu vaqt allaqachon band."}};
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        // The text in the answer's "error" field is shown to the user as it came.
        QTRY_COMPARE(dialog->error(), QStringLiteral("Bu vaqt allaqachon band."));
        QVERIFY(dialog->isVisible());
        QCOMPARE(reason->toPlainText().trimmed(), QStringLiteral("Tamirlash ishlari"));
        // One click, one request: the refusal isn't followed by a try of its own.
        QCOMPARE(m_posted.size(), 1);

        m_status = 200;
        m_answer = {{"ok", true}};
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_VERIFY(form(QStringLiteral("Vaqtni yopish")) == nullptr);
        // The task is moved out to be waited for, but the optional still holds the emptied task,
        // so it is reset right after.
        const auto outcome = waitForOutcome(std::move(*m_dialog));
        m_dialog.reset();
        // True is the result of a dialog that saved; the earlier refusal leaves no trace in it.
        QCOMPARE(outcome.value, std::optional<bool>(true));

        QCOMPARE(m_posted.size(), 2);
        // Equal bytes mean an equal request id, so the id must be made once for the dialog and not
        // at each click. A service can then recognise the second try as the same request.
        QCOMPARE(m_posted[1], m_posted[0]);
        // Checks the exact set of keys as well as their order, so an added field fails here too.
        QCOMPARE(keysInOrder(m_posted[0]), (QStringList{"requestId", "venueId", "roomId", "start",
                                                        "end", "calendarBlock", "note"}));
        const QJsonObject body = QJsonDocument::fromJson(m_posted[0]).object();
        // Here the id is 36 hexadecimal digits without dashes, unlike the dashed id of the booking
        // dialog in the next test.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{36}$"))
                    .match(body.value("requestId").toString())
                    .hasMatch());
        QCOMPARE(body.value("note").toString(), QStringLiteral("Tamirlash ishlari"));
        QCOMPARE(body.value("calendarBlock").toBool(), true);
        // Times are sent in UTC with milliseconds: 14:00 in Tashkent, five hours ahead, is 09:00Z.
        QCOMPARE(body.value("start").toString(), QStringLiteral("2026-05-01T09:00:00.000Z"));
    }

    // "Bronlash": a note of at most 500 characters; a refused save keeps what
    // was typed and is tried again with the same id.
    void ownerBookingRefusedThenSavedWithTheSameId() {
        serveBookings();
        const QJsonObject room{{"id", "r1"}, {"name", "Tapchan"}, {"price", 50000}};
        open(QStringLiteral("choyxona"), {{"rooms", QJsonArray{room}}});
        m_dialog = openOwnerBookingDialog(root(), root().venues().first(), QStringLiteral("r1"),
                                          tashkentTime(QDate(2026, 5, 1), QTime(14, 0)),
                                          tashkentTime(QDate(2026, 5, 1), QTime(16, 0)),
                                          QStringLiteral("choyxona"));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bronlash"));
        type(dialog, QStringLiteral("firstName"), QStringLiteral("Aziz"));
        auto* note = dialog->findChild<QPlainTextEdit*>(QStringLiteral("note"));
        QVERIFY(note != nullptr);
        note->setFocus();
        // 499 characters leave room for one more, so of "bcd" only the b is kept and the note ends
        // at exactly 500.
        QTest::keyClicks(note, QString(499, QLatin1Char('a')));
        QTest::keyClicks(note, QStringLiteral("bcd"));
        QCOMPARE(note->toPlainText(), QString(499, QLatin1Char('a')) + QLatin1Char('b'));

        // The service refuses something the dialog itself let through, so this covers the path
        // where the form has to survive a sent request.
        m_status = 422;
        m_answer = {{"error", "Telefon raqami noto‘g‘ri."}};
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_COMPARE(dialog->error(), QStringLiteral("Telefon raqami noto‘g‘ri."));
        QVERIFY(dialog->isVisible());
        // A refusal must not clear or rebuild the form; otherwise the second request couldn't
        // match the first.
        QCOMPARE(text(dialog, QStringLiteral("firstName")), QStringLiteral("Aziz"));
        QCOMPARE(note->toPlainText().size(), 500);

        m_status = 200;
        m_answer = {{"ok", true}};
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) == nullptr);
        const auto outcome = waitForOutcome(std::move(*m_dialog));
        m_dialog.reset();
        QCOMPARE(outcome.value, std::optional<bool>(true));

        QCOMPARE(m_posted.size(), 2);
        // Name, note, total and id are all the same in both tries, as nothing was edited between
        // them.
        QCOMPARE(m_posted[1], m_posted[0]);
        const QJsonObject body = QJsonDocument::fromJson(m_posted[0]).object();
        QVERIFY(
            QRegularExpression(
                QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                .match(body.value("requestId").toString())
                .hasMatch());
        QCOMPARE(body.value("firstName").toString(), QStringLiteral("Aziz"));
        QCOMPARE(body.value("note").toString().size(), 500);
        // The preset total is sent though nobody touched the field, and as a JSON number: toInt()
        // would give 0 for a string.
        QCOMPARE(body.value("total").toInt(), 50000);
    }
};

QTEST_MAIN(OwnerBookingDialogsTest)
#include "owner_booking_dialogs_test.moc"
