// Photo re-encoding: the decode size, the quality ladder, the 24 MiB limit of
// a chosen file and the failures the user is told about.
#include "catalog/owner_photo.h"

#include "core/api.h"

#include "task_wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// For a JPEG the transformation is written as an orientation tag and the pixels stay as they are,
// which is how a camera held sideways stores its picture.
QByteArray
encoded(const QImage& image, const char* format, int quality = 90,
        QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

QImage plain(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 140, 90));
    return image;
}

// Noise compresses badly, so a step in quality changes the size of the file clearly. The fixed
// seed makes the same pixels, and so the same sizes, on every run.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The top byte is set to 0xff because Format_RGB32 expects it; the lower three bytes
            // take the random colour.
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
    }
    return image;
}

// Bytes that cannot be decoded leave a null image of 0 x 0, so the size comparisons fail for them
// too.
QSize jpegSize(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes, "JPEG");
    return image.size();
}

} // namespace

class OwnerPhotoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The longer side is brought down to 1280 and the other follows: 3000 * 1280 / 4000 = 960.
    // Smaller pictures are not enlarged. The strip would get 1 * 1280 / 5000 = 0.256, which is
    // held at 1 because a picture needs at least one pixel. In the last row 5 * 1280 / 2560 = 2.5
    // becomes 3.
    void targetSizes_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::newRow("camera 4:3") << QSize(4000, 3000) << QSize(1280, 960);
        QTest::newRow("small kept") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("thin strip") << QSize(1, 5000) << QSize(1, 1280);
        QTest::newRow("exactly 1280") << QSize(1280, 7) << QSize(1280, 7);
        QTest::newRow("half rounds away from zero") << QSize(2560, 5) << QSize(1280, 3);
    }
    void targetSizes() {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QCOMPARE(photoTargetSize(source), target);
    }

    void decodesAtTheTargetSize_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("4000 x 3000 JPEG") << encoded(plain(4000, 3000), "jpeg") << QSize(1280, 960);
        QTest::newRow("800 x 600 PNG") << encoded(plain(800, 600), "png") << QSize(800, 600);
        QTest::newRow("1 x 5000 PNG") << encoded(plain(1, 5000), "png") << QSize(1, 1280);
        // The codec turns a sideways camera picture upright.
        QTest::newRow("EXIF rotated")
            << encoded(plain(400, 200), "jpeg", 90, QImageIOHandler::TransformationRotate90)
            << QSize(200, 400);
    }
    void decodesAtTheTargetSize() {
        QFETCH(QByteArray, file);
        QFETCH(QSize, decoded);
        QSize size;
        const QByteArray jpeg = encodeOwnerPhotoNow(file, &size);
        // The size reported while decoding and the size of the finished JPEG must agree; a
        // difference would mean the picture was shrunk again to fit the byte limit.
        QCOMPARE(size, decoded);
        QCOMPARE(jpegSize(jpeg), decoded);
        QVERIFY(jpeg.size() <= kPhotoMaxBytes);
        // These are the first bytes of a JPEG, so PNG input must have been re-encoded and not
        // passed through.
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
    }

    void qualityLadder() {
        // encode takes bare pixels with a width and a height, so the image is converted to four
        // bytes per pixel, whose rows of 1200 bytes have no padding. The expected JPEGs are made
        // from this same image, because they are compared byte for byte.
        QImage image = noise(300, 200).convertToFormat(QImage::Format_RGBA8888);
        const QByteArray at85 = encoded(image, "jpeg", 85);
        const QByteArray at75 = encoded(image, "jpeg", 75);
        // The steps below rest on this: if 75 were not smaller than 85, a limit one byte under the
        // first would not lead to the second.
        QVERIFY(at75.size() < at85.size());
        // Exactly the size of quality 85 is answered at 85.
        QCOMPARE(encode(image.constBits(), 300, 200, at85.size()), at85);
        QCOMPARE(encode(image.constBits(), 300, 200, at85.size() - 1), at75);
        // After the five qualities the picture shrinks to 3/4.
        const QByteArray at45 = encoded(image, "jpeg", 45);
        // One byte less than quality 45 needs rules out the last quality at full size, so 300 x
        // 200 becomes 225 x 150.
        const QByteArray smaller = encode(image.constBits(), 300, 200, at45.size() - 1);
        QCOMPARE(jpegSize(smaller), QSize(225, 150));
        // Nothing fits: the user is asked for a smaller picture.
        try {
            // A limit of 200 bytes is too small for any size and quality the ladder tries, so it
            // must end with an error and not go on shrinking.
            encode(image.constBits(), 300, 200, 200);
            QFAIL("a JPEG was answered");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message, QStringLiteral("Rasm hajmini kamaytirib qayta tanlang."));
        }
    }

    void fileLimitAndFailures() {
        QTemporaryDir dir;
        const QByteArray jpeg = encoded(plain(64, 48), "jpeg");
        // Exactly 24 MiB is read (the bytes after the picture are ignored by the codec).
        const QString exact = dir.filePath("exact.jpg");
        {
            QFile file(exact);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpeg);
            file.write(QByteArray(kPhotoFileLimit - jpeg.size(), '\0'));
        }
        QCOMPARE(QFileInfo(exact).size(), kPhotoFileLimit);
        const QByteArray accepted = awaitResult(photoFromFile(exact));
        QCOMPARE(jpegSize(accepted), QSize(64, 48));

        const QString over = dir.filePath("over.jpg");
        QVERIFY(QFile::copy(exact, over));
        {
            // One byte more than the limit is enough for a refusal, although the picture in front
            // is the one accepted above.
            QFile file(over);
            QVERIFY(file.open(QIODevice::Append));
            file.write("x", 1);
        }
        // The failure is kept in the outcome, so it can be turned into the text the user sees.
        const TaskOutcome<QByteArray> refused = waitForOutcome(photoFromFile(over));
        QVERIFY(refused.failure);
        QCOMPARE(photoFailureMessage(refused.failure),
                 QStringLiteral("Rasm hajmini kamaytirib qayta tanlang."));

        const QString text = dir.filePath("notes.jpg");
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The name ends in .jpg, but the content decides. A missing file, tried next, gives
            // the same message.
            file.write("not a picture at all");
        }
        const TaskOutcome<QByteArray> undecodable = waitForOutcome(photoFromFile(text));
        QVERIFY(undecodable.failure);
        QCOMPARE(photoFailureMessage(undecodable.failure),
                 QStringLiteral("Rasm ochilmadi. JPG yoki PNG faylni tanlang."));
        const TaskOutcome<QByteArray> missing = waitForOutcome(photoFromFile(dir.filePath("none")));
        QCOMPARE(photoFailureMessage(missing.failure),
                 QStringLiteral("Rasm ochilmadi. JPG yoki PNG faylni tanlang."));
    }

    // The same encoding as above, but awaited as a task: 1000 * 1280 / 2000 = 640.
    void encodesOnAWorker() {
        const QByteArray jpeg = awaitResult(encodeOwnerPhoto(encoded(plain(2000, 1000), "png")));
        QCOMPARE(jpegSize(jpeg), QSize(1280, 640));
    }
};

QTEST_GUILESS_MAIN(OwnerPhotoTest)
#include "owner_photo_test.moc"
