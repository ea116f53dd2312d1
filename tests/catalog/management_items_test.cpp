// The items table's rules: the rows with their drafts, the save button, the
// sort, the new row, and the requests of its actions (recorded by a scripted
// HTTP peer).
#include "catalog/management_items.h"

#include "core/api.h"
#include "core/owner_mobile.h"

#include "raw_http_server.h"
#include "task_wait.h"
#include "workspace_fixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The values are picked for sorting. As text "10000" and "250000" come before "900", and a
// case-sensitive order puts "Tapchan" before "bog‘", so a wrong comparison shows up. r3 has no
// "unavailable" at all, and r2 has an empty kind.
QList<QJsonObject> rooms() {
    return {parse(R"({"id": "r1", "name": "Tapchan", "kind": "tapchan", "capacity": 8,
                      "price": 10000, "unavailable": false})"),
            parse(R"({"id": "r2", "name": "bog‘", "kind": "", "capacity": 4, "price": 900,
                      "unavailable": true})"),
            parse(R"({"id": "r3", "name": "Ayvon", "kind": "terrace", "capacity": 20,
                      "price": 250000})")};
}

// Ids from top to bottom as the table shows them; the new row appears as an empty string.
QStringList order(const ManagementItemsModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.idAt(row);
    }
    return ids;
}

// The items go into the venue under the collection's key, "rooms" or "menu", so a list built on
// the fixture's root finds them there.
workspace_fixture::Account account(const QString& type, const QList<QJsonObject>& items,
                                   const QString& collection = QStringLiteral("rooms")) {
    workspace_fixture::Account a;
    a.managementType = type;
    QJsonArray list;
    for (const QJsonObject& item : items) {
        list.append(item);
    }
    a.venueExtra = {{collection, list}};
    return a;
}

} // namespace

// One peer serves all the tests and its list of requests keeps growing. Each test therefore notes
// the count before an action and looks at the entry with that index. The reply set on the peer
// carries over too, so a test that changes it has to put it back.
class ManagementItemsTest : public QObject {
    Q_OBJECT

