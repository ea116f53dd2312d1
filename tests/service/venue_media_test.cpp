// A venue's photos and video in the demo service, over real HTTP: reading the
// media record, saving under its revision (a stale one refused with 409), the
// photo and video checks, the clip streamed to the venue's editors, and the
// dashboard's "photoUrl", "galleryUrls" and "videoUrl" following the media.
#include "demo_service.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTest>
#include <QtEndian>

namespace {

// Gives a photo in the form the service takes, a JPEG in base64. One colour fills the whole
// picture, so two colours give two different files that can be told apart when read back. The
// buffer must be opened before image.save can write to it.
QString jpegBase64(QColor color) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return QString::fromLatin1(bytes.toBase64());
}

// Builds one box: a four-byte big-endian size, the type and the body. The size counts its own
// eight header bytes, so a body of 100 bytes is stated as 108. The type has to be four characters
// long for that sum to be right.
QByteArray box(const char* type, const QByteArray& body) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size() + 8), out.data());
    return out + type + body;
}

// A minimal ISO media file whose movie header states `duration` / `timescale`.
QByteArray mp4(quint32 timescale, quint32 duration, qsizetype padTo = 0) {
    QByteArray mvhd(100, '\0'); // version 0
    // In version 0 four bytes of version and flags and two four-byte times come first, which puts
    // the timescale at byte 12 and the duration at byte 16.
    qToBigEndian<quint32>(timescale, mvhd.data() + 12);
    qToBigEndian<quint32>(duration, mvhd.data() + 16);
    // The length 12 is given because the text has zero bytes inside and would otherwise end at the
    // first of them.
    QByteArray file =
        box("ftyp", QByteArray("isom\0\0\0\0isom", 12)) + box("moov", box("mvhd", mvhd));
    // Padding goes into a box that readers skip, and its own eight header bytes are taken off so
    // that the file is exactly padTo bytes long. A padTo too small to hold such a box with content
    // leaves the file as it is.
    if (padTo > file.size() + 8) {
        file += box("free", QByteArray(padTo - file.size() - 8, '\0'));
    }
    return file;
}

QJsonObject findVenue(const QJsonObject& dashboard, const QString& id) {
    for (const QJsonValue& v : dashboard.value(QStringLiteral("venues")).toArray()) {
        if (v.toObject().value(QStringLiteral("id")).toString() == id) {
            return v.toObject();
        }
    }
    return {};
}

} // namespace

// All saves go to v-zomin, which starts with a clip and no photos. The slots depend on their
// order: the seeded clip is read first, the refused saves must leave it alone, and the last slot
// replaces and then removes it.
class VenueMediaServiceTest : public QObject {
    Q_OBJECT

    DemoService service;
    QString owner;
    QString staff;

