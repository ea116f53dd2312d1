/*
 * Holds the edits to a venue's photos and video and turns them into the JSON body of a save. load
 * fills a draft from the record, the edit methods change it and set its flags, and
 * venueMediaSaveBody writes the changed parts along with the loaded revision.
 * buildVenueMediaSaveBody runs that on the global thread pool and raises its failures again for
 * the awaiting caller.
 */
#include "venue/venue_media.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/records.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>

#include <memory>

QString venueMediaPath(const QJsonObject& venue) {
    return venuePath(venue) + QStringLiteral("/photos");
}

QString venueClipPath(const QJsonObject& venue) {
    return venuePath(venue) + QStringLiteral("/clip.mp4");
}

QString videoRuleMessage() {
    return QStringLiteral("18 MB gacha MP4 video tanlang.");
}

void checkVenueVideo(const QString& fileName, qint64 size) {
    // The limit itself is allowed: 18874368 bytes pass, one more is refused.
    if (!fileName.toLower().endsWith(QLatin1String(".mp4")) || size < 0 ||
        size > kVenueVideoLimit) {
        throw ValidationError(videoRuleMessage());
    }
}

void VenueMediaDraft::load(const QJsonObject& record) {
    photos.clear();
    for (const QJsonValue& v : record.value(QLatin1String("photos")).toArray()) {
        if (v.isString()) {
            photos.append(v.toString());
        }
    }
    const QJsonValue rev = record.value(QLatin1String("revision"));
    revision = rev.isString() ? std::optional<QString>(rev.toString()) : std::nullopt;
    // Only a JSON true counts; a missing value or one of another type means no stored video.
    hasVideo = record.value(QLatin1String("hasVideo")) == QJsonValue(true);
    const QJsonValue seconds = record.value(QLatin1String("videoSeconds"));
    videoSeconds = seconds.isDouble() ? std::optional<double>(seconds.toDouble()) : std::nullopt;
    removeVideo = false;
    photosChanged = false;
    pickedVideo.reset();
}

bool VenueMediaDraft::addPhoto(const QString& base64) {
    if (!canAddPhoto()) {
        return false;
    }
    photos.append(base64);
    photosChanged = true;
    return true;
}

bool VenueMediaDraft::replacePhoto(int index, const QString& base64) {
    if (index < 0 || index >= photos.size()) {
        return false;
    }
    photos[index] = base64;
    photosChanged = true;
    return true;
}

bool VenueMediaDraft::removePhoto(int index) {
    if (index < 0 || index >= photos.size()) {
        return false;
    }
    photos.removeAt(index);
    photosChanged = true;
    return true;
}

bool VenueMediaDraft::makeMain(int index) {
    // Index 0 is already the main photo, so it is refused and no change is flagged. With photos a,
    // b, c, index 2 gives c, a, b.
    if (index <= 0 || index >= photos.size()) {
        return false;
    }
    photos.move(index, 0);
    photosChanged = true;
    return true;
}

void VenueMediaDraft::pickVideo(PickedVideo video) {
    pickedVideo = std::move(video);
    removeVideo = false;
}

void VenueMediaDraft::dropVideo() {
    pickedVideo.reset();
    // One call drops the picked file and marks the stored video as well. With nothing stored the
    // flag stays false, so a picked file that is dropped leaves no video change to save.
    removeVideo = hasVideo;
}

QString videoSecondsText(double seconds) {
    return QLocale::c().toString(seconds, 'f', 1);
}

