// The booking action dialogs driven as a user does, against a loopback
// service that records what arrives: a new time picked with the day and hour
// pickers, the no-show mark set and taken off, the answer to the guest's
// wishes, and the internal note sent with the note it replaces (a conflict
// keeps the dialog open with the service's words).
#include "workspace/ui/booking_action_dialogs.h"

#include "workspace_fixture.h"
#include "core/ui/owner_form.h"
#include "loopback_server.h"
#include "widget_driver.h"
#include "workspace/ui/booking_details_view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <memory>
#include <optional>

using namespace workspace_fixture;

namespace {

// 10:00 on Monday 10 March 2025 in Tashkent.
const QDateTime kNow(QDate(2025, 3, 10), QTime(5, 0), Qt::UTC);

// Builds a confirmed booking for four guests two days after the fixed clock. Each test passes just
// the fields it is about, such as a permission flag or a note.
QJsonObject booking(const QJsonObject& extra) {
    QJsonObject record{
        {"id", "b1"},
        {"venueId", "v1"},
        {"roomId", "r1"},
        {"roomName", "Tapchan"},
        {"status", "confirmed"},
        {"source", "customer"},
        {"guests", 4},
        // 14:00–16:00 on 12 March in Tashkent.
        {"start", "2025-03-12T09:00:00.000Z"},
        {"end", "2025-03-12T11:00:00.000Z"},
    };
    // Inserting under an existing key replaces its value, so `extra` can also override a default:
    // the no-show rows give their own start and end this way.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        record.insert(it.key(), it.value());
    }
    return record;
}

// One request as it reached the service. The path is kept without the "/api/owner/" prefix, and
// the body is empty for a dashboard reload.
struct Received {
    QString method;
    QString path;
    QJsonObject body;
};

// Hidden forms are left out, so a dialog counts as closed as soon as it is no longer visible, even
// if its widget has not been deleted yet. The result is a separate list, which lets cleanup()
// dismiss forms while walking through it.
QList<OwnerForm*> openForms() {
    QList<OwnerForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
            forms.append(form);
        }
    }
    return forms;
}

// Finds a visible form by its window title and gives null when there is none. The tests wait on
// both answers: not null for a dialog that is opening, null for one that is closing.
OwnerForm* form(const QString& title) {
    for (OwnerForm* f : openForms()) {
        if (f->windowTitle() == title) {
            return f;
        }
    }
    return nullptr;
}

// The day and time choosers are plain dialogs and not OwnerForms, so they are found by object
// name. A chooser that was closed is hidden and gives null.
QDialog* picker(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            return qobject_cast<QDialog*>(w);
        }
    }
    return nullptr;
}

// The combo box is recognised by its accessible name, which is the question it answers. Null means
// the dialog does not ask who wanted the change.
QComboBox* initiatorOf(OwnerForm* dialog) {
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (combo->accessibleName() == QStringLiteral("Kimning tashabbusi?")) {
            return combo;
        }
    }
    return nullptr;
}

// The visible buttons of the details, in the order shown.
QList<QPushButton*> detailButtons(const QWidget* view) {
    // Visibility depends on the ancestors too, so this list stays empty until the view has been
    // shown.
    QList<QPushButton*> buttons;
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            buttons << button;
        }
    }
    return buttons;
}

} // namespace

