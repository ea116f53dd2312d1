/*
 * Stores a venue's photos and its one clip, and mirrors their addresses into the venue's details
 * JSON. The photo ids, clip and revision sit in one venue_media row, while the photo bytes live in
 * the photos table. A save passes checkEditor, compares revisions, replaces photos, checks the
 * clip, and then calls writeRow, which gives the row a new revision. The clip columns are updated
 * after that, because they need the row to exist, and publish runs last, because it reads the new
 * revision back. The published clip is looked up by revision, so each save also changes its
 * address.
 */
#include "venue_media.h"

#include "accounts.h"
#include "api_types.h"
#include "catalog.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtEndian>

namespace {

// The table is made on first use so that an older database gains it too.
void ensureTable(ServiceContext& ctx) {
    // The primary key on venue_id is what the ON CONFLICT clause in writeRow relies on. A NULL
    // video means that the venue has no clip, and video_seconds is set and cleared together with
    // it.
    ctx.db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS venue_media ("
                              " venue_id TEXT PRIMARY KEY REFERENCES venues(id),"
                              " revision TEXT,"
                              " photo_ids TEXT NOT NULL DEFAULT '[]',"
                              " video BLOB,"
                              " video_seconds REAL)"));
}

// A venue without a row and one whose revision is NULL both show up here without a revision, which
// saveMedia treats as media not yet saved.
struct MediaRow {
    std::optional<QString> revision;
    QStringList photoIds;
    bool hasVideo = false;
    std::optional<double> seconds;
};

// Selects `video IS NOT NULL` instead of the blob, so that asking about a venue's media does not
// load a clip of many megabytes. It also creates the table, which writeRow depends on: both
// callers of writeRow come through here first.
MediaRow mediaRow(ServiceContext& ctx, const QString& venueId) {
    ensureTable(ctx);
    MediaRow row;
    QSqlQuery q = ctx.db.run(QStringLiteral("SELECT revision, photo_ids, video IS NOT NULL, "
                                            "video_seconds FROM venue_media WHERE venue_id = ?"),
                             {venueId});
    if (q.next()) {
        if (!q.value(0).isNull()) {
            row.revision = q.value(0).toString();
        }
        for (const QJsonValue& v : jsonArray(q.value(1).toString())) {
            row.photoIds.append(v.toString());
        }
        row.hasVideo = q.value(2).toBool();
        if (!q.value(3).isNull()) {
            row.seconds = q.value(3).toDouble();
        }
    }
    return row;
}

// The venue, when the caller may edit its profile ("establishment.edit").
void checkEditor(ServiceContext& ctx, const ApiRequest& r, const QString& venueId, bool writing) {
    // The order of the checks decides the answer. A caller without any permission on the venue
    // gets 404, as for an unknown one, and a caller who has some permissions but not this one gets
    // 403.
    const Actor a = ctx.accounts.authenticate(r);
    const QStringList perms = ctx.accounts.permissions(a, venueId);
    if (perms.isEmpty()) {
        failNotFound(QStringLiteral("Muassasa topilmadi."));
    }
    if (!perms.contains(QStringLiteral("establishment.edit"))) {
        failForbidden();
    }
    QSqlQuery q =
        ctx.db.run(QStringLiteral("SELECT archived, draft FROM venues WHERE id = ?"), {venueId});
    if (!q.next()) {
        failNotFound(QStringLiteral("Muassasa topilmadi."));
    }
    // Reading stays possible for an archived venue. A draft that is also marked archived can still
    // be written; `update` in venues.cpp applies the same rule.
    if (writing && q.value(0).toBool() && !q.value(1).toBool()) {
        failConflict(QStringLiteral("Arxivdagi muassasani o‘zgartirib bo‘lmaydi."),
                     QStringLiteral("VENUE_ARCHIVED"));
    }
}

