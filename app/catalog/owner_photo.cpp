/*
 * Turns a picture, given as bytes or as a chosen file, into a JPEG small enough to upload.
 * encodeOwnerPhotoNow decodes it at a reduced size and hands the pixels to encode, which lowers
 * the quality and then the size until the result fits. The two coroutines run this work on the
 * global thread pool; a failure there is carried back as a plain WorkerResult and raised again in
 * the awaiting coroutine. photoFailureMessage turns the exception into the text to show.
 */
#include "catalog/owner_photo.h"

#include "core/api.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <memory>
#include <variant>

namespace {

const QString kTooLarge = QStringLiteral("Rasm hajmini kamaytirib qayta tanlang.");
const QString kUnreadable = QStringLiteral("Rasm ochilmadi.");

QByteArray jpeg(const QImage& image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw ValidationError(kUnreadable);
    }
    return out;
}

// What a worker hands back: the JPEG, or the failure to raise on the caller's thread.
struct WorkerResult {
    QByteArray bytes;
    int failure = 0; // 0 none, 1 validation, 2 codec, 3 other
    QString message;
};

// No exception may leave the pool's thread, where no caller could catch it, so each is reduced to
// a code and a text. The last handler keeps no text; onWorker raises the general message for it.
WorkerResult guarded(const std::function<QByteArray()>& work) {
    WorkerResult result;
    try {
        result.bytes = work();
    } catch (const ValidationError& e) {
        result.failure = 1;
        result.message = e.message;
    } catch (const PhotoCodecError& e) {
        result.failure = 2;
        result.message = QString::fromUtf8(e.what());
    } catch (...) {
        result.failure = 3;
    }
    return result;
}

QCoro::Task<QByteArray> onWorker(std::function<QByteArray()> work) {
    // QPromise can only be moved, while the job given to the pool may have to be copied. Sharing
    // it also keeps it alive until finish() has run.
    auto promise = std::make_shared<QPromise<WorkerResult>>();
    QFuture<WorkerResult> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(guarded(work));
        promise->finish();
    });
    const WorkerResult result = co_await future;
    switch (result.failure) {
    case 1:
        throw ValidationError(result.message);
    case 2:
        throw PhotoCodecError(result.message.toStdString());
    case 3:
        throw ValidationError(kUnreadable);
    default:
        co_return result.bytes;
    }
}

} // namespace

QSize photoTargetSize(const QSize& source) {
    const int w = source.width();
    const int h = source.height();
    // The cap of 1.0 keeps small pictures at their size. 4000 × 3000 gives the factor 0.32 and
    // 1280 × 960; a strip of 5000 × 1 would round to a height of 0, which the lower bound lifts to
    // 1. The source must not be empty, or this divides by zero.
    const double scale = std::min(1.0, double(kPhotoLongSide) / double(std::max(w, h)));
    // std::lround rounds halves away from zero.
    return {std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}

// The pixels must stay valid for the whole call and lie in rows of exactly width × 4 bytes,
// without padding.
QByteArray encode(const uchar* rgba, int width, int height, qsizetype maxBytes) {
    // A view of the caller's pixels; the first shrink makes a copy of its own.
    QImage image(rgba, width, height, qsizetype(width) * 4, QImage::Format_RGBA8888);
    for (int pass = 0; pass < 3; ++pass) {
        for (int quality : {85, 75, 65, 55, 45}) {
            QByteArray bytes = jpeg(image, quality);
            if (bytes.size() <= maxBytes) {
                return bytes;
            }
        }
        // No encoding follows the third pass, so another shrink would be wasted.
        if (pass == 2) {
            break;
        }
        // The height follows from the new width, which keeps the proportions: 1280 × 960 becomes
        // 960 × 720, then 720 × 540.
        const int w = std::max(1, image.width() * 3 / 4);
        const int h = std::max(
            1, int(std::lround(double(image.height()) * double(w) / double(image.width()))));
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    throw ValidationError(kTooLarge);
}

QByteArray encodeOwnerPhotoNow(const QByteArray& bytes, QSize* decodedSize) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A camera's sideways photo comes upright.
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    // A reader that cannot tell the size ends here, before photoTargetSize divides by the longer
    // side.
    if (!source.isValid() || source.isEmpty()) {
        throw PhotoCodecError(reader.errorString().toStdString());
    }
    const QSize target = photoTargetSize(source);
    if (target != source) {
        reader.setScaledSize(target);
    }
    QImage frame = reader.read();
    if (frame.isNull()) {
        throw ValidationError(kUnreadable);
    }
    // encode expects this very format. Its rows are whole groups of four bytes, so they carry no
    // padding, and `frame` outlives the call that looks at its pixels.
    frame.convertTo(QImage::Format_RGBA8888);
    if (frame.isNull() || frame.constBits() == nullptr) {
        throw ValidationError(kUnreadable);
    }
    if (decodedSize != nullptr) {
        *decodedSize = frame.size();
    }
    return encode(frame.constBits(), frame.width(), frame.height());
}

QCoro::Task<QByteArray> encodeOwnerPhoto(QByteArray bytes) {
    // A named job: GCC 12 mishandles a lambda made inside a co_await.
    std::function<QByteArray()> job = [bytes] { return encodeOwnerPhotoNow(bytes); };
    co_return co_await onWorker(std::move(job));
}

QCoro::Task<QByteArray> photoFromFile(QString path) {
    const QFileInfo info(path);
    // A file that does not exist reports the size 0, passes this test and fails when the job opens
    // it.
    if (info.size() > kPhotoFileLimit) {
        throw ValidationError(kTooLarge);
    }
    std::function<QByteArray()> job = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw PhotoCodecError(file.errorString().toStdString());
        }
        // Checked again on the open file: it may have grown since.
        if (file.size() > kPhotoFileLimit) {
            throw ValidationError(kTooLarge);
        }
        return encodeOwnerPhotoNow(file.readAll());
    };
    co_return co_await onWorker(std::move(job));
}

QString photoFailureMessage(std::exception_ptr failure) {
    try {
        // A null pointer must not be rethrown; it falls through to the general text, as does every
        // exception other than ValidationError.
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const ValidationError& e) {
        return e.message;
    } catch (...) {
    }
    return QStringLiteral("Rasm ochilmadi. JPG yoki PNG faylni tanlang.");
}
