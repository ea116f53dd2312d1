// The location picker against tiles served from a loopback server: tiles load
// once each, a click selects, the wheel zooms keeping the centre; and the QR
// stand's code matches libqrencode's own matrix at every size.
#include "venue/ui/owner_location_picker.h"
#include "venue/ui/venue_qr_stand.h"

#include "loopback_server.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <qrencode.h>

#include <cmath>

namespace {

QByteArray tilePng() {
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    image.fill(QColor(0x9c, 0xc0, 0xf9));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves one PNG for every /tiles/z/x/y and writes down what was asked.
struct TileServer {
    // The route handler captures this and writes into the two lists below, so a started TileServer
    // must stay at its address and outlive the requests made to it.
    LoopbackServer loopback;
    QStringList paths;
    QList<QByteArray> agents;

    bool start() {
        const QByteArray png = tilePng();
        loopback.server().route(
            QStringLiteral("/tiles/<arg>/<arg>/<arg>"),
            [this, png](int z, int x, int y, const QHttpServerRequest& request) {
                paths.append(QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
                for (const auto& [name, value] : request.headers()) {
                    if (name.compare("User-Agent", Qt::CaseInsensitive) == 0) {
                        agents.append(value);
                    }
                }
                QHttpServerResponse response("image/png", png);
                // no-store keeps HTTP caches from answering a repeated request in the server's
                // place, so a tile asked for twice shows up twice in paths.
                response.setHeader("Cache-Control", "no-store");
                return response;
            });
        return loopback.listen();
    }
    QString urlTemplate() const {
        return loopback.url().toString() + QStringLiteral("/tiles/{z}/{x}/{y}");
    }
    // Counts requests by the start of the path. The slash belongs to the prefix: for zoom 1 it is
    // "1/", which "12/5/7" does not match.
    int requestsAt(int zoom) const {
        const QString prefix = QString::number(zoom) + QLatin1Char('/');
        return int(std::count_if(paths.begin(), paths.end(),
                                 [&prefix](const QString& p) { return p.startsWith(prefix); }));
    }
};

// One notch of a common wheel is 120 in angleDelta, so steps 2 sends 240 and -1 sends -120,
// zooming out. sendEvent delivers the event before it returns, so callers can check the zoom
// straight away.
void wheel(QWidget* widget, int steps) {
    const QPointF at = QPointF(widget->rect().center());
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Takes the addresses the program asks the system to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // setUrlHandler finds this slot by the string "open", so a rename here must be repeated there;
    // the compiler will not notice a mismatch.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class OwnerLocationPickerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Compares three counts as the view moves: what the map says it requested, what the server saw
    // in paths, and what tilesShown reports. When they agree, no tile is still on its way, and a
    // later rise means a new request.
    void tilesLoadOnceAndTheWheelZoomsKeepingTheCentre() {
        TileServer tiles;
        QVERIFY(tiles.start());
        QTemporaryDir cache;
        SlippyMap map(tiles.urlTemplate(), cache.path(), nullptr);
        map.resize(600, 500);
        map.setView(GeoPoint{41.31, 69.28}, 12);
        map.show();
        // 600 × 500 pixels need 3 or 4 columns and 2 or 3 rows of tiles.
        QTRY_VERIFY_WITH_TIMEOUT(tiles.requestsAt(12) >= 6 && map.idle() &&
                                     map.tilesShown() == tiles.paths.size() &&
                                     map.requested().size() == tiles.paths.size(),
                                 10000);
        const int shown = tiles.requestsAt(12);
        QVERIFY(!tiles.agents.isEmpty());
        QVERIFY(tiles.agents.first().startsWith("Yolvora-Management/0.4 (+"));

        const GeoPoint centre = map.centre();
        wheel(&map, 1);
        QCOMPARE(map.zoom(), 13);
        QVERIFY(std::abs(map.centre().lat - centre.lat) < 1e-6);
        QVERIFY(std::abs(map.centre().lon - centre.lon) < 1e-6);
        QTRY_VERIFY_WITH_TIMEOUT(
            tiles.requestsAt(13) >= 6 && map.requested().size() == tiles.paths.size(), 10000);
        // Back to 12 and a drag there and back: nothing is asked twice.
        wheel(&map, -1);
        QCOMPARE(map.zoom(), 12);
        // Moves the map by 100 pixels sideways and 50 vertically and back to where it began, so
        // the net shift is zero and a second run passes over the same tiles as the first.
        const auto dragThereAndBack = [&map] {
            QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(300, 250));
            QTest::mouseMove(&map, QPoint(200, 200));
            QTest::mouseMove(&map, QPoint(300, 250));
            QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(300, 250));
        };
        dragThereAndBack();
        // The drag showed a few tiles more; once they are in, doing it again asks for nothing.
        QTRY_VERIFY_WITH_TIMEOUT(map.idle() && map.tilesShown() == tiles.paths.size(), 10000);
        const qsizetype asked = tiles.paths.size();
        QVERIFY(tiles.requestsAt(12) >= shown);
        dragThereAndBack();
        QCoreApplication::processEvents();
        QCOMPARE(tiles.paths.size(), asked);
        // Zooming in and out again asks only for tiles never asked for before.
        wheel(&map, 1);
        wheel(&map, -1);
        QTRY_VERIFY_WITH_TIMEOUT(map.idle() && map.tilesShown() == tiles.paths.size(), 10000);
        QCOMPARE(map.requested().size(), tiles.paths.size());
        // A set drops repeats: two entries of "12/5/7" would leave one in the set against two in
        // the list, and the sizes would differ.
        const QSet<QString> distinct(tiles.paths.begin(), tiles.paths.end());
        QCOMPARE(distinct.size(), tiles.paths.size());
        // Zoom stays within 5..19.
        map.setZoom(30);
        QCOMPARE(map.zoom(), kMaxZoom);
        map.setZoom(1);
        QCOMPARE(map.zoom(), kMinZoom);
    }

    // Walks through the whole choice: nothing selected, a click on the map, zooming by button and
    // wheel, then confirming. The constructor takes no tile address, so the server's is passed
    // through SADORIK_TILE_URL, set before the root and the picker exist.
    void thePickerSelectsOnAClickAndChoosesIt() {
        TileServer tiles;
        QVERIFY(tiles.start());
        qputenv("SADORIK_TILE_URL", tiles.urlTemplate().toUtf8());
        workspace_fixture::Root r;
        OwnerLocationPicker picker(*r.root, std::nullopt, nullptr);
        picker.resize(700, 600);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QVERIFY(driver::visibleLabelTexts(&picker).contains(
            QStringLiteral("Muassasa joylashgan nuqtani xaritada bosing.")));
        QVERIFY(!driver::visibleButton(&picker, QStringLiteral("Nuqtani tanlash"))->isEnabled());
        QCOMPARE(picker.map()->zoom(), 11);
        QTRY_VERIFY_WITH_TIMEOUT(picker.map()->tilesShown() > 0, 10000);

        SlippyMap* map = picker.map();
        // Off the centre by 40 and 30 pixels, so a picker that merely took the middle of the map
        // would fail. The expected point is read before the click, from the view the user clicks
        // on.
        const QPoint at = map->rect().center() + QPoint(40, -30);
        const GeoPoint expected = map->pointAt(at);
        const QDateTime before = r.root->lastTouch();
        QTest::mouseClick(map, Qt::LeftButton, {}, at);
        QVERIFY(r.root->lastTouch() >= before);
        QVERIFY(picker.selected().has_value());
        QVERIFY(std::abs(picker.selected()->lat - expected.lat) < 1e-9);
        // The pin's tip is on the point.
        QVERIFY((map->positionOf(*picker.selected()) - QPointF(at)).manhattanLength() < 1.0);
        QVERIFY(driver::click(&picker, QStringLiteral("Yaqinlashtirish")));
        QCOMPARE(map->zoom(), 12);
        wheel(map, 2);
        QCOMPARE(map->zoom(), 14);
        QVERIFY(driver::click(&picker, QStringLiteral("Nuqtani tanlash")));
        // Two empty optionals would compare equal as well, so the next check makes sure that there
        // is a point.
        QCOMPARE(picker.result(), picker.selected());
        QCOMPARE(picker.result().has_value(), true);
        qunsetenv("SADORIK_TILE_URL");
    }

    void noPositionSourceShowsTheMessage() {
        workspace_fixture::Root r;
        qputenv("SADORIK_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}");
        OwnerLocationPicker picker(*r.root, GeoPoint{41.0, 69.0}, nullptr);
        picker.show();
        QSignalSpy notices(r.root.get(), &OwnerMobile::notice);
        // The test platform has no location service: the one message, the map stays.
        picker.locate();
        QTRY_VERIFY_WITH_TIMEOUT(!picker.locating() && notices.size() == 1, 20000);
        QCOMPARE(notices[0][0].toString(),
                 QStringLiteral("Geopozitsiya aniqlanmadi. Xaritada nuqtani belgilang."));
        // The point given to the constructor counts as selected from the start, and a failed
        // lookup must leave it as it was.
        QCOMPARE(picker.selected(), std::optional<GeoPoint>(GeoPoint{41.0, 69.0}));
        qunsetenv("SADORIK_TILE_URL");
    }

    void theQrCodeIsLibqrencodesMatrix() {
        workspace_fixture::Root r;
        VenueQrStandDialog dialog(*r.root, QStringLiteral("v-bahor"), QStringLiteral("Bahor"),
                                  nullptr);
        const QString link = dialog.link().toString(QUrl::FullyEncoded);
        QVERIFY(link.endsWith(QStringLiteral("/?place=v-bahor")));
        const QByteArray text = link.toUtf8();
        // Version 0 lets libqrencode choose the smallest symbol that holds the text at level M.
        // The result belongs to the caller until QRcode_free below.
        QRcode* reference = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
        QVERIFY(reference != nullptr);
        const int modules = reference->width;
        // The saved PNG: 32 pixels a module, four modules of white around.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stand.png"));
        QVERIFY(dialog.savePng(path));
        const QImage image(path);
        QCOMPARE(image.width(), (modules + 8) * 32);
        for (int y = -4; y < modules + 4; ++y) {
            for (int x = -4; x < modules + 4; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < modules && y < modules;
                // data is stored row by row, one byte a module, and its lowest bit means dark.
                // Testing inside first keeps the index from running outside the array for the
                // margin, where x or y is -4 to -1 or past the last module.
                const bool dark = inside && (reference->data[y * modules + x] & 1);
                // Samples the middle of each 32-pixel module, away from the edges: x = -4 reads
                // column 16, x = 0 reads column 4 * 32 + 16 = 144.
                const QRgb pixel = image.pixel((x + 4) * 32 + 16, (y + 4) * 32 + 16);
                QCOMPARE(qGray(pixel) < 128, dark);
            }
        }
        // The view on screen draws the same modules.
        const QImage shown = dialog.code()->grab().toImage();
        // A width of 220 also shows that the grab has one pixel for each logical pixel, which the
        // coordinates below depend on.
        QCOMPARE(shown.width(), 220);
        const QrMatrix& m = dialog.code()->matrix();
        QCOMPARE(m.size, modules);
        // A module gets whole pixels, and the rest is split evenly around the code. With 29
        // modules: 194 / 29 is 6.69, so a module is 6 pixels, the code takes 174, and offset is
        // (220 - 174) / 2 = 23; the first sample falls at 26.
        const double module = std::floor((220.0 - 26) / modules);
        const double offset = (220 - module * modules) / 2;
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                const QRgb pixel =
                    shown.pixel(int(offset + (x + 0.5) * module), int(offset + (y + 0.5) * module));
                QCOMPARE(qGray(pixel) < 128, bool(reference->data[y * modules + x] & 1));
            }
        }
        QRcode_free(reference);
        dialog.copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);

        // "PNG / chop etish" opens the stand page: the same link on /qr-stand.html.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        dialog.openStand();
        // The handlers go before the comparisons: a failing QCOMPARE leaves the function, and a
        // handler still registered would point at a destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.first().path(), QStringLiteral("/qr-stand.html"));
        QCOMPARE(catcher.opened.first().query(), QStringLiteral("place=v-bahor"));
    }
};

QTEST_MAIN(OwnerLocationPickerTest)
#include "owner_location_picker_test.moc"