// The reverse of mediaUrl: "/media/0a1b.jpg" gives "0a1b". An address of any other form gives an
// empty string.
QString photoId(const QString& url) {
    static const QRegularExpression pattern(QStringLiteral("^/media/([0-9a-f]+)\\.jpg$"));
    const auto match = pattern.match(url);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString mediaUrl(const QString& id) {
    return QStringLiteral("/media/") + id + QStringLiteral(".jpg");
}

// The dashboard's "photoUrl", "galleryUrls" and "videoUrl" follow the media.
void publish(ServiceContext& ctx, const QString& venueId, const QStringList& photoIds,
             bool hasVideo) {
    // Starts from the stored details and changes just the media keys, since the whole JSON text is
    // written back and other keys would otherwise be lost.
    QJsonObject details = jsonObject(
        ctx.db.scalar(QStringLiteral("SELECT details FROM venues WHERE id = ?"), {venueId})
            .toString());
    if (photoIds.isEmpty()) {
        details.remove(QStringLiteral("photoUrl"));
        details.remove(QStringLiteral("galleryUrls"));
    } else {
        details.insert(QStringLiteral("photoUrl"), mediaUrl(photoIds.first()));
        QJsonArray gallery;
        // The first photo is already "photoUrl", so the gallery starts at index 1. Three photos
        // give one main address and two gallery ones; a single photo gives an empty gallery.
        for (qsizetype i = 1; i < photoIds.size(); ++i) {
            gallery.append(mediaUrl(photoIds[i]));
        }
        details.insert(QStringLiteral("galleryUrls"), gallery);
    }
    // Read from the row rather than passed in, so publish has to run after writeRow. Called
    // earlier, it would publish an address that the next writeRow makes invalid.
    const std::optional<QString> revision = mediaRow(ctx, venueId).revision;
    if (hasVideo && revision) {
        // The public address of this revision's clip: what a guest's page or a
        // browser opens, without a session, and a new one after every save.
        details.insert(QStringLiteral("videoUrl"),
                       QStringLiteral("/media/video/") + *revision + QStringLiteral(".mp4"));
    } else {
        details.remove(QStringLiteral("videoUrl"));
    }
    ctx.db.run(QStringLiteral("UPDATE venues SET details = ? WHERE id = ?"),
               {jsonText(details), venueId});
}

// Inserts the row or updates the existing one, with a fresh revision either way. The update leaves
// the video columns alone, so a save that touches just the photos keeps the clip.
void writeRow(ServiceContext& ctx, const QString& venueId, const QStringList& photoIds) {
    ctx.db.run(QStringLiteral("INSERT INTO venue_media (venue_id, revision, photo_ids) "
                              "VALUES (?, ?, ?) ON CONFLICT(venue_id) DO UPDATE SET "
                              "revision = excluded.revision, photo_ids = excluded.photo_ids"),
               {venueId, randomHex(8), jsonText(QJsonArray::fromStringList(photoIds))});
}

ApiResponse readMedia(ServiceContext& ctx, const ApiRequest& r, const QString& venueId) {
    checkEditor(ctx, r, venueId, false);
    const MediaRow row = mediaRow(ctx, venueId);
    QJsonArray photos;
    for (const QString& id : row.photoIds) {
        const QByteArray data =
            ctx.db.scalar(QStringLiteral("SELECT data FROM photos WHERE id = ?"), {id})
                .toByteArray();
        // An id whose photo has no stored bytes is left out, so the answer can hold fewer photos
        // than the row has ids.
        if (!data.isEmpty()) {
            photos.append(QString::fromLatin1(data.toBase64()));
        }
    }
    return {
        200,
        {{QStringLiteral("photos"), photos},
         {QStringLiteral("revision"), row.revision ? QJsonValue(*row.revision) : QJsonValue()},
         {QStringLiteral("hasVideo"), row.hasVideo},
         {QStringLiteral("videoSeconds"), row.seconds ? QJsonValue(*row.seconds) : QJsonValue()}}};
}

// Decodes strictly, so a stray character is an error instead of being skipped. The limit applies
// to the decoded bytes, not to the text: 18,874,368 bytes arrive as 25,165,824 Base64 characters.
QByteArray videoBytes(const QString& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        failValidation(QStringLiteral("Video Base64 ko‘rinishida bo‘lsin."),
                       QStringLiteral("VIDEO_ENCODING"));
    }
    if (decoded.decoded.size() > kStoredVideoLimit) {
        failValidation(QStringLiteral("Video hajmi 18 MB dan oshmasin."),
                       QStringLiteral("VIDEO_TOO_LARGE"));
    }
    return decoded.decoded;
}