namespace {

// A JSON string literal of `text`, quotes included.
QByteArray jsonString(const QString& text) {
    // QJsonDocument takes an array or object at the top, so the text is wrapped in an array and
    // the two brackets are cut off again. The escaping is thus left to Qt.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Appends the standard Base64 of the whole file, read in pieces whose size is
// a multiple of 3 so that the pieces' Base64 joins up without padding inside.
void appendFileBase64(QByteArray& body, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ValidationError(api::genericActionFailure());
    }
    // Checked on the open file: it may have changed since it was picked.
    if (file.size() > kVenueVideoLimit) {
        throw ValidationError(videoRuleMessage());
    }
    // 786432 bytes a piece, which become 1048576 Base64 characters.
    constexpr qint64 kPiece = 3 * 256 * 1024;
    qint64 total = 0;
    while (true) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty()) {
            break;
        }
        total += piece.size();
        // Counts the bytes really read, as the file can still grow after the size check above.
        if (total > kVenueVideoLimit) {
            throw ValidationError(videoRuleMessage());
        }
        body += piece.toBase64();
    }
    // read() gives an empty piece both at the end of the file and on an error; only the error
    // state tells them apart.
    if (file.error() != QFileDevice::NoError) {
        throw ValidationError(api::genericActionFailure());
    }
}

struct BodyResult {
    QByteArray body;
    bool failed = false;
    QString message;
};

} // namespace

QByteArray venueMediaSaveBody(const VenueMediaDraft& draft) {
    if (draft.pickedVideo) {
        // QFileInfo gives size 0 for a file that no longer exists, so that case passes here and
        // fails when appendFileBase64 opens it.
        checkVenueVideo(draft.pickedVideo->name, QFileInfo(draft.pickedVideo->path).size());
    }
    // The body's size is known before it is written: one allocation, no
    // growth that would copy what is already written.
    qint64 expected = 64;
    if (draft.revision) {
        expected += draft.revision->size() * 6 + 32;
    }
    if (draft.photosChanged) {
        for (const QString& photo : draft.photos) {
            // Base64 needs no escaping, so a photo takes its length plus two quotes and a comma.
            expected += photo.size() + 3;
        }
    }
    if (draft.pickedVideo) {
        // Base64 turns each started group of 3 bytes into 4 characters: 10 bytes give (10 + 2) / 3
        // * 4 = 16.
        expected += (QFileInfo(draft.pickedVideo->path).size() + 2) / 3 * 4;
    }
    QByteArray body;
    body.reserve(expected);
    body += '{';
    bool first = true;
    // Puts a comma before each key but the first, since any of the parts may be left out. Names
    // are written unescaped, so they must be plain literals.
    const auto key = [&](const char* name) {
        if (!first) {
            body += ',';
        }
        first = false;
        body += '"';
        body += name;
        body += "\":";
    };
    if (draft.revision) {
        key("expectedMediaRevision");
        body += jsonString(*draft.revision);
    }
    // Removing the last photo still writes "photos" as an empty list, which differs from leaving
    // the key out when nothing changed.
    if (draft.photosChanged) {
        key("photos");
        body += '[';
        for (int i = 0; i < draft.photos.size(); ++i) {
            if (i > 0) {
                body += ',';
            }
            body += jsonString(draft.photos[i]);
        }
        body += ']';
    }
    if (draft.pickedVideo) {
        key("video");
        body += '"';
        appendFileBase64(body, draft.pickedVideo->path);
        body += '"';
    } else if (draft.removeVideo) {
        key("video");
        body += "\"\"";
    }
    body += '}';
    return body;
}

QCoro::Task<QByteArray> buildVenueMediaSaveBody(VenueMediaDraft draft) {
    auto promise = std::make_shared<QPromise<BodyResult>>();
    QFuture<BodyResult> future = promise->future();
    promise->start();
    // The pool takes a copyable function while QPromise can only be moved, hence the shared
    // pointer. It also keeps the promise alive until the worker has finished.
    QThreadPool::globalInstance()->start([promise, draft = std::move(draft)] {
        BodyResult result;
        try {
            result.body = venueMediaSaveBody(draft);
        } catch (const ValidationError& e) {
            result.failed = true;
            result.message = e.message;
        } catch (...) {
            // No exception may leave a pool thread, so each failure travels as a message in the
            // result and is thrown again after the co_await.
            result.failed = true;
            result.message = api::genericActionFailure();
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    BodyResult result = co_await future;
    if (result.failed) {
        throw ValidationError(result.message);
    }
    co_return std::move(result.body);
}
