// What the user types survives: on every editing surface, a half-typed value,
// the focus and the caret stay where they were when a live refresh with
// changed data lands, and again when the save fails with a 422. The demo
// service's seeded dashboard is the data; the saves go to a loopback server
// that answers 422.
#include "calendar/ui/owner_booking_dialogs.h"
#include "catalog/management_items.h"
#include "catalog/ui/management_items_table.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "staff/ui/staff_dialogs.h"
#include "venue/ui/management_venue_details_view.h"
#include "venue/ui/management_venue_setup_dialog.h"
#include "venue/ui/management_venue_tabs_view.h"
#include "venue/ui/owner_location_picker.h"
#include "venue/ui/venue_hours_tab.h"
#include "venue/ui/venue_media_view.h"
#include "workspace/ui/booking_action_dialogs.h"

#include "app_harness.h"
#include "raw_http_server.h"
#include "task_wait.h"
#include "top_level.h"
#include "widget_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// Puts each editing surface through the same course: type or choose something, land a changed
// dashboard, compare, let a save be refused, compare again. Text inputs are described as a Surface
// and handed to check(), while the media editor and the opening hours, which hold no typed text,
// run the course by hand. The slots share one running program, one loopback server and one copy of
// the seeded dashboard, all set up in initTestCase(). The order there matters, because sign-in
// needs the demo service and the refusals need the loopback server. init() puts the seeded
// dashboard back before each slot, so that the next landing is again a change.
const QString kRefused = QStringLiteral("Ma’lumot noto‘g‘ri");

// The visible text input named `name` under `scope`: a line or a plain text edit.
QWidget* input(const QWidget* scope, const QString& name) {
    // A surface's scope may be gone by the time it is looked up, as a QPointer in a Surface then
    // yields null. Passing that on as "no input" lets the caller fail with a message instead of
    // crashing.
    if (scope == nullptr) {
        return nullptr;
    }
    // findChildren also returns hidden widgets, so an input of the same name on a hidden page, or
    // one left from before a rebuild, has to be passed over.
    for (QLineEdit* e : scope->findChildren<QLineEdit*>(name)) {
        if (e->isVisible()) {
            return e;
        }
    }
    for (QPlainTextEdit* e : scope->findChildren<QPlainTextEdit*>(name)) {
        if (e->isVisible()) {
            return e;
        }
    }
    return nullptr;
}

// Expects a QLineEdit or a QPlainTextEdit, the two kinds input() returns; the second cast is used
// without a check.
QString textOf(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        return line->text();
    }
    return qobject_cast<const QPlainTextEdit*>(w)->toPlainText();
}

// Counts characters from the start of the text. For a plain text edit that is the start of the
// whole document, not of the current line.
int caretOf(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        return line->cursorPosition();
    }
    return qobject_cast<const QPlainTextEdit*>(w)->textCursor().position();
}

void placeCaret(QWidget* w, int position) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setCursorPosition(position);
        return;
    }
    auto* plain = qobject_cast<QPlainTextEdit*>(w);
    // textCursor() returns a copy, so moving it has no effect on the edit until setTextCursor()
    // hands it back.
    QTextCursor cursor = plain->textCursor();
    cursor.setPosition(position);
    plain->setTextCursor(cursor);
}