ApiResponse saveMedia(ServiceContext& ctx, const ApiRequest& r, const QString& venueId) {
    checkEditor(ctx, r, venueId, true);
    const MediaRow row = mediaRow(ctx, venueId);
    const std::optional<QString> expected =
        optionalText(r.body, QStringLiteral("expectedMediaRevision"));
    // A client that read a revision sends it back; a different one (or none
    // where one exists) means the media changed since that client read them.
    if (row.revision ? expected != row.revision : expected.has_value()) {
        failConflict(QStringLiteral("Media boshqa joyda o‘zgartirilgan. Yangilab, qayta "
                                    "saqlang."),
                     QStringLiteral("MEDIA_REVISION"));
    }

    // Without "photos" in the body the present ids are carried over unchanged. An empty list is
    // different: it deletes the stored photos and leaves the venue with none.
    QStringList photoIds = row.photoIds;
    if (r.body.contains(QLatin1String("photos"))) {
        const QJsonValue value = r.body.value(QLatin1String("photos"));
        if (!value.isArray()) {
            failValidation(QStringLiteral("«photos» ro‘yxat bo‘lsin."),
                           QStringLiteral("FIELD_TYPE"));
        }
        const QJsonArray list = value.toArray();
        if (list.size() > 16) {
            failValidation(QStringLiteral("16 tadan ortiq rasm bo‘lmasin."),
                           QStringLiteral("PHOTOS_TOO_MANY"));
        }
        // All entries are decoded before the first DELETE, so that a bad photo in the list is
        // refused while the old ones are still untouched.
        QList<QByteArray> jpegs;
        for (const QJsonValue& v : list) {
            if (!v.isString()) {
                failValidation(QStringLiteral("Rasm Base64 ko‘rinishida bo‘lsin."),
                               QStringLiteral("PHOTO_ENCODING"));
            }
            jpegs.append(storedPhotoBytes(v.toString()));
        }
        for (const QString& id : std::as_const(photoIds)) {
            ctx.db.run(QStringLiteral("DELETE FROM photos WHERE id = ?"), {id});
        }
        photoIds.clear();
        for (const QByteArray& jpeg : std::as_const(jpegs)) {
            // storePhoto hands back an address, and the row keeps just the id cut out of it.
            photoIds.append(photoId(storePhoto(ctx, jpeg)));
        }
    }

    std::optional<QByteArray> video;
    // Three cases: no "video" key keeps the clip, an empty text removes it, and other text
    // replaces it.
    bool removeVideo = false;
    if (r.body.contains(QLatin1String("video"))) {
        const QString text = textField(r.body, QStringLiteral("video"), false);
        if (text.isEmpty()) {
            removeVideo = true;
        } else {
            video = videoBytes(text);
        }
    }
    std::optional<double> seconds;
    if (video) {
        // The length is taken from the file itself and not from the client. A clip whose header
        // gives no length is refused here, which is why `*seconds` can be read without a check
        // below.
        seconds = mp4Seconds(*video);
        if (!seconds) {
            failValidation(QStringLiteral("Video MP4 formatida bo‘lsin."),
                           QStringLiteral("VIDEO_FORMAT"));
        }
    }

    writeRow(ctx, venueId, photoIds);
    if (video) {
        ctx.db.run(QStringLiteral("UPDATE venue_media SET video = ?, video_seconds = ? "
                                  "WHERE venue_id = ?"),
                   {*video, *seconds, venueId});
    } else if (removeVideo) {
        ctx.db.run(QStringLiteral("UPDATE venue_media SET video = NULL, video_seconds = NULL "
                                  "WHERE venue_id = ?"),
                   {venueId});
    }
    // Reads the row again to learn the new revision and whether a clip remains, since a kept clip
    // appears in neither `video` nor `removeVideo`.
    const MediaRow saved = mediaRow(ctx, venueId);
    publish(ctx, venueId, saved.photoIds, saved.hasVideo);
    return {200, {{QStringLiteral("revision"), saved.revision.value_or(QString())}}};
}

ApiResponse clip(ServiceContext& ctx, const ApiRequest& r, const QString& venueId) {
    checkEditor(ctx, r, venueId, false);
    ensureTable(ctx);
    const QByteArray data =
        ctx.db.scalar(QStringLiteral("SELECT video FROM venue_media WHERE venue_id = ?"), {venueId})
            .toByteArray();
    // No row, a NULL clip and an empty one all end up as empty bytes and give the same 404.
    if (data.isEmpty()) {
        failNotFound(QStringLiteral("Video topilmadi."));
    }
    ApiResponse response = ApiResponse::text(200, data);
    response.contentType = "video/mp4";
    return response;
}

// The boxes of an ISO media file between `from` and `to`: type and body range.
struct Box {
    QByteArray type;
    qsizetype body = 0;
    qsizetype end = 0;
};

// Reads one box header at `at`. A size of 1 means that a 64-bit size follows the type, and 0 means
// that the box runs to `to`. The size counts the header too: a 24-byte box at 100 has its body at
// 108 and its end at 124.
std::optional<Box> boxAt(const QByteArray& data, qsizetype at, qsizetype to) {
    if (at + 8 > to) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    quint64 size = qFromBigEndian<quint32>(p);
    qsizetype header = 8;
    if (size == 1) {
        if (at + 16 > to) {
            return std::nullopt;
        }
        size = qFromBigEndian<quint64>(p + 8);
        header = 16;
    } else if (size == 0) {
        size = quint64(to - at);
    }
    // Refusing a size below the header length guarantees that `end` lies beyond `at`, without
    // which findBox could loop forever. The upper bound keeps the body inside the data and the
    // cast below within range.
    if (size < quint64(header) || size > quint64(to - at)) {
        return std::nullopt;
    }
    return Box{data.mid(at + 4, 4), at + header, at + qsizetype(size)};
}