    QJsonObject media(const QString& venue = QStringLiteral("v-zomin")) {
        return service.call("GET", "venues/" + venue + "/photos", {}, owner).body;
    }
    // Adds nothing to the body, so a caller has to put in the revision itself, and a test can
    // leave it out or send a wrong one.
    DemoService::Reply save(const QJsonObject& body) {
        return service.call("PATCH", "venues/v-zomin/photos", body, owner);
    }
    // Asks the service anew each time. A save gives the record another revision, so a value read
    // before the previous save would be refused.
    QString revision() { return media().value("revision").toString(); }

private slots:
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        staff = service.signIn("xodim", "xodim12345", true);
        QVERIFY(!owner.isEmpty() && !staff.isEmpty());
    }

    void seededClipIsServedToEditorsOnly() {
        const QJsonObject record = media();
        QCOMPARE(record.value("photos").toArray(), QJsonArray());
        // A clip alone is enough to give the record a revision, even without photos.
        QVERIFY(record.value("revision").isString());
        QCOMPARE(record.value("hasVideo"), QJsonValue(true));
        QCOMPARE(record.value("videoSeconds").toDouble(), 3.0);

        // The build directory comes from the environment, and the clip that the service was seeded
        // with is expected there. It is compared byte for byte with what is served.
        QFile seeded(qEnvironmentVariable("SADORIK_BUILD_DIR") + "/service-seed-clip.mp4");
        QVERIFY(seeded.open(QIODevice::ReadOnly));
        const auto clip = service.call("GET", "venues/v-zomin/clip.mp4", {}, owner);
        QCOMPARE(clip.status, 200);
        QCOMPARE(clip.raw, seeded.readAll());
        QCOMPARE(service.call("GET", "venues/v-zomin/clip.mp4").status, 401);
        // An employee of the teahouse edits nothing there, and sees no resort.
        QCOMPARE(service.call("GET", "venues/v-bahor/photos", {}, staff).status, 403);
        QCOMPARE(service.call("GET", "venues/v-zomin/clip.mp4", {}, staff).status, 404);
        // A venue without a video answers 404 for its clip.
        QCOMPARE(service.call("GET", "venues/v-bahor/clip.mp4", {}, owner).status, 404);
        // A venue without media has a null revision and not an empty string.
        QCOMPARE(media("v-bahor").value("revision"), QJsonValue());
    }

    void refusals_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QJsonArray seventeen;
        for (int i = 0; i < 17; ++i) {
            seventeen.append(jpegBase64(Qt::gray));
        }
        QImage png(10, 10, QImage::Format_RGB32);
        QByteArray pngBytes;
        QBuffer pngBuffer(&pngBytes);
        pngBuffer.open(QIODevice::WriteOnly);
        png.save(&pngBuffer, "PNG");
        QTest::newRow("stale revision")
            << QJsonObject{{"expectedMediaRevision", "stale"}} << 409 << "MEDIA_REVISION";
        // Leaving the revision out is treated like sending a stale one when the venue already has
        // media.
        QTest::newRow("no revision where one exists")
            << QJsonObject{{"video", ""}} << 409 << "MEDIA_REVISION";
        QTest::newRow("17 photos")
            << QJsonObject{{"photos", seventeen}} << 422 << "PHOTOS_TOO_MANY";
        QTest::newRow("a PNG") << QJsonObject{{"photos", QJsonArray{QString(pngBytes.toBase64())}}}
                               << 422 << "PHOTO_FORMAT";
        QTest::newRow("not an MP4")
            << QJsonObject{{"video", QString(QByteArray("not a video at all").toBase64())}} << 422
            << "VIDEO_FORMAT";
        // 18 MiB is 18 x 1,048,576 = 18,874,368 bytes, so this is the smallest file over it. Its
        // header states 5000 / 1000 = 5 seconds, which leaves the size as the reason for the
        // refusal.
        QTest::newRow("one byte over 18 MiB")
            << QJsonObject{{"video", QString(mp4(1000, 5000, 18'874'369).toBase64())}} << 422
            << "VIDEO_TOO_LARGE";
    }
    void refusals() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const QJsonObject before = media();
        // Rows about content get the current revision, since otherwise the revision check would
        // answer 409 before the photo or video was looked at.
        if (!body.contains("expectedMediaRevision") && code != "MEDIA_REVISION") {
            body.insert("expectedMediaRevision", before.value("revision"));
        }
        const auto reply = save(body);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body.value("code").toString(), code);
        if (status == 409) {
            QCOMPARE(reply.body.value("error").toString(),
                     QString("Media boshqa joyda o‘zgartirilgan. Yangilab, qayta saqlang."));
        }
        // The whole record is compared, revision included: a refused save must not even make the
        // editors' copies stale.
        QCOMPARE(media(), before);
    }

    void savedMediaReachTheDashboard() {
        const QString a = jpegBase64(Qt::red);
        const QString b = jpegBase64(Qt::blue);
        const QString first = revision();
        // Blue goes before red, so that a service which sorted or reversed the photos would be
        // noticed.
        auto reply = save({{"expectedMediaRevision", first}, {"photos", QJsonArray{b, a}}});
        QCOMPARE(reply.status, 200);
        QJsonObject record = media();
        QCOMPARE(record.value("photos").toArray(), QJsonArray({b, a}));
        QVERIFY(record.value("revision").toString() != first);
        QCOMPARE(record.value("hasVideo"), QJsonValue(true)); // untouched

        QJsonObject venue = findVenue(service.call("GET", "dashboard", {}, owner).body, "v-zomin");
        const QString photoUrl = venue.value("photoUrl").toString();
        QVERIFY(photoUrl.startsWith("/media/"));
        // The first photo is the cover in photoUrl and only the rest are in the gallery, so two
        // saved photos leave one here.
        QCOMPARE(venue.value("galleryUrls").toArray().size(), 1);
        // The published clip needs no session: a browser opens it.
        const QString videoUrl = venue.value("videoUrl").toString();
        QVERIFY2(videoUrl.startsWith("/media/video/"), qPrintable(videoUrl));
        QUrl published = service.url();
        published.setPath(videoUrl);
        const auto publishedReply = service.request("GET", published);
        QCOMPARE(publishedReply.status, 200);
        QCOMPARE(publishedReply.raw, service.call("GET", "venues/v-zomin/clip.mp4", {}, owner).raw);
        QUrl address = service.url();
        address.setPath(photoUrl);
        // The cover is the first photo sent, and its bytes are served as they came, without being
        // encoded again.
        QCOMPARE(service.request("GET", address).raw, QByteArray::fromBase64(b.toLatin1()));

        // A new video: its length read from the movie header.
        const QByteArray clip = mp4(600, 7500);
        reply = save({{"expectedMediaRevision", revision()}, {"video", QString(clip.toBase64())}});
        QCOMPARE(reply.status, 200);
        // 7500 units at 600 a second are 12.5 seconds, so the fraction must survive.
        QCOMPARE(media().value("videoSeconds").toDouble(), 12.5);
        QCOMPARE(service.call("GET", "venues/v-zomin/clip.mp4", {}, owner).raw, clip);
        // The new clip has a new public address; the old one is gone.
        QCOMPARE(service.request("GET", published).status, 404);
        // The old address had to be tried before this line, which overwrites it with the new one.
        published.setPath(findVenue(service.call("GET", "dashboard", {}, owner).body, "v-zomin")
                              .value("videoUrl")
                              .toString());
        QCOMPARE(service.request("GET", published).raw, clip);

        // The video removed, the photos kept; then the photos emptied.
        reply = save({{"expectedMediaRevision", revision()}, {"video", ""}});
        QCOMPARE(reply.status, 200);
        record = media();
        // An empty string removes the video, while a key left out of a save keeps what is there,
        // as the two photos below show.
        QCOMPARE(record.value("hasVideo"), QJsonValue(false));
        QCOMPARE(record.value("videoSeconds"), QJsonValue());
        QCOMPARE(record.value("photos").toArray().size(), 2);
        QCOMPARE(service.call("GET", "venues/v-zomin/clip.mp4", {}, owner).status, 404);
        reply = save({{"expectedMediaRevision", revision()}, {"photos", QJsonArray()}});
        QCOMPARE(reply.status, 200);
        venue = findVenue(service.call("GET", "dashboard", {}, owner).body, "v-zomin");
        // The dashboard leaves the keys out when there is nothing to show, whereas the media
        // record keeps videoSeconds as a null.
        QVERIFY(!venue.contains("photoUrl") && !venue.contains("galleryUrls") &&
                !venue.contains("videoUrl"));
        // The replaced photo is no longer served.
        QCOMPARE(service.request("GET", address).status, 404);
    }
};

// QImage works without a window system, so a core application will do here as well.
QTEST_GUILESS_MAIN(VenueMediaServiceTest)
#include "venue_media_test.moc"
