// Rooms, places and dishes of the demo service over real HTTP: created with
// the service's ids, changed, closed, deleted, their photos stored as JPEG and
// served under /media, and the rules the client checks enforced here too.

#include "demo_service.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QTest>

namespace {

// Walks the venues of a dashboard body, then the named array ("rooms" or "menu") of the matching
// one, and returns a copy of the item. A missing venue, collection or id, and an empty dashboard,
// give the same empty object, which is why callers test isEmpty() after a delete.
QJsonObject findItem(const QJsonObject& dashboard, const QString& venueId,
                     const QString& collection, const QString& id) {
    for (const QJsonValue& v : dashboard.value(QStringLiteral("venues")).toArray()) {
        if (v.toObject().value(QStringLiteral("id")).toString() != venueId) {
            continue;
        }
        for (const QJsonValue& item : v.toObject().value(collection).toArray()) {
            if (item.toObject().value(QStringLiteral("id")).toString() == id) {
                return item.toObject();
            }
        }
    }
    return {};
}

// Encodes a single-colour image in memory. The bytes array is declared before the buffer that
// points to it, so it outlives that buffer, and the buffer must be open for writing before the
// writer uses it.
QByteArray jpegOf(int width, int height, int quality = 80) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// Gives a well-formed image in a format the photo field refuses, so the refusal it triggers
// concerns the format and not damaged data.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The slots share one DemoService, and Qt Test calls them in the order of declaration, so whatever
// a slot stores and does not delete is there for the slots after it. Changes go out through
// service.call() and are mostly checked through a fresh dashboard(), so the assertions rest on
// what the service stored and not on its reply to the change.
class CatalogServiceTest : public QObject {
    Q_OBJECT

    DemoService service;
    // Session token of the demo owner, filled once by initTestCase() and passed as the last
    // argument of call(). An empty token counts as not signed in and gets 401.
    QString owner;

    // Asks the service again on each call, so a result is not reused across a change. A status
    // other than 200 becomes an empty object, in which findItem() finds nothing.
    QJsonObject dashboard() {
        const auto r = service.call("GET", QStringLiteral("dashboard"), {}, owner);
        return r.status == 200 ? r.body : QJsonObject();
    }

private Q_SLOTS:
    // Qt Test runs this first and skips the other slots if a check here fails, so they can rely on
    // a running service and a non-empty owner token.
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        owner = service.signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        QVERIFY(!owner.isEmpty());
    }

    void seededItemsCarryServedPhotos() {
        const QJsonObject room = findItem(dashboard(), "v-bahor", "rooms", "r-bahor-t1");
        const QString url = room.value("photoUrl").toString();
        QVERIFY(url.startsWith("/media/"));
        // photoUrl is a path such as /media/..., so it has to be resolved against the service's
        // base URL before it can be fetched. No token is passed here, unlike in the call() below.
        const auto page = service.request("GET", service.url().resolved(QUrl(url)));
        QCOMPARE(page.status, 200);
        QImage image;
        QVERIFY(image.loadFromData(page.raw, "JPEG"));
        const auto stored = service.call("GET", "venues/v-bahor/rooms/r-bahor-t1/photo", {}, owner);
        QCOMPARE(stored.status, 200);
        // The photo route returns Base64 inside JSON while the media address returns raw bytes.
        // Comparing them after decoding shows that both lead to the same stored picture.
        QCOMPARE(QByteArray::fromBase64(stored.body.value("photo").toString().toLatin1()),
                 page.raw);
        QVERIFY(!findItem(dashboard(), "v-bahor", "menu", "m-osh")
                     .value("photoUrl")
                     .toString()
                     .isEmpty());
        QCOMPARE(service.request("GET", service.url().resolved(QUrl("/media/0000.jpg"))).status,
                 404);
    }

