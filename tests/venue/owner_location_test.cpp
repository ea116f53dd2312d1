// Reading a venue's location, the public links, and the Web Mercator tile
// arithmetic of the map.
#include "venue/owner_location.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>

class OwnerLocationTest : public QObject {
    Q_OBJECT

private slots:
    void ownerLocation_data() {
        QTest::addColumn<QJsonObject>("venue");
        QTest::addColumn<bool>("has");
        QTest::newRow("numbers") << QJsonObject{{"lat", 41.3}, {"lon", 69.2}} << true;
        // Coordinates may arrive as texts, and spaces around them are ignored.
        QTest::newRow("texts") << QJsonObject{{"lat", "41.3"}, {"lon", " 69.2 "}} << true;
        // Latitude is limited to 90 and longitude to 180 either way; this row and the next lie one
        // degree outside.
        QTest::newRow("lat 91") << QJsonObject{{"lat", "91"}, {"lon", "69"}} << false;
        QTest::newRow("lon -181") << QJsonObject{{"lat", 1}, {"lon", -181}} << false;
        // A pair of zeros means that no location was entered. A single zero is a real coordinate,
        // as the next row shows.
        QTest::newRow("0, 0") << QJsonObject{{"lat", "0"}, {"lon", "0"}} << false;
        QTest::newRow("0 and 10") << QJsonObject{{"lat", 0}, {"lon", 10}} << true;
        QTest::newRow("missing lon") << QJsonObject{{"lat", 41.3}} << false;
        QTest::newRow("words") << QJsonObject{{"lat", "north"}, {"lon", "69"}} << false;
        // QString's number parsing accepts "inf" as infinity, so a successful parse alone does not
        // make a coordinate valid.
        QTest::newRow("infinite") << QJsonObject{{"lat", "inf"}, {"lon", "69"}} << false;
    }
    void ownerLocation() {
        QFETCH(QJsonObject, venue);
        QFETCH(bool, has);
        // The leading :: is needed because this slot has the same name as the function and hides
        // it inside the class.
        QCOMPARE(::ownerLocation(venue).has_value(), has);
    }

    void placeLinks() {
        // The path and query of the service address are dropped. The & in the id becomes %26,
        // since a bare one would end the place parameter early.
        const QUrl link =
            placeLink(QStringLiteral("v-a&b c"), QStringLiteral("https://api.example.uz/x?y=1"));
        QCOMPARE(link.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://api.example.uz/?place=v-a%26b%20c"));
        // The stand link changes the path and carries the place query over, still encoded.
        QCOMPARE(qrStandLink(link).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://api.example.uz/qr-stand.html?place=v-a%26b%20c"));
    }

    void requestIds() {
        const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString id = newRequestId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops duplicates, so a size of 50 means that all 50 ids differ.
        QCOMPARE(seen.size(), 50);
    }

    void knownPointsLandInTheirTiles_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("tileX");
        QTest::addColumn<int>("tileY");
        QTest::addColumn<double>("pixelX");
        QTest::addColumn<double>("pixelY");
        // Computed apart from the program (spherical Mercator, zoom 16).
        QTest::newRow("Tashkent") << 41.311081 << 69.240562 << 45372 << 24495 << 220.068 << 240.047;
        // The -1 values mean that no pixel position is given; the slot then checks the tile
        // numbers and the way back.
        QTest::newRow("London") << 51.5074 << -0.1278 << 32744 << 21792 << -1.0 << -1.0;
    }
    void knownPointsLandInTheirTiles() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, tileX);
        QFETCH(int, tileY);
        QFETCH(double, pixelX);
        QFETCH(double, pixelY);
        // At zoom 16 the world is 65536 tiles wide. For Tashkent, (69.240562 + 180) / 360 * 65536
        // = 45372.86, so the tile is 45372 and the point lies 0.86 of a tile, about 220 pixels,
        // into it.
        const QPointF world = worldPixel(GeoPoint{lat, lon}, 16);
        QCOMPARE(int(std::floor(world.x() / kTileSize)), tileX);
        QCOMPARE(int(std::floor(world.y() / kTileSize)), tileY);
        if (pixelX >= 0) {
            QVERIFY(std::abs(std::fmod(world.x(), kTileSize) - pixelX) < 0.01);
            QVERIFY(std::abs(std::fmod(world.y(), kTileSize) - pixelY) < 0.01);
        }
        // The inverse must return the starting point within a billionth of a degree, so converting
        // back and forth does not shift a marker visibly.
        const GeoPoint back = pointAtPixel(world, 16);
        QVERIFY(std::abs(back.lat - lat) < 1e-9);
        QVERIFY(std::abs(back.lon - lon) < 1e-9);
    }

    void tilesCoverTheViewFromTheCentreOut() {
        // The centre is the middle of tile 3, 2. A 512-pixel view reaches one tile each way, from
        // 2.5 to 4.5 across and 1.5 to 3.5 down, which touches three columns and three rows.
        const QPointF centre(3.5 * kTileSize, 2.5 * kTileSize);
        const QList<TileId> tiles = tilesCovering(centre, 512, 512, 5);
        QCOMPARE(tiles.first(), (TileId{5, 3, 2}));
        QCOMPARE(tiles.size(), 9);
        QCOMPARE(QSet<TileId>(tiles.begin(), tiles.end()).size(), 9);
        // Sideways the world wraps; above the top there is nothing.
        const QList<TileId> edge = tilesCovering(QPointF(10, 10), 256, 256, 5);
        // The view starts left of the world's edge, in column -1. At zoom 5 there are 32 columns,
        // so -1 becomes 31, while row -1 is left out.
        QVERIFY(edge.contains(TileId{5, 31, 0}));
        for (const TileId& t : edge) {
            QVERIFY(t.y >= 0 && t.x >= 0 && t.x < 32);
        }
        QCOMPARE(tileUrl(QStringLiteral("https://t/{z}/{x}/{y}.png"), TileId{16, 45372, 24495}),
                 QUrl(QStringLiteral("https://t/16/45372/24495.png")));
    }

    void tileServerFromTheEnvironment() {
        qputenv("SADORIK_TILE_URL", "http://127.0.0.1:1/{z}/{x}/{y}.png");
        QCOMPARE(tileUrlTemplate(), QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"));
        // With the variable unset, the fallback template must still have a zoom placeholder for
        // tileUrl() to fill in.
        qunsetenv("SADORIK_TILE_URL");
        QVERIFY(tileUrlTemplate().contains(QStringLiteral("{z}")));
        // This variable stays set for the rest of the process, so a slot added after this one
        // would see it.
        qputenv("SADORIK_SERVICE_URL", "https://api.example.uz");
        QCOMPARE(mapUserAgent(), QByteArray("Yolvora-Management/0.4 (+https://api.example.uz)"));
    }
};

// The map arithmetic uses QPointF and QUrl but no widgets, so no GUI application is started.
QTEST_GUILESS_MAIN(OwnerLocationTest)
#include "owner_location_test.moc"
