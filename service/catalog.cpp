/*
 * Serves the HTTP routes that create, change and delete a venue's rooms and dishes, and the photos
 * that belong to them. A change request is authenticated, passes editableVenue, has its body
 * fields checked, writes its row and then leaves an audit entry. Photos sit in their own table: a
 * room or dish row holds only a "/media/<id>.jpg" URL inside its JSON details, so the helpers
 * parse that URL to find the photo again. The handlers hold no state of their own; they work
 * through the ServiceContext, and they count on the fail helpers not returning.
 */
#include "catalog.h"

#include "accounts.h"
#include "api_types.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Upper bound passed for room, tariff and dish prices alike. It is far below 2^53, so a price
// stays exact even where JSON carries numbers as doubles.
constexpr qint64 kHighestPrice = 1'000'000'000;

// What the checks need to know of a venue: type is the management_type column, which decides the
// room kinds and whether a menu is possible.
struct VenueRow {
    QString id;
    QString type;
};

// Room kinds a venue of this type may offer. Any type not named here, choyxona included, gets the
// last list. Its first entry is a null QString, which compares equal to "", so a room without a
// kind is accepted there but not in a resort, gaming or entertainment venue.
QStringList kindsOf(const QString& type) {
    if (type == u"resort") {
        return {QStringLiteral("room"), QStringLiteral("suite"), QStringLiteral("cottage")};
    }
    if (type == u"gaming") {
        return {QStringLiteral("pc"), QStringLiteral("playstation")};
    }
    if (type == u"entertainment") {
        return {QStringLiteral("paintball"), QStringLiteral("other")};
    }
    return {QString(), QStringLiteral("tapchan"), QStringLiteral("table"),
            QStringLiteral("terrace")};
}

// The venue, when the caller may change its catalog: both "price.edit" and
// "establishment.edit", and the venue not archived (unless still a draft).
VenueRow editableVenue(ServiceContext& ctx, const Actor& actor, const QString& venueId) {
    // A caller with no permission at all gets the same "not found" answer as for a missing venue,
    // so the reply does not reveal that the venue exists. Only a caller with some permission can
    // reach the forbidden answer below.
    const QStringList perms = ctx.accounts.permissions(actor, venueId);
    if (perms.isEmpty()) {
        failNotFound(QStringLiteral("Muassasa topilmadi."));
    }
    if (!perms.contains(QStringLiteral("price.edit")) ||
        !perms.contains(QStringLiteral("establishment.edit"))) {
        failForbidden();
    }
    QSqlQuery q = ctx.db.run(
        QStringLiteral("SELECT management_type, archived, draft FROM venues WHERE id = ?"),
        {venueId});
    // Still needed after the permission check: permissions alone do not prove that the row is
    // there, and the values below are read from it.
    if (!q.next()) {
        failNotFound(QStringLiteral("Muassasa topilmadi."));
    }
    // Archived with draft unset stops here with a conflict; archived with draft set passes, as
    // does any venue that is not archived.
    if (q.value(1).toBool() && !q.value(2).toBool()) {
        failConflict(QStringLiteral("Arxivdagi muassasani o‘zgartirib bo‘lmaydi."),
                     QStringLiteral("VENUE_ARCHIVED"));
    }
    return {venueId, q.value(0).toString()};
}

// Trims before checking, so a name of spaces alone counts as empty and outer spaces do not use up
// the limit. The size is in UTF-16 units: 120 pass, 121 fail, and a character outside the basic
// plane, such as an emoji, counts as two.
QString trimmedName(const QJsonObject& body) {
    const QString name = textField(body, QStringLiteral("name")).trimmed();
    if (name.isEmpty()) {
        failValidation(QStringLiteral("Nomni kiriting."), QStringLiteral("NAME_REQUIRED"));
    }
    if (name.size() > 120) {
        failValidation(QStringLiteral("Nom 120 belgidan oshmasin."), QStringLiteral("NAME_LONG"));
    }
    return name;
}

