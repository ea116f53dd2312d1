// The set-up of a new venue: the form shaped by the category's base, the
// ranges per base and the body sent.
#include "core/api.h"
#include "venue/management_venue_setup.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

namespace {

// Builds one category per base with ids derived from it: "gaming" gives the id "cat-gaming" and
// the name "GAMING". The order matters, since open() picks the first entry, choyxona.
QList<QJsonObject> categories() {
    const char* bases[] = {"choyxona", "dacha", "resort", "gaming", "sport", "entertainment"};
    QList<QJsonObject> out;
    for (const char* b : bases) {
        const QString base = QString::fromLatin1(b);
        out.append({{"id", "cat-" + base}, {"name", base.toUpper()}, {"base", base}});
    }
    return out;
}

// Gives a form that venueSetupBody() accepts for the bases used here: the capacity is the "10" set
// by open(), and the point, name and price are filled in. The name has outer spaces so that
// trimming can be seen. Each call opens a new form and so draws a new requestId.
VenueSetupForm formFor(const QString& base) {
    VenueSetupForm form = VenueSetupForm::open(categories());
    form.categoryId = "cat-" + base;
    form.point = GeoPoint{41.3, 69.2};
    form.values.insert("name", " Yangi joy ");
    form.values.insert("price", "100000");
    return form;
}

// An empty result means the body was built without a ValidationError. Otherwise it is the message
// of the first check that failed.
QString failure(const VenueSetupForm& form) {
    try {
        venueSetupBody(form);
    } catch (const ValidationError& e) {
        return e.message;
    }
    return {};
}

} // namespace

class ManagementVenueSetupTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheFirstCategoryWithOneRequestId() {
        const VenueSetupForm form = VenueSetupForm::open(categories());
        QCOMPARE(form.categoryId, QStringLiteral("cat-choyxona"));
        QCOMPARE(form.values.value("capacity").toString(), QStringLiteral("10"));
        // The id has the UUID layout in lower-case hex without braces. That is 32 digits and 4
        // hyphens, the 36 characters checked below.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(form.requestId)
                    .hasMatch());
        // Opening the form again draws another id, so the id belongs to one opened form and not to
        // the list of categories.
        QVERIFY(VenueSetupForm::open(categories()).requestId != form.requestId);
        // Every attempt of one dialog sends the same id.
        QCOMPARE(venueSetupBody(formFor("sport")).value("requestId").toString().size(), 36);
        // One form object is turned into a body twice. The id is fixed when the form opens, so a
        // repeated attempt carries the same one.
        VenueSetupForm again = formFor("sport");
        QCOMPARE(venueSetupBody(again).value("requestId"),
                 venueSetupBody(again).value("requestId"));
    }

    void capacityRangesPerBase_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<bool>("accepted");
        // The rows come in pairs around each upper bound: 50 for gaming, 30 for a dacha and 500
        // for a teahouse, each followed by the first refused value.
        QTest::newRow("gaming 50") << "gaming"
                                   << "50" << true;
        QTest::newRow("gaming 51") << "gaming"
                                   << "51" << false;
        QTest::newRow("dacha 30") << "dacha"
                                  << "30" << true;
        QTest::newRow("dacha 31") << "dacha"
                                  << "31" << false;
        QTest::newRow("teahouse 500") << "choyxona"
                                      << "500" << true;
        QTest::newRow("teahouse 501") << "choyxona"
                                      << "501" << false;
        QTest::newRow("zero") << "sport"
                              << "0" << false;
        // The text must be a whole number: "2.5" is refused instead of being rounded to 2 or 3.
        QTest::newRow("fraction") << "sport"
                                  << "2.5" << false;
    }
    void capacityRangesPerBase() {
        QFETCH(QString, base);
        QFETCH(QString, capacity);
        QFETCH(bool, accepted);
        VenueSetupForm form = formFor(base);
        // The capacity is set as text, as a user would type it, and is parsed when the body is
        // built.
        form.values.insert("capacity", capacity);
        QCOMPARE(failure(form),
                 accepted ? QString() : QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
    }

    void noPointIsRefusedFirst() {
        VenueSetupForm form = formFor("gaming");
        // Both the point and the capacity are wrong here, so the message shows which check runs
        // first.
        form.point.reset();
        form.values.insert("capacity", "999"); // the point is checked before the numbers
        QCOMPARE(failure(form), QStringLiteral("Xaritada nuqtani tanlang."));
    }

    void countryHouseBody() {
        VenueSetupForm form = formFor("dacha");
        // A dacha has no separate room name. The text stays in the form's values but does not
        // reach the body.
        form.values.insert("roomName", "typed before switching");
        form.values.insert("roomCount", "4");
        // A blank and a zero differ: the blank floorArea is left out of propertyDetails, while
        // bathrooms "0" is sent as the number 0.
        form.values.insert("floorArea", " ");
        form.values.insert("bathrooms", "0");
        // Amenities are sent in the order they were switched on, here Sauna before Wi-Fi.
        form.toggleAmenity("Sauna");
        form.toggleAmenity("Wi-Fi");
        const QJsonObject body = venueSetupBody(form);
        QCOMPARE(body.value("roomName").toString(), QString());
        QVERIFY(!body.contains("roomKind"));
        QCOMPARE(body.value("name").toString(), QStringLiteral("Yangi joy"));
        QCOMPARE(body.value("amenities").toArray(), (QJsonArray{"Sauna", "Wi-Fi"}));
        QCOMPARE(body.value("propertyDetails").toObject(),
                 (QJsonObject{{"roomCount", 4}, {"bathrooms", 0}}));
        QCOMPARE(body.value("lat").toDouble(), 41.3);
        // Unlike bathrooms, roomCount has to be at least 1.
        form.values.insert("roomCount", "0");
        QCOMPARE(failure(form), QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
        // The keys go in the order the service reads them.
        const QByteArray json =
            api::encodeBody(venueSetupBody(formFor("resort")), venueSetupOrder());
        QVERIFY(json.startsWith("{\"requestId\":"));
        QVERIFY(json.indexOf("\"categoryId\"") < json.indexOf("\"name\""));
        // QJsonObject keeps its keys sorted, which would put "capacity" before "lon". The opposite
        // order shows that encodeBody() follows the list it is given.
        QVERIFY(json.indexOf("\"lon\"") < json.indexOf("\"capacity\""));
    }

    void kindsAndLabelsFollowTheBase() {
        VenueSetupForm form = formFor("resort");
        // No kind was chosen, so the base's default, "room", is sent.
        QCOMPARE(venueSetupBody(form).value("roomKind").toString(), QStringLiteral("room"));
        QCOMPARE(form.roomNameLabel(), QStringLiteral("Xona nomi"));
        QCOMPARE(form.priceLabel(), QStringLiteral("Bir kecha narxi"));
        form.setKind("cottage");
        QCOMPARE(venueSetupBody(form).value("roomKind").toString(), QStringLiteral("cottage"));
        // The chosen "cottage" is not a gaming kind. After the switch the body falls back to "pc"
        // instead of sending the stale choice, and the labels change with the base.
        form.categoryId = "cat-gaming";
        QCOMPARE(form.kindLabel(), QStringLiteral("O‘rin turi"));
        QCOMPARE(venueSetupBody(form).value("roomKind").toString(), QStringLiteral("pc"));
        QCOMPARE(form.roomNameLabel(), QStringLiteral("O‘rin nomi"));
        QCOMPARE(form.priceLabel(), QStringLiteral("Narx (so‘m)"));
    }

    void switchingToATeahouseKeepsButDoesNotSendAmenities() {
        VenueSetupForm form = formFor("resort");
        form.toggleAmenity("Ayvon");
        // Switching the category filters the body, not the form. The chosen amenity stays in
        // form.amenities and is sent again once the category returns to the resort.
        form.categoryId = "cat-choyxona";
        const QJsonObject body = venueSetupBody(form);
        QVERIFY(!body.contains("amenities"));
        QVERIFY(!body.contains("roomKind"));
        QCOMPARE(form.amenities, QStringList{"Ayvon"});
        form.categoryId = "cat-resort";
        QCOMPARE(venueSetupBody(form).value("amenities").toArray(), QJsonArray{"Ayvon"});
    }
};

// The set-up logic needs no widgets, so the slots run under a QCoreApplication.
QTEST_GUILESS_MAIN(ManagementVenueSetupTest)
#include "management_venue_setup_test.moc"
