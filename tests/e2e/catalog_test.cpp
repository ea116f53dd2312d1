// The catalog against the demo service: a room added in the table, its price
// edited in place, the room closed and seen closed in the calendar's room
// picker, a photo set in the room editor and found again after the reload,
// and a dish deleted. Runs under a Secret Service (scripts/test).
#include "catalog/ui/management_items_table.h"
#include "catalog/ui/owner_catalog_page.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "core/ui/workspace_blocks.h"

#include "app_harness.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Returns the first match over all venues, or an empty object, which callers test with isEmpty.
// The result is a snapshot of the dashboard at that moment, so waits must call this again on each
// pass to see a change.
QJsonObject itemOf(OwnerMobile& root, const QString& collection, const QString& pick,
                   const QString& by = QStringLiteral("name")) {
    for (const QJsonObject& venue : root.venues()) {
        for (const QJsonObject& item : records(venue.value(collection))) {
            if (value(item, by) == pick) {
                return item;
            }
        }
    }
    return {};
}

// The buttons in a cell are not widgets: the delegate supplies their rectangles, and the click
// goes to the viewport at that place. An empty id means the new row that has not been saved. False
// means the button is absent or disabled, so callers wait for the table to be idle first.
bool press(ManagementItemsTable* table, const QString& id, const QString& key,
           const QString& action) {
    ManagementItemsModel* model = table->items()->model();
    const QModelIndex index = model->index(model->rowOf(id), model->columnOf(key));
    // Scrolling comes before the rectangle is taken, because visualRect is in viewport coordinates
    // and a cell out of view cannot be clicked.
    table->view()->scrollTo(index);
    for (const ItemCellButton& button :
         table->delegate()->buttons(index, table->view()->visualRect(index))) {
        if (button.action == action && button.enabled) {
            QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, button.rect.center());
            return true;
        }
    }
    return false;
}

// Types into a cell of the row as a user does: click, all text replaced.
bool typeInto(ManagementItemsTable* table, const QString& id, const QString& key,
              const QString& text) {
    ManagementItemsModel* model = table->items()->model();
    const QModelIndex index = model->index(model->rowOf(id), model->columnOf(key));
    table->view()->scrollTo(index);
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {},
                      table->view()->visualRect(index).center());
    // The click should have opened an editor in the cell; a cell that opened none, or one that is
    // no line edit, gives null here and false to the caller. The typed text stays in the editor,
    // and storing it is left to a later press of "save".
    auto* editor = qobject_cast<QLineEdit*>(table->view()->indexWidget(index));
    if (editor == nullptr) {
        return false;
    }
    editor->selectAll();
    QTest::keyClicks(editor, text);
    return true;
}

} // namespace

