// The generated style sheet as a user sees it: every kind of button looks
// different when it cannot be pressed, in the light and the dark theme.
#include "core/management_theme.h"
#include "core/ui/owner_theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QTest>

// Draws two buttons that differ only in being enabled, one pair for each theme and variant, and
// requires their pixels to differ. The data function names the eight combinations, and the test
// body runs once for each.
class OwnerThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void disabledButtonsLookDisabled_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("variant");
        for (const char* theme : {"standard", "dark"}) {
            // The empty variant stands for a button with no "variant" property at all; its rows
            // are named "filled".
            for (const char* variant : {"", "tonal", "outlined", "text"}) {
                QTest::addRow("%s %s", theme, *variant ? variant : "filled")
                    << QString::fromLatin1(theme) << QString::fromLatin1(variant);
            }
        }
    }
    void disabledButtonsLookDisabled() {
        QFETCH(QString, theme);
        QFETCH(QString, variant);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        QList<QPushButton*> buttons;
        for (int i = 0; i < 2; ++i) {
            auto* button = new QPushButton(QStringLiteral("Vaqtni yopish"), &page);
            if (!variant.isEmpty()) {
                // Set before the theme is applied, because Qt does not restyle a widget when a
                // dynamic property changes later.
                button->setProperty("variant", variant);
            }
            layout->addWidget(button);
            buttons.append(button);
        }
        buttons[1]->setEnabled(false);
        applyTheme(&page, managementTheme(theme));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Images of different sizes are unequal anyway, so equal sizes make the next check about
        // looks alone.
        QCOMPARE(buttons[0]->size(), buttons[1]->size());
        QVERIFY(buttons[0]->grab().toImage() != buttons[1]->grab().toImage());
    }
};

QTEST_MAIN(OwnerThemeTest)
#include "owner_theme_test.moc"