// The JPEG bytes of a "photo" text: standard Base64 of a JPEG of at most 1 MiB.
QByteArray photoBytes(const QString& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding reports an illegal character instead of skipping it. Empty input decodes
    // without an error, so it needs the separate isEmpty test.
    if (!decoded || decoded.decoded.isEmpty()) {
        failValidation(QStringLiteral("Rasm Base64 ko‘rinishida bo‘lsin."),
                       QStringLiteral("PHOTO_ENCODING"));
    }
    const QByteArray& bytes = decoded.decoded;
    // Checked before the image is decoded, so an oversized upload costs no JPEG decoding. Exactly
    // the limit is still accepted.
    if (bytes.size() > kStoredPhotoLimit) {
        failValidation(QStringLiteral("Rasm hajmi 1 MB dan oshmasin."),
                       QStringLiteral("PHOTO_TOO_LARGE"));
    }
    QImage image;
    // The leading bytes are a cheap test for the JPEG signature; loading the image then proves
    // that the rest can be decoded. The QImage is used for nothing else: the bytes returned are
    // the ones sent, not a re-encoded copy.
    if (!bytes.startsWith("\xFF\xD8\xFF") || !image.loadFromData(bytes, "JPEG")) {
        failValidation(QStringLiteral("Rasm JPEG formatida bo‘lsin."),
                       QStringLiteral("PHOTO_FORMAT"));
    }
    return bytes;
}

// Deletes the photo row that the details point to, taking the id from the URL: "/media/0a1b.jpg"
// deletes photo "0a1b". A missing or differently shaped URL matches nothing and is left alone. The
// details themselves are not changed, so a caller that keeps the item must replace or remove
// "photoUrl".
void dropPhoto(ServiceContext& ctx, const QJsonObject& details) {
    const QString url = details.value(QLatin1String("photoUrl")).toString();
    static const QRegularExpression pattern(QStringLiteral("^/media/([0-9a-f]+)\\.jpg$"));
    const auto match = pattern.match(url);
    if (match.hasMatch()) {
        ctx.db.run(QStringLiteral("DELETE FROM photos WHERE id = ?"), {match.captured(1)});
    }
}

// Applies a "photo" of the body to the item's details: "" removes the photo.
void applyPhoto(ServiceContext& ctx, const QJsonObject& body, QJsonObject& details) {
    // An absent field means "leave the photo as it is", which is different from an empty one.
    if (!body.contains(QLatin1String("photo"))) {
        return;
    }
    const QString text = textField(body, QStringLiteral("photo"), false);
    if (text.isEmpty()) {
        dropPhoto(ctx, details);
        details.remove(QStringLiteral("photoUrl"));
        return;
    }
    // Validation comes before dropPhoto, so a rejected upload ends the request with the old photo
    // still stored. The new photo gets an id of its own, so the URL changes with every
    // replacement.
    const QByteArray jpeg = photoBytes(text);
    dropPhoto(ctx, details);
    details.insert(QStringLiteral("photoUrl"), storePhoto(ctx, jpeg));
}

