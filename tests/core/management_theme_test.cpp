/*
 * Checks the interface size, the stored preferences, the colour themes with their style sheets,
 * and the choice of the opening screen. Sizes travel from a PreferencesStore into the object
 * returned by interfaceSize() and back, with MemoryPreferences standing in for the store in most
 * of these tests. That object is shared by the tests, so each one that uses it sets a starting
 * value first. Themes are plain values, compared colour by colour and through the style sheet text
 * built from them.
 */
#include "core/interface_size.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/preferences.h"
#include "core/tonal_palette.h"
#include "test_config.h"

#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

// A preferences store in memory.
class MemoryPreferences final : public PreferencesStore {
public:
    // An absent key gives nullopt, so a stored empty text can be told from nothing stored.
    std::optional<QString> text(const QString& key) const override {
        auto it = texts.find(key);
        return it == texts.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    std::optional<int> integer(const QString& key) const override {
        auto it = integers.find(key);
        return it == integers.end() ? std::nullopt : std::optional<int>(it->second);
    }
    void setText(const QString& key, const QString& value) override { texts[key] = value; }
    void setInteger(const QString& key, int value) override { integers[key] = value; }
    // Texts and integers are kept apart, so the same key may hold one of each.
    std::map<QString, QString> texts;
    std::map<QString, int> integers;
};

// Compares plain ARGB numbers, since QColor's own equality also looks at the colour model the
// value was made in.
QRgb rgb(const QColor& c) { return c.rgba(); }

} // namespace

class ManagementThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restoresInterfaceSizeClamped_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("expected");
        QTest::newRow("below the range") << 70 << true << 85;
        QTest::newRow("above the range") << 200 << true << 125;
        // The 0 is a filler that is not written to the store; without a stored size the result is
        // 100.
        QTest::newRow("absent") << 0 << false << 100;
        QTest::newRow("inside the range") << 110 << true << 110;
        QTest::newRow("lower bound") << 85 << true << 85;
    }
    void restoresInterfaceSizeClamped() {
        QFETCH(int, stored);
        QFETCH(bool, present);
        QFETCH(int, expected);
        // 95 is not the expected value of any row, so a restore that did nothing would fail in
        // each of them.
        interfaceSize().setValue(95);
        MemoryPreferences preferences;
        if (present) {
            preferences.setInteger(QStringLiteral("interface-size"), stored);
        }
        restoreInterfaceSize(preferences);
        QCOMPARE(interfaceSize().value(), expected);
    }

    void interfaceSizeNotifiesAndStores() {
        // Set before the spy is attached, so this change is not counted.
        interfaceSize().setValue(100);
        QSignalSpy spy(&interfaceSize(), &InterfaceSize::changed);
        interfaceSize().setValue(110);
        interfaceSize().setValue(110);
        // 300 is limited to 125, which still differs from 110 and so signals. With the repeated
        // 110 staying silent, two signals remain.
        interfaceSize().setValue(300);
        QCOMPARE(spy.count(), 2);
        // The signal carries the limited value, not the 300 that was asked for.
        QCOMPARE(spy.at(1).at(0).toInt(), 125);
        QCOMPARE(interfaceSize().textScale(1.0), 1.25);
        interfaceSize().setValue(110);
        QCOMPARE(interfaceSize().textScale(1.0), 1.1);
        MemoryPreferences preferences;
        storeInterfaceSize(preferences);
        QCOMPARE(preferences.integer(QStringLiteral("interface-size")), std::optional<int>(110));
    }

    void settingsPreferencesPersist() {
        // Stays in scope for the whole test, so both stores are opened while it exists.
        TestConfig config;
        QVERIFY(config.isValid());
        {
            // The inner block destroys this store before the second one is opened, so the values
            // read later must come from what was saved and not from this object.
            auto store = makeSettingsPreferences();
            // Shows that the store starts empty, so the 120 read later was written by this test.
            QCOMPARE(store->integer(QStringLiteral("interface-size")), std::nullopt);
            store->setInteger(QStringLiteral("interface-size"), 120);
            store->setText(QStringLiteral("owner-theme"), QStringLiteral("dark"));
        }
        auto reopened = makeSettingsPreferences();
        QCOMPARE(reopened->integer(QStringLiteral("interface-size")), std::optional<int>(120));
        QCOMPARE(reopened->text(QStringLiteral("owner-theme")), std::optional<QString>("dark"));
    }

    void managementColours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QRgb>("primary");
        QTest::addColumn<QRgb>("surface");
        QTest::addColumn<QRgb>("outlineVariant");
        QTest::addColumn<QRgb>("background");
        QTest::newRow("standard") << "standard" << "standard" << QRgb(0xFF125E49) << QRgb(0xFFFFFFFF)
                                  << QRgb(0xFFD6E1DD) << QRgb(0xFFF1F5F4);
        QTest::newRow("gray") << "gray" << "gray" << QRgb(0xFF125E49) << QRgb(0xFFFFFFFF)
                              << QRgb(0xFFD6E1DD) << QRgb(0xFFE7ECEE);
        QTest::newRow("dark") << "dark" << "dark" << QRgb(0xFF91DBBE) << QRgb(0xFF22292B)
                              << QRgb(0xFF3D4E49) << QRgb(0xFF181E20);
        // A name that is not known falls back to "standard", and the theme reports the resolved
        // name, not the one passed in.
        QTest::newRow("unknown name") << "purple" << "standard" << QRgb(0xFF125E49)
                                      << QRgb(0xFFFFFFFF) << QRgb(0xFFD6E1DD) << QRgb(0xFFF1F5F4);
        QTest::newRow("empty name") << "" << "standard" << QRgb(0xFF125E49) << QRgb(0xFFFFFFFF)
                                    << QRgb(0xFFD6E1DD) << QRgb(0xFFF1F5F4);
    }
    void managementColours() {
        QFETCH(QString, name);
        QFETCH(QString, resolved);
        QFETCH(QRgb, primary);
        QFETCH(QRgb, surface);
        QFETCH(QRgb, outlineVariant);
        QFETCH(QRgb, background);
        const Theme t = managementTheme(name);
        QCOMPARE(t.name, resolved);
        QCOMPARE(rgb(t.colors.primary), primary);
        QCOMPARE(rgb(t.colors.surface), surface);
        QCOMPARE(rgb(t.colors.outlineVariant), outlineVariant);
        QCOMPARE(rgb(t.background), background);
        // The dark flag is set for the dark theme alone, and must agree with the resolved name.
        QCOMPARE(t.colors.dark, resolved == QLatin1String("dark"));
        // "gray" differs from "standard" only in the page background.
        if (resolved == QLatin1String("gray")) {
            const Theme standard = managementTheme(QStringLiteral("standard"));
            // Each sheet has its own background colour cut out wherever it appears. What is left
            // must match exactly, so any other difference between the two themes fails here.
            QCOMPARE(themeStyleSheet(t, 100).remove(t.background.name()),
                     themeStyleSheet(standard, 100).remove(standard.background.name()));
        }
    }

    void appThemeLightColours() {
        const Theme light = appTheme(false);
        QCOMPARE(rgb(light.colors.primary), QRgb(0xFF075344));
        QCOMPARE(rgb(light.colors.surface), QRgb(0xFFFFF9EF));
        QCOMPARE(rgb(light.background), QRgb(0xFFFFF9EF));
        QCOMPARE(rgb(light.appBarForeground), QRgb(0xFF075344));
        QCOMPARE(rgb(light.inputBorder), QRgb(0xFFE2DFD4));
        QCOMPARE(rgb(light.navigationIndicator), QRgb(0xFFE7EFE7));
        const Theme dark = appTheme(true);
        // In the dark theme the page and the surfaces share one colour, so this checks the
        // relation and not a fixed value.
        QCOMPARE(dark.background, dark.colors.surface);
        // QColor lightness runs from 0 to 255, so the surface must lie in the darkest quarter.
        QVERIFY(dark.colors.surface.lightness() < 64);
    }

    void generatedSchemeFollowsTheSeed() {
        // Tones keep the seed's hue and order light to dark; the dark scheme inverts them.
        const ColorScheme light = schemeFromSeed(0xFF14644E, false);
        // Made from the same seed as the light scheme, so differences between the two come from
        // the dark flag.
        const ColorScheme dark = schemeFromSeed(0xFF14644E, true);
        const double seedHue = toLch(QColor::fromRgb(0xFF14644E)).hue;
        // Hue is an angle, and this plain difference does not wrap at 360. That works because the
        // seed is a green, far from the wrap point.
        QVERIFY(qAbs(toLch(light.primary).hue - seedHue) < 8);
        // The primary colour sits at lightness 40 in the light scheme and at 80 in the dark one.
        // The margin of 1.5 leaves room for rounding to 8-bit channels.
        QVERIFY(qAbs(toLch(light.primary).lightness - 40) < 1.5);
        QVERIFY(qAbs(toLch(dark.primary).lightness - 80) < 1.5);
        // A gap of more than 60 keeps text readable on its surface. The next check asks for the
        // same gap the other way round.
        QVERIFY(toLch(light.surface).lightness > toLch(light.onSurface).lightness + 60);
        QVERIFY(toLch(dark.surface).lightness + 60 < toLch(dark.onSurface).lightness);
        // The error colour stays in the red to orange hues although the seed is green.
        QVERIFY(toLch(light.error).hue < 60);
    }

    // Pixel sizes are scaled by the percentage and rounded to whole pixels: 14 at 125 is 17.5 and
    // becomes 18, and 44 at 110 is 48.4 and becomes 48.
    void styleSheetScalesWithInterfaceSize() {
        const Theme t = managementTheme(QStringLiteral("standard"));
        QVERIFY(themeStyleSheet(t, 100).contains(QLatin1String("font-size: 14px")));
        QVERIFY(themeStyleSheet(t, 125).contains(QLatin1String("font-size: 18px")));
        QVERIFY(themeStyleSheet(t, 100).contains(QLatin1String("min-height: 44px")));
        QVERIFY(themeStyleSheet(t, 110).contains(QLatin1String("min-height: 48px")));
    }

    // The checks run in the order ready, locked, dashboard, venue, and the first that fails
    // decides the screen. In each row the conditions after the deciding one are met, so a wrong
    // order would pick another screen.
    void screenPrecedence_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("dashboard");
        QTest::addColumn<bool>("venue");
        QTest::addColumn<OwnerMobile::Screen>("screen");
        using S = OwnerMobile::Screen;
        QTest::newRow("not ready") << false << true << true << true << S::Start;
        // Locked wins even with a dashboard and a venue at hand, so the workspace stays hidden
        // until it is unlocked.
        QTest::newRow("locked") << true << true << true << true << S::Unlock;
        QTest::newRow("no dashboard") << true << false << false << true << S::SignIn;
        QTest::newRow("no venue") << true << false << true << false << S::VenuePicker;
        QTest::newRow("workspace") << true << false << true << true << S::Workspace;
    }
    void screenPrecedence() {
        QFETCH(bool, ready);
        QFETCH(bool, locked);
        QFETCH(bool, dashboard);
        QFETCH(bool, venue);
        QFETCH(OwnerMobile::Screen, screen);
        // The choice is a static function of four flags, so no OwnerMobile object has to be
        // brought into each state.
        QCOMPARE(OwnerMobile::screenFor(ready, locked, dashboard, venue), screen);
    }
};

// No GUI application is needed: QColor is a plain value and the style sheets are handled just as
// text.
QTEST_GUILESS_MAIN(ManagementThemeTest)
#include "management_theme_test.moc"