// Each test gets its own harness, with a newly started service and a signed-in program, so a room
// added or a dish deleted in one does not show in another. Changes are made through the table,
// then awaited first in the root's dashboard and then in the table, which may catch up later.
class CatalogEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;

    // The rooms and the menu share one page class, so the cast alone cannot tell them apart and
    // the section's name is compared too. Null means that another page or section is showing.
    ManagementItemsTable* table(const QString& section) {
        auto* page = m_app->page<OwnerCatalogPage>();
        if (page == nullptr || m_app->root().section() != section) {
            return nullptr;
        }
        return qobject_cast<ManagementItemsTable*>(page->block(QStringLiteral("v-bahor")));
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_app->startProgram(QSize(1400, 1000));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        QVERIFY(m_app->openVenue(QStringLiteral("v-bahor")));
    }

    void cleanup() {
        m_app->signOutAndStop();
        m_app.reset();
    }

    // One room is followed throughout: the id it gets when first saved finds it in every later
    // step, so the steps cannot be reordered.
    void roomAddedPricedClosedAndPhotographed() {
        QVERIFY(m_app->openSection(QStringLiteral("rooms")));
        ManagementItemsTable* rooms = table(QStringLiteral("rooms"));
        QVERIFY(rooms != nullptr);
        // Watches the model through the changes that follow and reports a test failure when its
        // rows, indexes or signals contradict each other.
        QAbstractItemModelTester tester(rooms->items()->model());

        // Added in the table.
        QVERIFY(driver::click(rooms, QStringLiteral("Xona qo‘shish")));
        QVERIFY(
            typeInto(rooms, QString(), QStringLiteral("name"), QStringLiteral("Yangi tapchan")));
        // The new row has no id yet, so the empty string finds it until the save has gone through.
        QVERIFY(typeInto(rooms, QString(), QStringLiteral("capacity"), QStringLiteral("6")));
        QVERIFY(press(rooms, QString(), QStringLiteral("actions"), QStringLiteral("save")));
        // Waiting for either outcome ends the wait at once when the save is refused, and the
        // comparison below then prints the table's error.
        processEventsUntil(
            [&] {
                return !itemOf(m_app->root(), "rooms", "Yangi tapchan").isEmpty() ||
                       !rooms->items()->error().isEmpty();
            },
            "the new room in the dashboard");
        QCOMPARE(rooms->items()->error(), QString());
        QVERIFY(m_app->settle());
        processEventsUntil([&] { return !rooms->items()->busy(); }, "the table to be idle");
        QJsonObject room = itemOf(m_app->root(), "rooms", "Yangi tapchan");
        const QString id = value(room, QStringLiteral("id"));
        QCOMPARE(value(room, QStringLiteral("capacity")), QStringLiteral("6"));
        // The saved room must have replaced the entry row; otherwise it would stand in the table
        // twice.
        QVERIFY(!rooms->items()->model()->hasNewRow());

        // Its price edited in place.
        QVERIFY(typeInto(rooms, id, QStringLiteral("price"), QStringLiteral("175000")));
        QVERIFY(press(rooms, id, QStringLiteral("actions"), QStringLiteral("save")));
        processEventsUntil(
            [&] { return value(itemOf(m_app->root(), "rooms", id, "id"), "price") == "175000"; },
            "the new price in the dashboard");
        processEventsUntil([&] { return !rooms->items()->busy(); }, "the table to be idle");

        // Closed for booking, and so in the calendar's room picker.
        QVERIFY(press(rooms, id, QStringLiteral("unavailable"), QStringLiteral("lock")));
        processEventsUntil(
            [&] { return itemOf(m_app->root(), "rooms", id, "id").value("unavailable").toBool(); },
            "the room closed");
        processEventsUntil([&] { return !rooms->items()->busy(); }, "the table to be idle");
        ManagementItemsModel* model = rooms->items()->model();
        // The dashboard already has the room closed, but the cell's text is what the user sees and
        // may follow later, so it gets a wait of its own.
        processEventsUntil(
            [&] {
                return model->index(model->rowOf(id), model->columnOf("unavailable"))
                           .data()
                           .toString() == QStringLiteral("Vaqtincha yopiq");
            },
            "the table to show the room closed");
        QVERIFY(m_app->openSection(QStringLiteral("calendar")));
        auto* picker = m_app->currentPage()->findChild<workspace_blocks::SelectField*>(
            QStringLiteral("roomPicker"));
        QVERIFY(picker != nullptr);
        QStringList choices;
        for (int i = 0; i < picker->comboBox()->count(); ++i) {
            choices << picker->comboBox()->itemText(i);
        }
        // On failure the message lists every choice found, which tells a missing room from a wrong
        // label.
        QVERIFY2(choices.contains(QStringLiteral("Yangi tapchan · Vaqtincha yopiq")),
                 qPrintable(choices.join(" | ")));

        // A photo set in the room editor is there after the reload.
        QTemporaryDir dir;
        const QString path = dir.filePath("room.png");
        QImage drawn(900, 600, QImage::Format_RGB32);
        drawn.fill(QColor(200, 120, 40));
        QVERIFY(drawn.save(path, "PNG"));
        // Stands in for the system's file dialog, which a test cannot operate. The path is
        // captured by value, so the function does not depend on the local variable.
        m_app->platform().chooseImage = [path](QWidget*) { return path; };
        QVERIFY(m_app->openSection(QStringLiteral("rooms")));
        // The table is fetched again, as the pointer from before the visit to the calendar may no
        // longer be the one shown.
        rooms = table(QStringLiteral("rooms"));
        QVERIFY(rooms != nullptr);
        QVERIFY(press(rooms, id, QStringLiteral("actions"), QStringLiteral("tariffs")));
        OwnerForm* editor = driver::waitForForm(QStringLiteral("Xonani tahrirlash"));
        QVERIFY(editor != nullptr);
        QVERIFY(driver::click(editor, QStringLiteral("Rasm tanlash")));
        // The preview label is looked up by name on each pass, since it is missing until a photo
        // has been chosen.
        processEventsUntil([&] { return editor->findChild<QLabel*>("photoPreview") != nullptr; },
                           "the chosen photo in the editor");
        QVERIFY(driver::click(editor, QStringLiteral("Saqlash")));
        processEventsUntil(
            [&] { return !value(itemOf(m_app->root(), "rooms", id, "id"), "photoUrl").isEmpty(); },
            "the stored photo's address");
        QVERIFY(m_app->settle());
        // The editor is opened a second time so that its preview has to come from the stored photo
        // and not from the file just picked.
        QVERIFY(press(rooms, id, QStringLiteral("actions"), QStringLiteral("tariffs")));
        editor = driver::waitForForm(QStringLiteral("Xonani tahrirlash"));
        QVERIFY(editor != nullptr);
        auto* preview = editor->findChild<QLabel*>("photoPreview");
        QVERIFY(preview != nullptr);
        // The drawn image is 600 pixels high and a null pixmap has height 0, so 104 shows that a
        // scaled picture was really loaded.
        QCOMPARE(preview->pixmap().height(), 104);
        // The tariff fields of a teahouse, the cutoff filled in.
        auto* cutoff = editor->findChild<QLineEdit*>(QStringLiteral("cutoff"));
        QVERIFY(cutoff != nullptr);
        QCOMPARE(cutoff->text(), QStringLiteral("16:00"));
        QVERIFY(driver::click(editor, QStringLiteral("Yopish")));
    }

    void dishDeleted() {
        QVERIFY(m_app->openSection(QStringLiteral("menu")));
        ManagementItemsTable* menu = table(QStringLiteral("menu"));
        QVERIFY(menu != nullptr);
        // The dish must be there to begin with, or the waits for its disappearance would pass
        // without anything being deleted.
        QVERIFY(!itemOf(m_app->root(), "menu", "m-somsa", "id").isEmpty());
        QVERIFY(press(menu, QStringLiteral("m-somsa"), QStringLiteral("actions"),
                      QStringLiteral("delete")));
        OwnerForm* confirm = driver::waitForForm(QStringLiteral("Taomni o‘chirish"));
        QVERIFY(confirm != nullptr);
        // The dialog has to name the dish before the deletion is confirmed, which shows that the
        // press hit the right row.
        QVERIFY(driver::visibleLabelTexts(confirm).contains(QStringLiteral("Somsa")));
        QVERIFY(driver::click(confirm, QStringLiteral("O‘chirish")));
        processEventsUntil([&] { return itemOf(m_app->root(), "menu", "m-somsa", "id").isEmpty(); },
                           "the dish gone from the dashboard");
        // rowOf gives a negative number for an id without a row. The table is awaited separately
        // because the dashboard can change before it does.
        processEventsUntil([&] { return menu->items()->model()->rowOf("m-somsa") < 0; },
                           "the dish gone from the table");
    }
};

// Supplies main with a QApplication, which the widgets need, and runs both tests, each between its
// own init and cleanup.
QTEST_MAIN(CatalogEndToEndTest)
#include "catalog_test.moc"