    RawHttpServer m_peer;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_peer.listen());
        qputenv("SADORIK_SERVICE_URL", m_peer.url().toString().toUtf8());
        // Any request succeeds with an empty object until a test sets another reply.
        m_peer.setReply({200, "OK", {{"Content-Type", "application/json"}}, "{}"});
    }

    void saveFollowsTheDraft() {
        ManagementItemsModel model(true, true);
        // The tester listens to the model's signals and fails the test when rows or indexes break
        // the Qt model rules, also in steps that have no check of their own.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(rooms());
        QCOMPARE(model.columnKeys(),
                 (QStringList{"name", "kind", "capacity", "price", "unavailable", "actions"}));
        QVERIFY(!model.canSave("r1"));
        // Typing the same amount, grouped, is no change.
        QVERIFY(model.setData(model.index(model.rowOf("r1"), model.columnOf("price")), "10 000"));
        // A draft exists although nothing differs, so having a draft is not enough to save: "10
        // 000" is read as 10000 and compared with the record.
        QVERIFY(model.drafts().contains("r1"));
        QVERIFY(!model.canSave("r1"));
        // Created after the price edit, so it counts the name edit alone.
        QSignalSpy edited(&model, &ManagementItemsModel::edited);
        QVERIFY(model.setData(model.index(model.rowOf("r1"), model.columnOf("name")), "Tapchan 1"));
        QCOMPARE(edited.size(), 1);
        QVERIFY(model.canSave("r1"));
        QCOMPARE(model.index(model.rowOf("r1"), model.columnOf("actions"))
                     .data(ManagementItemsModel::CanSaveRole)
                     .toBool(),
                 true);
        // Typing the old name back turns saving off again, even though the draft is still there.
        QVERIFY(model.setData(model.index(model.rowOf("r1"), model.columnOf("name")), "Tapchan"));
        QVERIFY(!model.canSave("r1"));
        model.setBusy(true);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        // A view would respect the flags, but code can call setData() directly, so it has to
        // refuse by itself while busy.
        QVERIFY(!model.setData(model.index(0, 0), "x"));
    }

    void readOnlyCells() {
        workspace_fixture::Account a = account("choyxona", rooms());
        a.staff = true;
        // The right to edit prices does not make the list editable: the price shows as formatted
        // text and the "actions" column is missing.
        a.permissions = {"booking.read", "price.edit"};
        workspace_fixture::Root fixture(a);
        ManagementItems items(*fixture.root, fixture.root->venues().value(0), "rooms");
        QAbstractItemModelTester tester(items.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        items.setVenue(fixture.root->venues().value(0), rooms());
        QVERIFY(!items.editable());
        ManagementItemsModel* model = items.model();
        QCOMPARE(model->columnKeys(),
                 (QStringList{"name", "kind", "capacity", "price", "unavailable"}));
        const int row = model->rowOf("r1");
        QCOMPARE(model->index(row, model->columnOf("price")).data().toString(),
                 fixture.root->amount(10000));
        // The cell shows the label of the kind, while the record stores the key "tapchan".
        QCOMPARE(model->index(row, model->columnOf("kind")).data().toString(),
                 QStringLiteral("Tapchan"));
        QCOMPARE(model->index(model->rowOf("r2"), model->columnOf("unavailable")).data().toString(),
                 QStringLiteral("Vaqtincha yopiq"));
        QVERIFY(!(model->flags(model->index(row, 0)) & Qt::ItemIsEditable));
        // On a read-only list this does nothing and adds no row.
        items.addRow();
        QVERIFY(!model->hasNewRow());
    }

    // The scope decides the starting kind: "room" for a resort, "pc" for gaming, empty for the
    // other two. A dish has a unit in place of kind and capacity.
    void newRowPerScope_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QJsonObject>("record");
        QTest::newRow("teahouse") << "choyxona"
                                  << "rooms"
                                  << parse(
                                         R"({"name": "", "price": 0, "kind": "", "capacity": 1})");
        QTest::newRow("sport") << "sport"
                               << "rooms"
                               << parse(R"({"name": "", "price": 0, "kind": "", "capacity": 1})");
        QTest::newRow("resort")
            << "resort"
            << "rooms" << parse(R"({"name": "", "price": 0, "kind": "room", "capacity": 1})");
        QTest::newRow("gaming") << "gaming"
                                << "rooms"
                                << parse(
                                       R"({"name": "", "price": 0, "kind": "pc", "capacity": 1})");
        QTest::newRow("dish") << "choyxona"
                              << "menu" << parse(R"({"name": "", "price": 0, "unit": "porsiya"})");
    }
    void newRowPerScope() {
        QFETCH(QString, scope);
        QFETCH(QString, collection);
        QFETCH(QJsonObject, record);
        // The collection starts empty, so the new row is the only row in the order checked below.
        workspace_fixture::Root fixture(account(scope, {}, collection));
        ManagementItems items(*fixture.root, fixture.root->venues().value(0), collection);
        QAbstractItemModelTester tester(items.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        items.addRow();
        // The empty id stands for the new row in every call on the model and the list.
        QCOMPARE(items.model()->recordOf(QString()), record);
        QCOMPARE(order(*items.model()), QStringList{QString()});
        // A new row can be saved before anything is typed, even with its empty name; the fields
        // are checked when save() runs.
        QVERIFY(items.model()->canSave(QString()));
    }

    void sortsNumbersAndTextsAndKeepsDrafts() {
        ManagementItemsModel model(true, true);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(rooms());
        QCOMPARE(order(model), (QStringList{"r3", "r2", "r1"})); // Ayvon, bog‘, Tapchan
        // A new sort key starts ascending, and the same key again turns the direction round.
        model.sortBy("price");
        QCOMPARE(order(model), (QStringList{"r2", "r1", "r3"})); // 900 before 10000
        model.sortBy("price");
        QVERIFY(!model.ascending());
        QCOMPARE(order(model), (QStringList{"r3", "r1", "r2"}));
        // An unsortable key changes neither the key nor the direction; the order after the reload
        // below is still by price, descending.
        model.sortBy("photo"); // not sortable
        QCOMPARE(model.sortKey(), QStringLiteral("price"));

        // A draft typed while a reload brings other values and another order stays.
        model.change("r1", "name", "Yangi nom");
        model.addNewRow("choyxona");
        // Stands for a cell being edited. A model reset would invalidate it, so the reload has to
        // insert, move and update rows one by one.
        QPersistentModelIndex typing = model.index(model.rowOf("r1"), 0);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QList<QJsonObject> reloaded = rooms();
        reloaded[0].insert("price", 999999);
        reloaded[0].insert("name", "Server nomi");
        model.setRecords(reloaded);
        QCOMPARE(resets.size(), 0);
        // Descending by the reloaded prices: r1 with 999999, r3 with 250000, r2 with 900. The new
        // row stays on top whatever the sort.
        QCOMPARE(order(model), (QStringList{"", "r1", "r3", "r2"}));
        QCOMPARE(typing.row(), model.rowOf("r1"));
        // The reload brought "Server nomi", but the typed draft is what the cell shows.
        QCOMPARE(model.index(model.rowOf("r1"), 0).data().toString(), QStringLiteral("Yangi nom"));
        QVERIFY(model.canSave("r1"));
        // A deleted record goes without resetting the others.
        reloaded.removeAt(2);
        model.setRecords(reloaded);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(order(model), (QStringList{"", "r1", "r2"}));
    }

    void actionsSendTheirRequests() {
        QList<QJsonObject> dishes{
            parse(R"({"id": "m1", "name": "Osh", "unit": "porsiya", "price": 45000,
                      "photoUrl": "/media/a.jpg"})"),
            parse(R"({"id": "m2", "name": "Non", "unit": "dona", "price": 6000})")};
        workspace_fixture::Root fixture(account("choyxona", dishes, "menu"));
        ManagementItems items(*fixture.root, fixture.root->venues().value(0), "menu");
        QAbstractItemModelTester tester(items.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        items.setVenue(fixture.root->venues().value(0), dishes);
        const qsizetype before = m_peer.requests().size();

        // A new dish with a blank unit: the error line, nothing sent.
        items.addRow();
        items.change("", "name", "Manti");
        // Spaces alone count as blank, so the unit is refused although it is not an empty string.
        items.change("", "unit", "  ");
        // Runs the event loop until the task ends, so a request that save() makes is sent before
        // the count is compared.
        awaitResult(items.save(""));
        QCOMPARE(items.error(), QStringLiteral("Nom va birlikni tekshiring."));
        QCOMPARE(m_peer.requests().size(), before);
        // Deleting the new row sends nothing either.
        awaitResult(items.remove(""));
        QVERIFY(!items.model()->hasNewRow());
        QCOMPARE(m_peer.requests().size(), before);

        // An untouched photo sends no "photo"; a removed one sends "".
        items.change("m1", "price", "46000");
        awaitResult(items.save("m1"));
        QCOMPARE(items.error(), QString());
        // value() gives an empty request when none has arrived, so a missing one fails the
        // comparison and does not crash the test.
        QCOMPARE(m_peer.requests().value(before).method, QByteArray("PATCH"));
        QCOMPARE(m_peer.requests().value(before).target,
                 QByteArray("/api/owner/venues/v1/menu/m1"));
        // The bodies are compared byte by byte, so the order of the fields matters. A QJsonObject
        // would write its keys sorted, with "photo" before "price". The price was typed as text
        // and is sent as a number.
        QCOMPARE(m_peer.requests().value(before).body,
                 QByteArray(R"({"name":"Osh","price":46000,"unit":"porsiya"})"));
        // A successful save drops the draft.
        QVERIFY(!items.model()->drafts().contains("m1"));
        items.change("m1", "photo", "");
        QVERIFY(items.model()->canSave("m1"));
        const qsizetype second = m_peer.requests().size();
        awaitResult(items.save("m1"));
        // The price is 45000 again: the draft with 46000 is gone, and the record still has the
        // value given to setVenue().
        QCOMPARE(m_peer.requests().value(second).body,
                 QByteArray(R"({"name":"Osh","price":45000,"unit":"porsiya","photo":""})"));

        // Deleting asks first; a refusal sends nothing.
        QStringList asked;
        bool answer = false;
        // The parameters are taken by value because a coroutine can outlive the arguments of its
        // caller. The answer is read through a reference, so changing the variable later changes
        // what the next question returns.
        items.setConfirm([&](QString title, QString name) -> QCoro::Task<bool> {
            asked << title << name;
            co_return answer;
        });
        const qsizetype third = m_peer.requests().size();
        awaitResult(items.remove("m2"));
        // The question names the row by its "name", not by its id.
        QCOMPARE(asked, (QStringList{"Taomni o‘chirish", "Non"}));
        QCOMPARE(m_peer.requests().size(), third);
        answer = true;
        awaitResult(items.remove("m2"));
        QCOMPARE(m_peer.requests().value(third).method, QByteArray("DELETE"));
        QCOMPARE(m_peer.requests().value(third).target, QByteArray("/api/owner/venues/v1/menu/m2"));
    }

    void lockFlipsTheRecordAndKeepsDrafts() {
        workspace_fixture::Root fixture(account("choyxona", rooms()));
        ManagementItems items(*fixture.root, fixture.root->venues().value(0), "rooms");
        items.setVenue(fixture.root->venues().value(0), rooms());
        // The draft says closed; the record says open: the request closes it.
        items.change("r1", "unavailable", true);
        items.change("r1", "name", "Qoralama");
        const qsizetype before = m_peer.requests().size();
        // The new value is the opposite of the record's, false to true. Flipping the draft's true
        // would have sent false and left the room open.
        awaitResult(items.toggleClosed("r1"));
        QCOMPARE(m_peer.requests().value(before).target,
                 QByteArray("/api/owner/venues/v1/rooms/r1"));
        // Only the flag is sent; the typed name stays in the draft and does not slip into the
        // request.
        QCOMPARE(m_peer.requests().value(before).body, QByteArray(R"({"unavailable":true})"));
        QCOMPARE(items.model()->drafts().value("r1").value("name").toString(),
                 QStringLiteral("Qoralama"));
        // A new room goes to the collection with its body in order.
        items.addRow();
        items.change("", "name", " Ayvon 2 ");
        items.change("", "capacity", "12");
        items.change("", "price", "150000");
        const qsizetype next = m_peer.requests().size();
        awaitResult(items.save(""));
        QCOMPARE(m_peer.requests().value(next).method, QByteArray("POST"));
        QCOMPARE(m_peer.requests().value(next).target, QByteArray("/api/owner/venues/v1/rooms"));
        // The spaces around the name are trimmed, and the typed "12" and "150000" become numbers.
        // The kind was not touched, so it keeps the empty value a teahouse room starts with.
        QCOMPARE(m_peer.requests().value(next).body,
                 QByteArray(R"({"name":"Ayvon 2","price":150000,"kind":"","capacity":12})"));
        QVERIFY(!items.model()->hasNewRow());
        // A playstation for 51 is refused before sending.
        items.change("r3", "kind", "playstation");
        items.change("r3", "capacity", "51");
        const qsizetype last = m_peer.requests().size();
        awaitResult(items.save("r3"));
        QCOMPARE(items.error(), QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
        QCOMPARE(m_peer.requests().size(), last);
        // A refused save keeps the draft, so the user can correct it without typing everything
        // again.
        QVERIFY(items.model()->drafts().contains("r3"));
    }

    void oneActionAtATime() {
        workspace_fixture::Root fixture(account("choyxona", rooms()));
        ManagementItems items(*fixture.root, fixture.root->venues().value(0), "rooms");
        items.setVenue(fixture.root->venues().value(0), rooms());
        // The peer takes the request and never answers, which keeps the first action running for
        // as long as the test needs.
        RawHttpServer::Reply hold{200, "OK", {}, {}, RawHttpServer::Ending::Silent};
        m_peer.setReply(hold);
        const qsizetype before = m_peer.requests().size();
        // The task is kept in a variable because its outcome is awaited at the end of the test.
        auto first = items.toggleClosed("r1");
        // No event loop has run since the call, so the list has to turn busy before the action
        // first waits. Otherwise a second click could slip in between.
        QVERIFY(items.busy());
        QVERIFY(!items.model()->canSave(QString()));
        auto second = items.toggleClosed("r2");
        processEventsUntil([&] { return m_peer.requests().size() > before; }, "the first request");
        // Gives a second request time to arrive if one was sent by mistake; without the pause the
        // count could be right merely because it was read too early.
        QTest::qWait(100);
        QCOMPARE(m_peer.requests().size(), before + 1);
        // Applies to requests made from now on; the first one stays held.
        m_peer.setReply({200, "OK", {{"Content-Type", "application/json"}}, "{}"});

        // Closing the root while the first request is held ends that request:
        // the action ends with a failure and the list is free again, instead
        // of the action waiting for good on an answer that cannot come.
        fixture.root.reset();
        // The task is moved into the wait, so "first" must not be used afterwards.
        const TaskOutcome<void> outcome = waitForOutcome(std::move(first));
        QVERIFY(outcome.completed);
        QVERIFY(!items.busy());
        QVERIFY(!items.error().isEmpty());
    }
};

// Needs no display: the tests drive the models and the list without creating a widget, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(ManagementItemsTest)
#include "management_items_test.moc"
