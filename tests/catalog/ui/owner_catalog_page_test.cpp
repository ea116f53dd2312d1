// The catalog pages over a dashboard: the venue list searched by area and
// sorted by the filter panel, each venue's panel with its status, and the
// room tables keyed by venue so that a draft stays with its venue.
#include "catalog/ui/management_items_table.h"
#include "catalog/ui/owner_catalog_page.h"

#include "app_sections.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include "shell/owner_workspace.h"
#include "workspace/ui/booking_list_page.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using workspace_fixture::Account;
using workspace_fixture::Root;

namespace {

// Two venues, each with a single room, so a room table shows either one row or none. v1 carries
// the draft flag; v2 has no such key. The areas differ, which lets a search by area tell the
// venues apart.
QJsonObject dashboard() {
    QJsonObject first{
        {"id", "v1"},
        {"name", "Bahor"},
        {"area", "Chilonzor"},
        {"managementType", "resort"},
        {"draft", true},
        {"rooms", QJsonArray{QJsonObject{
                      {"id", "r1"}, {"name", "Standart"}, {"kind", "suite"}, {"price", 100}}}}};
    QJsonObject second{
        {"id", "v2"},
        {"name", "Archa"},
        {"area", "Zomin"},
        {"managementType", "resort"},
        {"rooms", QJsonArray{QJsonObject{
                      {"id", "r2"}, {"name", "Kottej 1"}, {"kind", "cottage"}, {"price", 200}}}}};
    return {
        {"venues", QJsonArray{first, second}}, {"bookings", QJsonArray()}, {"actorType", "owner"}};
}

// Gives the ids, not the names, of the fixture's venues that have a block on the page. A venue
// that the search has left out has a null block and is skipped, so the result also shows which
// venues passed.
QStringList venueNames(const OwnerCatalogPage& page) {
    QStringList names;
    for (const QString& id : {QStringLiteral("v1"), QStringLiteral("v2")}) {
        if (QWidget* block = page.block(id); block != nullptr) {
            names << QString::number(block->y()) + QLatin1Char(':') + id;
        }
    }
    names.sort();
    QStringList ids;
    for (const QString& entry : names) {
        ids << entry.section(QLatin1Char(':'), 1);
    }
    return ids;
}

} // namespace

class OwnerCatalogPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Drives the venues section through the workspace's search text, since the section's own
    // filter panel stays hidden here. v1 is the managed venue from the start, so the search can
    // only keep it or leave the page empty.
    void venuesSearchedSortedAndShownWithStatus() {
        Root fixture;
        fixture.root->applyDashboard(dashboard());
        fixture.root->selectManagementVenue("v1");
        OwnerWorkspace workspace(*fixture.root, appSections());
        fixture.root->setSection("venues");
        OwnerCatalogPage page(*fixture.root, workspace, "venues");
        QObject::connect(fixture.root.get(), &OwnerMobile::changed, &page,
                         &OwnerCatalogPage::refresh);
        page.resize(900, 700);
        page.show();
        // The workspace's venues hold the managed venue only, so the section
        // offers no search or sort panel.
        QVERIFY(page.block("v1") != nullptr);
        // v1 has draft set to true in the fixture, and its panel has to show that as this status
        // label.
        QVERIFY(driver::visibleLabelTexts(&page).contains(QStringLiteral("Qoralama")));
        QVERIFY(!page.filterPanel()->isVisibleTo(&page));

        // The workspace's search text still chooses the venue.
        workspace.setSearchText(QStringLiteral("  ZOMIN "));
        // The test refreshes by hand after setting the text. The search text has blanks around it
        // and is in capitals; it fits the area of v2, which is not the managed venue, so v1 goes
        // and the empty notice appears.
        page.refresh();
        QCOMPARE(page.block("v1"), nullptr);
        QVERIFY(page.findChild<QFrame*>("catalogEmpty")->isVisibleTo(&page));
        QVERIFY(
            driver::visibleLabelTexts(&page).contains(QStringLiteral("Hozircha yozuv topilmadi.")));
        // The lower-case text has to match the stored "Chilonzor", so the search ignores case. The
        // block returns and the empty notice is hidden again.
        workspace.setSearchText(QStringLiteral("chilonzor"));
        page.refresh();
        QVERIFY(page.block("v1") != nullptr);
        QVERIFY(!page.findChild<QFrame*>("catalogEmpty")->isVisibleTo(&page));
        QCOMPARE(venueNames(page), QStringList{"v1"});
    }

    // Follows one edited room through a filter that keeps it, a filter that hides it and a reload
    // of the dashboard. The table pointer is compared after each step because the draft belongs to
    // that table: a rebuilt widget could show the same row without the edit.
    void roomTablesKeepTheirDraftsByVenue() {
        Root fixture;
        fixture.root->applyDashboard(dashboard());
        fixture.root->selectManagementVenue("v1");
        OwnerWorkspace workspace(*fixture.root, appSections());
        fixture.root->setSection("rooms");
        OwnerCatalogPage page(*fixture.root, workspace, "rooms");
        QObject::connect(fixture.root.get(), &OwnerMobile::changed, &page,
                         &OwnerCatalogPage::refresh);
        page.resize(1100, 700);
        page.show();
        auto* table = qobject_cast<ManagementItemsTable*>(page.block("v1"));
        QVERIFY(table != nullptr);
        // The edit goes into the table's items and not into the dashboard, where the room is still
        // called "Standart". That difference lets the later checks tell a kept draft from freshly
        // loaded data.
        table->items()->change("r1", "name", "Katta xona");
        QVERIFY(page.filterPanel()->isVisibleTo(&page));
        // The kind is found by its label; the table stays with its draft.
        QVERIFY(driver::type(&page, QStringLiteral("Qidirish"), QStringLiteral("lyuks")));
        QCOMPARE(page.block("v1"), table);
        QCOMPARE(table->items()->model()->rowCount(), 1);
        // "suite" is the stored kind, not the label that the user sees, so it matches no row. The
        // table must stay in place with zero rows instead of being removed, or the draft would go
        // with it.
        QVERIFY(driver::type(&page, QStringLiteral("Qidirish"), QStringLiteral("suite")));
        QCOMPARE(page.block("v1"), table);
        QCOMPARE(table->items()->model()->rowCount(), 0);
        QVERIFY(
            driver::visibleLabelTexts(table).contains(QStringLiteral("Hozircha yozuv topilmadi.")));
        // The field is emptied with key presses, as a user would do it, so the filter hears of the
        // change through the line edit itself.
        QLineEdit* search = driver::lineEdit(&page, QStringLiteral("Qidirish"));
        QVERIFY(search != nullptr);
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Delete);
        QCOMPARE(table->items()->model()->index(0, 0).data().toString(),
                 QStringLiteral("Katta xona"));
        // A reload keeps it.
        fixture.root->applyDashboard(dashboard());
        // The reloaded dashboard says "Standart" again. The notification reaches the page through
        // the connection made above, and the refresh must find the existing table by its venue id
        // and leave the draft name in the first cell.
        fixture.root->notifyChanged();
        QCoreApplication::processEvents();
        QCOMPARE(page.block("v1"), table);
        QCOMPARE(table->items()->model()->index(0, 0).data().toString(),
                 QStringLiteral("Katta xona"));
    }
};

// The pages are widgets, so this main creates a full application object with a window system
// behind it.
QTEST_MAIN(OwnerCatalogPageTest)
#include "owner_catalog_page_test.moc"
