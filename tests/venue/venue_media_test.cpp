// The media tab's working copy and its save body: reordering, the 16-photo
// limit, the video rules and which keys a save sends.
#include "core/api.h"
#include "venue/venue_media.h"

#include "task_wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Without a video, videoSeconds is present as null rather than left out. The revision is a
// QJsonValue so that a row can pass null for a venue that has none.
QJsonObject record(const QStringList& photos, const QJsonValue& revision, bool hasVideo) {
    return {{"photos", QJsonArray::fromStringList(photos)},
            {"revision", revision},
            {"hasVideo", hasVideo},
            {"videoSeconds", hasVideo ? QJsonValue(4.25) : QJsonValue()}};
}

// A body that cannot be read becomes an object with an "unreadable" key, not an empty one. The row
// without changes expects an empty object, so returning {} here would let a broken body pass as
// correct.
QJsonObject parsed(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning() << "not a JSON object:" << error.errorString();
        return {{"unreadable", true}};
    }
    return doc.object();
}

// Returns an empty path when the file cannot be created. Otherwise the file has exactly the given
// size, and it is closed when the local QFile goes out of scope, so its bytes are written out
// before the caller reads them.
QString fileOf(const QTemporaryDir& dir, const QString& name, qint64 size, bool random = false) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    if (random) {
        QByteArray bytes(size, Qt::Uninitialized);
        // The fixed seed gives the same bytes on each run, so a failing comparison can be
        // repeated. bounded(256) yields 0 to 255, the full range of a byte.
        QRandomGenerator rng(42);
        for (char& c : bytes) {
            c = char(rng.bounded(256));
        }
        file.write(bytes);
    } else {
        file.resize(size);
    }
    return path;
}

} // namespace

// The tests drive VenueMediaDraft as the tab would: load() fills it from a record, the edit calls
// change it, and the save body is built from what is left. A draft is local to its test, and files
// live in a temporary directory that goes away with it.
class VenueMediaTest : public QObject {
    Q_OBJECT

private slots:
    void loadKeepsTextsOnly() {
        VenueMediaDraft d;
        // The draft is made dirty first, to show that load() drops pending edits along with the
        // old content.
        d.photosChanged = true;
        d.removeVideo = true;
        d.pickedVideo = PickedVideo{"/x/a.mp4", "a.mp4"};
        d.load({{"photos", QJsonArray{"a", 5, QJsonValue(), "b"}},
                {"revision", "r7"},
                {"hasVideo", true},
                {"videoSeconds", 12.46}});
        // Entries that are not text, here 5 and null, are skipped and the rest keep their order.
        QCOMPARE(d.photos, QStringList({"a", "b"}));
        QCOMPARE(d.revision, std::optional<QString>("r7"));
        QVERIFY(d.hasVideo);
        // The seconds are shown with one decimal, rounded: 12.46 becomes 12.5.
        QCOMPARE(videoSecondsText(*d.videoSeconds), QString("12.5"));
        QVERIFY(!d.photosChanged && !d.removeVideo && !d.pickedVideo);
        // Values of the wrong type are read as absent instead of being converted: a string is no
        // photo list, and "yes" is not true. This second load also clears what the first one had
        // set.
        d.load({{"photos", "not a list"}, {"revision", QJsonValue()}, {"hasVideo", "yes"}});
        QVERIFY(d.photos.isEmpty() && !d.revision && !d.hasVideo && !d.videoSeconds);
    }

