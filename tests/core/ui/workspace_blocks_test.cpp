/*
 * Tests the widgets that workspace screens are built from: selects, keyed slots, action buttons,
 * card panels, remembered scrolling and font icons. The tests that need application state build a
 * fresh Root and pass it to the block, then change the busy state through it or send mouse events
 * to the widget. Blocks made without a parent are held by a unique_ptr in the test. Tests that
 * depend on a popup or on scrolling show the widget and wait for its window first, and effects
 * that may need the event loop are polled with the QTRY macros.
 */
#include "core/ui/workspace_blocks.h"

#include "workspace_fixture.h"
#include "core/ui/material_icons.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using workspace_fixture::Root;
namespace blocks = workspace_blocks;

namespace {

// Each pair is the key, then the text shown. The order gives the combo index, so "gray" is 1 and
// "dark" is 2.
const blocks::Options kThemes{{"standard", "Standart"}, {"gray", "Kulrang"}, {"dark", "Qorong‘i"}};

// Chooses an entry the way a user does: open the list, click the entry.
void choose(QComboBox* combo, int index) {
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The popup may open only after events are processed. QTRY_VERIFY returns from the enclosing
    // function on failure, which is why this helper returns void.
    QTRY_VERIFY(list->isVisible());
    const QModelIndex item = list->model()->index(index, 0);
    // An entry outside the visible part of the list has no point that can be clicked, so it is
    // scrolled into view before its rectangle is read.
    list->scrollTo(item);
    const QPoint at = list->visualRect(item).center();
    // visualRect() is in viewport coordinates, and item views take mouse input on the viewport, so
    // the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!list->isVisible());
}

// The flag is set before the notification, so widgets that refresh on it read the new value.
void setBusy(Root& fixture, bool busy) {
    fixture.root->setBusy(busy);
    fixture.root->notifyChanged();
}

// Far taller than the 200-pixel areas below, so there is always something to scroll. The scroll
// area that receives it takes ownership.
QWidget* tallContent() {
    auto* content = new QWidget();
    content->setFixedHeight(2000);
    return content;
}

} // namespace

class WorkspaceBlocksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Index -1 is how QComboBox reports no selection. An unknown or empty key must end there and
    // not fall back to the first entry.
    void selectShowsTheCurrentValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "standard" << 0;
        QTest::newRow("last") << "dark" << 2;
        QTest::newRow("unknown value: no choice") << "sepia" << -1;
        QTest::newRow("empty value: no choice") << "" << -1;
    }

    void selectShowsTheCurrentValue() {
        QFETCH(QString, value);
        QFETCH(int, index);
        Root fixture;
        std::unique_ptr<blocks::SelectField> field(
            blocks::select(*fixture.root, QStringLiteral("Dastur mavzusi"), value, kThemes, {}));
        QCOMPARE(field->comboBox()->currentIndex(), index);
        // Stays 3 in the unknown rows too: a value missing from the options is not added as an
        // extra entry.
        QCOMPARE(field->comboBox()->count(), 3);
        QCOMPARE(field->findChild<QLabel*>()->text(), QStringLiteral("Dastur mavzusi"));
        QCOMPARE(field->comboBox()->itemText(2), QStringLiteral("Qorong‘i"));
        QCOMPARE(field->comboBox()->itemData(2).toString(), QStringLiteral("dark"));
    }

    // Starts at "gray", index 1, and picks index 2. Comparing the whole list proves the callback
    // ran exactly once, with the key and not the shown text, and did not fire while the select was
    // being built.
    void choosingAnEntryReportsItsKey() {
        Root fixture;
        QStringList chosen;
        std::unique_ptr<blocks::SelectField> field(
            blocks::select(*fixture.root, QStringLiteral("Dastur mavzusi"), QStringLiteral("gray"),
                           kThemes, [&](const QString& key) { chosen << key; }));
        field->show();
        QVERIFY(QTest::qWaitForWindowExposed(field.get()));
        choose(field->comboBox(), 2);
        QCOMPARE(chosen, QStringList{"dark"});
    }

    void selectCannotBeUsedWhileBusy() {
        Root fixture;
        std::unique_ptr<blocks::SelectField> field(blocks::select(
            *fixture.root, QStringLiteral("Dastur mavzusi"), QStringLiteral("gray"), kThemes, {}));
        QVERIFY(field->comboBox()->isEnabled());
        setBusy(fixture, true);
        QVERIFY(!field->comboBox()->isEnabled());
        setBusy(fixture, false);
        QVERIFY(field->comboBox()->isEnabled());
    }

    void keyedSlotRecreatesTheSelectOnlyForAnotherLabelOrValue() {
        Root fixture;
        blocks::KeyedSlot slot;
        int built = 0;
        // slotKey() combines label and value, and the slot calls the builder only when that key
        // differs from the one in place. Counting the builder's runs tells reuse from rebuilding.
        auto place = [&](const QString& label, const QString& value) {
            return slot.place(blocks::SelectField::slotKey(label, value), [&](QWidget* parent) {
                ++built;
                return blocks::select(*fixture.root, label, value, kThemes, {}, true, parent);
            });
        };
        // A QPointer turns null when its widget is deleted, so the test can watch the replaced
        // select go without keeping a dangling pointer.
        QPointer<QWidget> first = place(QStringLiteral("Dastur mavzusi"), QStringLiteral("gray"));
        // The slot itself must be visible, or the isVisible() check on the replacement could never
        // pass.
        slot.show();
        QCOMPARE(place(QStringLiteral("Dastur mavzusi"), QStringLiteral("gray")), first.data());
        QCOMPARE(built, 1);

        QWidget* second = place(QStringLiteral("Dastur mavzusi"), QStringLiteral("dark"));
        QVERIFY(second != first);
        QCOMPARE(built, 2);
        // The cast holds because the builder above returns a SelectField. Index 2 is "dark", so
        // the new widget carries the new value.
        QCOMPARE(static_cast<blocks::SelectField*>(second)->comboBox()->currentIndex(), 2);
        // The replacement is on screen, not left hidden.
        QVERIFY(second->isVisible());
        // Polled because the old select may be deleted only when the event loop runs.
        QTRY_VERIFY(first.isNull());

        // Only the label changes here and the value stays "dark", which shows that the label alone
        // is enough to force a rebuild.
        QWidget* third = place(QStringLiteral("Ekran rejimi"), QStringLiteral("dark"));
        QVERIFY(third != second);
        QCOMPARE(built, 3);
        QCOMPARE(slot.child(), third);
    }

    void actionIsPressableOnlyWhenIdle() {
        Root fixture;
        int pressed = 0;
        std::unique_ptr<QPushButton> button(
            blocks::action(*fixture.root, QStringLiteral("Yangilash"), QStringLiteral("refresh"),
                           [&] { ++pressed; }));
        QCOMPARE(button->text(), QStringLiteral("Yangilash"));
        QVERIFY(!button->icon().isNull());
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QCOMPARE(pressed, 1);

        setBusy(fixture, true);
        QVERIFY(!button->isEnabled());
        // A disabled button ignores the click, so the count stays at 1.
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QCOMPARE(pressed, 1);

        setBusy(fixture, false);
        QVERIFY(button->isEnabled());
    }

    // A property that was never set also reads as an empty string, so the primary row passes
    // whether the variant is empty or absent.
    void actionIsFilledOnlyWhenPrimary_data() {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QString>("variant");
        QTest::newRow("primary") << true << "";
        QTest::newRow("secondary") << false << "outlined";
    }

    void actionIsFilledOnlyWhenPrimary() {
        QFETCH(bool, primary);
        QFETCH(QString, variant);
        Root fixture;
        std::unique_ptr<QPushButton> button(blocks::action(
            *fixture.root, QStringLiteral("Saqlash"), QStringLiteral("save"), [] {}, primary));
        QCOMPARE(button->property("variant").toString(), variant);
    }

    void panelStacksItsChildrenInACard() {
        auto* first = new QLabel(QStringLiteral("a"));
        auto* second = new QLabel(QStringLiteral("b"));
        // Putting the labels in the card's layout makes them its children, so deleting the card
        // frees them as well.
        std::unique_ptr<QFrame> card(blocks::panel({first, second}));
        QCOMPARE(card->property("role").toString(), QStringLiteral("card"));
        auto* layout = qobject_cast<QVBoxLayout*>(card->layout());
        QVERIFY(layout != nullptr);
        QCOMPARE(layout->contentsMargins(), QMargins(14, 14, 14, 14));
        QCOMPARE(layout->itemAt(0)->widget(), first);
        QCOMPARE(layout->itemAt(1)->widget(), second);
    }

    void scrollPositionIsKeptUnderItsKey() {
        // Positions are stored by key outside the scroll area, so the test uses a key of its own.
        const QString key = QStringLiteral("blocks-test-scroll");
        {
            QScrollArea area;
            area.resize(200, 200);
            area.setWidget(tallContent());
            blocks::rememberScroll(&area, key);
            area.show();
            QVERIFY(QTest::qWaitForWindowExposed(&area));
            // triggerAction() moves the bar as a user's page step would, and the remembered value
            // must already match right after it.
            area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QVERIFY(area.verticalScrollBar()->value() > 0);
            QCOMPARE(blocks::rememberedScroll(key), area.verticalScrollBar()->value());

            // Rebuilding the content does not lose the position.
            const int kept = area.verticalScrollBar()->value();
            // setWidget() deletes the old content. The position may come back only after the new
            // layout is done, hence the polling.
            area.setWidget(tallContent());
            QTRY_COMPARE(area.verticalScrollBar()->value(), kept);
        }
        // The first area is gone by now, so a restored position can come only from what was stored
        // under the key.
        QScrollArea again;
        again.resize(200, 200);
        again.setWidget(tallContent());
        blocks::rememberScroll(&again, key);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTRY_COMPARE(again.verticalScrollBar()->value(), blocks::rememberedScroll(key));
        // Without this the comparison above would also pass if both values were 0.
        QVERIFY(again.verticalScrollBar()->value() > 0);
    }

    void iconsComeFromTheIconFont() {
        QVERIFY(!material_icons::fontFamily().isEmpty());
        for (const char* name :
             {"dashboard", "calendar_month", "timeline", "apps", "tune", "storefront",
              "meeting_room", "restaurant_menu", "bar_chart", "account_balance_wallet", "badge",
              "person", "translate", "refresh", "lock", "menu"}) {
            QVERIFY2(!material_icons::glyph(QString::fromLatin1(name)).isNull(), name);
            const QIcon icon = material_icons::icon(QString::fromLatin1(name), Qt::black);
            QVERIFY2(!icon.isNull(), name);
            // The glyph leaves ink on the pixmap.
            const QImage image = icon.pixmap(24, 24).toImage();
            // An icon can be non-null and still blank, so the pixels are scanned until one is not
            // fully transparent.
            bool inked = false;
            for (int y = 0; y < image.height() && !inked; ++y) {
                for (int x = 0; x < image.width() && !inked; ++x) {
                    inked = qAlpha(image.pixel(x, y)) > 0;
                }
            }
            QVERIFY2(inked, name);
        }
        // An unknown name must give null from both calls, so a caller can detect it and no empty
        // picture is drawn.
        QVERIFY(material_icons::glyph(QStringLiteral("no_such_icon")).isNull());
        QVERIFY(material_icons::icon(QStringLiteral("no_such_icon"), Qt::black).isNull());
    }

    void disabledIconsAreFaded() {
        const QIcon icon = material_icons::icon(QStringLiteral("lock"), Qt::black);
        // Returns the highest alpha in the image, from 0 for fully transparent to 255 for opaque,
        // so one number shows how strongly the icon is drawn.
        auto strongest = [](const QImage& image) {
            int alpha = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
                }
            }
            return alpha;
        };
        const int normal = strongest(icon.pixmap(48, 48, QIcon::Normal).toImage());
        const int disabled = strongest(icon.pixmap(48, 48, QIcon::Disabled).toImage());
        QCOMPARE(normal, 255);
        // Below 120 of 255 is less than half strength. The next check makes sure the icon is faded
        // and not missing.
        QVERIFY(disabled < 120);
        QVERIFY(disabled > 0);
    }
};

QTEST_MAIN(WorkspaceBlocksTest)
#include "workspace_blocks_test.moc"