    // Takes one new room through create, edit, close, photo and delete, reading it back after the
    // steps. It works on a room of its own and removes it, so the seeded rooms of v-zomin stay as
    // they were.
    void roomLifeCycle() {
        const auto created = service.call(
            "POST", "venues/v-zomin/rooms",
            {{"name", "  Oilaviy xona  "}, {"price", 700000}, {"kind", "suite"}, {"capacity", 4}},
            owner);
        QCOMPARE(created.status, 201);
        // The request carries no id; the service picks one and returns it, and the later paths are
        // built from it.
        const QString id = created.body.value("id").toString();
        QVERIFY(id.startsWith("r-"));
        QJsonObject room = findItem(dashboard(), "v-zomin", "rooms", id);
        // Spaces around the name are cut before storing, while the one between the two words
        // stays.
        QCOMPARE(room.value("name").toString(), QStringLiteral("Oilaviy xona"));
        // A missing key also reads as false, so this passes whether a new room carries the flag or
        // leaves it out.
        QCOMPARE(room.value("unavailable").toBool(), false);

        // null and 0 are different values here: weekdayAfter is null and weekendBefore is 0. The
        // whole object is compared after the save, so dropping the null or turning it into 0 would
        // fail the test.
        const QJsonObject tariffs{{"cutoff", "16:00"},
                                  {"weekdayBefore", 500000},
                                  {"weekdayAfter", QJsonValue::Null},
                                  {"weekendBefore", 0},
                                  {"weekendAfter", 900000}};
        QCOMPARE(service
                     .call("PATCH", "venues/v-zomin/rooms/" + id,
                           {{"price", 800000}, {"tariffs", tariffs}}, owner)
                     .status,
                 200);
        room = findItem(dashboard(), "v-zomin", "rooms", id);
        QCOMPARE(room.value("price").toInt(), 800000);
        QCOMPARE(room.value("tariffs").toObject(), tariffs);
        // PATCH changes the fields it is sent and keeps the rest: the name was not in the body and
        // must survive the new price and tariffs.
        QCOMPARE(room.value("name").toString(), QStringLiteral("Oilaviy xona"));

        QCOMPARE(service.call("PATCH", "venues/v-zomin/rooms/" + id, {{"unavailable", true}}, owner)
                     .status,
                 200);
        QCOMPARE(findItem(dashboard(), "v-zomin", "rooms", id).value("unavailable").toBool(), true);

        // A photo goes in as Base64 JPEG, comes back at its address and goes with "".
        const QByteArray jpeg = jpegOf(64, 48);
        QCOMPARE(service
                     .call("PATCH", "venues/v-zomin/rooms/" + id,
                           {{"photo", QString::fromLatin1(jpeg.toBase64())}}, owner)
                     .status,
                 200);
        // The address is kept in a variable because photoUrl disappears from the room once the
        // photo is removed, and the old address is still needed to check for 404.
        const QString url =
            findItem(dashboard(), "v-zomin", "rooms", id).value("photoUrl").toString();
        // Compares bytes, not pixels: the service has to hand back the JPEG as it was sent, and
        // encoding it again could change it.
        QCOMPARE(service.request("GET", service.url().resolved(QUrl(url))).raw, jpeg);
        QCOMPARE(service.call("PATCH", "venues/v-zomin/rooms/" + id, {{"photo", ""}}, owner).status,
                 200);
        QVERIFY(!findItem(dashboard(), "v-zomin", "rooms", id).contains("photoUrl"));
        QCOMPARE(service.request("GET", service.url().resolved(QUrl(url))).status, 404);
        // The photo route is read for its text alone: an empty photo and an absent one both pass.
        QCOMPARE(service.call("GET", "venues/v-zomin/rooms/" + id + "/photo", {}, owner)
                     .body.value("photo")
                     .toString(),
                 QString());

        QCOMPARE(service.call("DELETE", "venues/v-zomin/rooms/" + id, {}, owner).status, 200);
        QVERIFY(findItem(dashboard(), "v-zomin", "rooms", id).isEmpty());
        // A second delete finds nothing and answers 404, so a client repeating the request sees a
        // different status from the first time.
        QCOMPARE(service.call("DELETE", "venues/v-zomin/rooms/" + id, {}, owner).status, 404);
    }

