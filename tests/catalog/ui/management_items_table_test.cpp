// The items table driven through its view: a cell opened and typed into, a
// live reload landing while typing, the painted save, lock and delete buttons,
// the sortable headers, a dish photo chosen and removed, and a venue with a
// thousand rooms that has no widget per row.
#include "catalog/ui/management_items_table.h"

#include "catalog/owner_photo.h"
#include "core/records.h"
#include "core/ui/owner_form.h"

#include "raw_http_server.h"
#include "task_wait.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using workspace_fixture::Account;
using workspace_fixture::Root;

namespace {

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The names sort against the list order, with Ayvon before Tapchan. The prices tell numbers from
// text: 900 comes before 10000 as a number, but after it as a string.
QList<QJsonObject> rooms() {
    return {parse(R"({"id": "r1", "name": "Tapchan", "kind": "tapchan", "capacity": 8,
                      "price": 10000})"),
            parse(R"({"id": "r2", "name": "Ayvon", "kind": "terrace", "capacity": 20,
                      "price": 900, "unavailable": true})")};
}

// Puts the items into the account's venue under the given collection, so the table reads them from
// the venue as it would real data.
Account withItems(const QList<QJsonObject>& items, const QString& collection = "rooms") {
    Account account;
    QJsonArray list;
    for (const QJsonObject& item : items) {
        list.append(item);
    }
    account.venueExtra = {{collection, list}};
    return account;
}

// The order of the members matters. The table uses the root owned by the fixture, and the tester
// watches the table's model, so each must be built after the one it depends on and destroyed
// before it.
struct Shown {
    Root fixture;
    ManagementItemsTable table;
    QAbstractItemModelTester tester;

    Shown(const Account& account, const QString& collection)
        : fixture(account), table(*fixture.root, fixture.root->venues().value(0), collection),
          tester(table.items()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest) {
        // Runs after the tester is attached, so that loading the rows is checked for model errors
        // too.
        table.setItems(fixture.root->venues().value(0),
                       records(fixture.root->venues().value(0).value(collection)));
        // The clicks below use positions inside the view, so the table needs a real size and has
        // to be shown.
        table.resize(1100, 700);
        table.show();
    }

    ManagementItemsModel* model() const { return table.items()->model(); }
    // Looks up the row by id each time, so it stays right after a sort or a reload. The empty id
    // stands for a row that is not saved yet.
    QModelIndex cell(const QString& id, const QString& key) const {
        return model()->index(model()->rowOf(id), model()->columnOf(key));
    }
    // Clicks the painted button of a cell.
    bool press(const QString& id, const QString& key, const QString& action) {
        const QModelIndex index = cell(id, key);
        // The buttons are painted, not widgets, so their places come from the delegate for the
        // cell's current rectangle. The click goes to the viewport as a user's would. False means
        // that the cell does not offer the action, and tests use this to prove a button absent.
        // The view is not scrolled here, so the row must already be visible.
        for (const ItemCellButton& button :
             table.delegate()->buttons(index, table.view()->visualRect(index))) {
            if (button.action == action) {
                QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {},
                                  button.rect.center());
                return true;
            }
        }
        return false;
    }
    // Scrolls first, because a row outside the view cannot be clicked. One click must open the
    // input; the result is null if the cell shows no line edit.
    QLineEdit* openEditor(const QString& id, const QString& key) {
        const QModelIndex index = cell(id, key);
        table.view()->scrollTo(index);
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {},
                          table.view()->visualRect(index).center());
        return qobject_cast<QLineEdit*>(table.view()->indexWidget(index));
    }
};

QByteArray jpegOf(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

} // namespace

class ManagementItemsTableTest : public QObject {
    Q_OBJECT