// Builds a clean tariffs object from the body, leaving out unknown keys. Callers check that
// "tariffs" is present first, because an undefined value is not null and would fail the object
// test. An explicit null gives an empty object, which clears the tariffs.
QJsonObject tariffsOf(const QJsonObject& body) {
    const QJsonValue v = body.value(QLatin1String("tariffs"));
    if (v.isNull()) {
        return {};
    }
    if (!v.isObject()) {
        failValidation(QStringLiteral("«tariffs» obyekt bo‘lsin."), QStringLiteral("FIELD_TYPE"));
    }
    const QJsonObject in = v.toObject();
    QJsonObject out;
    const QString cutoff = textField(in, QStringLiteral("cutoff"), false).trimmed();
    if (cutoff.size() > 16) {
        failValidation(QStringLiteral("Tarif almashish soatini tekshiring."),
                       QStringLiteral("FIELD_RANGE"));
    }
    // A blank cutoff is stored as 16:00, so a non-null tariffs object always carries one.
    out.insert(QStringLiteral("cutoff"), cutoff.isEmpty() ? QStringLiteral("16:00") : cutoff);
    // All four keys are written, with null for a price that was not given. For example,
    // {"weekdayBefore": 50000} becomes cutoff "16:00", weekdayBefore 50000 and null for the other
    // three.
    for (const char* key : {"weekdayBefore", "weekdayAfter", "weekendBefore", "weekendAfter"}) {
        const QString k = QString::fromLatin1(key);
        const QJsonValue price = in.value(k);
        if (price.isUndefined() || price.isNull()) {
            out.insert(k, QJsonValue::Null);
        } else {
            out.insert(k, integerField(in, k, 0, kHighestPrice));
        }
    }
    return out;
}

// One past the venue's highest position. With no rows MAX is null, COALESCE makes it -1 and the
// result is 0; with positions 0, 1 and 4 it is 5, so gaps are not refilled. A table name cannot be
// a bound parameter and is joined into the SQL, so pass only fixed names, as the callers here do.
int nextPosition(ServiceContext& ctx, const QString& table, const QString& venueId) {
    return ctx.db
        .scalar(QStringLiteral("SELECT COALESCE(MAX(position), -1) + 1 FROM ") + table +
                    QStringLiteral(" WHERE venue_id = ?"),
                {venueId})
        .toInt();
}

// Catalog changes share the action "venue.updated"; the object type and the "change" text tell
// them apart.
void audited(ServiceContext& ctx, const Actor& actor, const QString& venueId,
             const QString& objectType, const QString& objectId, const QString& change) {
    ctx.accounts.audit(actor, venueId, QStringLiteral("venue.updated"), objectType, objectId,
                       {{QStringLiteral("change"), change}});
}

// --- Rooms ---------------------------------------------------------------------------

ApiResponse createRoom(ServiceContext& ctx, const ApiRequest& r, const QString& venueId) {
    // Identity and rights are settled before the body is looked at, so a caller without access
    // gets no validation messages.
    const Actor a = ctx.accounts.authenticate(r);
    const VenueRow venue = editableVenue(ctx, a, venueId);
    const QString name = trimmedName(r.body);
    const QString kind = textField(r.body, QStringLiteral("kind"), false);
    if (!kindsOf(venue.type).contains(kind)) {
        failValidation(QStringLiteral("Bu muassasa uchun bunday xona turi yo‘q."),
                       QStringLiteral("ROOM_KIND"));
    }
    // The capacity limit depends on the kind: 50 for pc and playstation, 500 for the others.
    // changeRoom applies the same numbers, so keep the two in step.
    const bool small = kind == u"pc" || kind == u"playstation";
    const qint64 capacity = integerField(r.body, QStringLiteral("capacity"), 1, small ? 50 : 500);
    const qint64 price = integerField(r.body, QStringLiteral("price"), 0, kHighestPrice);
    QJsonObject details;
    if (r.body.contains(QLatin1String("tariffs"))) {
        details.insert(QStringLiteral("tariffs"), tariffsOf(r.body));
    }
    // Runs after the other fields are checked, since it may already write a photo row, and before
    // the INSERT, since the details must hold the new URL.
    applyPhoto(ctx, r.body, details);
    const QString id = QStringLiteral("r-") + randomHex(6);
    // "unavailable" is not in the column list, so a new room takes that column's default.
    ctx.db.run(QStringLiteral("INSERT INTO rooms (id, venue_id, position, name, kind, capacity, "
                              "price, details) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {id, venueId, nextPosition(ctx, QStringLiteral("rooms"), venueId), name, kind,
                capacity, price, jsonText(details)});
    audited(ctx, a, venueId, QStringLiteral("room"), id, QStringLiteral("room.created"));
    return {201, {{QStringLiteral("id"), id}}};
}

