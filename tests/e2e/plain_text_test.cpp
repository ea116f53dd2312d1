// Texts of the service are shown as plain text, never as markup. Every free
// text of the demo service's seeded dashboard (venue, room, dish and guest
// names, notes, wishes, messages, …) is replaced by a piece of markup with an
// image on a loopback port where this test listens. Then every section page
// of every venue type, and the dialogs that show a booking, are walked: no
// label renders the markup, no tooltip or table cell hands it to a rich text
// renderer, and nothing ever connects for the image.
#include "calendar/ui/owner_booking_dialogs.h"
#include "catalog/ui/room_editor.h"
#include "core/records.h"
#include "core/request_index.h"
#include "core/ui/owner_form.h"
#include "staff/personnel_table_model.h"
#include "staff/ui/management_personnel_page.h"
#include "staff/ui/staff_dialogs.h"
#include "workspace/ui/booking_action_dialogs.h"
#include "workspace/ui/booking_details_dialog.h"

#include "app_harness.h"
#include "raw_http_server.h"
#include "section_pages.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>

#include <map>

namespace {

// Keys whose text is a code, an identifier, a time or an address the program
// reads, not a text it shows as it came.
bool isCodeKey(const QString& key) {
    // Matched as whole keys; the endings and fragments below cover families of keys. Replacing one
    // of these values would change which venue type, status or address the program sees, instead
    // of testing how it shows a text.
    static const QStringList codes{
        QStringLiteral("managementType"),
        QStringLiteral("type"),
        QStringLiteral("status"),
        QStringLiteral("actorType"),
        QStringLiteral("kind"),
        QStringLiteral("unit"),
        QStringLiteral("role"),
        QStringLiteral("revision"),
        QStringLiteral("venueRevision"),
        QStringLiteral("bookingPolicy"),
        QStringLiteral("source"),
        QStringLiteral("permissions"),
        QStringLiteral("publicId"),
        QStringLiteral("login"),
        QStringLiteral("phone"),
        QStringLiteral("currency"),
        QStringLiteral("photo"),
        QStringLiteral("video"),
        QStringLiteral("url"),
        QStringLiteral("link"),
        QStringLiteral("initiator"),
        QStringLiteral("paymentStatus"),
        QStringLiteral("channel"),
        QStringLiteral("direction"),
    };
    // The endings are case-sensitive: "roomId" and "checkedInAt" are codes, while "paid" does not
    // end in "Id" and is not taken for one. "date" and "time" count anywhere in the key and in any
    // case, as in "startDate".
    return codes.contains(key) || key == QLatin1String("id") || key.endsWith(QLatin1String("Id")) ||
           key.endsWith(QLatin1String("Ids")) || key.endsWith(QLatin1String("At")) ||
           key.endsWith(QLatin1String("Url")) ||
           key.contains(QLatin1String("date"), Qt::CaseInsensitive) ||
           key.contains(QLatin1String("time"), Qt::CaseInsensitive);
}

// Judges the value where the key says nothing: an ISO date, digits with number or time
// punctuation, a web address or inline data. "+998 90" matches and is kept, "Xona 5" does not and
// is replaced. An empty string matches too, so empty fields stay empty.
bool looksLikeCode(const QString& text) {
    static const QRegularExpression code(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}.*|[\d\s.:+\-]*|https?://.*|data:.*)$)"));
    return code.match(text).hasMatch();
}

// Rebuilds the value recursively and leaves the input as it was. A string is replaced only if
// neither its key nor its content looks like a code; numbers, booleans and nulls pass through
// unchanged.
QJsonValue withMarkup(const QJsonValue& value, const QString& key, const QString& markup) {
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            it.value() = withMarkup(it.value(), it.key(), markup);
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        // Elements have no key of their own, so they inherit the array's: the strings under
        // "permissions" stay codes. Objects within an array are judged by their own keys again.
        for (qsizetype i = 0; i < array.size(); ++i) {
            array[i] = withMarkup(array.at(i), key, markup);
        }
        return array;
    }
    if (value.isString() && !isCodeKey(key) && !looksLikeCode(value.toString())) {
        return markup;
    }
    return value;
}

// Names a widget in a fault by its class and object name, preceded by up to five ancestors with
// the outermost first, so that it can be found in the widget tree.
QString describe(const QObject* object) {
    QStringList chain;
    for (const QObject* o = object; o != nullptr && chain.size() < 6; o = o->parent()) {
        chain.prepend(QString::fromLatin1(o->metaObject()->className()) +
                      (o->objectName().isEmpty() ? QString() : QLatin1Char('#') + o->objectName()));
    }
    return chain.join(QLatin1Char('/'));
}

} // namespace