    RawHttpServer m_peer;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_peer.listen());
        // Set before any test builds a root, so that requests go to the local server.
        qputenv("SADORIK_SERVICE_URL", m_peer.url().toString().toUtf8());
        // Every request gets this success with an empty object, so the tests look at what was sent
        // and not at what came back.
        m_peer.setReply({200, "OK", {{"Content-Type", "application/json"}}, "{}"});
    }

    void typeReloadAndSave() {
        Shown shown(withItems(rooms()), "rooms");
        // Nothing has been typed, so there is nothing to save.
        QVERIFY(!shown.cell("r1", "actions").data(ManagementItemsModel::CanSaveRole).toBool());
        QLineEdit* editor = shown.openEditor("r1", "name");
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), QStringLiteral("Tapchan"));
        // Puts the cursor at the end without selecting, so the typed keys are added to the name
        // and do not replace it.
        editor->end(false);
        QTest::keyClicks(editor, " 1");
        QVERIFY(shown.cell("r1", "actions").data(ManagementItemsModel::CanSaveRole).toBool());

        // A live refresh lands while the user types: the input and the draft stay.
        QList<QJsonObject> polled = rooms();
        // The reload changes a field other than the one being typed. The save below still sends
        // 10000, the price from before the reload, so the whole row is held as it was when editing
        // began.
        polled[0].insert("price", 12000);
        shown.table.setItems(shown.fixture.root->venues().value(0), polled);
        QCOMPARE(editor->text(), QStringLiteral("Tapchan 1"));
        // Typing goes on in the same input after the reload, which shows that the editor was not
        // closed and reopened.
        QTest::keyClicks(editor, "2");
        QCOMPARE(shown.model()->drafts().value("r1").value("name").toString(),
                 QStringLiteral("Tapchan 12"));

        // The count before the click is also the index of the next request, so value(before) is
        // the save itself.
        const qsizetype before = m_peer.requests().size();
        QVERIFY(shown.press("r1", "actions", "save"));
        processEventsUntil([&] { return m_peer.requests().size() > before; }, "the save");
        QCOMPARE(
            m_peer.requests().value(before).body,
            QByteArray(R"({"name":"Tapchan 12","price":10000,"kind":"tapchan","capacity":8})"));
        processEventsUntil([&] { return !shown.table.items()->busy(); }, "the save to end");
        // The draft goes once the save has succeeded; until then it would hide the service's
        // values.
        QVERIFY(!shown.model()->drafts().contains("r1"));
    }

    void blankNameShowsTheErrorLine() {
        Shown shown(withItems(rooms()), "rooms");
        QVERIFY(driver::click(&shown.table, QStringLiteral("Xona qo‘shish")));
        // One unsaved row at a time: the button stays off until the new row is saved or deleted.
        QVERIFY(!shown.table.addButton()->isEnabled());
        // The new row stands first and has an empty id, which is how the presses below find it.
        QCOMPARE(shown.model()->idAt(0), QString());
        const qsizetype before = m_peer.requests().size();
        QVERIFY(shown.press("", "actions", "save"));
        QCOMPARE(shown.table.errorLabel()->text(), QStringLiteral("Nom va birlikni tekshiring."));
        QVERIFY(shown.table.errorLabel()->isVisible());
        // The name is checked before anything is sent, so an invalid row costs no request.
        QCOMPARE(m_peer.requests().size(), before);
        // The new row has no lock and no editor of tariffs.
        QVERIFY(!shown.press("", "unavailable", "lock"));
        QVERIFY(!shown.press("", "actions", "tariffs"));
        // A row the service never saw is dropped at once, with no question and no request, and the
        // add button works again.
        QVERIFY(shown.press("", "actions", "delete"));
        QVERIFY(shown.table.addButton()->isEnabled());
        QCOMPARE(m_peer.requests().size(), before);
    }

    void headersSortWithTheirDirection() {
        Shown shown(withItems(rooms()), "rooms");
        QHeaderView* header = shown.table.view()->horizontalHeader();
        // Without a click the rows are already sorted by name, so r2 comes first although it was
        // given second.
        QCOMPARE(shown.model()->idAt(0), QStringLiteral("r2")); // Ayvon
        const int price = shown.model()->columnOf("price");
        // The click lands 20 pixels inside the section, since its edge is where a column is
        // resized.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(price) + 20, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), price);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(shown.model()->idAt(0), QStringLiteral("r2")); // 900 before 10 000
        // A second click on the same header turns the order round, which brings 10000 to the top.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(price) + 20, header->height() / 2));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(shown.model()->idAt(0), QStringLiteral("r1"));
    }

    void everyTitleFitsItsColumnInEveryLanguage() {
        for (const QString language : {"uz", "uz-Cyrl", "ru"}) {
            // A new table for each language, so widths left from the previous language cannot make
            // the next one pass.
            Shown shown(withItems(rooms()), "rooms");
            shown.fixture.root->saveLanguage(language);
            shown.table.refresh();
            QHeaderView* header = shown.table.view()->horizontalHeader();
            const QFontMetrics metrics(header->font());
            for (int i = 0; i < header->count(); ++i) {
                const QString title = shown.model()->headerData(i, Qt::Horizontal).toString();
                // A title needs its text width and more than 16 pixels besides, so it is not cut
                // off. The message names the language and the title that failed.
                QVERIFY2(header->sectionSize(i) > metrics.horizontalAdvance(title) + 16,
                         qPrintable(language + ": " + title));
            }
        }
    }

    void lockAndDeleteAskTheService() {
        Shown shown(withItems(rooms()), "rooms");
        QCOMPARE(shown.cell("r2", "unavailable").data().toString(),
                 QStringLiteral("Vaqtincha yopiq"));
        // r2 is closed already, so the same "lock" action opens it and sends false. No question is
        // asked first.
        qsizetype before = m_peer.requests().size();
        QVERIFY(shown.press("r2", "unavailable", "lock"));
        processEventsUntil([&] { return m_peer.requests().size() > before; }, "the opening");
        QCOMPARE(m_peer.requests().value(before).body, QByteArray(R"({"unavailable":false})"));
        // Waits until the table is idle, so that the next count and the deletion do not mix with
        // this request.
        processEventsUntil([&] { return !shown.table.items()->busy(); }, "the opening to end");

        before = m_peer.requests().size();
        QVERIFY(shown.press("r1", "actions", "delete"));
        // Deleting a saved room opens a form first, and the request goes out only after its button
        // is clicked.
        OwnerForm* form = driver::waitForForm(QStringLiteral("Xonani o‘chirish"));
        QVERIFY(form != nullptr);
        // The form names the room, so the user can see which one is about to go.
        QVERIFY(driver::visibleLabelTexts(form).contains(QStringLiteral("Tapchan")));
        QVERIFY(driver::click(form, QStringLiteral("O‘chirish")));
        processEventsUntil([&] { return m_peer.requests().size() > before; }, "the deletion");
        QCOMPARE(m_peer.requests().value(before).method, QByteArray("DELETE"));
        QCOMPARE(m_peer.requests().value(before).target,
                 QByteArray("/api/owner/venues/v1/rooms/r1"));
        processEventsUntil([&] { return !shown.table.items()->busy(); }, "the deletion to end");
    }

    void dishPhotoChosenAndRemoved() {
        QTemporaryDir dir;
        const QString path = dir.filePath("osh.jpg");
        {
            // The file is closed at the end of this block, so the table reads a complete picture.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpegOf(300, 200));
        }
        Shown shown(withItems({parse(R"({"id": "m1", "name": "Osh", "unit": "porsiya",
                                         "price": 45000})")},
                              "menu"),
                    "menu");
        // Replaces the system's file dialog, which a test could not answer, with a function that
        // returns the path directly.
        shown.fixture.platform.chooseImage = [path](QWidget*) { return path; };
        // A menu has a unit and a photo where rooms have a kind, a capacity and a lock.
        QCOMPARE(shown.model()->columnKeys(),
                 (QStringList{"name", "unit", "price", "photo", "actions"}));
        // With no photo stored or chosen there is nothing to remove, so the button is not painted.
        QVERIFY(!shown.press("m1", "photo", "removePhoto"));
        QVERIFY(shown.press("m1", "photo", "choosePhoto"));
        // The picture is encoded in the background, so the draft gets its photo some time after
        // the press.
        processEventsUntil([&] { return shown.model()->drafts().value("m1").contains("photo"); },
                           "the chosen photo");
        // The draft holds the JPEG as base64 text, ready to go into a JSON body. At 300 x 200 the
        // picture is below the size limit and keeps its dimensions.
        const QByteArray jpeg = QByteArray::fromBase64(
            shown.model()->drafts().value("m1").value("photo").toString().toLatin1());
        QImage image;
        QVERIFY(image.loadFromData(jpeg, "JPEG"));
        QCOMPARE(image.size(), QSize(300, 200));
        QVERIFY(shown.cell("m1", "actions").data(ManagementItemsModel::CanSaveRole).toBool());
        QVERIFY(shown.press("m1", "photo", "removePhoto"));
        QCOMPARE(shown.model()->drafts().value("m1").value("photo").toString(), QString());
        // Once the photo is removed, the button goes too, even though the draft has not been
        // saved.
        QVERIFY(!shown.press("m1", "photo", "removePhoto"));
    }

    void aThousandRoomsHaveNoWidgetPerRow() {
        QList<QJsonObject> many;
        for (int i = 0; i < 1000; ++i) {
            many.append(
                QJsonObject{{"id", QStringLiteral("r%1").arg(i)},
                            {"name", QStringLiteral("Xona %1").arg(i, 4, 10, QLatin1Char('0'))},
                            {"kind", "tapchan"},
                            {"capacity", 4},
                            {"price", 1000 + i}});
        }
        Shown shown(withItems(many), "rooms");
        QCOMPARE(shown.model()->rowCount(), 1000);
        // The last row lies far below the visible part, so this also proves that scrolling to a
        // cell and opening it works in a long list.
        QLineEdit* editor = shown.openEditor("r999", "price");
        QVERIFY(editor != nullptr);
        editor->end(false);
        QTest::keyClicks(editor, "5");
        // The price of r999 is 1000 + 999 = 1999, and the typed 5 makes it 19995.
        QCOMPARE(shown.model()->drafts().value("r999").value("price").toString(),
                 QStringLiteral("19995"));
        // One open input, nothing per row.
        QVERIFY(shown.table.view()->viewport()->findChildren<QWidget*>().size() < 5);
        // The view keeps to the window and scrolls; if it grew with its rows, a thousand of them
        // would far exceed this height.
        QVERIFY(shown.table.view()->height() < 1000);
    }
};

// Widgets need a full application, unlike the tests that run without a display.
QTEST_MAIN(ManagementItemsTableTest)
#include "management_items_table_test.moc"