// Looks at one level only, stepping from the end of each box to the next. To search inside a box,
// pass its body and end as the range. A malformed box ends the search.
std::optional<Box> findBox(const QByteArray& data, qsizetype from, qsizetype to, const char* type) {
    qsizetype at = from;
    while (auto box = boxAt(data, at, to)) {
        if (box->type == type) {
            return box;
        }
        at = box->end;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> mp4Seconds(const QByteArray& mp4) {
    if (mp4.size() < 8 || mp4.mid(4, 4) != "ftyp") {
        return std::nullopt;
    }
    const auto moov = findBox(mp4, 0, mp4.size(), "moov");
    if (!moov) {
        return std::nullopt;
    }
    const auto mvhd = findBox(mp4, moov->body, moov->end, "mvhd");
    if (!mvhd) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const uchar*>(mp4.constData()) + mvhd->body;
    const qsizetype length = mvhd->end - mvhd->body;
    quint32 timescale = 0;
    quint64 duration = 0;
    // Version 0 of the header has 32-bit times, so after 4 bytes of version and flags and two
    // times the timescale is at 12 and the duration at 16. Version 1 has 64-bit times, which moves
    // them to 20 and 24. The length checks cover the last byte read.
    if (length >= 20 && p[0] == 0) {
        timescale = qFromBigEndian<quint32>(p + 12);
        duration = qFromBigEndian<quint32>(p + 16);
    } else if (length >= 32 && p[0] == 1) {
        timescale = qFromBigEndian<quint32>(p + 20);
        duration = qFromBigEndian<quint64>(p + 24);
    } else {
        return std::nullopt;
    }
    if (timescale == 0) {
        return std::nullopt;
    }
    // The duration is counted in timescale units: 12500 at a timescale of 1000 is 12.5 seconds.
    return double(duration) / double(timescale);
}

// Checks neither permission nor revision, and returns silently when the clip is not a readable MP4
// or is over the limit. The venue's photos are kept.
void seedVenueVideo(ServiceContext& ctx, const QString& venueId, const QByteArray& mp4) {
    const std::optional<double> seconds = mp4Seconds(mp4);
    if (!seconds || mp4.size() > kStoredVideoLimit) {
        return;
    }
    const MediaRow row = mediaRow(ctx, venueId);
    writeRow(ctx, venueId, row.photoIds);
    ctx.db.run(QStringLiteral("UPDATE venue_media SET video = ?, video_seconds = ? "
                              "WHERE venue_id = ?"),
               {mp4, *seconds, venueId});
    publish(ctx, venueId, row.photoIds, true);
}

void registerVenueMediaRoutes(Router& router, DemoHttpServer& server, ServiceContext& ctx) {
    using M = QHttpServerRequest::Method;
    // The handlers keep this pointer, so the context must outlive both the router and the server.
    ServiceContext* c = &ctx;
    router.add(M::Get, QStringLiteral("venues/{}/photos"),
               [c](const ApiRequest& r, const QStringList& a) { return readMedia(*c, r, a[0]); });
    router.add(M::Patch, QStringLiteral("venues/{}/photos"),
               [c](const ApiRequest& r, const QStringList& a) { return saveMedia(*c, r, a[0]); });
    router.add(M::Get, QStringLiteral("venues/{}/clip.mp4"),
               [c](const ApiRequest& r, const QStringList& a) { return clip(*c, r, a[0]); });
    // The published clips, as a file server would serve them.
    server.addPage(QStringLiteral("/media/video/"), [c](const QHttpServerRequest&,
                                                        const QString& rest) {
        static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]+)\\.mp4$"));
        const auto match = pattern.match(rest);
        if (match.hasMatch()) {
            ensureTable(*c);
            const QByteArray data =
                c->db
                    .scalar(QStringLiteral("SELECT video FROM venue_media WHERE revision = ?"),
                            {match.captured(1)})
                    .toByteArray();
            // Saving replaces the row's revision, so an address from before the last save finds no
            // row. That case, a row without a clip and a malformed name all give the same 404.
            if (!data.isEmpty()) {
                return PageResponse{200, "video/mp4", data};
            }
        }
        return PageResponse{404, "text/plain; charset=utf-8", "Not found"};
    });
}