// The program is started and signed in once, and both tests use it in the order they are declared.
// initTestCase takes what it needs from the real service, puts markup into a copy and stops the
// service; from then on the pages are fed with that copy. The tests share the fault list and the
// counters, so the second one compares against the values it started from.
class PlainTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // Listens but never accepts: a single waiting connection is the proof that some widget tried
    // to load the image.
    QTcpServer m_imageHost;
    QString m_markup;
    QJsonObject m_dashboard;
    std::map<QString, QString> m_venueByType;
    // Answers every request with a venue's staff list and audit log, every
    // text of them markup.
    RawHttpServer m_staffHost;
    // The first venue found with a non-empty staff list; the staff test has to select this one.
    QString m_staffVenue;
    QJsonObject m_staffLists;
    // Faults are collected and reported together at the end of a test, so one run names every
    // offending widget rather than the first.
    QStringList m_faults;
    // The counters show that the walk really met the service's texts; with no faults and nothing
    // counted, the tests would otherwise pass on empty pages.
    int m_labels = 0;
    int m_tooltips = 0;
    int m_cells = 0;
    int m_cellTips = 0;
    int m_dialogs = 0;

    // The service's markup, as it came or escaped.
    static bool carriesMarkup(const QString& text) {
        // The escaped form counts as well, because a tooltip that escapes the text shows it
        // correctly and is still evidence that the text arrived there.
        return text.contains(QLatin1String("<b>x</b>")) ||
               text.contains(QLatin1String("&lt;b&gt;x&lt;/b&gt;"));
    }

    // A fault needs the raw tag and Qt's own judgement that the string is rich text. An escaped
    // copy has no raw tag and is not reported.
    bool rendersMarkup(const QString& text) const {
        return text.contains(QLatin1String("<b>x</b>")) && Qt::mightBeRichText(text);
    }

    void walk(const QWidget& top, const QString& where) {
        // findChildren leaves out the widget it is called on, so the top one is added by hand.
        QList<const QWidget*> widgets{&top};
        for (const QWidget* w : top.findChildren<QWidget*>()) {
            widgets.append(w);
        }
        for (const QWidget* w : widgets) {
            if (const auto* label = qobject_cast<const QLabel*>(w)) {
                if (label->text().contains(QLatin1String("<b>x</b>"))) {
                    ++m_labels;
                    // A label passes if its format is plain, or if it is automatic and Qt would
                    // not take this text for rich. An explicit rich format is a fault whatever the
                    // text looks like.
                    const bool plain = label->textFormat() == Qt::PlainText ||
                                       (label->textFormat() == Qt::AutoText &&
                                        !Qt::mightBeRichText(label->text()));
                    if (!plain) {
                        m_faults.append(where + QStringLiteral(": label ") + describe(label));
                    }
                }
            }
            // Checked for every widget, labels included, so one label can be counted for its text
            // and again for its tooltip.
            if (carriesMarkup(w->toolTip())) {
                ++m_tooltips;
                if (rendersMarkup(w->toolTip())) {
                    m_faults.append(where + QStringLiteral(": tooltip of ") + describe(w));
                }
            }
            // Table cells are not widgets and findChildren cannot reach them, so their tooltips
            // are read from the model. At most 200 rows are read per view, with all their columns.
            if (const auto* view = qobject_cast<const QAbstractItemView*>(w);
                view != nullptr && view->model() != nullptr) {
                const QAbstractItemModel* model = view->model();
                for (int r = 0; r < std::min(model->rowCount(), 200); ++r) {
                    for (int c = 0; c < model->columnCount(); ++c) {
                        const QModelIndex index = model->index(r, c);
                        ++m_cells;
                        const QString tip = index.data(Qt::ToolTipRole).toString();
                        if (carriesMarkup(tip)) {
                            ++m_cellTips;
                        }
                        if (rendersMarkup(tip)) {
                            m_faults.append(where + QStringLiteral(": cell tooltip of ") +
                                            describe(view));
                        }
                    }
                }
            }
        }
        // Painting is where a rich text would reach for its image.
        (void)const_cast<QWidget&>(top).grab();
    }

    // Dialogs are windows of their own and not found by walking a page, so they are collected from
    // the application's top-level widgets. Each visible form adds one to m_dialogs, which the
    // staff test later compares with an exact number.
    void walkShownDialogs(const QString& where) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form != nullptr && form->isVisible()) {
                ++m_dialogs;
                walk(*form, where + QStringLiteral(" / ") + form->windowTitle());
            }
        }
    }

    // Dismissing a dialog is what lets the task that opened it run to its end, so this must come
    // before waiting for that task. The events are processed so that the closing takes effect
    // first.
    void closeDialogs() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form != nullptr && form->isVisible()) {
                form->dismiss();
            }
        }
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() {
        // Port 0 lets the system choose a free port. It has to be listening before the markup is
        // built, since the number goes into the image's address.
        QVERIFY(m_imageHost.listen(QHostAddress::LocalHost, 0));
        m_markup = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/x\">")
                       .arg(m_imageHost.serverPort());
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_app->startProgram(QSize(1300, 900));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        for (const QJsonObject& venue : m_app->root().allOwnedVenues()) {
            QString type = value(venue, QStringLiteral("managementType"));
            // A venue without a type is filed as "choyxona". emplace keeps the first venue of each
            // type and ignores later ones, so the map holds one venue per type.
            m_venueByType.emplace(type.isEmpty() ? QStringLiteral("choyxona") : type,
                                  value(venue, QStringLiteral("id")));
        }
        QCOMPARE(int(m_venueByType.size()), 6);
        // The program's dashboard is only read here; the marked copy takes effect when a test
        // applies it.
        m_dashboard = withMarkup(*m_app->root().dashboard(), {}, m_markup).toObject();
        // The count checked above guarantees that the map has a first entry.
        QVERIFY(m_app->openVenue(m_venueByType.begin()->second));
        m_app->root().saveIdleMinutes(0);
        // A venue's staff list and audit log as the service sends them.
        for (const QJsonObject& venue : m_app->root().allOwnedVenues()) {
            const QString id = value(venue, QStringLiteral("id"));
            const TaskOutcome<QJsonObject> staff =
                waitForOutcome(m_app->root().call(servicePath::venueStaff(id)));
            // The failure is checked before the value is read, as the value is an optional that is
            // dereferenced right below.
            QVERIFY(!staff.failure);
            if (records(staff.value->value(QStringLiteral("staff"))).isEmpty()) {
                continue;
            }
            const TaskOutcome<QJsonObject> audit =
                waitForOutcome(m_app->root().call(servicePath::venueAudit(id)));
            QVERIFY(!audit.failure);
            m_staffVenue = id;
            // Both lists go into one object so that a single fixed reply can answer the staff
            // request and the audit request alike; each reader takes its own key.
            m_staffLists =
                withMarkup(QJsonObject{{QStringLiteral("staff"), staff.value->value("staff")},
                                       {QStringLiteral("audit"), audit.value->value("audit")}},
                           {}, m_markup)
                    .toObject();
            break;
        }
        // Without a venue that has staff, the staff test would have nothing to show, so the set-up
        // fails here instead.
        QVERIFY(!m_staffVenue.isEmpty());
        QVERIFY(m_staffHost.listen());
        m_staffHost.setReply({200,
                              "OK",
                              {{"Content-Type", "application/json"}},
                              QJsonDocument(m_staffLists).toJson(QJsonDocument::Compact)});
        // A live refresh that falls due meanwhile (the run is long on a busy
        // machine) finds no dashboard here, rather than taking the staff
        // lists for one.
        m_staffHost.setReplyWhere("dashboard", {503, "Service Unavailable", {}, {}});
        // Pages that fetch records of their own meet a refused connection.
        m_app->demo().stop();
        // Replaced while the program is already running; the staff test later points the same
        // variable at its own host.
        qputenv("SADORIK_SERVICE_URL", "http://127.0.0.1:9");
    }

    // Runs even when the set-up failed early, so the harness may not exist yet. Only the program
    // needs stopping, since the set-up ends by stopping the service.
    void cleanupTestCase() {
        closeDialogs();
        if (m_app) {
            m_app->stopProgram();
        }
        m_app.reset();
    }

    void serviceTextsNeverRenderAsMarkup() {
        OwnerMobile& root = m_app->root();
        WorkspacePage* workspacePage = m_app->workspacePage();
        QVERIFY(workspacePage != nullptr);
        // A plain parent window for the section pages and dialogs. It is declared outside the loop
        // so that it outlives everything opened on it.
        QWidget host;
        host.resize(1100, 800);
        host.show();
        int pages = 0;
        for (const auto& [type, venueId] : m_venueByType) {
            // Applied again for every venue type, so each pass starts from the marked texts
            // whatever the previous one left in place. The venue is selected after it, from the
            // dashboard just applied.
            root.applyDashboard(m_dashboard);
            root.selectManagementVenue(venueId);
            QCOMPARE(root.managementVenue(), venueId);
            workspacePage->refresh();
            QCoreApplication::processEvents();
            walk(*workspacePage, type + QStringLiteral(" workspace"));
            pages += forEachSectionPage(root, m_app->workspace(), *workspacePage, host,
                                        [&](const QString& key, QWidget& page) {
                                            walk(page, type + QLatin1Char(' ') + key);
                                        });

            // The dialogs that show a booking's texts, for a few bookings.
            const QList<QJsonObject> bookings = root.bookings();
            // At most three bookings per type; a type with fewer simply gets a shorter round.
            for (qsizetype i = 0; i < std::min<qsizetype>(bookings.size(), 3); ++i) {
                // Refers into the local list, not the program's, so the booking stays valid while
                // the dialogs below open and close.
                const QJsonObject& booking = bookings.at(i);
                const QString where = type + QStringLiteral(" booking ") + QString::number(i);
                openBookingDetails(root, m_app->workspace(), value(booking, QStringLiteral("id")),
                                   &host);
                // Details must open for every booking, so a timeout fails the test. The waits
                // further down drop their result, because a given booking may offer no such
                // action.
                QTRY_VERIFY_WITH_TIMEOUT(driver::shownForm() != nullptr, 10000);
                walkShownDialogs(where);
                closeDialogs();
                for (const QString& action : {QStringLiteral("note"), QStringLiteral("check-in")}) {
                    // The task is kept in a variable while its dialog is on screen. The order is
                    // fixed: wait for the dialog, walk it, dismiss it, then wait for the task to
                    // finish before the next one starts.
                    QCoro::Task<> running = frontDeskAction(root, booking, action);
                    (void)QTest::qWaitFor([] { return driver::shownForm() != nullptr; }, 3000);
                    walkShownDialogs(where + QLatin1Char(' ') + action);
                    closeDialogs();
                    (void)waitForOutcome(std::move(running));
                }
                QCoro::Task<> wishes = reviewPreparation(root, booking);
                (void)QTest::qWaitFor([] { return driver::shownForm() != nullptr; }, 3000);
                walkShownDialogs(where + QStringLiteral(" wishes"));
                closeDialogs();
                (void)waitForOutcome(std::move(wishes));
            }
            // The venue's own booking lists its dishes and rooms by name.
            const QJsonObject venue = root.venues().value(0);
            // value(0) gives an empty record for an empty list, so a venue without rooms passes an
            // empty room id on rather than reading past the end.
            const QJsonObject room = records(venue.value(QStringLiteral("rooms"))).value(0);
            // The proposed booking starts two days from now and lasts 7200 seconds, that is two
            // hours.
            const QDateTime start = root.now().addDays(2);
            QCoro::Task<bool> owning =
                openOwnerBookingDialog(root, venue, value(room, QStringLiteral("id")), start,
                                       start.addSecs(7200), root.scope());
            (void)QTest::qWaitFor([] { return driver::shownForm() != nullptr; }, 3000);
            walkShownDialogs(type + QStringLiteral(" owner booking"));
            closeDialogs();
            (void)waitForOutcome(std::move(owning));
        }
        // Leaves a late request for the image time to reach the listening socket before it is
        // checked.
        QTest::qWait(100);
        qInfo("plain text: %d section pages, %d dialogs; %d labels and %d tooltips with service "
              "text, %d table cells read, %d of them with service text in the tooltip",
              pages, m_dialogs, m_labels, m_tooltips, m_cells, m_cellTips);
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
        // Lower bounds that keep the test from passing on an empty walk. For the pages it is 6 * 8
        // = 48, an average of eight sections for each of the six venue types.
        QVERIFY(m_labels > 50);
        QVERIFY(m_tooltips > 0);
        QVERIFY(m_cellTips > 0);
        QVERIFY(m_dialogs >= 6);
        QVERIFY(pages >= 6 * 8);
        // Nothing went for the image.
        QVERIFY(!m_imageHost.hasPendingConnections());
        // Asks the socket directly without waiting, which also finds a connection the event loop
        // has not yet reported.
        QVERIFY(!m_imageHost.waitForNewConnection(0));
    }

    // The staff section with its two tables, the staff dialogs and the room
    // editor, over a staff list, an audit log and a dashboard whose texts are
    // all markup.
    void staffAndRoomTextsNeverRenderAsMarkup() {
        OwnerMobile& root = m_app->root();
        // From here on requests are answered by the local host that sends the marked lists, no
        // longer refused as in the test before.
        qputenv("SADORIK_SERVICE_URL", m_staffHost.url().toString().toUtf8());
        root.applyDashboard(m_dashboard);
        root.selectManagementVenue(m_staffVenue);
        QCOMPARE(root.managementVenue(), m_staffVenue);
        // Drops the faults of the previous test so that they are not reported twice. The counters
        // keep running, which is why their present values are noted below.
        m_faults.clear();
        const int labelsBefore = m_labels;
        const int cellTipsBefore = m_cellTips;
        const int dialogsBefore = m_dialogs;

        QWidget host;
        host.resize(1100, 800);
        host.show();
        // Owned by the host window and deleted with it at the end of the test.
        auto* page = new ManagementPersonnelPage(root, &host);
        page->resize(host.size());
        page->show();
        page->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->rowCount() > 0, 10000);
        walk(*page, QStringLiteral("staff"));
        // Moves to whichever of the first two tabs is not showing, so the walk does not depend on
        // the one the page opens with.
        page->tabs()->setCurrentIndex(page->tabs()->currentIndex() == 0 ? 1 : 0);
        // Rows alone are not enough, since those of the first tab may still be in the model; the
        // progress bar must be gone too before the table is read.
        QTRY_VERIFY_WITH_TIMEOUT(!page->progress()->isVisible() && page->model()->rowCount() > 0,
                                 10000);
        walk(*page, QStringLiteral("staff, the other tab"));

        const QJsonObject venue = root.venues().value(0);
        // Taken from the marked lists, so the dialogs opened for this person receive markup in
        // every free text.
        const QJsonObject staff = records(m_staffLists.value(QStringLiteral("staff"))).value(0);
        QVERIFY(!staff.isEmpty());
        // Shared by the five dialogs below. The task is taken by value and as auto because the
        // dialogs return tasks of different types; it is moved into the final wait once the dialog
        // has been dismissed. A failed check leaves only this lambda, and the missing dialog then
        // shows up in the count at the end.
        const auto dialog = [this](const QString& where, auto task) {
            (void)QTest::qWaitFor([] { return driver::shownForm() != nullptr; }, 5000);
            QVERIFY2(driver::shownForm() != nullptr, qPrintable(where));
            walkShownDialogs(where);
            closeDialogs();
            (void)waitForOutcome(std::move(task));
        };
        dialog(QStringLiteral("staff settings"), staff_dialogs::editStaff(root, venue, staff));
        dialog(QStringLiteral("staff password reset"),
               staff_dialogs::resetStaffPassword(root, venue, staff));
        // Both values are made up here, so the login is markup too, although in the service's data
        // it counts as a code and is left alone.
        dialog(QStringLiteral("staff credentials"),
               staff_dialogs::temporaryCredentials(
                   root, QJsonObject{{QStringLiteral("login"), m_markup},
                                     {QStringLiteral("temporaryPassword"), m_markup}}));
        dialog(QStringLiteral("new staff"), staff_dialogs::createStaff(root, venue));

        // The room editor of a room whose name and kind are markup.
        const QJsonObject room = records(venue.value(QStringLiteral("rooms"))).value(0);
        QVERIFY(!room.isEmpty());
        dialog(QStringLiteral("room editor"),
               editItem(root, venue, QStringLiteral("rooms"), room, &host));

        qInfo("staff and room editor: %d labels with service text, %d cell tooltips, %d dialogs",
              m_labels - labelsBefore, m_cellTips - cellTipsBefore, m_dialogs - dialogsBefore);
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
        // One form for each of the five calls above: settings, password reset, credentials, new
        // staff and room editor. A dialog that failed to open, or a second one showing beside it,
        // changes the number.
        QCOMPARE(m_dialogs - dialogsBefore, 5);
        QVERIFY(m_labels - labelsBefore >= 5);
        // The tables are the point of the staff page, so at least one of their tooltips must have
        // carried the text during this test.
        QVERIFY(m_cellTips > cellTipsBefore);
        QVERIFY(!m_imageHost.hasPendingConnections());
        QVERIFY(!m_imageHost.waitForNewConnection(0));
    }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text_test.moc"