// Each test calls serve() to get a loopback service and a root that talks to it, opens a dialog,
// works its widgets and then compares the recorded requests. Some tests start the action function
// directly, the others press the button in the details view.
class BookingActionDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // Created by serve() after the server and released before it in cleanup(), so the root does
    // not outlive the service it talks to.
    std::unique_ptr<Root> m_fixture;
    // Keeps the task of an action that a test started by calling the function itself. It stays
    // empty in tests that press a button of the details view.
    std::optional<QCoro::Task<>> m_action;
    // Every handled request in order of arrival, reloads included. The order matters:
    // saveAndReload() expects the dashboard to be the last entry.
    QList<Received> m_received;
    // The answer of the next booking request (status, body).
    int m_status = 200;
    // Read when a request arrives and not when the route is set up, so a test can change the
    // answer while a dialog is already open.
    QJsonObject m_answer;

    // Valid after serve() has built the fixture and until cleanup() releases it.
    TestRoot& root() { return *m_fixture->root; }

    // The loopback service answering the booking paths of "b1" and the dashboard.
    void serve(const QJsonObject& record) {
        // The routes are set up before the server listens, and its address is in the environment
        // before the root is built. Keep that order, so that the root finds a service that is
        // ready.
        m_server = std::make_unique<LoopbackServer>();
        for (const QString& action : {QStringLiteral("reschedule"), QStringLiteral("no-show"),
                                      QStringLiteral("preparation"), QStringLiteral("front-desk"),
                                      QStringLiteral("status")}) {
            // One handler serves all five actions and answers them alike. The path is captured by
            // value because this variable ends with each turn of the loop, while the handler runs
            // much later.
            const QString path = QStringLiteral("bookings/b1/") + action;
            m_server->server().route(
                QStringLiteral("/api/owner/") + path, [this, path](const QHttpServerRequest& r) {
                    // Only PATCH is told apart. Any other method is recorded as "OTHER", which
                    // fails the checks that compare the method.
                    const QByteArray method =
                        r.method() == QHttpServerRequest::Method::Patch ? "PATCH" : "OTHER";
                    // A body that is not a JSON object is recorded as an empty object, so it shows
                    // up as a difference in the body check and not as a parse error.
                    m_received.append({QString::fromLatin1(method), path,
                                       QJsonDocument::fromJson(r.body()).object()});
                    return QHttpServerResponse(m_answer, QHttpServerResponse::StatusCode(m_status));
                });
        }
        // A reload is recorded like the actions are, which lets a test tell a successful save from
        // a refused one. It answers with the same dashboard each time; a change sent before does
        // not alter the booking in it.
        m_server->server().route(
            QStringLiteral("/api/owner/dashboard"), [this](const QHttpServerRequest&) {
                m_received.append({QStringLiteral("GET"), QStringLiteral("dashboard"), {}});
                return QHttpServerResponse(m_dashboard);
            });
        QVERIFY(m_server->listen());
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());

        m_fixture = std::make_unique<Root>();
        // With the clock fixed, whether a booking has started does not depend on the day the test
        // runs: one at 09:00 on 10 March began an hour ago, one on 12 March lies ahead.
        root().setClock([] { return kNow; });
        root().setToken(QStringLiteral("tok-1"));
        m_dashboard = dashboard(Account{});
        // Replaces the bookings of the fixture's dashboard with the single record under test,
        // which a later reload then returns as well.
        m_dashboard.insert(QStringLiteral("bookings"), QJsonArray{record});
        root().applyDashboard(m_dashboard);
        root().selectManagementVenue(QStringLiteral("v1"));
    }
    // Filled in serve() after the route that returns it is registered; the handler reads it when a
    // request comes in, so that order does no harm.
    QJsonObject m_dashboard;

    // The requests other than the reload.
    QList<Received> sent() const {
        // Filters by path and keeps the order, so first() is the earliest action sent and last()
        // the most recent one.
        QList<Received> out;
        for (const Received& r : m_received) {
            if (r.path != QLatin1String("dashboard")) {
                out.append(r);
            }
        }
        return out;
    }

    // Saves `dialog` and waits until it closed and the dashboard was reloaded.
    void saveAndReload(OwnerForm* dialog, const QString& label) {
        // The title is copied before the click, since the dialog may be gone once it has saved.
        // From there on the form is looked up by title and the pointer is not used again.
        const QString title = dialog->windowTitle();
        QVERIFY(driver::click(dialog, label));
        QTRY_VERIFY(form(title) == nullptr);
        // The reload has to come after the action, so the last entry is checked and not just the
        // presence of one. Arrival at the service is not the end either: the root must still take
        // in the answer and stop being busy before its message is read.
        QTRY_VERIFY(!m_received.isEmpty() && m_received.last().path == QLatin1String("dashboard"));
        QTRY_VERIFY(!root().busy());
        QCOMPARE(root().message(), QString());
    }

