// The venue details form without widgets: its texts per scope, the dirty rule,
// the visit formats, the amenities and the body it saves.
#include "core/api.h"
#include "venue/management_venue_details.h"
#include "venue/management_venue_tabs.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The second value is true for kGaming alone. The slots below expect a nextHourDiscount input
// under kGaming and none under kDacha, and offersHourDiscount refuses kTeahouse even with a "pc"
// room.
const DetailsScope kTeahouse{"choyxona", false};
const DetailsScope kDacha{"dacha", false};
const DetailsScope kResort{"resort", false};
const DetailsScope kGaming{"gaming", true};

// One record feeds several slots. It mixes value types: lat is text while lon is a number, and
// amenities holds the number 7 between two texts. It has no visitFormats, so a form built from it
// starts with the defaults.
QJsonObject countryHouse() {
    return {
        {"id", "v1"},
        {"name", "Bog‘"},
        {"propertyDetails", QJsonObject{{"roomCount", 4}, {"floorArea", 220}, {"bathrooms", 2}}},
        {"rooms", QJsonArray{QJsonObject{{"id", "r1"}, {"capacity", 12}, {"price", 1500000}}}},
        {"amenities", QJsonArray{"Wi-Fi", 7, "Sauna"}},
        {"lat", "41.5"},
        {"lon", 69.1}};
}

// Returns the message of the ValidationError that saveBody() throws, or an empty string when the
// body is accepted. The body itself is dropped. An exception of another type is not caught here
// and would fail the slot.
QString failure(const VenueDetailsForm& form) {
    try {
        form.saveBody();
    } catch (const ValidationError& e) {
        return e.message;
    }
    return {};
}

} // namespace

class ManagementVenueDetailsTest : public QObject {
    Q_OBJECT

private slots:
    void inputsPerScope() {
        // Nested values are flattened into one level of texts: capacity 12 and price 1500000 come
        // from the single room, floorArea 220 from propertyDetails.
        const QJsonObject dacha = venueInputs(countryHouse(), kDacha);
        QCOMPARE(dacha.value("capacity").toString(), QStringLiteral("12"));
        QCOMPARE(dacha.value("price").toString(), QStringLiteral("1500000"));
        QCOMPARE(dacha.value("floorArea").toString(), QStringLiteral("220"));
        // Amenities become one text with a name per line. The number 7 in the record is not a text
        // and is dropped, leaving two lines.
        QCOMPARE(dacha.value("amenities").toString(), QStringLiteral("Wi-Fi\nSauna"));
        // The record has no visitFormats, so the scope's default applies: four formats for the
        // dacha, and three, without "family", for the teahouse below.
        QCOMPARE(dacha.value("visitFormats").toString(),
                 QStringLiteral("circle,personal,family,couple"));
        QVERIFY(!dacha.contains("nextHourDiscount"));
        QCOMPARE(dacha.value("legalName").toString(), QString());

        const QJsonObject teahouse = venueInputs({{"name", "Choy"}}, kTeahouse);
        QCOMPARE(teahouse.value("visitFormats").toString(),
                 QStringLiteral("circle,personal,couple"));
        // The scope decides which keys exist at all. An input that does not belong to it is absent
        // rather than present with an empty text, so contains() is the check.
        QVERIFY(!teahouse.contains("amenities"));
        QVERIFY(!teahouse.contains("capacity"));

        // The stored order "couple", "circle" comes back as "circle,couple": the inputs follow the
        // form's fixed order, not the record's.
        const QJsonObject club =
            venueInputs({{"visitFormats", QJsonArray{"couple", "circle"}}}, kGaming);
        QCOMPARE(club.value("nextHourDiscount").toString(), QStringLiteral("0"));
        QCOMPARE(club.value("visitFormats").toString(), QStringLiteral("circle,couple"));
        QVERIFY(club.contains("amenities"));
        QVERIFY(!venueInputs({}, kResort).contains("capacity"));

        // The stay-service lines come from the stay-deals code when it is given.
        StayServiceText services;
        // This stub prints the array's length, so the text "2" for a two-element array shows that
        // the given callback produced the input.
        services.lines = [](const QJsonValue& v) { return QString::number(v.toArray().size()); };
        services.parse = [](const QString&) { return QJsonArray(); };
        QCOMPARE(venueInputs({{"stayServices", QJsonArray{1, 2}}}, kResort, services)
                     .value("stayServices")
                     .toString(),
                 QStringLiteral("2"));
        // Having the callbacks is not enough: the gaming scope gets no stayServices input even
        // when they are passed.
        QVERIFY(!venueInputs({}, kGaming, services).contains("stayServices"));
    }