// Partial update: the stored values are loaded, the fields present in the body replace them, and
// then the whole set is written back. Fields that were not sent keep their values.
ApiResponse changeRoom(ServiceContext& ctx, const ApiRequest& r, const QString& venueId,
                       const QString& roomId) {
    const Actor a = ctx.accounts.authenticate(r);
    const VenueRow venue = editableVenue(ctx, a, venueId);
    // Matching on the venue as well means a room id from another venue is "not found", even though
    // the caller may edit the venue in the path. The UPDATE below can then go by id alone.
    QSqlQuery q = ctx.db.run(QStringLiteral("SELECT name, kind, capacity, price, unavailable, "
                                            "details FROM rooms WHERE id = ? AND venue_id = ?"),
                             {roomId, venueId});
    if (!q.next()) {
        failNotFound(QStringLiteral("Xona topilmadi."));
    }
    QString name = q.value(0).toString();
    QString kind = q.value(1).toString();
    qint64 capacity = q.value(2).toLongLong();
    qint64 price = q.value(3).toLongLong();
    bool unavailable = q.value(4).toBool();
    // Starting from the stored details keeps keys that this request does not touch.
    QJsonObject details = jsonObject(q.value(5).toString());
    QStringList changes;

    if (r.body.contains(QLatin1String("name"))) {
        name = trimmedName(r.body);
        changes << QStringLiteral("name");
    }
    if (r.body.contains(QLatin1String("kind"))) {
        const QString next = textField(r.body, QStringLiteral("kind"), false);
        // The room's present kind stays allowed, even when the venue's type no longer lists it.
        if (next != kind && !kindsOf(venue.type).contains(next)) {
            failValidation(QStringLiteral("Bu muassasa uchun bunday xona turi yo‘q."),
                           QStringLiteral("ROOM_KIND"));
        }
        kind = next;
        changes << QStringLiteral("kind");
    }
    // Worked out after the kind is applied, so the limit follows the new kind and not the old one.
    const bool small = kind == u"pc" || kind == u"playstation";
    if (r.body.contains(QLatin1String("capacity"))) {
        capacity = integerField(r.body, QStringLiteral("capacity"), 1, small ? 50 : 500);
        // Without a new capacity the stored one must still fit. A room for 200 switched to pc with
        // no capacity sent is refused, because 200 is over 50.
        changes << QStringLiteral("capacity");
    } else if (capacity > (small ? 50 : 500)) {
        failValidation(QStringLiteral("Sig‘imni tekshiring."), QStringLiteral("FIELD_RANGE"));
    }
    if (r.body.contains(QLatin1String("price"))) {
        price = integerField(r.body, QStringLiteral("price"), 0, kHighestPrice);
        changes << QStringLiteral("price");
    }
    if (r.body.contains(QLatin1String("unavailable"))) {
        unavailable = flagField(r.body, QStringLiteral("unavailable"));
        changes << QStringLiteral("unavailable");
    }
    if (r.body.contains(QLatin1String("tariffs"))) {
        // Replaces the whole tariffs object; a price left out of the request becomes null and does
        // not keep its earlier value.
        details.insert(QStringLiteral("tariffs"), tariffsOf(r.body));
        changes << QStringLiteral("tariffs");
    }
    if (r.body.contains(QLatin1String("photo"))) {
        applyPhoto(ctx, r.body, details);
        changes << QStringLiteral("photo");
    }
    ctx.db.run(QStringLiteral("UPDATE rooms SET name = ?, kind = ?, capacity = ?, price = ?, "
                              "unavailable = ?, details = ? WHERE id = ?"),
               {name, kind, capacity, price, unavailable, jsonText(details), roomId});
    // Records field names, not values, for example "room.updated:name,price". A body with no known
    // field still updates the row and logs "room.updated:" with an empty list.
    audited(ctx, a, venueId, QStringLiteral("room"), roomId,
            QStringLiteral("room.updated:") + changes.join(QLatin1Char(',')));
    return {200, {{QStringLiteral("id"), roomId}}};
}