private Q_SLOTS:
    // Runs before every test and every data row. The defaults are an accepted request; tests of a
    // refusal set their own status and answer before pressing save.
    void init() {
        m_received.clear();
        m_status = 200;
        m_answer = {{"ok", true}};
    }

    void cleanup() {
        // A test that stopped at a failed check may leave its dialog open. Dismissing it here
        // keeps it from being found by title in the next test.
        for (OwnerForm* f : openForms()) {
            f->dismiss();
        }
        // Gives the dismissed dialogs and the actions waiting on them a turn while the root is
        // still alive. Then the task, the root and the server are released in that order, each
        // before what it relies on.
        QCoreApplication::processEvents();
        m_action.reset();
        m_fixture.reset();
        m_server.reset();
    }

    void rescheduleSendsTheTashkentTimeAsAUtcInstant() {
        const QJsonObject record = booking({{"canReschedule", true}});
        serve(record);
        // The task is kept in a member and not awaited, because the test has to work the dialog
        // while the action is waiting for it.
        m_action = changeBooking(root(), record, QStringLiteral("reschedule"));
        QTRY_VERIFY(form(QStringLiteral("Vaqtini ko‘chirish")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Vaqtini ko‘chirish"));
        auto* day = dialog->findChild<QPushButton*>(QStringLiteral("rescheduleDay"));
        auto* hour = dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime"));
        QVERIFY(day != nullptr && hour != nullptr);
        // The pickers start at the booking's start in Tashkent.
        QCOMPARE(day->text(), QStringLiteral("Yangi sana · 12.03.2025"));
        QCOMPARE(hour->text(), QStringLiteral("Yangi vaqt (Toshkent) · 14:00"));

        QTest::mouseClick(day, Qt::LeftButton);
        QTRY_VERIFY(picker(QStringLiteral("dayChooser")) != nullptr);
        // The form and the chooser on top of it are both counted.
        QCOMPARE(root().openDialogs(), 2);
        auto* calendar = picker(QStringLiteral("dayChooser"))->findChild<QCalendarWidget*>();
        // The chooser opens on the day the form holds, which is still the booking's own.
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 12));
        calendar->setSelectedDate(QDate(2025, 3, 20));
        QVERIFY(driver::click(picker(QStringLiteral("dayChooser")), QStringLiteral("Tanlash")));
        // The button is looked up by name again after the choice, so the check does not rely on
        // the earlier pointer still being the button on show.
        QTRY_COMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleDay"))->text(),
                     QStringLiteral("Yangi sana · 20.03.2025"));

        // Seconds and milliseconds the time edit may hold are not sent.
        hour = dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime"));
        QTest::mouseClick(hour, Qt::LeftButton);
        QTRY_VERIFY(picker(QStringLiteral("timeChooser")) != nullptr);
        auto* edit = picker(QStringLiteral("timeChooser"))->findChild<QTimeEdit*>();
        QCOMPARE(edit->time().hour(), 14);
        // An hour before 05:00 puts the UTC instant on the previous day. The body checked at the
        // end would therefore be wrong if the date and the hour were converted separately.
        edit->setTime(QTime(2, 0, 37, 412));
        QVERIFY(driver::click(picker(QStringLiteral("timeChooser")), QStringLiteral("Tanlash")));
        QTRY_COMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime"))->text(),
                     QStringLiteral("Yangi vaqt (Toshkent) · 02:00"));
        // The date the time was picked on stays.
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleDay"))->text(),
                 QStringLiteral("Yangi sana · 20.03.2025"));

        // The customer asked for it.
        QComboBox* initiator = nullptr;
        for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
            if (combo->accessibleName() == QStringLiteral("Kimning tashabbusi?")) {
                initiator = combo;
            }
        }
        QVERIFY(initiator != nullptr);
        // The arrow key moves from the preselected entry to the next one, the customer. Left
        // alone, the box makes the request say `false`, as the test of the dismissed picker shows.
        initiator->setFocus();
        QTest::keyClick(initiator, Qt::Key_Down);
        QTRY_COMPARE(initiator->currentText(), QStringLiteral("Mijoz · administrator tekshiradi"));

        saveAndReload(dialog, QStringLiteral("Saqlash"));
        // Exactly one action request: choosing the day and the hour sent nothing on its own.
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().method, QStringLiteral("PATCH"));
        QCOMPARE(sent().first().path, QStringLiteral("bookings/b1/reschedule"));
        // 02:00 on 20 March in Tashkent is 21:00 on 19 March in UTC.
        const QJsonObject expected{{"start", "2025-03-19T21:00:00.000Z"},
                                   {"requestedByCustomer", true}};
        QCOMPARE(sent().first().body, expected);
    }

    // A time changed inside the chooser counts only once it is confirmed. Closing the chooser must
    // leave the form on the old time, and saving then sends the booking's original start.
    void rescheduleDismissedPickerKeepsTheTime() {
        const QJsonObject record = booking({{"canReschedule", true}});
        serve(record);
        m_action = changeBooking(root(), record, QStringLiteral("reschedule"));
        QTRY_COMPARE(openForms().size(), 1);
        OwnerForm* dialog = openForms().first();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime")),
                          Qt::LeftButton);
        QTRY_VERIFY(picker(QStringLiteral("timeChooser")) != nullptr);
        picker(QStringLiteral("timeChooser"))->findChild<QTimeEdit*>()->setTime(QTime(9, 30));
        QVERIFY(driver::click(picker(QStringLiteral("timeChooser")), QStringLiteral("Yopish")));
        // Down to one dialog: the chooser is gone and the form beneath it is still open. Waiting
        // for this makes sure the choice has been dealt with before the button is read.
        QTRY_COMPARE(root().openDialogs(), 1);
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime"))->text(),
                 QStringLiteral("Yangi vaqt (Toshkent) · 14:00"));

        saveAndReload(dialog, QStringLiteral("Saqlash"));
        // 14:00 in Tashkent is 09:00 UTC, the same instant the record started with, so 09:30 from
        // the chooser left no trace.
        const QJsonObject expected{{"start", "2025-03-12T09:00:00.000Z"},
                                   {"requestedByCustomer", false}};
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().body, expected);
    }

    // Both rows use the same started booking. The presence of `noShowAt` alone decides whether the
    // dialog offers to set the mark or to take it off, and with it the title, the question and the
    // value sent.
    void noShowMarkAndClear_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("noShow");
        // Started at 09:00 in Tashkent, an hour before now.
        const QJsonObject started{{"start", "2025-03-10T04:00:00.000Z"},
                                  {"end", "2025-03-10T07:00:00.000Z"}};
        QJsonObject marked = started;
        marked.insert("noShowAt", "2025-03-10T04:30:00.000Z");
        QTest::newRow("mark") << started << QStringLiteral("Kelmadi deb belgilash")
                              << QStringLiteral("Mijoz bron qilingan vaqtda kelmadimi?") << true;
        QTest::newRow("clear") << marked << QStringLiteral("Belgini olib tashlash")
                               << QStringLiteral("Kelmaganlik belgisi olib tashlansinmi?") << false;
    }
    void noShowMarkAndClear() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(bool, noShow);
        // The record is built twice from the same `extra`, so the booking on the dashboard and the
        // one given to the action agree.
        serve(booking(extra));
        m_action = markNoShow(root(), booking(extra));
        QTRY_VERIFY(form(title) != nullptr);
        OwnerForm* dialog = form(title);
        const QStringList texts = driver::visibleLabelTexts(dialog);
        QVERIFY2(texts.contains(question), qPrintable(texts.join(u'|')));
        // The start, 04:00 UTC, is shown in Tashkent time. The joined texts appear in the failure
        // message, so a changed wording can be read there.
        QVERIFY2(texts.contains(QStringLiteral("10.03.2025 · 09:00")),
                 qPrintable(texts.join(u'|')));

        saveAndReload(dialog, QStringLiteral("Tasdiqlash"));
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().path, QStringLiteral("bookings/b1/no-show"));
        // Taking the mark off sends an explicit `false`; a body without the key would not match.
        QCOMPARE(sent().first().body, QJsonObject({{"noShow", noShow}}));
    }

    void wishesAnsweredWithTheTickedOnes() {
        // One wish has the number 7 as its id instead of a string. It must still get a box of its
        // own, named "wish-7", and be sent back when ticked.
        const QJsonObject extra{
            {"preparation", QJsonArray{QJsonObject{{"id", "cake"}, {"label", "Tort"}},
                                       QJsonObject{{"id", "flowers"}, {"label", "Gullar"}},
                                       QJsonObject{{"id", 7}, {"label", "Sharlar"}}}},
            {"preparationReview", QJsonObject{{"accepted", QJsonArray{"cake"}}}}};
        serve(booking(extra));
        m_action = reviewPreparation(root(), booking(extra));
        QTRY_VERIFY(form(QStringLiteral("Istaklarga javob berish")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Istaklarga javob berish"));
        auto* cake = dialog->findChild<QCheckBox*>(QStringLiteral("wish-cake"));
        auto* flowers = dialog->findChild<QCheckBox*>(QStringLiteral("wish-flowers"));
        auto* balloons = dialog->findChild<QCheckBox*>(QStringLiteral("wish-7"));
        QVERIFY(cake && flowers && balloons);
        QCOMPARE(cake->text(), QStringLiteral("Tort"));
        // The earlier answer is where the boxes start.
        QVERIFY(cake->isChecked());
        QVERIFY(!flowers->isChecked());
        QVERIFY(!balloons->isChecked());

        // The space key toggles each box from where the earlier answer left it: cake goes from on
        // to off, balloons and flowers from off to on.
        for (QCheckBox* box : {cake, balloons, flowers}) {
            QTest::keyClick(box, Qt::Key_Space);
        }
        QVERIFY(!cake->isChecked() && flowers->isChecked() && balloons->isChecked());

        saveAndReload(dialog, QStringLiteral("Javob yuborish"));
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().path, QStringLiteral("bookings/b1/preparation"));
        // Nothing but the accepted ids is sent. Cake, accepted before and now unticked, is turned
        // down by being absent from the list.
        QCOMPARE(sent().first().body.keys(), QStringList{"accepted"});
        QStringList accepted;
        // toString() gives an empty text for a JSON number, so finding "7" below also shows that
        // the numeric id was sent as a string.
        for (const QJsonValue& id : sent().first().body.value("accepted").toArray()) {
            accepted << id.toString();
        }
        // The order of the ids is not part of the check, so they are sorted first; "7" comes
        // before "flowers".
        accepted.sort();
        QCOMPARE(accepted, (QStringList{"7", "flowers"}));
    }

    // The `expected` column is the earlier note that has to travel with the new one, which lets
    // the service notice that somebody changed it in between.
    void noteSentWithTheNoteItReplaces_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("replacing") << QJsonObject{{"operationsNote", "Stul"}}
                                   << QStringLiteral("Stul") << QJsonValue(QStringLiteral("Stul"));
        // Without an earlier note the key is still sent, with a JSON null. That differs both from
        // an empty string and from a missing key, and the comparison of the whole body tells them
        // apart.
        QTest::newRow("first note") << QJsonObject{} << QString() << QJsonValue(QJsonValue::Null);
    }
    void noteSentWithTheNoteItReplaces() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, shown);
        QFETCH(QJsonValue, expected);
        serve(booking(extra));
        m_action = frontDeskAction(root(), booking(extra), QStringLiteral("note"));
        QTRY_VERIFY(form(QStringLiteral("Ichki izoh")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Ichki izoh"));
        auto* edit = dialog->findChild<QPlainTextEdit*>();
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->toPlainText(), shown);

        // At most 500 characters.
        edit->setFocus();
        // Ten characters too many, set from code and not typed: the limit has to cut this text as
        // well, so 510 become 500.
        edit->setPlainText(QString(510, u'x'));
        QCOMPARE(edit->toPlainText().size(), 500);
        // With everything selected, the first typed character replaces the long text. Otherwise
        // the field would be full and the new note could not be entered.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Stullar va tort"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("Stullar va tort"));

        saveAndReload(dialog, QStringLiteral("Saqlash"));
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().path, QStringLiteral("bookings/b1/front-desk"));
        // `expectedNote` is the note the dialog opened with, not the text now in the field.
        const QJsonObject body{
            {"action", "note"}, {"note", "Stullar va tort"}, {"expectedNote", expected}};
        QCOMPARE(sent().first().body, body);
    }

    void noteConflictStaysInTheDialog() {
        serve(booking({{"operationsNote", "Stul"}}));
        // Set after serve() and before saving, which is early enough because the handler reads the
        // status with each request.
        m_status = 409;
        m_answer = {{"error", "Izohni boshqa xodim o‘zgartirdi."}, {"code", "NOTE_CONFLICT"}};
        m_action =
            frontDeskAction(root(), booking({{"operationsNote", "Stul"}}), QStringLiteral("note"));
        QTRY_VERIFY(form(QStringLiteral("Ichki izoh")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Ichki izoh"));
        auto* edit = dialog->findChild<QPlainTextEdit*>();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Yangi"));
        // Clicked directly and not through saveAndReload(), which waits for the dialog to close;
        // here it has to stay.
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_COMPARE(dialog->error(), QStringLiteral("Izohni boshqa xodim o‘zgartirdi."));
        QVERIFY(dialog->isVisible());
        // The typed note survives the refusal, so the user need not write it again.
        QCOMPARE(edit->toPlainText(), QStringLiteral("Yangi"));
        QCOMPARE(sent().size(), 1);
        // Nothing reloaded.
        QCOMPARE(m_received.size(), 1);
    }

    // Every action button of the details is disabled while the root is busy
    // and enabled again afterwards; a press meanwhile starts nothing.
    void detailButtonsDisabledWhileBusy() {
        // Turns on everything the details can offer: four next statuses, two front-desk actions,
        // and the flags for the new time, the no-show mark, the note and the wishes. Together they
        // give the ten labels expected below.
        const QJsonObject record = booking(
            {{"nextStatuses", QJsonArray{"confirmed", "completed", "cancelled", "rejected"}},
             {"canReschedule", true},
             {"canMarkNoShow", true},
             {"frontDeskActions", QJsonArray{"check-in", "check-out"}},
             {"canEditOperationsNote", true},
             {"preparation", QJsonArray{QJsonObject{{"id", "cake"}, {"label", "Tort"}}}},
             {"canReviewPreparation", true}});
        serve(record);
        // The view refers to the root, so it has to go first. As a local it is destroyed at the
        // end of the test, before cleanup() releases the fixture.
        BookingDetailsView view(root(), record);
        view.resize(600, 1200);
        view.show();
        // The buttons are collected by visibility, so the window has to be on screen before they
        // are counted.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList labels;
        for (QPushButton* button : detailButtons(&view)) {
            labels << button->text();
            QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        }
        const QStringList expected{"Kelishni belgilash",
                                   "Chiqishni belgilash",
                                   "Ichki izoh",
                                   "Istaklarga javob berish",
                                   "Kelmadi deb belgilash",
                                   "Tasdiqlash",
                                   "Yakunlash",
                                   "Bekor qilish",
                                   "Rad etish",
                                   "Vaqtini ko‘chirish"};
        // Looks for each label without fixing the order or ruling out further buttons, so adding
        // an action to the details does not break this part.
        for (const QString& label : expected) {
            QVERIFY2(labels.contains(label), qPrintable(labels.join(u'|')));
        }

        // Setting the flag is followed by the notification that views react to. The buttons are
        // checked straight after it, without waiting, so the view has to update them during that
        // call.
        root().setBusy(true);
        root().notifyChanged();
        for (QPushButton* button : detailButtons(&view)) {
            QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
        }
        // The driver is expected to report that it could not press a disabled button. The plain
        // mouse click that follows goes around the driver and tries the widget itself.
        QVERIFY(!driver::click(&view, QStringLiteral("Tasdiqlash")));
        QTest::mouseClick(detailButtons(&view).first(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(openForms().isEmpty());
        // Empty means not even a reload went out, which is why the raw list is checked and not
        // sent().
        QVERIFY(m_received.isEmpty());

        // The same notification has to bring the buttons back; a view that only ever disabled them
        // would fail here.
        root().setBusy(false);
        root().notifyChanged();
        for (QPushButton* button : detailButtons(&view)) {
            QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        }
    }

    // "Yakunlash" and "Rad etish" pressed in the details ask first; saving
    // sends the status and reloads, closing the question sends nothing.
    void completionAndRejectionAskFirst_data() {
        // Each of the two statuses is tried with the question confirmed and with it closed. The
        // label is the button in the details; the title and text of the question are the same for
        // both.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("save");
        QTest::newRow("complete, saved") << "completed"
                                         << "Yakunlash" << true;
        QTest::newRow("complete, closed") << "completed"
                                          << "Yakunlash" << false;
        QTest::newRow("reject, saved") << "rejected"
                                       << "Rad etish" << true;
        QTest::newRow("reject, closed") << "rejected"
                                        << "Rad etish" << false;
    }
    void completionAndRejectionAskFirst() {
        QFETCH(QString, target);
        QFETCH(QString, label);
        QFETCH(bool, save);
        // The target is the one next status allowed, so the details offer no other status button
        // to press.
        const QJsonObject record = booking({{"nextStatuses", QJsonArray{target}}});
        serve(record);
        BookingDetailsView view(root(), record);
        view.show();
        QVERIFY(driver::click(&view, label));
        QTRY_VERIFY(form(QStringLiteral("Amalni tasdiqlang")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Amalni tasdiqlang"));
        QVERIFY(driver::visibleLabelTexts(dialog).contains(
            QStringLiteral("Bron holatini o‘zgartirasizmi?")));
        // The question comes before any request; pressing the button in the details must not send
        // the status yet.
        QVERIFY(m_received.isEmpty());
        if (save) {
            saveAndReload(dialog, QStringLiteral("Saqlash"));
            QCOMPARE(sent().size(), 1);
            QCOMPARE(sent().first().method, QStringLiteral("PATCH"));
            QCOMPARE(sent().first().path, QStringLiteral("bookings/b1/status"));
            // No `requestedByCustomer` here, unlike a cancellation, whose dialog asks for the
            // initiator.
            QCOMPARE(sent().first().body, QJsonObject({{"status", target}}));
        } else {
            QVERIFY(driver::click(dialog, QStringLiteral("Yopish")));
            QTRY_VERIFY(form(QStringLiteral("Amalni tasdiqlang")) == nullptr);
            // The dialog disappearing is not yet the end of the action. The count going back to
            // zero shows that the root has let go of it, and only then is the busy state read.
            QTRY_COMPARE(root().openDialogs(), 0);
            // Nothing runs and nothing is sent.
            QVERIFY(!root().busy());
            // Gives a request sent by mistake a turn to arrive before the list is checked.
            QCoreApplication::processEvents();
            QVERIFY(m_received.isEmpty());
        }
    }

    // A refused cancellation keeps its dialog open with the initiator chosen;
    // saving again sends the same.
    void refusedCancellationKeepsTheDialog() {
        const QJsonObject record = booking({{"nextStatuses", QJsonArray{"cancelled"}}});
        serve(record);
        BookingDetailsView view(root(), record);
        view.show();
        QVERIFY(driver::click(&view, QStringLiteral("Bekor qilish")));
        // The dialog's title equals the text of the button that opens it. There is no mix-up,
        // because form() looks at the titles of OwnerForms and not at buttons.
        QTRY_VERIFY(form(QStringLiteral("Bekor qilish")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bekor qilish"));
        QComboBox* initiator = initiatorOf(dialog);
        QVERIFY(initiator != nullptr);
        initiator->setFocus();
        QTest::keyClick(initiator, Qt::Key_Down);
        QTRY_COMPARE(initiator->currentText(), QStringLiteral("Mijoz · administrator tekshiradi"));

        // Changed while the dialog is already open, so the next save is the first request to get
        // the refusal.
        m_status = 409;
        m_answer = {{"error", "Bron allaqachon yakunlangan."}};
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_COMPARE(dialog->error(), QStringLiteral("Bron allaqachon yakunlangan."));
        QVERIFY(dialog->isVisible());
        // The box is looked up afresh, so the check is about what the dialog shows now, whether or
        // not it rebuilt its fields after the error.
        QCOMPARE(initiatorOf(dialog)->currentText(),
                 QStringLiteral("Mijoz · administrator tekshiradi"));
        const QJsonObject expected{{"status", "cancelled"}, {"requestedByCustomer", true}};
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().path, QStringLiteral("bookings/b1/status"));
        QCOMPARE(sent().first().body, expected);

        // The service now accepts, and the dialog is saved again without touching a field. The
        // second body must equal the first, which shows that the refusal reset nothing and that
        // the dialog can still save.
        m_status = 200;
        m_answer = {{"ok", true}};
        saveAndReload(dialog, QStringLiteral("Saqlash"));
        QCOMPARE(sent().size(), 2);
        QCOMPARE(sent().last().body, expected);
    }

    // A refused new time keeps its dialog open with the day and hour chosen.
    void refusedRescheduleKeepsTheChosenTime() {
        const QJsonObject record = booking({{"canReschedule", true}});
        serve(record);
        BookingDetailsView view(root(), record);
        view.show();
        QVERIFY(driver::click(&view, QStringLiteral("Vaqtini ko‘chirish")));
        QTRY_VERIFY(form(QStringLiteral("Vaqtini ko‘chirish")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Vaqtini ko‘chirish"));
        // Both parts of the time are changed, the day from 12 to 13 March and the hour from 14:00
        // to 09:30, so a form falling back to the booking's own start would show in either button.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleDay")),
                          Qt::LeftButton);
        QTRY_VERIFY(picker(QStringLiteral("dayChooser")) != nullptr);
        picker(QStringLiteral("dayChooser"))
            ->findChild<QCalendarWidget*>()
            ->setSelectedDate(QDate(2025, 3, 13));
        QVERIFY(driver::click(picker(QStringLiteral("dayChooser")), QStringLiteral("Tanlash")));
        QTRY_COMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleDay"))->text(),
                     QStringLiteral("Yangi sana · 13.03.2025"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime")),
                          Qt::LeftButton);
        QTRY_VERIFY(picker(QStringLiteral("timeChooser")) != nullptr);
        picker(QStringLiteral("timeChooser"))->findChild<QTimeEdit*>()->setTime(QTime(9, 30));
        QVERIFY(driver::click(picker(QStringLiteral("timeChooser")), QStringLiteral("Tanlash")));
        QTRY_COMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime"))->text(),
                     QStringLiteral("Yangi vaqt (Toshkent) · 09:30"));

        // Another refusal status than the 409 used for notes and cancellations; the dialog is
        // expected to treat it the same way and show the text of `error`.
        m_status = 422;
        m_answer = {{"error", "Bu vaqt band."}, {"code", "SLOT_TAKEN"}};
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_COMPARE(dialog->error(), QStringLiteral("Bu vaqt band."));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleDay"))->text(),
                 QStringLiteral("Yangi sana · 13.03.2025"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("rescheduleTime"))->text(),
                 QStringLiteral("Yangi vaqt (Toshkent) · 09:30"));
        // 09:30 on 13 March in Tashkent is 04:30 UTC.
        const QJsonObject expected{{"start", "2025-03-13T04:30:00.000Z"},
                                   {"requestedByCustomer", false}};
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().path, QStringLiteral("bookings/b1/reschedule"));
        QCOMPARE(sent().first().body, expected);
        // Nothing reloaded.
        QCOMPARE(m_received.size(), 1);

        m_status = 200;
        m_answer = {{"ok", true}};
        // After the refusal the same dialog is saved to the end: it closes, the dashboard is
        // reloaded, and the chosen instant has been sent twice unchanged.
        saveAndReload(dialog, QStringLiteral("Saqlash"));
        QCOMPARE(sent().size(), 2);
        QCOMPARE(sent().last().body, expected);
    }
};

// The dialogs are real widgets and need a QApplication, which this macro creates.
QTEST_MAIN(BookingActionDialogsTest)
#include "booking_action_dialogs_test.moc"