    // Qt Test runs refusals() once for each row. The values of a row must follow the order and
    // types of the columns, and the column names must match those in QFETCH.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        const QJsonObject base{{"name", "X"}, {"price", 1000}, {"kind", "pc"}, {"capacity", 1}};
        // Copies base and sets one field, replacing it or, for "photo", adding it. Each v-arena
        // row that expects 422 therefore differs from base in a single field, which ties the
        // refusal to that field.
        auto with = [&](const char* key, const QJsonValue& value) {
            QJsonObject b = base;
            b.insert(QString::fromLatin1(key), value);
            return b;
        };
        QTest::newRow("blank name")
            << QByteArray("POST") << "venues/v-arena/rooms" << with("name", "   ") << 422;
        // The capacity limit is not one number for every kind: 51 is refused for a pc, while
        // presentForeignKindStays() saves 500 for a tapchan.
        QTest::newRow("pc capacity 51")
            << QByteArray("POST") << "venues/v-arena/rooms" << with("capacity", 51) << 422;
        // One above 1 000 000 000, the smallest whole price past the limit named in the row.
        QTest::newRow("price above a billion")
            << QByteArray("POST") << "venues/v-arena/rooms" << with("price", 1000000001.0) << 422;
        // The same kind is accepted for v-bahor in presentForeignKindStays(), so whether a kind is
        // valid depends on the venue.
        QTest::newRow("kind of another type")
            << QByteArray("POST") << "venues/v-arena/rooms" << with("kind", "tapchan") << 422;
        QTest::newRow("photo not Base64")
            << QByteArray("POST") << "venues/v-arena/rooms" << with("photo", "***") << 422;
        QTest::newRow("photo a PNG")
            << QByteArray("POST") << "venues/v-arena/rooms"
            << with("photo", QString::fromLatin1(pngOf(8, 8).toBase64())) << 422;
        // The zero bytes follow a complete JPEG, so the data still begins as a proper picture.
        // Decoded, it is 1 048 576 bytes plus the length of the small image, which is just over
        // the limit.
        QTest::newRow("photo over 1 MiB")
            << QByteArray("POST") << "venues/v-arena/rooms"
            << with("photo",
                    QString::fromLatin1((jpegOf(8, 8) + QByteArray(1024 * 1024, '\0')).toBase64()))
            << 422;
        // A unit made of a space counts as missing, as a blank name does.
        QTest::newRow("dish without unit")
            << QByteArray("POST") << "venues/v-bahor/menu"
            << QJsonObject{{"name", "Non"}, {"price", 5000}, {"unit", " "}} << 422;
        QTest::newRow("menu outside a teahouse")
            << QByteArray("POST") << "venues/v-zomin/menu"
            << QJsonObject{{"name", "Non"}, {"price", 5000}, {"unit", "dona"}} << 422;
        QTest::newRow("unknown room") << QByteArray("PATCH") << "venues/v-arena/rooms/r-none"
                                      << QJsonObject{{"price", 1}} << 404;
        // Another owner's venue answers 404, the same as an unknown room, so the reply does not
        // tell whether the venue exists. 403 is for staff who have a role there without the right.
        QTest::newRow("another owner's venue")
            << QByteArray("POST") << "venues/v-navruz/rooms" << base << 404;
    }
    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        const int rooms = dashboard().value("venues").toArray().size();
        const auto answer = service.call(method, path, body, owner);
        QCOMPARE(answer.status, status);
        // A refusal must also carry a text in "error", not just a status.
        QVERIFY(!answer.body.value("error").toString().isEmpty());
        QCOMPARE(dashboard().value("venues").toArray().size(), rooms);
    }

    void presentForeignKindStays() {
        // A teahouse room whose kind the teahouse table lacks keeps it on save.
        const auto created = service.call(
            "POST", "venues/v-bahor/rooms",
            {{"name", "Eski"}, {"price", 0}, {"kind", "tapchan"}, {"capacity", 2}}, owner);
        QCOMPARE(created.status, 201);
        const QString id = created.body.value("id").toString();
        // The kind is checked on PATCH as well as on creation, so a room cannot be moved to a kind
        // its venue does not accept.
        QCOMPARE(service.call("PATCH", "venues/v-bahor/rooms/" + id, {{"kind", "cottage"}}, owner)
                     .status,
                 422);
        QCOMPARE(service
                     .call("PATCH", "venues/v-bahor/rooms/" + id,
                           {{"kind", "tapchan"}, {"capacity", 500}}, owner)
                     .status,
                 200);
    }

    // Here the photo goes in with the creating request, whereas roomLifeCycle() adds it later by
    // PATCH.
    void dishLifeCycle() {
        const auto created =
            service.call("POST", "venues/v-bahor/menu",
                         {{"name", " Manti "},
                          {"price", 30000},
                          {"unit", " porsiya "},
                          {"photo", QString::fromLatin1(jpegOf(32, 32).toBase64())}},
                         owner);
        QCOMPARE(created.status, 201);
        const QString id = created.body.value("id").toString();
        QVERIFY(id.startsWith("m-"));
        QJsonObject dish = findItem(dashboard(), "v-bahor", "menu", id);
        QCOMPARE(dish.value("name").toString(), QStringLiteral("Manti"));
        QCOMPARE(dish.value("unit").toString(), QStringLiteral("porsiya"));
        QVERIFY(dish.value("photoUrl").toString().startsWith("/media/"));
        QCOMPARE(
            service.call("PATCH", "venues/v-bahor/menu/" + id, {{"price", 32000}}, owner).status,
            200);
        dish = findItem(dashboard(), "v-bahor", "menu", id);
        QCOMPARE(dish.value("price").toInt(), 32000);
        // A price change without a "photo" key must leave the picture alone; removal takes an
        // explicit empty string.
        QVERIFY(dish.value("photoUrl").toString().startsWith("/media/"));
        QCOMPARE(service.call("DELETE", "venues/v-bahor/menu/" + id, {}, owner).status, 200);
        QVERIFY(findItem(dashboard(), "v-bahor", "menu", id).isEmpty());
    }

    // One staff login holds different roles in different venues, so the same kind of request
    // succeeds at one and gets 403 at the other. A missing token gives 401 instead.
    void staffNeedBothEditRights() {
        const QString manager =
            service.signIn(QStringLiteral("menejer"), QStringLiteral("menejer12345"), true);
        QVERIFY(!manager.isEmpty());
        // Manager at Bahor, cashier at Cyber Arena.
        QCOMPARE(
            service.call("PATCH", "venues/v-bahor/rooms/r-bahor-t2", {{"price", 125000}}, manager)
                .status,
            200);
        QCOMPARE(service.call("PATCH", "venues/v-arena/rooms/r-arena-pc1", {{"price", 1}}, manager)
                     .status,
                 403);
        QCOMPARE(service.call("PATCH", "venues/v-bahor/rooms/r-bahor-t2", {{"price", 1}}, QString())
                     .status,
                 401);
    }
};

QTEST_MAIN(CatalogServiceTest)
#include "catalog_test.moc"
