// The media tab against a loopback service, driven as a user would: the
// 16-photo limit with replacing still open, "make main", undecodable photos,
// and the player's download: a refused clip shows "Video ochilmadi." and
// retries on a tap, and no "sadorik-video-" folder outlives a failed
// download, a released player or a closed panel.
#include "venue/ui/venue_media_view.h"
#include "venue/ui/venue_video_view.h"

#include "loopback_server.h"
#include "task_wait.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace workspace_fixture;

namespace {

QString jpegBase64(QColor color) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return QString::fromLatin1(bytes.toBase64());
}

// Finds a tile by its place in the layout of mediaTiles, which follows the order of the photos.
// Gives null when there is no such container, no item at that index or no widget in it.
QWidget* tileAt(QWidget* panel, int index) {
    auto* tiles = panel->findChild<QWidget*>("mediaTiles");
    QLayoutItem* item = tiles ? tiles->layout()->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

// Tells the tile's buttons apart by tooltip. Null also means that the button is not offered, which
// a test relies on for the first tile.
QToolButton* tileButton(QWidget* panel, int index, const QString& tooltip) {
    QWidget* tile = tileAt(panel, index);
    if (!tile) {
        return nullptr;
    }
    for (auto* button : tile->findChildren<QToolButton*>()) {
        if (button->toolTip() == tooltip) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

// Each test fills the fields the routes answer from, then calls panel(), which builds a new
// server, root and panel. The panel is a local of the test and is built on the root, so it must go
// before cleanup() drops the root.
class VenueMediaViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp; // the system's temporary folder for this test
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Root> m_fixture;
    QJsonObject m_record;
    int m_clipRequests = 0;
    // Read when a request comes in, so a test can turn a refusal into a download between two taps
    // without a new server.
    int m_clipStatus = 404;
    QByteArray m_clip;
    QByteArray m_clipAuthorization;

    // Looks at the disk itself rather than asking the player, so a forgotten folder shows up
    // whatever the program believes. It works because initTestCase() makes m_temp the temporary
    // folder.
    QStringList videoFolders() const {
        return QDir(m_temp.path())
            .entryList({"sadorik-video-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Order matters: the server must be listening before its address is known, the address goes
    // into the environment before Root is built, and the token is set before the panel exists.
    // Returns null if the server cannot listen; otherwise the panel comes back once it has stopped
    // loading.
    std::unique_ptr<ManagementVenueMedia> panel() {
        m_server = std::make_unique<LoopbackServer>();
        m_server->server().route("/api/owner/venues/v1/photos", [this](const QHttpServerRequest&) {
            return QHttpServerResponse(m_record);
        });
        m_server->server().route(
            "/api/owner/venues/v1/clip.mp4", [this](const QHttpServerRequest& r) {
                ++m_clipRequests;
                m_clipAuthorization = r.value("Authorization");
                if (m_clipStatus != 200) {
                    return QHttpServerResponse("application/json", "{}",
                                               QHttpServerResponse::StatusCode(m_clipStatus));
                }
                return QHttpServerResponse("video/mp4", m_clip);
            });
        if (!m_server->listen()) {
            return nullptr;
        }
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
        m_fixture = std::make_unique<Root>();
        m_fixture->root->setToken("tok");
        auto shown = std::make_unique<ManagementVenueMedia>(*m_fixture->root,
                                                            QJsonObject{{"id", "v1"}}, nullptr);
        shown->resize(900, 900);
        shown->show();
        ManagementVenueMedia* p = shown.get();
        processEventsUntil([p] { return !p->loading(); }, "the media record");
        return shown;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        // m_temp already exists in the former temporary folder; from here QDir::tempPath() leads
        // into it. canonicalPath() resolves symbolic links, so that the two sides can be compared
        // as text.
        qputenv("TMPDIR", m_temp.path().toUtf8());
        QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
    }

    // Runs after every test, failed ones too. The root goes before the server it talks to.
    // m_record and m_clip keep their values, so a test must set what it uses; the last line checks
    // that no clip folder is left.
    void cleanup() {
        m_fixture.reset();
        m_server.reset();
        m_clipRequests = 0;
        m_clipStatus = 404;
        QCOMPARE(videoFolders(), QStringList());
    }

    void sixteenPhotos() {
        QStringList photos;
        for (int i = 0; i < 15; ++i) {
            // Hues of 0 to 280 in steps of 20 give 15 different strings, so that moves within the
            // list can be told by comparing them.
            photos.append(jpegBase64(QColor::fromHsv(i * 20, 200, 200)));
        }
        // A JPEG cut short after its first marker: no codec can read it.
        photos.insert(1,
                      QString::fromLatin1(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF").toBase64()));
        m_record = {{"photos", QJsonArray::fromStringList(photos)},
                    {"revision", "r1"},
                    {"hasVideo", false},
                    {"videoSeconds", QJsonValue()}};
        auto p = panel();
        QVERIFY(p);
        QCOMPARE(p->findChild<QLabel*>("mediaHeading")->text(), QString("Rasmlar · 16 / 16"));
        QAbstractButton* add = driver::visibleButton(p.get(), "Rasm qo‘shish");
        QVERIFY(add && !add->isEnabled());
        QVERIFY(!driver::visibleButton(p.get(), "Saqlash")->isEnabled());
        QVERIFY(driver::visibleLabelTexts(p.get()).contains("Hozircha video yo‘q."));

        // Every tile gets its picture off the UI thread; the broken one its icon.
        ManagementVenueMedia* raw = p.get();
        processEventsUntil([raw] { return raw->tilesDecoded(); }, "the tiles decoded");
        // The decoded pictures reach their tiles on a later turn of the event loop.
        auto* second = tileAt(p.get(), 1)->findChild<QLabel*>("mediaTilePicture");
        QTRY_VERIFY_WITH_TIMEOUT(second->property("broken").toBool(), 10000);
        auto* third = tileAt(p.get(), 2)->findChild<QLabel*>("mediaTilePicture");
        QTRY_VERIFY_WITH_TIMEOUT(!third->pixmap().isNull(), 10000);
        // The 300 × 200 source scaled by 0.58 is 174 × 116, so the proportions are kept.
        // Device-independent units keep the screen's scale out of the check.
        QCOMPARE(third->pixmap().deviceIndependentSize().toSize(), QSize(174, 116));
        QCOMPARE(tileAt(p.get(), 0)->findChild<QLabel*>("mediaTileCaption")->text(),
                 QString("Asosiy rasm"));
        QCOMPARE(tileAt(p.get(), 2)->findChild<QLabel*>("mediaTileCaption")->text(),
                 QString("Rasm 3"));
        QVERIFY(!tileButton(p.get(), 0, "Asosiy rasm qilish"));

        // Replacing still works at 16.
        const QString png = m_temp.filePath("new.png");
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(png));
        // Answers in place of a file dialog. png is captured by value because the platform object
        // outlives this function's locals.
        m_fixture->platform.chooseImage = [png](QWidget*) { return png; };
        QTest::mouseClick(tileButton(p.get(), 2, "Rasmni almashtirish"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(p->draft().photos[2] != photos[2], 20000);
        QCOMPARE(p->draft().photos.size(), 16);
        QVERIFY(driver::visibleButton(p.get(), "Saqlash")->isEnabled());
        const QString replaced = p->draft().photos[2];

        // "Asosiy rasm qilish" on the third photo.
        QTest::mouseClick(tileButton(p.get(), 2, "Asosiy rasm qilish"), Qt::LeftButton);
        // The chosen photo moves to the front and those before it shift by one: a, b, R, d becomes
        // R, a, b, d. The fourth one shows that the photos after it stay put.
        QCOMPARE(p->draft().photos.mid(0, 4),
                 QStringList({replaced, photos[0], photos[1], photos[3]}));
        QTRY_COMPARE_WITH_TIMEOUT(
            tileAt(p.get(), 0)->findChild<QLabel*>("mediaTileCaption")->text(),
            QString("Asosiy rasm"), 5000);

        // "O‘chirish" frees a place: adding is open again.
        QTest::mouseClick(tileButton(p.get(), 5, "O‘chirish"), Qt::LeftButton);
        QCOMPARE(p->draft().photos.size(), 15);
        QVERIFY(driver::visibleButton(p.get(), "Rasm qo‘shish")->isEnabled());
        QCOMPARE(p->findChild<QLabel*>("mediaHeading")->text(), QString("Rasmlar · 15 / 16"));
    }

    void refusedDownloadRetries() {
        m_record = {{"photos", QJsonArray()},
                    {"revision", "r1"},
                    {"hasVideo", true},
                    {"videoSeconds", 3.04}};
        m_clipStatus = 404;
        auto p = panel();
        QVERIFY(p);
        QVERIFY(driver::visibleLabelTexts(p.get()).contains("3.0 soniya"));
        QVERIFY(driver::visibleLabelTexts(p.get()).contains("Hozircha rasm yo‘q."));
        VenueVideo* video = p->video();
        QVERIFY(video);
        QVERIFY(driver::click(p.get(), "Videoni ko‘rish"));
        QTRY_COMPARE_WITH_TIMEOUT(video->error(), QString("Video ochilmadi."), 20000);
        QVERIFY(!video->loading());
        QCOMPARE(m_clipAuthorization, QByteArray("Bearer tok"));
        // The error becomes part of the button's text, so later taps must look it up by both
        // lines.
        QVERIFY(driver::visibleButton(p.get(), "Videoni ko‘rish\nVideo ochilmadi."));
        QCOMPARE(videoFolders(), QStringList());
        // A tap tries again.
        QVERIFY(driver::click(p.get(), "Videoni ko‘rish\nVideo ochilmadi."));
        // The error of the first attempt may still be readable right after the tap, so the request
        // count is awaited first; only then does the end of loading speak for the second attempt.
        QTRY_COMPARE_WITH_TIMEOUT(m_clipRequests, 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!video->loading(), 20000);
        QCOMPARE(video->error(), QString("Video ochilmadi."));
        QCOMPARE(videoFolders(), QStringList());

        // A clip over 18 MiB is refused the same way, and leaves nothing behind.
        m_clipStatus = 200;
        // 18 MiB is 18 * 1,048,576 = 18,874,368 bytes, so this clip is one byte over.
        m_clip = QByteArray(18'874'369, 'x');
        QVERIFY(driver::click(p.get(), "Videoni ko‘rish\nVideo ochilmadi."));
        QTRY_COMPARE_WITH_TIMEOUT(m_clipRequests, 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!video->loading(), 20000);
        QCOMPARE(video->error(), QString("Video ochilmadi."));
        QVERIFY(!video->player());
        QCOMPARE(videoFolders(), QStringList());
    }

    void downloadedClipGoesWithThePlayer() {
        QFile seeded(qEnvironmentVariable("SADORIK_BUILD_DIR") + "/service-seed-clip.mp4");
        QVERIFY2(seeded.open(QIODevice::ReadOnly), "the build makes the demo clip");
        m_clip = seeded.readAll();
        m_clipStatus = 200;
        m_record = {{"photos", QJsonArray()},
                    {"revision", "r1"},
                    {"hasVideo", true},
                    {"videoSeconds", 3.0}};
        auto p = panel();
        QVERIFY(p);
        // A QPointer turns null when the widget is destroyed, so its end can be checked below
        // without touching freed memory.
        QPointer<VenueVideo> video = p->video();
        QVERIFY(driver::click(p.get(), "Videoni ko‘rish"));
        QTRY_VERIFY_WITH_TIMEOUT(!video->loading(), 30000);
        QCOMPARE(video->error(), QString());
        QVERIFY(video->player());
        // One folder for one player, and it holds the clip at its full length.
        QCOMPARE(videoFolders().size(), 1);
        QFile clip(video->folder() + "/clip.mp4");
        QCOMPARE(clip.size(), qint64(m_clip.size()));

        // "Videoni o‘chirish" drops the player and its clip.
        QVERIFY(driver::click(p.get(), "Videoni o‘chirish"));
        QVERIFY(!video);
        QCOMPARE(videoFolders(), QStringList());
        QVERIFY(p->draft().removeVideo);

        // Played again after a reload, then the panel closes.
        auto again = p->load();
        // The served record still has hasVideo true, so the reload brings the video back to play
        // again although the draft had marked it for removal.
        awaitResult(std::move(again));
        QVERIFY(driver::click(p.get(), "Videoni ko‘rish"));
        video = p->video();
        QTRY_VERIFY_WITH_TIMEOUT(video && !video->loading() && video->player(), 30000);
        QCOMPARE(videoFolders().size(), 1);
        // Closing the panel is checked here with the player still loaded, before cleanup() looks
        // for leftovers; the folder must be gone as soon as the panel is.
        p.reset();
        QCOMPARE(videoFolders(), QStringList());
    }
};

QTEST_MAIN(VenueMediaViewTest)
#include "venue_media_view_test.moc"