    void blanksOnlyAreDirtyButSendNothing() {
        // dirty() compares the texts as typed, while saveBody() compares them trimmed. "  Bog‘ "
        // differs from "Bog‘" for the first and equals it for the second, so the form is dirty and
        // its body is empty.
        VenueDetailsForm form({{"id", "v1"}, {"name", "Bog‘"}}, kTeahouse);
        QVERIFY(!form.dirty());
        form.setText("name", "  Bog‘ ");
        QVERIFY(form.dirty());
        QCOMPARE(form.saveBody(), QJsonObject());
        // After markSaved() the untrimmed text is itself the saved state, so dirty() turns false
        // without the field being rewritten.
        form.markSaved();
        QVERIFY(!form.dirty());
        // Untouched, the default visit formats are never sent.
        QVERIFY(!form.saveBody().contains("visitFormats"));
    }

    void countryHouseDetailsBody() {
        VenueDetailsForm form(countryHouse(), kDacha);
        // propertyDetails is sent as a whole once one of its fields changes. The untouched
        // floorArea 220 goes along with the new roomCount 5, and the blanked bathrooms is left out
        // of the object.
        form.setText("bathrooms", "");
        form.setText("roomCount", "5");
        QCOMPARE(
            form.saveBody(),
            (QJsonObject{{"propertyDetails", QJsonObject{{"roomCount", 5}, {"floorArea", 220}}}}));
        // Zero passes for bathrooms but is refused for roomCount two lines on, so the two counts
        // have different lower bounds.
        form.setText("bathrooms", "0");
        QCOMPARE(form.saveBody().value("propertyDetails").toObject().value("bathrooms").toInt(), 0);
        form.setText("roomCount", "0");
        QCOMPARE(failure(form), QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
        // roomCount goes back to a valid value first, so the next failure can only come from the
        // capacity. The bound is tested from both sides: 31 is refused, 30 passes.
        form.setText("roomCount", "4");
        form.setText("capacity", "31");
        QCOMPARE(failure(form), QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
        form.setText("capacity", "30");
        // A space as thousands separator makes the price unreadable as a whole number; the same
        // amount without it is accepted.
        form.setText("price", "1 000");
        QCOMPARE(failure(form), QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
        form.setText("price", "1000");
        // Capacity and price were read from the room, but they are sent at the top level of the
        // body.
        const QJsonObject body = form.saveBody();
        QCOMPARE(body.value("capacity").toInt(), 30);
        QCOMPARE(body.value("price").toInt(), 1000);
    }

    void rangesOfTheClubDiscount() {
        // The discount's upper bound is 50: 51 throws the same message as a bad capacity or price.
        // The accepted body holds the changed field and nothing else.
        VenueDetailsForm form({{"nextHourDiscount", 10}}, kGaming);
        form.setText("nextHourDiscount", "51");
        QCOMPARE(failure(form), QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
        form.setText("nextHourDiscount", "50");
        QCOMPARE(form.saveBody(), (QJsonObject{{"nextHourDiscount", 50}}));
    }

    void visitFormats() {
        VenueDetailsForm teahouse({{"id", "v"}}, kTeahouse);
        QCOMPARE(teahouse.formats(), (QStringList{"circle", "personal", "couple"}));
        // teahouseFormat() gives an index into the teahouse choice: 0 while circle is selected, 1
        // for "Oilaviy", and -1 in the last case below, where neither circle nor family is on.
        QCOMPARE(teahouse.teahouseFormat(), 0); // circle only
        // Traced: circle, personal, couple loses couple by the toggle. Choice 1 then swaps circle
        // for family and leaves personal alone.
        teahouse.toggleFormat("couple");
        // "Oilaviy" on circle and personal leaves personal and family.
        teahouse.chooseTeahouseFormat(1);
        QCOMPARE(teahouse.formats(), (QStringList{"personal", "family"}));
        QCOMPARE(teahouse.saveBody().value("visitFormats").toArray(),
                 (QJsonArray{"personal", "family"}));

        // The last remaining format cannot be toggled off, so the list stays non-empty. Adding
        // circle afterwards puts it before personal, by the fixed order and not by the order of
        // clicks.
        VenueDetailsForm only({{"visitFormats", QJsonArray{"personal"}}}, kGaming);
        only.toggleFormat("personal");
        QCOMPARE(only.formats(), QStringList{"personal"});
        QCOMPARE(only.teahouseFormat(), -1);
        only.toggleFormat("circle");
        QCOMPARE(only.formats(), (QStringList{"circle", "personal"}));
    }

    void amenityChipsWriteTheSourceLine() {
        VenueDetailsForm form(countryHouse(), kDacha);
        // Read before both edits, so the later check shows that the counter rose across them. In
        // refillOnlyAClean it must stand still when a refill is turned down.
        const int generation = form.generation();
        // Toggling a chip rewrites the whole text: the CRLF endings, the blank line and the
        // trailing newline vanish, and the new name is appended last.
        form.setText("amenities", "Wi-Fi\r\n\r\nSauna\n");
        form.toggleAmenity("Ayvon");
        QCOMPARE(form.text("amenities"), QStringLiteral("Wi-Fi\nSauna\nAyvon"));
        QVERIFY(form.generation() > generation);
        // Toggling a name that is already in the text removes it, and the saved array keeps the
        // order of the remaining lines.
        form.toggleAmenity("Wi-Fi");
        QVERIFY(!form.hasAmenity("Wi-Fi"));
        QCOMPARE(form.saveBody().value("amenities").toArray(), (QJsonArray{"Sauna", "Ayvon"}));
    }

    void arrivalPoint() {
        QJsonObject resort{
            {"arrivalPoint", QJsonObject{{"lat", 41.0}, {"lon", 69.0}, {"label", "Darvoza"}}}};
        VenueDetailsForm removed(resort, kResort);
        // Removal is sent as an explicit null. Leaving the key out would look like an untouched
        // point, because unchanged fields are absent from the body.
        removed.setArrivalPoint(std::nullopt);
        QVERIFY(removed.dirty());
        QCOMPARE(removed.saveBody(), (QJsonObject{{"arrivalPoint", QJsonValue(QJsonValue::Null)}}));

        VenueDetailsForm relabelled(resort, kResort);
        // Changing the label alone resends the stored coordinates with it, since the arrival point
        // is one object in the body.
        relabelled.setArrivalLabel("Avtoturargoh");
        QVERIFY(relabelled.dirty());
        QCOMPARE(
            relabelled.saveBody(),
            (QJsonObject{{"arrivalPoint",
                          QJsonObject{{"lat", 41.0}, {"lon", 69.0}, {"label", "Avtoturargoh"}}}}));
        // A label without a point is no change.
        VenueDetailsForm none({}, kResort);
        none.setArrivalLabel("Avtoturargoh");
        QVERIFY(!none.dirty());
        // One coordinate given as text is enough to yield no point. This is stricter than
        // ownerLocation(), which accepts coordinates as texts.
        QCOMPARE(
            venueArrivalPoint({{"arrivalPoint", QJsonObject{{"lat", "41"}, {"lon", 69}}}}).point,
            std::nullopt);
    }

    // Qt Test pairs this function with refillOnlyAClean by its _data suffix and runs that slot
    // once per row.
    void refillOnlyAClean_data() {
        QTest::addColumn<bool>("edit");
        QTest::newRow("clean") << false;
        QTest::newRow("dirty") << true;
    }
    void refillOnlyAClean() {
        QFETCH(bool, edit);
        VenueDetailsForm form({{"name", "A"}, {"description", "x"}}, kTeahouse);
        if (edit) {
            form.setText("description", "typed");
        }
        const int generation = form.generation();
        // The record differs only in rooms, which gives this form nothing new to show, so refill()
        // returns false and the generation stays the same.
        QVERIFY(!form.refill({{"name", "A"}, {"description", "x"}, {"rooms", QJsonArray{}}}));
        QCOMPARE(form.generation(), generation);
        // A clean form takes the name "B" and returns true. A dirty one returns false and keeps
        // both "A" and the typed description, so the record is taken whole or not at all.
        QCOMPARE(form.refill({{"name", "B"}, {"description", "x"}}), !edit);
        QCOMPARE(form.text("name"), edit ? QStringLiteral("A") : QStringLiteral("B"));
        QCOMPARE(form.text("description"), edit ? QStringLiteral("typed") : QStringLiteral("x"));
    }

    void tabsAndMediaPreview() {
        const QJsonObject resort{{"type", "resort"}};
        // With the same flags a resort has five tabs and a choyxona four: the venue type takes
        // part in the decision beside the three flags.
        QCOMPARE(venueTabs(resort, false, true, true).size(), 5);
        QCOMPARE(venueTabs(resort, true, true, true).last().name, QStringLiteral("Bugun bo‘sh"));
        QCOMPARE(venueTabs(resort, true, false, true).size(), 3);
        QCOMPARE(venueTabs({{"type", "choyxona"}}, false, true, true).size(), 4);

        // The cover photo comes first, then the gallery. A path is joined to the service address,
        // a full https address is kept, and the blank, file: and javascript: entries are dropped.
        const VenueMediaPreview preview = venueMediaPreview(
            {{"photoUrl", "/media/a.jpg"},
             {"galleryUrls", QJsonArray{"", "https://cdn.example.uz/b.jpg", "file:///etc/passwd"}},
             {"videoUrl", "javascript:alert(1)"}},
            "https://api.example.uz/");
        QCOMPARE(preview.photos, (QList<QUrl>{QUrl("https://api.example.uz/media/a.jpg"),
                                              QUrl("https://cdn.example.uz/b.jpg")}));
        QVERIFY(preview.video.isEmpty());
        // The base has no trailing slash here and had one above; both must give a single slash
        // before the path.
        QCOMPARE(venueMediaPreview({{"videoUrl", "/v/clip.mp4"}}, "https://api.example.uz").video,
                 QUrl("https://api.example.uz/v/clip.mp4"));
        QVERIFY(venueMediaPreview({}, "https://api.example.uz").empty());
    }

    void locationAndHeaderRules() {
        QVERIFY(!locationChanged(GeoPoint{41.5, 69.1}, GeoPoint{41.5, 69.1}));
        QVERIFY(locationChanged(GeoPoint{41.5, 69.1}, GeoPoint{41.5, 69.2}));
        // Setting a first point counts as a change, although there is no old point to compare
        // with.
        QVERIFY(locationChanged(std::nullopt, GeoPoint{41.5, 69.1}));
        const QJsonObject open{
            {"rooms", QJsonArray{QJsonObject{{"unavailable", true}}, QJsonObject{}}}};
        // One room not marked unavailable is enough for the QR stand. Being a draft overrules
        // that, and so does having no free room.
        QVERIFY(offersQrStand(open));
        QJsonObject draft = open;
        draft.insert("draft", true);
        QVERIFY(!offersQrStand(draft));
        QVERIFY(!offersQrStand({{"rooms", QJsonArray{QJsonObject{{"unavailable", true}}}}}));
        // Returns its argument, so the expected status lines are the texts as venueStatusLine()
        // hands them to the callback.
        const auto same = [](const QString& s) { return s; };
        QCOMPARE(venueStatusLine({{"publicId", "700100"}}, same),
                 QStringLiteral("9 xonali ID · 700100  ·  Ko‘rinadi"));
        // Without a publicId the ID part and its separator are left out, and the status stands
        // alone.
        QCOMPARE(venueStatusLine({{"archived", true}}, same), QStringLiteral("Arxivda"));
        // Either a "sport" category or a "pc" room makes the discount available, provided that the
        // scope allows it.
        QVERIFY(offersHourDiscount({{"categoryId", "sport"}}, kGaming));
        QVERIFY(offersHourDiscount({{"rooms", QJsonArray{QJsonObject{{"kind", "pc"}}}}}, kGaming));
        QVERIFY(
            !offersHourDiscount({{"rooms", QJsonArray{QJsonObject{{"kind", "pc"}}}}}, kTeahouse));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ManagementVenueDetailsTest)
#include "management_venue_details_test.moc"