    // The "after" column matters only where the whole list is compared. The add rows and the
    // accepted replace row leave it empty because photoChanges() checks their size or the replaced
    // entry instead.
    void photoChanges_data() {
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QStringList>("after");
        // Making a photo main moves it to the front and shifts the others back by one. It is not a
        // swap: a swap of p1 and p3 would give p3, p2, p1, p4.
        QTest::newRow("third made main")
            << 4 << "main" << 2 << true << QStringList{"p3", "p1", "p2", "p4"};
        // The photo at index 0 is already main, so the call reports false and the draft stays
        // unchanged.
        QTest::newRow("first made main")
            << 3 << "main" << 0 << false << QStringList{"p1", "p2", "p3"};
        QTest::newRow("add under 16") << 15 << "add" << -1 << true << QStringList{};
        QTest::newRow("add at 16") << 16 << "add" << -1 << false << QStringList{};
        // Replacing does not lengthen the list, so it works at the limit. Index 15 is the last of
        // 16.
        QTest::newRow("replace at 16") << 16 << "replace" << 15 << true << QStringList{};
        // With two photos the valid indexes are 0 and 1, so 2 is just past the end and the list
        // must stay as it was.
        QTest::newRow("replace outside") << 2 << "replace" << 2 << false << QStringList{"p1", "p2"};
        QTest::newRow("remove second") << 3 << "remove" << 1 << true << QStringList{"p1", "p3"};
    }
    void photoChanges() {
        QFETCH(int, held);
        QFETCH(QString, change);
        QFETCH(int, index);
        QFETCH(bool, applied);
        QFETCH(QStringList, after);
        QStringList photos;
        for (int i = 1; i <= held; ++i) {
            photos.append(QStringLiteral("p%1").arg(i));
        }
        VenueMediaDraft d;
        d.load(record(photos, "r1", false));
        // Checked before the change is made: 15 held photos leave room for one, 16 leave none.
        QCOMPARE(d.canAddPhoto(), held < kVenuePhotoLimit);
        bool done = false;
        if (change == "main") {
            done = d.makeMain(index);
        } else if (change == "add") {
            done = d.addPhoto("new");
        } else if (change == "replace") {
            done = d.replacePhoto(index, "new");
        } else {
            done = d.removePhoto(index);
        }
        QCOMPARE(done, applied);
        // load() leaves photosChanged false, so the flag here comes from this one call. A refused
        // change must not set it, or a save would send photos nobody edited.
        QCOMPARE(d.photosChanged, applied);
        QVERIFY(d.photos.size() <= kVenuePhotoLimit);
        if (change == "add") {
            QCOMPARE(d.photos.size(), applied ? held + 1 : held);
        } else if (change == "replace" && applied) {
            QCOMPARE(d.photos[index], QString("new"));
            QCOMPARE(d.photos.size(), held);
        } else {
            QCOMPARE(d.photos, after);
        }
    }