// A small picture as the photo chooser hands it over: Base64 of its file.
QString photoOf(const QColor& colour) {
    // The colour is what tells the photos apart: different fills give different Base64 strings, so
    // a list of photos can be compared as plain strings.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// The control named `name` on the shown photo tile at `position` of the media
// editor (tiles are built anew when the photos change; the old ones go later).
QAbstractButton* tileButton(const QWidget* media, int position, const QString& name) {
    int at = 0;
    for (QWidget* tile : media->findChildren<QWidget*>(QStringLiteral("mediaTile"))) {
        // Skipped before the counter moves, so a hidden old tile takes up no position. With one
        // hidden tile followed by three shown ones, position 2 is the last of the four.
        if (!tile->isVisible()) {
            continue;
        }
        if (at++ == position) {
            return tile->findChild<QAbstractButton*>(name);
        }
    }
    return nullptr;
}

// One editing surface: where its input is and how its save runs.
struct Surface {
    // Put in front of the failure messages, since check() runs for several surfaces and its own
    // line number would not tell them apart.
    QString name;
    // A function rather than a pointer, because a refresh may replace the widgets; each comparison
    // asks for the scope again.
    std::function<QWidget*()> scope; // the dialog or page holding the input
    QString field;                   // the input's object name
    QString typed;
    // Starts the save and may return before the answer is there; check() then polls saving() for
    // the end.
    std::function<void()> save;
    std::function<bool()> saving;
    // Read once saving() is false again, and compared with the text the server sent.
    std::function<QString()> error;
};

} // namespace

class DraftsSurviveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    RawHttpServer m_server;
    // The dashboard as it was after sign-in. changedDashboard() derives from it and init()
    // restores it, so it must stay unmodified.
    QJsonObject m_seeded;
    QString m_venueId;
    // Raised by check(), and by hand in the two slots that do not go through it; printed at the
    // end of the run.
    int m_surfaces = 0;

    // A live refresh with changed data lands, and the screens follow it.
    void landChangedDashboard(OwnerMobile& root) const {
        // The data is replaced first and announced second, so that a screen reading it on the
        // notification finds the new state.
        root.applyDashboard(changedDashboard());
        root.notifyChanged();
        // Handling one event can post further ones, so a single pass might compare before the
        // screens have finished rebuilding.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // The seeded dashboard as a later poll brings it: the venue, its first
    // room and its first booking changed elsewhere, the revision moved on.
    QJsonObject changedDashboard() const {
        // A value copy: the inserts below leave m_seeded as it was.
        QJsonObject changed = m_seeded;
        QJsonArray venues = changed.value(QStringLiteral("venues")).toArray();
        // QJsonArray and QJsonObject hand out copies, so every edited level is written back into
        // its parent: the room into rooms, rooms into the venue, the venue into venues. Leaving
        // one out would silently drop the change.
        for (qsizetype i = 0; i < venues.size(); ++i) {
            QJsonObject venue = venues.at(i).toObject();
            if (value(venue, QStringLiteral("id")) != m_venueId) {
                continue;
            }
            venue.insert(QStringLiteral("name"), value(venue, QStringLiteral("name")) + "+");
            venue.insert(QStringLiteral("description"), QStringLiteral("Boshqa tavsif"));
            QJsonArray rooms = venue.value(QStringLiteral("rooms")).toArray();
            if (!rooms.isEmpty()) {
                QJsonObject room = rooms.at(0).toObject();
                room.insert(QStringLiteral("name"), QStringLiteral("Boshqa nom"));
                // Relative to the seeded price, so the value is sure to differ: a room at 50000
                // comes back at 51000.
                room.insert(QStringLiteral("price"), number(room, QStringLiteral("price")) + 1000);
                rooms[0] = room;
            }
            venue.insert(QStringLiteral("rooms"), rooms);
            venues[i] = venue;
        }
        changed.insert(QStringLiteral("venues"), venues);
        QJsonArray bookings = changed.value(QStringLiteral("bookings")).toArray();
        // Element 0 may not be assigned in an empty array, so a dashboard without bookings goes on
        // with just the venue changed.
        if (!bookings.isEmpty()) {
            QJsonObject first = bookings.at(0).toObject();
            first.insert(QStringLiteral("note"), QStringLiteral("Boshqa izoh"));
            bookings[0] = first;
        }
        changed.insert(QStringLiteral("bookings"), bookings);
        // Appending a digit gives a string that differs from the seeded one whatever it was: "12"
        // becomes "129". As it starts from m_seeded each time, repeated landings carry the same
        // revision and do not add up.
        changed.insert(QStringLiteral("revision"),
                       value(m_seeded, QStringLiteral("revision")) + "9");
        return changed;
    }

    // Looks the input up afresh instead of keeping the pointer from before. A surface may
    // therefore keep its widget or build a new one, as long as text, focus and caret are carried
    // over. A failed QVERIFY2 returns from this helper alone, so callers that go on must ask
    // currentTestFailed().
    void expectKept(const Surface& s, const QString& text, int caret, const char* after) {
        QWidget* w = input(s.scope(), s.field);
        QVERIFY2(w != nullptr, qPrintable(s.name + QStringLiteral(": the input is gone ") + after));
        QVERIFY2(textOf(w) == text, qPrintable(s.name + QStringLiteral(": typed text lost ") +
                                               after + QStringLiteral(": ") + textOf(w)));
        // Compares with the application's focus widget, so it also catches focus that went to
        // another input or to no widget at all.
        QVERIFY2(QApplication::focusWidget() == w,
                 qPrintable(s.name + QStringLiteral(": focus lost ") + after));
        QVERIFY2(caretOf(w) == caret,
                 qPrintable(s.name + QStringLiteral(": caret moved ") + after));
    }

    // Expects the surface to be open already, and leaves it open with the refusal showing; closing
    // it is up to the slot.
    void check(const Surface& s) {
        ++m_surfaces;
        QWidget* scope = s.scope();
        QVERIFY2(scope != nullptr, qPrintable(s.name));
        // A widget gets keyboard focus only in the active window, so activation has to be complete
        // before setFocus().
        scope->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(scope->window()));
        QWidget* w = input(scope, s.field);
        QVERIFY2(w != nullptr, qPrintable(s.name + QStringLiteral(": no input ") + s.field));
        w->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w->hasFocus(), 5000);
        // Selects whatever the input holds, so that the typing replaces a seeded value instead of
        // adding to it.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, s.typed);
        // Read back from the input and used as the reference from here on, so a field may add
        // something around the typed value without failing the comparison.
        const QString text = textOf(w);
        QVERIFY2(text.contains(s.typed), qPrintable(s.name + QStringLiteral(": ") + text));
        // Inside the text, at neither end. Setting the text of a line edit again sends its caret
        // to the end, so even an identical text put back by a refresh would show up as a moved
        // caret.
        placeCaret(w, 2);
        QCOMPARE(caretOf(w), 2);

        // A live refresh with changed data lands.
        OwnerMobile& root = m_app->root();
        landChangedDashboard(root);
        expectKept(s, text, 2, "after a live refresh");
        // Stops here because a refused save after a lost draft would just report the same loss a
        // second time.
        if (QTest::currentTestFailed()) {
            return;
        }

        // The save fails with a 422.
        const qsizetype before = m_server.requests().size();
        s.save();
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() > before && !s.saving(), 20000);
        // The surface has to show the server's own message, not a general one.
        QCOMPARE(s.error(), kRefused);
        expectKept(s, text, 2, "after a refused save");
    }

    // Runs in cleanup() as well as inside the slots, so a dialog left by a slot that failed
    // halfway does not stand in the next one's way. Forms already hidden are left alone.
    void closeDialogs() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form != nullptr && form->isVisible()) {
                form->dismiss();
            }
        }
        QCoreApplication::processEvents();
    }

    // Builds the Surface for a form known by its window title. The lambdas hold the title and not
    // the form, so every call finds the form that is open at that moment.
    Surface dialog(const QString& name, const QString& title, const QString& field,
                   const QString& typed) {
        const auto form = [title] { return static_cast<OwnerForm*>(driver::waitForForm(title)); };
        return Surface{
            name,
            [form] { return static_cast<QWidget*>(form()); },
            field,
            typed,
            [form] {
                // As Enter in a single-line input would: the focus stays in the input.
                QAbstractButton* save = driver::visibleButton(form(), QStringLiteral("Saqlash"));
                // Without the button nothing is sent, and the wait for a request in check()
                // reports it by timing out.
                if (save != nullptr) {
                    save->click();
                }
            },
            [form] { return form() != nullptr && form()->saving(); },
            [form] { return form() != nullptr ? form()->error() : QString(); },
        };
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_server.listen());
        // The standing answer for requests that no queued or path-specific reply covers. Its
        // "error" text is the one each surface is expected to show.
        m_server.setReply({422,
                           "Unprocessable",
                           {{"Content-Type", "application/json"}},
                           QJsonDocument(QJsonObject{{"error", kRefused}}).toJson()});
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_app->startProgram(QSize(1300, 900));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        m_venueId = QStringLiteral("v-bahor");
        QVERIFY(m_app->openVenue(m_venueId));
        // Copied while the demo service is still the one answering, because the loopback server
        // has no dashboard to give.
        m_seeded = *m_app->root().dashboard();
        m_app->root().saveIdleMinutes(0);
        // A live refresh falling due on a slow run finds no dashboard here,
        // and takes no reply queued for a screen.
        m_server.setReplyWhere("dashboard", {503, "Service Unavailable", {}, {}});
        // From here on every save meets the scripted 422.
        m_app->demo().stop();
        // Comes after sign-in and after the copy of the dashboard, both of which need the real
        // demo service.
        qputenv("SADORIK_SERVICE_URL", m_server.url().toString().toUtf8());
    }

    void init() { m_app->root().applyDashboard(m_seeded); }

    void cleanup() { closeDialogs(); }

    void cleanupTestCase() {
        qInfo("editing surfaces checked: %d", m_surfaces);
        // QtTest calls this even when initTestCase() failed, which can happen before the harness
        // exists.
        if (m_app) {
            m_app->stopProgram();
        }
        m_app.reset();
    }

    void staffDialog() {
        OwnerMobile& root = m_app->root();
        // The task is suspended while its dialog is open, so the test can drive that dialog in the
        // meantime. It is kept in a variable to be waited for at the end.
        QCoro::Task<bool> running = staff_dialogs::createStaff(root, root.venues().value(0));
        check(dialog(QStringLiteral("staff account"), QStringLiteral("Xodim yaratish"),
                     QStringLiteral("name"), QStringLiteral("Olim Qodirov")));
        // The dialog is still open after the refusal. It is dismissed before waiting, because the
        // task is waiting for that dialog to end.
        closeDialogs();
        (void)waitForOutcome(std::move(running));
    }

    void ownerBookingDialog() {
        OwnerMobile& root = m_app->root();
        const QJsonObject venue = root.venues().value(0);
        const QJsonObject room = records(venue.value(QStringLiteral("rooms"))).value(0);
        // Counted from the program's own clock, three days ahead. The end lies 7200 seconds later,
        // which makes a booking of two hours.
        const QDateTime start = root.now().addDays(3);
        QCoro::Task<bool> running =
            openOwnerBookingDialog(root, venue, value(room, QStringLiteral("id")), start,
                                   start.addSecs(7200), root.scope());
        check(dialog(QStringLiteral("owner booking"), QStringLiteral("Bronlash"),
                     QStringLiteral("firstName"), QStringLiteral("Dilnoza")));
        closeDialogs();
        (void)waitForOutcome(std::move(running));
    }

    void bookingNoteDialog() {
        OwnerMobile& root = m_app->root();
        QJsonObject booking;
        // Takes the first confirmed booking; if the seeded data has none, the check below the loop
        // ends the slot.
        for (const QJsonObject& b : root.bookings()) {
            if (value(b, QStringLiteral("status")) == QLatin1String("confirmed")) {
                booking = b;
                break;
            }
        }
        QVERIFY(!booking.isEmpty());
        QCoro::Task<> running = frontDeskAction(root, booking, QStringLiteral("note"));
        // This form's title is not fixed here, so the slot waits for whichever form appears and
        // then uses its title to find it again.
        QTRY_VERIFY_WITH_TIMEOUT(driver::shownForm() != nullptr, 5000);
        check(dialog(QStringLiteral("booking note"), driver::shownForm()->windowTitle(),
                     QStringLiteral("note"), QStringLiteral("Kech keladi")));
        closeDialogs();
        (void)waitForOutcome(std::move(running));
    }

    // A new venue's set-up: its point chosen on the map, then a name typed.
    void venueSetupDialog() {
        OwnerMobile& root = m_app->root();
        QVERIFY(!root.managementCategories().isEmpty());
        QCoro::Task<> running = addManagementVenue(root);
        const QString title = QStringLiteral("Muassasa qo‘shish");
        OwnerForm* form = driver::waitForForm(title);
        QVERIFY(form != nullptr);
        // Price and map point go in before check() types the name, so the name is the input that
        // holds the focus when the refresh lands.
        QVERIFY(driver::type(form, QStringLiteral("price"), QStringLiteral("500000")));
        QVERIFY(driver::click(form, QStringLiteral("Xaritadan belgilash")));
        OwnerLocationPicker* picker = driver::waitForTopLevel<OwnerLocationPicker>();
        QVERIFY(picker != nullptr);
        SlippyMap* map = picker->map();
        // The centre of the map is certain to lie on the widget whatever its size. The line after
        // next confirms that the click set a point.
        QTest::mouseClick(map, Qt::LeftButton, {}, map->rect().center());
        QVERIFY(picker->selected().has_value());
        QVERIFY(driver::click(picker, QStringLiteral("Nuqtani tanlash")));
        // Waits for the chosen point to be shown in the form, so that its arrival cannot fall into
        // the typing and be taken for a lost draft.
        QTRY_VERIFY_WITH_TIMEOUT(
            driver::visibleLabelTexts(form).join(u'\n').contains(QStringLiteral("41.31")), 10000);
        check(dialog(QStringLiteral("venue set-up"), title, QStringLiteral("name"),
                     QStringLiteral("Yangi joy")));
        closeDialogs();
        (void)waitForOutcome(std::move(running));
    }

    // The venue's media: a picked photo made the main one from the keyboard;
    // the order, the picked photo and the focus on the tile stay.
    void venueMedia() {
        OwnerMobile& root = m_app->root();
        QJsonObject venue;
        for (const QJsonObject& v : root.venues()) {
            if (value(v, QStringLiteral("id")) == m_venueId) {
                venue = v;
            }
        }
        QVERIFY(!venue.isEmpty());
        // The stored media the editor loads first.
        const QStringList stored{photoOf(Qt::red), photoOf(Qt::green)};
        // Queued before the editor is built, because its first load would otherwise meet the
        // standing 422 and leave no photos to work on.
        m_server.queueReply(
            {200,
             "OK",
             {{"Content-Type", "application/json"}},
             QJsonDocument(QJsonObject{{"photos", QJsonArray::fromStringList(stored)},
                                       {"revision", "m1"},
                                       {"hasVideo", false}})
                 .toJson()});
        ManagementVenueMedia media(root, venue, nullptr);
        media.resize(900, 900);
        media.show();
        QTRY_VERIFY_WITH_TIMEOUT(!media.loading(), 10000);
        QCOMPARE(media.error(), QString());
        // Makes sure that the draft starts as red, green; the positions used below count on it.
        QCOMPARE(media.draft().photos, stored);
        ++m_surfaces;

        // A photo arrives from the chooser and is made the main one.
        const QString picked = photoOf(Qt::blue);
        // Goes straight to the draft in place of the file chooser. The new photo is added behind
        // the two stored ones, so its tile is at position 2.
        media.updatePhotos([&picked](VenueMediaDraft& d) { d.addPhoto(picked); });
        QTRY_VERIFY_WITH_TIMEOUT(tileButton(&media, 2, QStringLiteral("mediaMakeMain")) != nullptr,
                                 5000);
        media.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&media));
        QAbstractButton* makeMain = tileButton(&media, 2, QStringLiteral("mediaMakeMain"));
        makeMain->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(makeMain->hasFocus(), 5000);
        QTest::keyClick(makeMain, Qt::Key_Space);
        // Making it the main photo puts it first in the draft. The whole list is recorded next, as
        // the order that has to survive.
        QTRY_VERIFY_WITH_TIMEOUT(media.draft().photos.value(0) == picked, 5000);
        const QStringList order = media.draft().photos;
        // Moving a photo must neither lose nor double one: two stored and one picked make three.
        QCOMPARE(order.size(), 3);

        // The focus is expected on the tile at position 2, where the key was pressed, although the
        // photo shown there is now another one. The button is looked up again because tiles are
        // built anew.
        const auto kept = [&](const char* after) {
            QVERIFY2(media.draft().photos == order, after);
            QAbstractButton* focused = tileButton(&media, 2, QStringLiteral("mediaMakeMain"));
            QVERIFY2(focused != nullptr, after);
            // The message names the widget that holds the focus instead, or "nothing", which shows
            // where it went.
            QVERIFY2(QApplication::focusWidget() == focused,
                     qPrintable(QStringLiteral("focus on %1 %2")
                                    .arg(QApplication::focusWidget() != nullptr
                                             ? QApplication::focusWidget()->objectName()
                                             : QStringLiteral("nothing"),
                                         QString::fromLatin1(after))));
        };
        kept("after making the photo the main one");
        if (QTest::currentTestFailed()) {
            return;
        }

        landChangedDashboard(root);
        kept("after a live refresh");
        if (QTest::currentTestFailed()) {
            return;
        }

        const qsizetype requests = m_server.requests().size();
        // The end of the save is read from media.saving() and not from the task, so the result is
        // kept without being used.
        [[maybe_unused]] QCoro::Task<> saving = media.save();
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() > requests && !media.saving(), 20000);
        QCOMPARE(media.error(), kRefused);
        kept("after a refused save");
    }

    void itemsTable() {
        QVERIFY(m_app->openSection(QStringLiteral("rooms")));
        QWidget* page = m_app->currentPage();
        QVERIFY(page != nullptr);
        auto* table = page->findChild<ManagementItemsTable*>();
        QVERIFY(table != nullptr);
        ManagementItemsModel* model = table->items()->model();
        QVERIFY(model->rowCount() > 0);
        const QModelIndex name = model->index(0, model->columnOf(QStringLiteral("name")));
        // The row is remembered by its id, as the save has to reach the same item even if the
        // refresh moves it to another row.
        const QString id = model->idAt(0);
        // A cell outside the visible part could not be hit by the click that follows, which uses
        // the cell's place in the viewport.
        table->view()->scrollTo(name);
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {},
                          table->view()->visualRect(name).center());
        // The view has a widget at this index once the cell is being edited, so this waits for the
        // click to open the editor.
        QTRY_VERIFY_WITH_TIMEOUT(table->view()->indexWidget(name) != nullptr, 5000);
        // Turns null if the refresh destroys the table. The lambdas below then report a missing
        // input instead of using a dead pointer.
        const QPointer<ManagementItemsTable> kept(table);
        check(Surface{
            QStringLiteral("items table"),
            [kept] { return static_cast<QWidget*>(kept.data()); },
            QStringLiteral("nameEditor"),
            QStringLiteral("Katta tapchan"),
            [kept, id] {
                if (kept) {
                    [[maybe_unused]] QCoro::Task<> saving = kept->items()->save(id);
                }
            },
            [kept] { return kept && kept->items()->busy(); },
            [kept] { return kept ? kept->items()->error() : QString(); },
        });
    }

    void venueDetailsAndHours() {
        OwnerMobile& root = m_app->root();
        // Lives on the stack and is no OwnerForm, so it goes away at the end of the slot without
        // closeDialogs().
        ManagementVenueTabs tabs(root, m_venueId, {}, nullptr);
        tabs.resize(900, 900);
        tabs.show();
        auto* details = qobject_cast<ManagementVenueDetails*>(tabs.page(VenueTab::Details));
        QVERIFY(details != nullptr);
        const QPointer<ManagementVenueDetails> d(details);
        // Covers the details page alone, one field after the other on the same widgets; the
        // opening hours have a slot of their own.
        for (const QString& field : {QStringLiteral("name"), QStringLiteral("description")}) {
            check(Surface{
                QStringLiteral("venue details ") + field,
                [d] { return static_cast<QWidget*>(d.data()); },
                field,
                QStringLiteral("Yangi ") + field,
                [d] {
                    if (d) {
                        [[maybe_unused]] QCoro::Task<> saving = d->save();
                    }
                },
                [d] { return d && d->saving(); },
                [d] { return d ? d->error() : QString(); },
            });
            if (QTest::currentTestFailed()) {
                return;
            }
            // The first field leaves the changed dashboard in place. Without going back to the
            // seeded one, the second landing would bring the same data again and test nothing.
            root.applyDashboard(m_seeded);
            root.notifyChanged();
        }
    }

    // The opening hours: a day's opening time chosen from the keyboard.
    void hours() {
        OwnerMobile& root = m_app->root();
        ManagementVenueTabs tabs(root, m_venueId, {}, nullptr);
        tabs.resize(900, 900);
        tabs.show();
        // The hours page does not exist until its tab is chosen. Trying the tabs in turn avoids
        // relying on its place in the bar.
        for (int i = 0; i < tabs.tabBar()->count() && tabs.page(VenueTab::Hours) == nullptr; ++i) {
            tabs.choose(i);
        }
        const QPointer<VenueHoursTab> hours(
            qobject_cast<VenueHoursTab*>(tabs.page(VenueTab::Hours)));
        QVERIFY(hours != nullptr);
        ++m_surfaces;
        // Asked for again at each use, since choosing a time or a refresh may rebuild the inputs.
        // It returns null while the day is closed and shows no opening time.
        const auto combo = [hours]() -> QComboBox* {
            if (!hours) {
                return nullptr;
            }
            // The shown one: a rebuilt tab deletes its old inputs later.
            for (QWidget* select : hours->findChildren<QWidget*>(QStringLiteral("day0open"))) {
                if (select->isVisible()) {
                    return select->findChild<QComboBox*>();
                }
            }
            return nullptr;
        };
        if (combo() == nullptr) {
            // A closed day first: opening it is a change of the user's own.
            auto* day = hours->findChild<QCheckBox*>(QStringLiteral("day0"));
            QVERIFY(day != nullptr);
            day->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(combo() != nullptr, 5000);
        tabs.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tabs));
        combo()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(combo()->hasFocus(), 5000);
        const QString before = combo()->currentText();
        // Moves to the next entry of the list. On the last entry nothing would change, and the
        // comparison with the text from before would fail.
        QTest::keyClick(combo(), Qt::Key_Down);
        QCoreApplication::processEvents();
        QVERIFY2(combo() != nullptr, "the opening time is gone after choosing it");
        const QString chosen = combo()->currentText();
        QVERIFY(chosen != before);
        // There is no caret to compare in a combo box, so the chosen text and the focus stand for
        // the draft.
        const auto kept = [&](const char* after) {
            QComboBox* now = combo();
            QVERIFY2(now != nullptr, after);
            QVERIFY2(now->currentText() == chosen, after);
            QVERIFY2(QApplication::focusWidget() == now, after);
        };
        kept("after choosing");
        if (QTest::currentTestFailed()) {
            return;
        }
        landChangedDashboard(root);
        kept("after a live refresh");
        if (QTest::currentTestFailed()) {
            return;
        }
        const qsizetype requests = m_server.requests().size();
        auto* save = hours->findChild<QPushButton*>(QStringLiteral("hoursSave"));
        // An enabled button also shows that the page still sees an unsaved change after the
        // refresh.
        QVERIFY(save != nullptr && save->isEnabled());
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() > requests && !hours->saving(), 20000);
        QCOMPARE(hours->error(), kRefused);
        kept("after a refused save");
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(DraftsSurviveTest)
#include "drafts_survive_test.moc"