// Removes a room with its photo, unless a pending or confirmed booking that has not yet ended uses
// it. Ended bookings and those with another status do not hold it back.
ApiResponse deleteRoom(ServiceContext& ctx, const ApiRequest& r, const QString& venueId,
                       const QString& roomId) {
    const Actor a = ctx.accounts.authenticate(r);
    editableVenue(ctx, a, venueId);
    QSqlQuery q =
        ctx.db.run(QStringLiteral("SELECT details FROM rooms WHERE id = ? AND venue_id = ?"),
                   {roomId, venueId});
    if (!q.next()) {
        failNotFound(QStringLiteral("Xona topilmadi."));
    }
    const QJsonObject details = jsonObject(q.value(0).toString());
    // A booking can name the room in room_id or within the room_ids text. The LIKE pattern
    // includes the quotes around the id, so looking for "r-1a" does not match a longer id such as
    // "r-1a2b"; this depends on room_ids holding quoted ids.
    const qint64 active =
        ctx.db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM bookings WHERE venue_id = ? AND "
                                   "(room_id = ? OR room_ids LIKE ?) AND status IN ('pending', "
                                   "'confirmed') AND end_at > ?"),
                    {venueId, roomId, QStringLiteral("%\"") + roomId + QStringLiteral("\"%"),
                     isoUtc(ctx.clock.now())})
            .toLongLong();
    if (active > 0) {
        failConflict(QStringLiteral("Bu xonada faol bronlar bor. Avval ularni yakunlang."),
                     QStringLiteral("ROOM_HAS_BOOKINGS"));
    }
    // Uses the details read earlier, because the photo's id is known only from the room row that
    // is deleted next.
    dropPhoto(ctx, details);
    ctx.db.run(QStringLiteral("DELETE FROM rooms WHERE id = ?"), {roomId});
    audited(ctx, a, venueId, QStringLiteral("room"), roomId, QStringLiteral("room.deleted"));
    return {200, {}};
}

// Gives the photo as Base64 text, the encoding that the "photo" field of a request uses. Reading
// needs just some permission on the venue, so it skips editableVenue and also works for an
// archived one.
ApiResponse roomPhoto(ServiceContext& ctx, const ApiRequest& r, const QString& venueId,
                      const QString& roomId) {
    const Actor a = ctx.accounts.authenticate(r);
    if (ctx.accounts.permissions(a, venueId).isEmpty()) {
        failNotFound(QStringLiteral("Muassasa topilmadi."));
    }
    QSqlQuery q =
        ctx.db.run(QStringLiteral("SELECT details FROM rooms WHERE id = ? AND venue_id = ?"),
                   {roomId, venueId});
    if (!q.next()) {
        failNotFound(QStringLiteral("Xona topilmadi."));
    }
    const QString url =
        jsonObject(q.value(0).toString()).value(QLatin1String("photoUrl")).toString();
    static const QRegularExpression pattern(QStringLiteral("^/media/([0-9a-f]+)\\.jpg$"));
    const auto match = pattern.match(url);
    // Stays empty when the room has no photo URL or the photo yields no data; the reply is then
    // 200 with an empty "photo", not an error.
    QByteArray bytes;
    if (match.hasMatch()) {
        bytes =
            ctx.db
                .scalar(QStringLiteral("SELECT data FROM photos WHERE id = ?"), {match.captured(1)})
                .toByteArray();
    }
    return {200, {{QStringLiteral("photo"), QString::fromLatin1(bytes.toBase64())}}};
}

// --- Menu ------------------------------------------------------------------------------

QString trimmedUnit(const QJsonObject& body) {
    // An empty unit and one longer than 40 UTF-16 units after trimming get the same error.
    const QString unit = textField(body, QStringLiteral("unit")).trimmed();
    if (unit.isEmpty() || unit.size() > 40) {
        failValidation(QStringLiteral("Birlikni kiriting."), QStringLiteral("UNIT_REQUIRED"));
    }
    return unit;
}