    // The limit is inclusive: 18 × 1024 × 1024 = 18,874,368 bytes pass and one more is refused.
    // The ending is compared without regard to case and has to be the last one in the name. The
    // qint64 casts match the column type, which QTest requires of each value.
    void videoRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("CLIP.MP4 of exactly 18 MiB") << "CLIP.MP4" << qint64(18'874'368) << true;
        QTest::newRow("one byte more") << "clip.mp4" << qint64(18'874'369) << false;
        QTest::newRow("a .mov") << "clip.mov" << qint64(1000) << false;
        QTest::newRow("mp4 inside the name") << "clip.mp4.exe" << qint64(1000) << false;
    }
    void videoRules() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        QString message;
        // checkVenueVideo() reports by throwing, so an empty message means the file was accepted.
        // Size and ending share one text, and the message does not tell which rule refused the
        // file.
        try {
            checkVenueVideo(name, size);
        } catch (const ValidationError& e) {
            message = e.message;
        }
        QCOMPARE(message, accepted ? QString() : QString("18 MB gacha MP4 video tanlang."));
    }

    void saveBody_data() {
        QTest::addColumn<QJsonValue>("revision");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QJsonObject>("body");
        // Only the touched part is sent. The photos were not changed, so the body has no "photos"
        // key.
        QTest::newRow("stored video removed")
            << QJsonValue("r1") << true << "drop" << true
            << QJsonObject{{"expectedMediaRevision", "r1"}, {"video", ""}};
        // Picking and then dropping cancels out when nothing is stored. hasChanges() is false and
        // the body is empty, without even the revision key.
        QTest::newRow("just-picked video removed, none stored")
            << QJsonValue() << false << "pick drop" << false << QJsonObject{};
        // The quote inside the revision has to be escaped in the JSON text. Without that the body
        // would not parse back to the same value.
        QTest::newRow("third made main") << QJsonValue("r\"2") << false << "main" << true
                                         << QJsonObject{{"expectedMediaRevision", "r\"2"},
                                                        {"photos", QJsonArray{"c", "a", "b"}}};
        QTest::newRow("removed, then picked again")
            << QJsonValue("r3") << true << "drop pick" << true
            << QJsonObject{{"expectedMediaRevision", "r3"}, {"video", "<file>"}};
    }
    void saveBody() {
        QFETCH(QJsonValue, revision);
        QFETCH(bool, stored);
        QFETCH(QString, steps);
        QFETCH(bool, changes);
        QFETCH(QJsonObject, body);
        QTemporaryDir dir;
        // Not a multiple of 3 and larger than one piece read.
        const QString clip = fileOf(dir, "a.mp4", 1'000'001, true);
        VenueMediaDraft d;
        d.load(record({"a", "b", "c"}, revision, stored));
        // The steps run from left to right, since "drop pick" and "pick drop" end in different
        // drafts.
        for (const QString& step : steps.split(' ')) {
            if (step == "drop") {
                d.dropVideo();
            } else if (step == "pick") {
                d.pickVideo(PickedVideo{clip, "a.mp4"});
            } else if (step == "main") {
                d.makeMain(2);
            }
        }
        QCOMPARE(d.hasChanges(), changes);
        QJsonObject expected = body;
        // The expected text is the Base64 of the whole file in one go. Its 1,000,001 bytes leave a
        // remainder of 2 when divided by 3, so padding belongs at the very end. Encoding pieces on
        // their own at sizes that are not multiples of 3 would put padding in the middle and fail
        // this comparison.
        if (expected.value("video") == QJsonValue("<file>")) {
            QFile file(clip);
            QVERIFY(file.open(QIODevice::ReadOnly));
            expected.insert("video", QString::fromLatin1(file.readAll().toBase64()));
        }
        // Both bodies are compared as parsed objects, so the order of keys in the text does not
        // matter.
        QCOMPARE(parsed(venueMediaSaveBody(d)), expected);
        // The same body from the worker thread.
        QCOMPARE(parsed(awaitResult(buildVenueMediaSaveBody(d))), expected);
    }

    // A picked file that grew past 18 MiB (or is gone) is refused when the save reads it.
    void saveRereadsTheFile() {
        QTemporaryDir dir;
        const QString clip = fileOf(dir, "b.mp4", 10);
        VenueMediaDraft d;
        d.load(record({}, "r1", false));
        d.pickVideo(PickedVideo{clip, "b.mp4"});
        // The file is valid at 10 bytes when picked and grows only afterwards, to one byte over
        // the limit. The refusal therefore comes from the size found while the body is built.
        QFile(clip).resize(kVenueVideoLimit + 1);
        QString message;
        try {
            awaitResult(buildVenueMediaSaveBody(d));
        } catch (const ValidationError& e) {
            message = e.message;
        }
        QCOMPARE(message, QString("18 MB gacha MP4 video tanlang."));
        QFile::remove(clip);
        // Cleared so that the text of the first refusal cannot satisfy the last check. For a file
        // that is gone, some message is required but its wording is left open.
        message.clear();
        try {
            awaitResult(buildVenueMediaSaveBody(d));
        } catch (const ValidationError& e) {
            message = e.message;
        }
        QVERIFY(!message.isEmpty());
    }
};

QTEST_GUILESS_MAIN(VenueMediaTest)
#include "venue_media_test.moc"
