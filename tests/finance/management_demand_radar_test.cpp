// The demand radar's texts and band rows, and which venues get a card.
#include "finance/management_demand_radar.h"

#include "workspace_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Calls radarRows, radarText and demandRadarVenueIds with hand-made JSON or a fixture account and
// compares the results with exact strings. The first two take kMarked, which wraps whatever it is
// asked to translate in « », so an expected value also shows which parts went through translation
// and which, such as hours, place names and dates, did not. rows() runs once for each row of
// rows_data(), while the other slots stand alone. The venue checks share one workspace root whose
// account is replaced between steps.
const Translate kMarked = [](const QString& text) { return u"«"_s + text + u"»"_s; };

// Both fields are QJsonValue rather than int so that the table can also pass text and fractions,
// which the code under test must refuse.
QJsonObject band(const QJsonValue& index, const QJsonValue& level) {
    return {{"index", index}, {"level", level}};
}

} // namespace

class ManagementDemandRadarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Hourly bands are numbered day group first, then six-hour slot: 0 to 3 are working days and 4
    // to 7 the weekend. Index 7 is 4 + 3, the weekend's fourth slot, 18:00–24:00; index 5 is 4 +
    // 1, so 06:00–12:00. Nightly bands number the weekdays from Monday as 0 to Sunday as 6, which
    // is why index 7 is valid in one mode and skipped in the other.
    void rows_data() {
        QTest::addColumn<QJsonObject>("band");
        QTest::addColumn<bool>("nightly");
        QTest::addColumn<QString>("label"); // "" when skipped
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("index 7 hourly: weekend evening")
            << band(7, 4) << false << "«Dam olish kunlari» · 18:00–24:00"
            << "«Eng yuqori»" << true;
        QTest::newRow("index 7 nightly is skipped") << band(7, 4) << true << ""
                                                    << "" << false;
        QTest::newRow("index 0 hourly") << band(0, 1) << false << "«Ish kunlari» · 00:00–06:00"
                                        << "«Past»" << false;
        QTest::newRow("index 6 nightly: Sunday") << band(6, 2) << true << "«Yakshanba»"
                                                 << "«O‘rtacha»" << false;
        QTest::newRow("level 3 is highlighted") << band(0, 3) << true << "«Dushanba»"
                                                << "«Yuqori»" << true;
        // A bad level does not drop the row, unlike a bad index. Levels 0, 5 and "3" as text all
        // keep their label and fall back to the text for too little data, without a highlight.
        QTest::newRow("level 0") << band(1, 0) << true << "«Seshanba»"
                                 << "«Ma’lumot yetarli emas»" << false;
        QTest::newRow("level 5") << band(5, 5) << false << "«Dam olish kunlari» · 06:00–12:00"
                                 << "«Ma’lumot yetarli emas»" << false;
        QTest::newRow("level as text") << band(2, "3") << true << "«Chorshanba»"
                                       << "«Ma’lumot yetarli emas»" << false;
        // An index must be a whole JSON number. 1.5 is not rounded to a neighbouring band, and "1"
        // as text is not converted.
        QTest::newRow("fractional index") << band(1.5, 2) << false << ""
                                          << "" << false;
        QTest::newRow("index as text") << band("1", 2) << false << ""
                                       << "" << false;
        QTest::newRow("negative index") << band(-1, 2) << false << ""
                                        << "" << false;
        QTest::newRow("index 8 hourly") << band(8, 2) << false << ""
                                        << "" << false;
    }
    void rows() {
        QFETCH(QJsonObject, band);
        QFETCH(bool, nightly);
        QFETCH(QString, label);
        QFETCH(QString, level);
        QFETCH(bool, highlighted);
        const QList<RadarRow> rows = radarRows({band}, nightly, kMarked);
        // An empty label stands for a skipped band, so the remaining columns carry no meaning and
        // the slot ends here.
        if (label.isEmpty()) {
            QVERIFY(rows.isEmpty());
            return;
        }
        // Checked before first() is used: a failed QCOMPARE leaves the slot, so an empty list is
        // not read.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().label, label);
        QCOMPARE(rows.first().levelText, level);
        QCOMPARE(rows.first().highlighted, highlighted);
    }

    void rowsKeepTheirOrder() {
        // Nightly, so 9 is out of range and drops out between two valid bands. The result is 3
        // then 0, the order of the input and not of the indexes.
        const QList<RadarRow> rows = radarRows({band(3, 1), band(9, 1), band(0, 2)}, true, kMarked);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).index, 3);
        QCOMPARE(rows.at(1).index, 0);
    }

    void texts() {
        const QJsonObject range{{"from", "19.10.2026"}, {"to", "13.12.2026"}};
        QJsonObject answer{{"state", "ready"},
                           {"region", "Toshkent shahri"},
                           {"district", "Chilonzor"},
                           {"basis", "hour"},
                           {"prices", QJsonObject{{"typicalFrom", 130000}}},
                           {"range", range}};
        RadarText text = radarText(answer, kMarked);
        // Each state is checked through both flags, because a missing location is reported apart
        // from an answer that is merely not ready.
        QVERIFY(text.ready && !text.locationMissing);
        QCOMPARE(text.lines,
                 (QStringList{"Chilonzor · Toshkent shahri",
                              "«Katalogdagi odatiy boshlang‘ich narx» · 130 000 «so‘m» / «soat»",
                              "«So‘nggi 8 to‘liq hafta» · 19.10.2026 — 13.12.2026"}));
        QVERIFY(text.notReady.isEmpty());
        QVERIFY(text.footnote.startsWith(u"«Daraja"_s));

        // The unit follows the basis.
        answer.insert("basis", "night");
        QVERIFY(radarText(answer, kMarked).lines.at(1).endsWith(u"/ «kecha»"_s));
        answer.insert("basis", "room");
        QVERIFY(radarText(answer, kMarked).lines.at(1).endsWith(u"/ «xona»"_s));

        // A price sent as text is not shown; another state shows the two texts.
        answer.insert("prices", QJsonObject{{"typicalFrom", "130000"}});
        answer.insert("state", "sparse");
        // Two changes are seen at once: the text price removes its line, leaving location and
        // range, and the state fills notReady.
        text = radarText(answer, kMarked);
        QVERIFY(!text.ready);
        QCOMPARE(text.lines.size(), 2);
        QCOMPARE(text.notReady.size(), 2);
        QVERIFY(text.notReady.at(1).contains(u"kamida 5 ta"_s));

        // A missing location shows only its own text.
        text = radarText({{"state", "location_missing"}, {"district", "X"}}, kMarked);
        // The district sent along is ignored, so the single line is the request for an address and
        // not "X".
        QVERIFY(text.locationMissing);
        QCOMPARE(text.lines.size(), 1);
        QVERIFY(text.lines.first().startsWith(u"«Radar uchun"_s));
        QVERIFY(text.footnote.isEmpty());
    }

    void venuesWithACard() {
        using namespace workspace_fixture;
        Account account;
        Root fixture(account);
        QCOMPARE(demandRadarVenueIds(*fixture.root), (QStringList{"v1"}));
        for (const char* key : {"demo", "draft", "archived"}) {
            // The assignment replaces the extras of the previous round, so each flag is tried
            // alone. The key is also the failure message and names the flag that broke.
            account.venueExtra = {{QLatin1String(key), true}};
            fixture.show(account);
            QVERIFY2(demandRadarVenueIds(*fixture.root).isEmpty(), key);
        }
        // A flag that is not the value true does not count.
        account.venueExtra = {{"demo", "true"}};
        fixture.show(account);
        QCOMPARE(demandRadarVenueIds(*fixture.root).size(), 1);
        // Resets the extras as well, so the staff checks below depend on permissions alone.
        account = {};
        account.staff = true;
        account.permissions = {"booking.read"};
        fixture.show(account);
        QVERIFY(demandRadarVenueIds(*fixture.root).isEmpty());
        // The same staff account gains its card through report.read; booking.read was not enough.
        account.permissions = {"report.read"};
        fixture.show(account);
        QCOMPARE(demandRadarVenueIds(*fixture.root), (QStringList{"v1"}));
    }
};

QTEST_GUILESS_MAIN(ManagementDemandRadarTest)
#include "management_demand_radar_test.moc"