// Guards creation only. changeDish and deleteDish do not call it, so dishes already stored can
// still be edited or removed if the venue's type is no longer choyxona.
void requireMenu(const VenueRow& venue) {
    if (venue.type != u"choyxona") {
        failValidation(QStringLiteral("Taomlar faqat choyxonada bo‘ladi."),
                       QStringLiteral("MENU_UNAVAILABLE"));
    }
}

ApiResponse createDish(ServiceContext& ctx, const ApiRequest& r, const QString& venueId) {
    const Actor a = ctx.accounts.authenticate(r);
    const VenueRow venue = editableVenue(ctx, a, venueId);
    requireMenu(venue);
    const QString name = trimmedName(r.body);
    const QString unit = trimmedUnit(r.body);
    const qint64 price = integerField(r.body, QStringLiteral("price"), 0, kHighestPrice);
    QJsonObject details;
    // Last check before the INSERT, because it can store a photo as a side effect; a bad name,
    // unit or price must stop the request first.
    applyPhoto(ctx, r.body, details);
    const QString id = QStringLiteral("m-") + randomHex(6);
    ctx.db.run(QStringLiteral("INSERT INTO menu_items (id, venue_id, position, name, price, unit, "
                              "details) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {id, venueId, nextPosition(ctx, QStringLiteral("menu_items"), venueId), name, price,
                unit, jsonText(details)});
    audited(ctx, a, venueId, QStringLiteral("menu"), id, QStringLiteral("menu.created"));
    return {201, {{QStringLiteral("id"), id}}};
}

// Works as changeRoom does: load, replace the fields that were sent, write everything back. The
// audit entry does not list which fields changed.
ApiResponse changeDish(ServiceContext& ctx, const ApiRequest& r, const QString& venueId,
                       const QString& itemId) {
    const Actor a = ctx.accounts.authenticate(r);
    editableVenue(ctx, a, venueId);
    QSqlQuery q = ctx.db.run(QStringLiteral("SELECT name, price, unit, details FROM menu_items "
                                            "WHERE id = ? AND venue_id = ?"),
                             {itemId, venueId});
    if (!q.next()) {
        failNotFound(QStringLiteral("Taom topilmadi."));
    }
    QString name = q.value(0).toString();
    qint64 price = q.value(1).toLongLong();
    QString unit = q.value(2).toString();
    QJsonObject details = jsonObject(q.value(3).toString());
    if (r.body.contains(QLatin1String("name"))) {
        name = trimmedName(r.body);
    }
    if (r.body.contains(QLatin1String("price"))) {
        price = integerField(r.body, QStringLiteral("price"), 0, kHighestPrice);
    }
    if (r.body.contains(QLatin1String("unit"))) {
        unit = trimmedUnit(r.body);
    }
    // Needs no test for "photo" here, since applyPhoto returns at once when the field is absent.
    applyPhoto(ctx, r.body, details);
    ctx.db.run(QStringLiteral("UPDATE menu_items SET name = ?, price = ?, unit = ?, details = ? "
                              "WHERE id = ?"),
               {name, price, unit, jsonText(details), itemId});
    audited(ctx, a, venueId, QStringLiteral("menu"), itemId, QStringLiteral("menu.updated"));
    return {200, {{QStringLiteral("id"), itemId}}};
}

