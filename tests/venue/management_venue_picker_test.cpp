/*
 * Checks how venue records and the dashboard turn into the content of the venue picker, with no
 * widgets involved. Table-driven slots test the small rules first: the pictogram, the subtitle and
 * the permission to add a venue. The last slots pass whole lists through venuePickerContent(),
 * which joins those rules with the busy flag and the message. The slots share no state, so their
 * order does not matter.
 */
#include "venue/management_venue_picker.h"

#include <QJsonArray>
#include <QTest>

// addColumn() and QFETCH carry values through Qt's meta-type system, so these two types are
// declared at file scope before the slots that use them.
Q_DECLARE_METATYPE(VenuePictogram)
Q_DECLARE_METATYPE(std::optional<QJsonObject>)

class ManagementVenuePickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictogram_data() {
        // The match is exact and case-sensitive. Anything unmatched falls back to Storefront,
        // which covers "hotel", "Dacha" and the empty text alike.
        QTest::addColumn<QString>("managementType");
        QTest::addColumn<VenuePictogram>("pictogram");
        QTest::newRow("dacha") << "dacha" << VenuePictogram::HolidayVillage;
        QTest::newRow("resort") << "resort" << VenuePictogram::Bed;
        QTest::newRow("gaming") << "gaming" << VenuePictogram::GameController;
        QTest::newRow("sport") << "sport" << VenuePictogram::Football;
        // These two known types expect the same pictogram as the fallback, so a caller cannot tell
        // them from an unknown type by the picture.
        QTest::newRow("choyxona") << "choyxona" << VenuePictogram::Storefront;
        QTest::newRow("entertainment") << "entertainment" << VenuePictogram::Storefront;
        QTest::newRow("unknown value") << "hotel" << VenuePictogram::Storefront;
        QTest::newRow("other case") << "Dacha" << VenuePictogram::Storefront;
        QTest::newRow("missing") << "" << VenuePictogram::Storefront;
    }
    void pictogram() {
        QFETCH(QString, managementType);
        QFETCH(VenuePictogram, pictogram);
        QCOMPARE(venuePictogram(managementType), pictogram);
    }

    void subtitle_data() {
        QTest::addColumn<QJsonObject>("venue");
        QTest::addColumn<QString>("subtitle");
        // The separator " · " belongs between two non-empty parts. With one part missing or empty,
        // the other stands alone with no separator.
        QTest::newRow("category and area")
            << QJsonObject{{"categoryName", "Choyxona"}, {"area", "Chilonzor"}}
            << "Choyxona · Chilonzor";
        QTest::newRow("empty category: the area alone")
            << QJsonObject{{"categoryName", ""}, {"area", "Yunusobod"}} << "Yunusobod";
        QTest::newRow("category alone")
            << QJsonObject{{"categoryName", "Dam olish maskani"}} << "Dam olish maskani";
        // A JSON null counts as an empty part, just like an empty text.
        QTest::newRow("neither") << QJsonObject{{"categoryName", ""}, {"area", QJsonValue()}} << "";
        // The spaces around "Sport" are kept and the separator adds its own, hence two spaces
        // before the dot.
        QTest::newRow("shown as received, not trimmed")
            << QJsonObject{{"categoryName", " Sport "}, {"area", "Шайхантахур"}}
            << " Sport  · Шайхантахур";
        // A number is converted rather than ignored, so an area of 5 reads "5".
        QTest::newRow("a number is its text") << QJsonObject{{"area", 5}} << "5";
    }
    void subtitle() {
        QFETCH(QJsonObject, venue);
        QFETCH(QString, subtitle);
        QCOMPARE(venueSubtitle(venue), subtitle);
        // The list entry must show the same subtitle as the function on its own, so each row
        // checks both.
        QCOMPARE(venueChoice(venue).subtitle, subtitle);
    }

    void addingAVenue_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<std::optional<QJsonObject>>("dashboard");
        QTest::addColumn<bool>("offered");
        // An owner may add a venue unless the dashboard says demo is true; staff may not in either
        // case.
        QTest::newRow("owner") << false << std::optional(QJsonObject{{"actorType", "owner"}})
                               << true;
        QTest::newRow("owner, demo false")
            << false << std::optional(QJsonObject{{"demo", false}}) << true;
        QTest::newRow("owner, demo")
            << false << std::optional(QJsonObject{{"demo", true}}) << false;
        // Only the JSON boolean true marks a demo. The text "true" does not, so this owner still
        // gets the offer.
        QTest::newRow("owner, demo as text is not true")
            << false << std::optional(QJsonObject{{"demo", "true"}}) << true;
        QTest::newRow("staff") << true << std::optional(QJsonObject{{"actorType", "staff"}})
                               << false;
        QTest::newRow("staff, demo") << true << std::optional(QJsonObject{{"demo", true}}) << false;
    }
    void addingAVenue() {
        QFETCH(bool, staff);
        QFETCH(std::optional<QJsonObject>, dashboard);
        QFETCH(bool, offered);
        QCOMPARE(canAddVenue(staff, dashboard), offered);
        // The rule is checked a second time through the assembled content, with an empty venue
        // list, to show that the list plays no part in it.
        QCOMPARE(venuePickerContent({}, staff, dashboard, false, QString()).canAddVenue, offered);
    }

    // Every venue of the account, in the service's order, nothing sorted.
    void choicesKeepTheServiceOrder() {
        // The records are in neither id nor name order, so sorting by either would change the
        // result. The second id is the number 12 and must come out as the text "12".
        const QList<QJsonObject> venues{
            {{"id", "v9"},
             {"name", "Zarafshon"},
             {"managementType", "resort"},
             {"area", "Bo‘stonliq"}},
            {{"id", 12}, {"name", "Arena"}, {"managementType", "sport"}},
            {{"id", "v1"}, {"name", "Bog‘"}, {"categoryName", "Choyxona"}}};
        const VenuePickerContent content = venuePickerContent(
            venues, false, QJsonObject{}, true, QStringLiteral("Server bilan aloqa uzildi."));
        // The first venue has no category and shows its area alone, the second has neither part,
        // and the third has no managementType and so gets the fallback pictogram.
        const QList<VenueChoice> expected{{"v9", "Zarafshon", "Bo‘stonliq", VenuePictogram::Bed},
                                          {"12", "Arena", "", VenuePictogram::Football},
                                          {"v1", "Bog‘", "Choyxona", VenuePictogram::Storefront}};
        // Comparing the lists checks length, order and the fields of each entry together.
        QCOMPARE(content.choices, expected);
        QVERIFY(!content.empty);
        QVERIFY(content.busy);
        QCOMPARE(content.message, QStringLiteral("Server bilan aloqa uzildi."));
    }

    void noVenues() {
        const VenuePickerContent content =
            venuePickerContent({}, true, QJsonObject{{"venues", QJsonArray()}}, false, QString());
        QVERIFY(content.choices.isEmpty());
        QVERIFY(content.empty);
        QVERIFY(!content.canAddVenue);
        QVERIFY(!content.busy);
        QVERIFY(content.message.isEmpty());
    }
};

// No widget is created, so a QCoreApplication is enough. The .moc include must follow the class it
// describes.
QTEST_GUILESS_MAIN(ManagementVenuePickerTest)
#include "management_venue_picker_test.moc"