// Deletes the dish and its photo. Unlike deleteRoom, it does not look at bookings first.
ApiResponse deleteDish(ServiceContext& ctx, const ApiRequest& r, const QString& venueId,
                       const QString& itemId) {
    const Actor a = ctx.accounts.authenticate(r);
    editableVenue(ctx, a, venueId);
    QSqlQuery q =
        ctx.db.run(QStringLiteral("SELECT details FROM menu_items WHERE id = ? AND venue_id = ?"),
                   {itemId, venueId});
    if (!q.next()) {
        failNotFound(QStringLiteral("Taom topilmadi."));
    }
    dropPhoto(ctx, jsonObject(q.value(0).toString()));
    ctx.db.run(QStringLiteral("DELETE FROM menu_items WHERE id = ?"), {itemId});
    audited(ctx, a, venueId, QStringLiteral("menu"), itemId, QStringLiteral("menu.deleted"));
    return {200, {}};
}

} // namespace

// Gives code outside this unit the same photo checks that rooms and dishes go through.
QByteArray storedPhotoBytes(const QString& base64) {
    return photoBytes(base64);
}

// Stores the bytes as they are, without checking them, so pass the result of storedPhotoBytes or
// photoBytes. The URL form returned is the one that the patterns in dropPhoto, roomPhoto and the
// /media/ page recognise; change them together, or stored photos can no longer be found or
// deleted.
QString storePhoto(ServiceContext& ctx, const QByteArray& jpeg) {
    const QString id = randomHex(12);
    ctx.db.run(QStringLiteral("INSERT INTO photos (id, data) VALUES (?, ?)"), {id, jpeg});
    return QStringLiteral("/media/") + id + QStringLiteral(".jpg");
}

void registerCatalogRoutes(Router& router, DemoHttpServer& server, ServiceContext& ctx) {
    using M = QHttpServerRequest::Method;
    // The handlers capture this pointer, so the context must outlive both the router and the
    // server. In each handler a[0] is the venue id and a[1], where the path has a second {}, the
    // room or dish id.
    ServiceContext* c = &ctx;
    router.add(M::Post, QStringLiteral("venues/{}/rooms"),
               [c](const ApiRequest& r, const QStringList& a) { return createRoom(*c, r, a[0]); });
    router.add(
        M::Patch, QStringLiteral("venues/{}/rooms/{}"),
        [c](const ApiRequest& r, const QStringList& a) { return changeRoom(*c, r, a[0], a[1]); });
    router.add(
        M::Delete, QStringLiteral("venues/{}/rooms/{}"),
        [c](const ApiRequest& r, const QStringList& a) { return deleteRoom(*c, r, a[0], a[1]); });
    router.add(
        M::Get, QStringLiteral("venues/{}/rooms/{}/photo"),
        [c](const ApiRequest& r, const QStringList& a) { return roomPhoto(*c, r, a[0], a[1]); });
    router.add(M::Post, QStringLiteral("venues/{}/menu"),
               [c](const ApiRequest& r, const QStringList& a) { return createDish(*c, r, a[0]); });
    router.add(
        M::Patch, QStringLiteral("venues/{}/menu/{}"),
        [c](const ApiRequest& r, const QStringList& a) { return changeDish(*c, r, a[0], a[1]); });
    router.add(
        M::Delete, QStringLiteral("venues/{}/menu/{}"),
        [c](const ApiRequest& r, const QStringList& a) { return deleteDish(*c, r, a[0], a[1]); });
    // Stored photos, as a file server would serve them.
    server.addPage(QStringLiteral("/media/"), [c](const QHttpServerRequest&, const QString& rest) {
        // Matches only the part after "/media/", so it has no prefix, unlike the patterns for
        // stored URLs. Any other name falls through to the 404.
        static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]+)\\.jpg$"));
        const auto match = pattern.match(rest);
        if (match.hasMatch()) {
            const QByteArray data = c->db
                                        .scalar(QStringLiteral("SELECT data FROM photos WHERE id "
                                                               "= ?"),
                                                {match.captured(1)})
                                        .toByteArray();
            // An unknown id gives empty data, so it ends in the same 404 as a malformed name.
            if (!data.isEmpty()) {
                return PageResponse{200, "image/jpeg", data};
            }
        }
        return PageResponse{404, "text/plain; charset=utf-8", "Not found"};
    });
}
