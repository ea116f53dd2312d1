/*
 * Handles owners' venues: creating and editing them, moving their location, buying advertisements,
 * and showing published ones on public pages. The four request handlers share one Venues object,
 * which holds nothing but the context. Each authenticates first; those for an existing venue then
 * load a copy through venueFor, check the body against it, change the copy and write it back with
 * saveDetails, followed by an audit entry. Creation and advertising also record the client's
 * request id, so that a repeat is answered without acting twice. A moved location waits in the
 * details JSON until the "location" test action decides it.
 */
#include "venues.h"

#include "accounts.h"
#include "api_types.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"
#include "test_hooks.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace {

using Method = QHttpServerRequest::Method;

// Values of "locationRequestStatus" in a venue's details. Pending blocks a further location
// request; rejected does not.
const QString kPending = QStringLiteral("pending");
const QString kRejected = QStringLiteral("rejected");

// The order matters: `update` stores a venue's formats in this order, whatever order the client
// sent.
const QStringList kVisitFormats{QStringLiteral("circle"), QStringLiteral("personal"),
                                QStringLiteral("family"), QStringLiteral("couple")};
const QStringList kArrivalLabels{QStringLiteral("Darvoza"), QStringLiteral("Avtoturargoh")};
// The management types a new venue may have. An unknown category yields an empty type, which is
// not listed here and so is refused by the same check.
const QStringList kBases{QStringLiteral("choyxona"), QStringLiteral("dacha"),
                         QStringLiteral("resort"),   QStringLiteral("gaming"),
                         QStringLiteral("sport"),    QStringLiteral("entertainment")};

// The fields of a venue's profile that an edit may carry.
const QStringList kEditable{QStringLiteral("name"),
                            QStringLiteral("area"),
                            QStringLiteral("legalName"),
                            QStringLiteral("contactPhone"),
                            QStringLiteral("description"),
                            QStringLiteral("visitFormats"),
                            QStringLiteral("propertyDetails"),
                            QStringLiteral("capacity"),
                            QStringLiteral("price"),
                            QStringLiteral("amenities"),
                            QStringLiteral("stayServices"),
                            QStringLiteral("nextHourDiscount"),
                            QStringLiteral("arrivalPoint"),
                            QStringLiteral("hours")};

// Together with staysByNight this decides which fields a venue type may carry. A choyxona is in
// neither group, so it gets none of the fields tied to them.
bool isClub(const QString& type) {
    return type == QLatin1String("gaming") || type == QLatin1String("entertainment") ||
           type == QLatin1String("sport");
}

bool staysByNight(const QString& type) {
    return type == QLatin1String("dacha") || type == QLatin1String("resort");
}

// Marked noreturn so that callers can go on as if the check had passed, without a return after
// each call.
[[noreturn]] void failField(const QString& message) {
    failValidation(message, QStringLiteral("FIELD_INVALID"));
}

// Trims before measuring, so a text of spaces counts as empty. The length is in UTF-16 units, so
// an emoji outside the basic plane counts as two. The message for an empty required text asks for
// the venue's name, so `required` suits that field alone.
QString boundedText(const QJsonObject& body, const QString& key, int longest, bool required) {
    const QString text = textField(body, key, false).trimmed();
    if (required && text.isEmpty()) {
        failField(QStringLiteral("Joy nomini kiriting."));
    }
    if (text.size() > longest) {
        failField(QStringLiteral("«%1» %2 ta belgidan oshmasin.").arg(key).arg(longest));
    }
    return text;
}

// A point on the earth that is not the "no location" 0, 0.
std::pair<double, double> point(const QJsonObject& body) {
    const QJsonValue lat = body.value(QStringLiteral("lat"));
    const QJsonValue lon = body.value(QStringLiteral("lon"));
    if (!lat.isDouble() || !lon.isDouble()) {
        failField(QStringLiteral("Xaritada nuqtani tanlang."));
    }
    const double la = lat.toDouble();
    const double lo = lon.toDouble();
    // The limits themselves are valid, so 90 and 180 pass. A single zero is fine as well: 0, 69
    // lies on the equator, and just the pair 0, 0 is refused.
    if (!std::isfinite(la) || !std::isfinite(lo) || std::abs(la) > 90 || std::abs(lo) > 180 ||
        (la == 0 && lo == 0)) {
        failField(QStringLiteral("Koordinatalar noto‘g‘ri."));
    }
    return {la, lo};
}

// Applies the limits of `point` to stored details, but answers false instead of failing.
// locationRequest uses it to tell a first location from a move.
bool hasLocation(const QJsonObject& details) {
    const QJsonValue lat = details.value(QStringLiteral("lat"));
    const QJsonValue lon = details.value(QStringLiteral("lon"));
    if (!lat.isDouble() || !lon.isDouble()) {
        return false;
    }
    const double la = lat.toDouble();
    const double lo = lon.toDouble();
    return std::abs(la) <= 90 && std::abs(lo) <= 180 && !(la == 0 && lo == 0);
}

// Returns the trimmed entries in the order sent. One bad entry fails the whole list, and repeated
// entries are kept, so a caller that needs distinct ones must check that itself, as `update` does
// for the visit formats.
QJsonArray textList(const QJsonValue& v, const QString& key, int most, int longest) {
    if (!v.isArray()) {
        failValidation(QStringLiteral("«%1» maydoni noto‘g‘ri turda.").arg(key),
                       QStringLiteral("FIELD_TYPE"));
    }
    QJsonArray out;
    for (const QJsonValue& entry : v.toArray()) {
        // toString gives an empty text for an entry that is not a string, so trimming before the
        // type check is harmless.
        const QString text = entry.toString().trimmed();
        if (!entry.isString() || text.isEmpty() || text.size() > longest) {
            failField(QStringLiteral("«%1» ro‘yxatini tekshiring.").arg(key));
        }
        out.append(text);
    }
    if (out.size() > most) {
        failField(QStringLiteral("«%1» %2 tadan oshmasin.").arg(key).arg(most));
    }
    return out;
}

QJsonObject propertyDetails(const QJsonValue& v) {
    if (!v.isObject()) {
        failValidation(QStringLiteral("«propertyDetails» maydoni noto‘g‘ri turda."),
                       QStringLiteral("FIELD_TYPE"));
    }
    const QJsonObject in = v.toObject();
    QJsonObject out;
    struct Range {
        const char* key;
        qint64 lowest, highest;
    };
    // Fields that are absent are simply left out. The result replaces the stored object as a
    // whole, so a client has to send each detail it wants to keep.
    for (const Range& r :
         {Range{"roomCount", 1, 200}, Range{"floorArea", 1, 100000}, Range{"bathrooms", 0, 200}}) {
        const QString key = QString::fromLatin1(r.key);
        if (in.contains(key)) {
            out.insert(key, integerField(in, key, r.lowest, r.highest));
        }
    }
    // Whatever the loop above did not copy is unknown. With {"roomCount": 3, "pool": 1}, roomCount
    // is copied and "pool" fails here.
    for (auto it = in.begin(); it != in.end(); ++it) {
        if (!out.contains(it.key())) {
            failField(QStringLiteral("«propertyDetails» ichida noma’lum maydon."));
        }
    }
    return out;
}

// Builds the list anew from name and price, so other keys of an entry are dropped. A price of 0 is
// allowed.
QJsonArray stayServices(const QJsonValue& v) {
    if (!v.isArray()) {
        failValidation(QStringLiteral("«stayServices» maydoni noto‘g‘ri turda."),
                       QStringLiteral("FIELD_TYPE"));
    }
    const QJsonArray in = v.toArray();
    if (in.size() > 20) {
        failField(QStringLiteral("20 tagacha xizmat kiriting."));
    }
    QJsonArray out;
    QSet<QString> seen;
    for (const QJsonValue& entry : in) {
        const QJsonObject o = entry.toObject();
        const QString name = o.value(QStringLiteral("name")).toString().trimmed();
        // Names are compared in lower case, so "Sauna" and "sauna" count as the same service. An
        // entry that is not an object turns into an empty one and fails here too.
        if (!entry.isObject() || name.isEmpty() || name.size() > 80 ||
            seen.contains(name.toLower())) {
            failField(QStringLiteral("Xizmat nomi va narxini tekshiring. Masalan, Sauna | 50000."));
        }
        seen.insert(name.toLower());
        out.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("price"), integerField(o, QStringLiteral("price"), 0, 1000000000)}});
    }
    return out;
}

QJsonValue arrivalPoint(const QJsonValue& v) {
    // A null is a valid value that clears the point. It is stored as JSON null, so the key stays
    // in the details. The same holds for openingHours.
    if (v.isNull()) {
        return QJsonValue(QJsonValue::Null);
    }
    if (!v.isObject()) {
        failValidation(QStringLiteral("«arrivalPoint» maydoni noto‘g‘ri turda."),
                       QStringLiteral("FIELD_TYPE"));
    }
    const QJsonObject o = v.toObject();
    const auto [lat, lon] = point(o);
    const QString label = o.value(QStringLiteral("label")).toString();
    // The label has to match one of the known ones exactly, including case.
    if (!kArrivalLabels.contains(label)) {
        failField(QStringLiteral("Kirish nuqtasi turi noto‘g‘ri."));
    }
    return QJsonObject{{QStringLiteral("lat"), lat},
                       {QStringLiteral("lon"), lon},
                       {QStringLiteral("label"), label}};
}

QJsonValue openingHours(const QJsonValue& v) {
    if (v.isNull()) {
        return QJsonValue(QJsonValue::Null);
    }
    // Two-digit hours from 00 to 23, so "09:30" passes while "9:30" and "24:00" do not.
    static const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    if (!v.isArray() || v.toArray().size() != 7) {
        failField(QStringLiteral("Ish vaqtlari 7 kun uchun berilsin."));
    }
    QJsonArray out;
    for (const QJsonValue& day : v.toArray()) {
        // A null entry stands for a day without hours and keeps its place, so the list stays seven
        // long and the positions keep their meaning.
        if (day.isNull()) {
            out.append(QJsonValue(QJsonValue::Null));
            continue;
        }
        const QJsonObject o = day.toObject();
        const QString open = o.value(QStringLiteral("open")).toString();
        const QString close = o.value(QStringLiteral("close")).toString();
        if (!day.isObject() || !clock.match(open).hasMatch() || !clock.match(close).hasMatch()) {
            failField(QStringLiteral("Ish vaqtini SS:dd ko‘rinishida kiriting."));
        }
        // The two times are not compared with each other, so a day from 18:00 to 02:00 is
        // accepted.
        out.append(QJsonObject{{QStringLiteral("open"), open}, {QStringLiteral("close"), close}});
    }
    return out;
}

// Draws ids until one is free; an invalid result from the lookup means that no venue has it.
QString newVenueId(Storage& db) {
    for (;;) {
        const QString id = QStringLiteral("v-") + randomHex(5);
        if (!db.scalar(QStringLiteral("SELECT 1 FROM venues WHERE id = ?"), {id}).isValid()) {
            return id;
        }
    }
}

QString newPublicId(Storage& db) {
    for (;;) {
        const QString digits = randomDigits(9);
        // A draw with a leading zero is thrown away, so the number keeps all its digits even when
        // it is read as an integer.
        if (digits.startsWith(QLatin1Char('0'))) {
            continue;
        }
        if (!db.scalar(QStringLiteral("SELECT 1 FROM venues WHERE public_id = ?"), {digits})
                 .isValid()) {
            return digits;
        }
    }
}

// Holds no state between requests, which is why one instance can serve all the routes.
class Venues {
public:
    explicit Venues(ServiceContext& ctx) : c(ctx) {}

    // A copy of the row as it was when venueFor read it. Changes stay in memory until saveDetails,
    // which writes back just the name, area and details.
    struct Venue {
        QString id, name, type, area;
        bool archived = false, draft = false;
        QJsonObject details;
    };

    // The caller's venue, or 404 when it is not theirs; 403 without the permission.
    Venue venueFor(const Actor& a, const QString& id, const QString& permission) {
        // An empty permission list gives 404, so a caller cannot tell someone else's venue from
        // one that does not exist. An empty `permission` argument would accept any caller who has
        // at least one permission.
        const QStringList perms = c.accounts.permissions(a, id);
        if (perms.isEmpty()) {
            failNotFound(QStringLiteral("Muassasa topilmadi."));
        }
        if (!permission.isEmpty() && !perms.contains(permission)) {
            failForbidden();
        }
        QSqlQuery q = c.db.run(QStringLiteral("SELECT name, management_type, area, archived, "
                                              "draft, details FROM venues WHERE id = ?"),
                               {id});
        // The row is read without a check because a caller with permissions on the venue has
        // already been established above.
        q.next();
        Venue v;
        v.id = id;
        v.name = q.value(0).toString();
        v.type = q.value(1).toString();
        v.area = q.value(2).toString();
        v.archived = q.value(3).toBool();
        v.draft = q.value(4).toBool();
        v.details = jsonObject(q.value(5).toString());
        return v;
    }

    // Overwrites the whole details text. Callers must therefore change the object that venueFor
    // loaded instead of building a new one, or the keys they don't know about would vanish.
    void saveDetails(const Venue& v) {
        c.db.run(QStringLiteral("UPDATE venues SET name = ?, area = ?, details = ? WHERE id = ?"),
                 {v.name, v.area, jsonText(v.details), v.id});
    }

    // Applies just the fields present in the body, leaving the others as they are. The changes
    // gather in `v` and the writes come after the last field check, so a bad field leaves both the
    // venue and its room as they were.
    ApiResponse update(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        Venue v = venueFor(a, args[0], QStringLiteral("establishment.edit"));
        if (v.archived && !v.draft) {
            failConflict(QStringLiteral("Arxivdagi muassasani o‘zgartirib bo‘lmaydi."),
                         QStringLiteral("VENUE_ARCHIVED"));
        }
        // An unknown field fails the request instead of being ignored, so a client learns at once
        // that its change was not taken.
        for (auto it = r.body.begin(); it != r.body.end(); ++it) {
            if (!kEditable.contains(it.key())) {
                failField(
                    QStringLiteral("«%1» maydonini bu yerda o‘zgartirib bo‘lmaydi.").arg(it.key()));
            }
        }
        const QJsonObject& b = r.body;
        const bool dacha = v.type == QLatin1String("dacha");
        // Refuses a field by its presence, even when its value is null. It runs for all type-bound
        // fields before any value is parsed, so the blocks below need no type checks of their own.
        auto onlyFor = [&](const QString& key, bool allowed) {
            if (b.contains(key) && !allowed) {
                failField(QStringLiteral("«%1» bu turdagi muassasa uchun emas.").arg(key));
            }
        };
        onlyFor(QStringLiteral("propertyDetails"), dacha);
        onlyFor(QStringLiteral("capacity"), dacha);
        onlyFor(QStringLiteral("price"), dacha);
        onlyFor(QStringLiteral("stayServices"), staysByNight(v.type));
        onlyFor(QStringLiteral("arrivalPoint"), staysByNight(v.type));
        onlyFor(QStringLiteral("amenities"), staysByNight(v.type) || isClub(v.type));
        onlyFor(QStringLiteral("nextHourDiscount"), isClub(v.type));

        if (b.contains(QStringLiteral("name"))) {
            v.name = boundedText(b, QStringLiteral("name"), 120, true);
        }
        if (b.contains(QStringLiteral("area"))) {
            v.area = boundedText(b, QStringLiteral("area"), 200, false);
        }
        // These have no column of their own and live in the details, unlike the name and area
        // above.
        for (const QString& key : {QStringLiteral("legalName"), QStringLiteral("contactPhone")}) {
            if (b.contains(key)) {
                v.details.insert(key, boundedText(b, key, 120, false));
            }
        }
        if (b.contains(QStringLiteral("description"))) {
            v.details.insert(QStringLiteral("description"),
                             boundedText(b, QStringLiteral("description"), 4000, false));
        }
        if (b.contains(QStringLiteral("visitFormats"))) {
            const QJsonArray formats = textList(b.value(QStringLiteral("visitFormats")),
                                                QStringLiteral("visitFormats"), 4, 20);
            if (formats.isEmpty()) {
                failField(QStringLiteral("Kamida bitta tashrif turini tanlang."));
            }
            // Rebuilds the list in the order of kVisitFormats: ["family", "circle"] is stored as
            // ["circle", "family"].
            QJsonArray ordered;
            for (const QString& key : kVisitFormats) {
                if (formats.contains(key)) {
                    ordered.append(key);
                }
            }
            // The sizes differ when an entry is unknown or repeated. With ["circle", "circle"],
            // `ordered` holds one entry against two, and the request fails.
            if (ordered.size() != formats.size()) {
                failField(QStringLiteral("Tashrif turi noto‘g‘ri."));
            }
            v.details.insert(QStringLiteral("visitFormats"), ordered);
        }
        if (b.contains(QStringLiteral("propertyDetails"))) {
            v.details.insert(QStringLiteral("propertyDetails"),
                             propertyDetails(b.value(QStringLiteral("propertyDetails"))));
        }
        if (b.contains(QStringLiteral("amenities"))) {
            v.details.insert(QStringLiteral("amenities"),
                             textList(b.value(QStringLiteral("amenities")),
                                      QStringLiteral("amenities"), 40, 80));
        }
        if (b.contains(QStringLiteral("stayServices"))) {
            v.details.insert(QStringLiteral("stayServices"),
                             stayServices(b.value(QStringLiteral("stayServices"))));
        }
        if (b.contains(QStringLiteral("nextHourDiscount"))) {
            v.details.insert(QStringLiteral("nextHourDiscount"),
                             integerField(b, QStringLiteral("nextHourDiscount"), 0, 50));
        }
        if (b.contains(QStringLiteral("arrivalPoint"))) {
            v.details.insert(QStringLiteral("arrivalPoint"),
                             arrivalPoint(b.value(QStringLiteral("arrivalPoint"))));
        }
        if (b.contains(QStringLiteral("hours"))) {
            v.details.insert(QStringLiteral("hours"),
                             openingHours(b.value(QStringLiteral("hours"))));
        }
        // Capacity and price belong to a room and not to the venue. Just a dacha gets this far
        // with them, and its first room by position stands for the whole place.
        if (b.contains(QStringLiteral("capacity")) || b.contains(QStringLiteral("price"))) {
            // Staff need the price permission for either field, even when they change the capacity
            // alone.
            if (a.isStaff() && !c.accounts.permits(a, v.id, QStringLiteral("price.edit"))) {
                failForbidden();
            }
            QSqlQuery room = c.db.run(QStringLiteral("SELECT id, capacity, price FROM rooms WHERE "
                                                     "venue_id = ? ORDER BY position, id LIMIT 1"),
                                      {v.id});
            if (!room.next()) {
                failConflict(QStringLiteral("Muassasada xona yo‘q."), QStringLiteral("NO_ROOM"));
            }
            // The room's present value goes in as the fallback, because one of the two fields may
            // be missing while the UPDATE below writes both. The range up to 30 matches the one
            // `create` uses for a dacha.
            const qint64 capacity =
                integerField(b, QStringLiteral("capacity"), 1, 30, room.value(1).toLongLong());
            const qint64 price =
                integerField(b, QStringLiteral("price"), 0, 1000000000, room.value(2).toLongLong());
            c.db.run(QStringLiteral("UPDATE rooms SET capacity = ?, price = ? WHERE id = ?"),
                     {capacity, price, room.value(0).toString()});
        }
        saveDetails(v);
        // Records which fields were sent, not their old or new values.
        c.accounts.audit(a, v.id, QStringLiteral("venue.updated"), QStringLiteral("venue"), v.id,
                         {{QStringLiteral("fields"), QJsonArray::fromStringList(r.body.keys())}});
        return {200, {{QStringLiteral("ok"), true}}};
    }

    // The first location takes effect at once. A later one is just noted as a request, and the
    // venue keeps its present coordinates until that is approved. The answer's "pending" tells the
    // client which of the two happened.
    ApiResponse locationRequest(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        Venue v = venueFor(a, args[0], QStringLiteral("establishment.edit"));
        const auto [lat, lon] = point(r.body);
        // Checked so that a second request cannot replace the point that is already waiting for a
        // decision.
        if (v.details.value(QStringLiteral("locationRequestStatus")).toString() == kPending) {
            failConflict(QStringLiteral("Lokatsiya so‘rovi administrator tasdig‘ini kutmoqda."),
                         QStringLiteral("LOCATION_PENDING"));
        }
        const bool first = !hasLocation(v.details);
        if (first) {
            // The first location of a venue needs nobody's confirmation.
            v.details.insert(QStringLiteral("lat"), lat);
            v.details.insert(QStringLiteral("lon"), lon);
            // Clears what an earlier request may have left behind, such as a rejected status, so
            // that it does not linger beside the new location.
            v.details.remove(QStringLiteral("locationRequestStatus"));
            v.details.remove(QStringLiteral("locationRequest"));
        } else {
            // This also overwrites a rejected status, so an owner can ask again after a refusal.
            // "lat" and "lon" are deliberately left out of this branch.
            v.details.insert(QStringLiteral("locationRequestStatus"), kPending);
            v.details.insert(QStringLiteral("locationRequest"),
                             QJsonObject{{QStringLiteral("lat"), lat},
                                         {QStringLiteral("lon"), lon},
                                         {QStringLiteral("at"), isoUtc(c.clock.now())}});
        }
        saveDetails(v);
        c.accounts.audit(a, v.id,
                         first ? QStringLiteral("venue.location")
                               : QStringLiteral("venue.location-request"),
                         QStringLiteral("venue"), v.id,
                         {{QStringLiteral("lat"), lat}, {QStringLiteral("lon"), lon}});
        return {200, {{QStringLiteral("pending"), !first}}};
    }

    // Buys an advertisement from the owner's wallet. Staff are refused whatever their permissions
    // on the venue, and the purchase goes through one after the other: repeat, venue state, offer,
    // running advertisement, balance. Nothing is written until all of these have passed.
    ApiResponse advertisement(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        if (a.isStaff()) {
            failForbidden();
        }
        Venue v = venueFor(a, args[0], QStringLiteral("establishment.edit"));
        const QString requestId = textField(r.body, QStringLiteral("requestId")).trimmed();
        if (requestId.isEmpty() || requestId.size() > 64) {
            failField(QStringLiteral("«requestId» noto‘g‘ri."));
        }
        const QString plan = textField(r.body, QStringLiteral("plan"));
        // Looked up before the other checks on purpose. After a successful purchase the
        // advertisement is active, so a client repeating the request after a lost answer would
        // otherwise get AD_ACTIVE instead of its result.
        QSqlQuery done = c.db.run(QStringLiteral("SELECT venue_id, plan, ends FROM ad_purchases "
                                                 "WHERE request_id = ? AND owner_id = ?"),
                                  {requestId, a.ownerId});
        if (done.next()) {
            // The same id with another venue or plan is a different purchase, so it is refused
            // rather than answered with the old result.
            if (done.value(0).toString() != v.id || done.value(1).toString() != plan) {
                failConflict(QStringLiteral("Bu so‘rov boshqa reklama uchun ishlatilgan."),
                             QStringLiteral("REQUEST_REUSED"));
            }
            // The same purchase again: answered as the first time, nothing charged.
            return {200,
                    {{QStringLiteral("plan"), plan},
                     {QStringLiteral("ends"), done.value(2).toString()},
                     {QStringLiteral("repeated"), true}}};
        }
        if (v.draft || v.archived) {
            failConflict(QStringLiteral("Qoralama yoki arxivdagi joyni reklama qilib bo‘lmaydi."),
                         QStringLiteral("VENUE_CLOSED"));
        }
        QJsonObject offer;
        // Plans depend on the venue type: "recommend" exists for a dacha but not for a sport
        // venue, where `offer` stays empty and the request fails below.
        for (const QJsonValue& o : adOffers(v.type)) {
            if (o.toObject().value(QStringLiteral("id")).toString() == plan) {
                offer = o.toObject();
            }
        }
        if (offer.isEmpty()) {
            failField(QStringLiteral("Bu reklama paketi mavjud emas."));
        }
        const qint64 price = offer.value(QStringLiteral("price")).toInteger();
        const qint64 days = offer.value(QStringLiteral("days")).toInteger();
        // The client sends the price and days it showed the owner. If the offer has changed since,
        // the purchase stops here, so the owner is not charged a sum they did not see.
        if (integerField(r.body, QStringLiteral("expectedPrice"), 0, 1000000000) != price ||
            integerField(r.body, QStringLiteral("expectedDays"), 1, 365) != days) {
            failConflict(QStringLiteral("Reklama narxi o‘zgardi. Sahifani yangilang."),
                         QStringLiteral("OFFER_CHANGED"));
        }
        const QDateTime now = c.clock.now();
        const QDateTime ends = parseInstant(
            v.details.value(QStringLiteral("advertisement")).toObject().value("ends").toString());
        // A venue that was not advertised before has no end time, which parses as invalid and
        // passes. An advertisement that ends exactly now has also run out.
        if (ends.isValid() && ends > now) {
            failConflict(QStringLiteral("Bu joyning reklamasi hali faol."),
                         QStringLiteral("AD_ACTIVE"));
        }
        // The balance is the sum of all movements and is not stored anywhere. COALESCE turns the
        // NULL of an owner without movements into 0. After +100000 and -70000 there is 30000 left,
        // too little for an offer of 40000; a balance equal to the price is enough.
        const qint64 balance =
            c.db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM wallet_movements "
                                       "WHERE owner_id = ?"),
                        {a.ownerId})
                .toLongLong();
        if (balance < price) {
            failConflict(QStringLiteral("Hamyonda mablag‘ yetarli emas."),
                         QStringLiteral("WALLET_LOW"));
        }
        // Formatted once, so the purchase row, the venue's details and the answer carry the same
        // text, and a repeated request returns it too.
        const QString endsText = isoUtc(now.addDays(days));
        // The amount is negative because the balance is a plain sum. The reference holds the
        // venue's name as it is now, so a later rename does not change it.
        c.db.run(QStringLiteral("INSERT INTO wallet_movements (owner_id, action, at, ref, amount) "
                                "VALUES (?, 'venue_advertisement', ?, ?, ?)"),
                 {a.ownerId, isoUtc(now), QStringLiteral("Reklama · ") + v.name, -price});
        // This row is what the lookup by request id finds when the purchase is repeated.
        c.db.run(QStringLiteral("INSERT INTO ad_purchases (request_id, owner_id, venue_id, plan, "
                                "price, days, ends, at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {requestId, a.ownerId, v.id, plan, price, days, endsText, isoUtc(now)});
        // The end time stored here is what the check for an active advertisement reads next time.
        v.details.insert(QStringLiteral("advertisement"),
                         QJsonObject{{QStringLiteral("plan"), plan},
                                     {QStringLiteral("startedAt"), isoUtc(now)},
                                     {QStringLiteral("ends"), endsText}});
        saveDetails(v);
        c.accounts.audit(a, v.id, QStringLiteral("advertisement.bought"), QStringLiteral("venue"),
                         v.id, {{QStringLiteral("plan"), plan}, {QStringLiteral("price"), price}});
        return {200, {{QStringLiteral("plan"), plan}, {QStringLiteral("ends"), endsText}}};
    }

    // Creates a draft venue together with its first room. Staff and demo owners are refused before
    // the body is looked at.
    ApiResponse create(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        if (a.isStaff()) {
            failForbidden();
        }
        if (c.db.scalar(QStringLiteral("SELECT demo FROM owners WHERE id = ?"), {a.ownerId})
                .toBool()) {
            failForbidden();
        }
        const QString requestId = textField(r.body, QStringLiteral("requestId")).trimmed();
        if (requestId.isEmpty() || requestId.size() > 64) {
            failField(QStringLiteral("«requestId» noto‘g‘ri."));
        }
        const QVariant known =
            c.db.scalar(QStringLiteral("SELECT venue_id FROM venue_requests WHERE request_id = ? "
                                       "AND owner_id = ?"),
                        {requestId, a.ownerId});
        // A repeated request gets the venue made the first time, in its present state, with 200
        // instead of 201. The rest of the body is not compared with the first request.
        if (known.isValid()) {
            return {200, venueAnswer(known.toString())};
        }
        const QString categoryId = textField(r.body, QStringLiteral("categoryId"));
        // The type comes from the chosen category, so the client cannot name one that does not fit
        // it.
        const QString base =
            c.db.scalar(QStringLiteral("SELECT management_type FROM categories WHERE id = ?"),
                        {categoryId})
                .toString();
        if (!kBases.contains(base)) {
            failField(QStringLiteral("Joy turini tanlang."));
        }
        const QString name = boundedText(r.body, QStringLiteral("name"), 120, true);
        const QString area = boundedText(r.body, QStringLiteral("area"), 200, false);
        const QString legalName = boundedText(r.body, QStringLiteral("legalName"), 120, false);
        QString roomName = boundedText(r.body, QStringLiteral("roomName"), 80, false);
        const auto [lat, lon] = point(r.body);
        const bool dacha = base == QLatin1String("dacha");
        // The upper limit depends on the type: 30 for a dacha, 50 for gaming and 500 for the
        // others.
        const qint64 capacity = integerField(r.body, QStringLiteral("capacity"), 1,
                                             dacha                             ? 30
                                             : base == QLatin1String("gaming") ? 50
                                                                               : 500);
        const qint64 price = integerField(r.body, QStringLiteral("price"), 0, 1000000000);
        QString kind;
        const QStringList kinds =
            base == QLatin1String("gaming")
                ? QStringList{QStringLiteral("pc"), QStringLiteral("playstation")}
            : base == QLatin1String("resort")
                ? QStringList{QStringLiteral("room"), QStringLiteral("suite"),
                              QStringLiteral("cottage")}
                : QStringList{};
        // Gaming venues and resorts must choose a kind from their list. Elsewhere, sending one is
        // an error, and that test comes before the choyxona's fixed kind, so a choyxona's client
        // cannot send one either. The remaining types get no kind.
        if (!kinds.isEmpty()) {
            kind = textField(r.body, QStringLiteral("roomKind"));
            if (!kinds.contains(kind)) {
                failField(QStringLiteral("Xona turi noto‘g‘ri."));
            }
        } else if (r.body.contains(QStringLiteral("roomKind"))) {
            failField(QStringLiteral("«roomKind» bu turdagi muassasa uchun emas."));
        } else if (base == QLatin1String("choyxona")) {
            kind = QStringLiteral("tapchan");
        }
        // A dacha is let as a whole and its room is named so; other types get a numbered first
        // room or seat.
        if (roomName.isEmpty()) {
            roomName = dacha ? QStringLiteral("Butun dacha")
                       : (base == QLatin1String("choyxona") || base == QLatin1String("resort"))
                           ? QStringLiteral("1-xona")
                           : QStringLiteral("1-o‘rin");
        }
        QJsonObject details{{QStringLiteral("legalName"), legalName},
                            {QStringLiteral("lat"), lat},
                            {QStringLiteral("lon"), lon}};
        if (r.body.contains(QStringLiteral("amenities"))) {
            // Narrower than `update`, which also takes amenities for clubs; a club has to add them
            // after it has been created.
            if (!staysByNight(base)) {
                failField(QStringLiteral("«amenities» bu turdagi muassasa uchun emas."));
            }
            details.insert(QStringLiteral("amenities"),
                           textList(r.body.value(QStringLiteral("amenities")),
                                    QStringLiteral("amenities"), 40, 80));
        }
        if (r.body.contains(QStringLiteral("propertyDetails"))) {
            if (!dacha) {
                failField(QStringLiteral("«propertyDetails» faqat dacha uchun."));
            }
            details.insert(QStringLiteral("propertyDetails"),
                           propertyDetails(r.body.value(QStringLiteral("propertyDetails"))));
        }
        const QString id = newVenueId(c.db);
        // Positions start at 0, so the count puts the new venue last: an owner with three venues
        // at 0 to 2 gets position 3.
        const int position =
            c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM venues WHERE owner_id = ?"),
                        {a.ownerId})
                .toInt();
        // A new venue is a draft until the service's moderators publish it.
        c.db.run(QStringLiteral("INSERT INTO venues (id, owner_id, position, public_id, name, "
                                "management_type, type, category_id, area, draft, details) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                 {id, a.ownerId, position, newPublicId(c.db), name, base, base, categoryId, area,
                  jsonText(details)});
        // Position 0 makes this the room that `update` finds when a dacha's capacity or price is
        // edited.
        c.db.run(QStringLiteral("INSERT INTO rooms (id, venue_id, position, name, kind, capacity, "
                                "price) VALUES (?, ?, 0, ?, ?, ?, ?)"),
                 {QStringLiteral("r-") + randomHex(5), id, roomName, kind, capacity, price});
        // Ties the request id to the new venue, which is how a repeat of the same request is
        // recognised above.
        c.db.run(QStringLiteral("INSERT INTO venue_requests (request_id, owner_id, venue_id) "
                                "VALUES (?, ?, ?)"),
                 {requestId, a.ownerId, id});
        c.accounts.audit(a, id, QStringLiteral("venue.created"), QStringLiteral("venue"), id,
                         {{QStringLiteral("categoryId"), categoryId}});
        return {201, venueAnswer(id)};
    }

    // Reads the venue back from the database, so that a new creation and a repeated one are
    // answered in the same form.
    QJsonObject venueAnswer(const QString& id) {
        QSqlQuery q = c.db.run(QStringLiteral("SELECT name, management_type, category_id, "
                                              "public_id, draft FROM venues WHERE id = ?"),
                               {id});
        q.next();
        return {{QStringLiteral("id"), id},
                {QStringLiteral("name"), q.value(0).toString()},
                {QStringLiteral("managementType"), q.value(1).toString()},
                {QStringLiteral("categoryId"), q.value(2).toString()},
                {QStringLiteral("publicId"), q.value(3).toString()},
                {QStringLiteral("draft"), q.value(4).toBool()}};
    }

    // A reference, so the context must outlive this object and the routes that hold it.
    ServiceContext& c;
};

// The QR code of `text` as an SVG drawing, error correction M, with the
// four-module quiet zone.
QByteArray qrSvg(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest code that fits. It returns null when it cannot
    // encode the text, for example because it is too long, and the result is then empty.
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code) {
        return {};
    }
    const int quiet = 4;
    // The quiet zone counts on both sides, so the smallest code, 21 modules wide, gives a drawing
    // of 29 by 29 units.
    const int size = code->width + 2 * quiet;
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                     QByteArray::number(size) + ' ' + QByteArray::number(size) +
                     "\" shape-rendering=\"crispEdges\" role=\"img\" aria-label=\"QR\">"
                     "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of a module's byte says whether it is dark; the other bits describe
            // its role and are masked off. The dark module at 0, 0 becomes the unit square
            // "M4,4h1v1h-1z".
            if (code->data[y * code->width + x] & 1) {
                svg += 'M' + QByteArray::number(x + quiet) + ',' + QByteArray::number(y + quiet) +
                       "h1v1h-1z";
            }
        }
    }
    svg += "\"/></svg>";
    // The library allocated the code, so it has to be released by the library's own function, once
    // the modules have been read.
    QRcode_free(code);
    return svg;
}

// Escapes the title but inserts `body` as it is, because it carries markup. Callers must escape
// any stored text they put into it, as both venue pages do.
QByteArray htmlPage(const QString& title, const QString& body) {
    return (QStringLiteral("<!DOCTYPE html><html lang=\"uz\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width\"><title>") +
            title.toHtmlEscaped() +
            QStringLiteral("</title><style>body{font-family:sans-serif;margin:2em auto;"
                           "max-width:40em;text-align:center}svg{width:70mm;height:70mm}"
                           "@media print{button{display:none}}</style></head><body>") +
            body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// A public venue's name, area and description; none for a draft, archived or
// unknown venue.
std::optional<QStringList> publicVenue(ServiceContext& ctx, const QString& id) {
    QSqlQuery q = ctx.db.run(QStringLiteral("SELECT name, area, details, draft, archived FROM "
                                            "venues WHERE id = ?"),
                             {id});
    // The columns are read only after next() has succeeded, so the order of these conditions
    // matters.
    if (id.isEmpty() || !q.next() || q.value(3).toBool() || q.value(4).toBool()) {
        return std::nullopt;
    }
    // Callers pick these by index: 0 is the name, 1 the area and 2 the description, which is empty
    // when the details have none.
    return QStringList{
        q.value(0).toString(), q.value(1).toString(),
        jsonObject(q.value(2).toString()).value(QStringLiteral("description")).toString()};
}

// Shared by both pages, so a draft, an archived venue and an unknown id all look the same to a
// visitor.
PageResponse notFound() {
    return {404, "text/html; charset=utf-8",
            htmlPage(QStringLiteral("Topilmadi"), QStringLiteral("<p>Joy topilmadi.</p>"))};
}

} // namespace

// The purchase in `advertisement` takes its price and days from this list, so a change here takes
// effect at once, and clients still showing the old figures get OFFER_CHANGED. Types not named
// explicitly fall through to the last list, which has no "recommend" plan.
QJsonArray adOffers(const QString& venueType) {
    auto offer = [](const char* id, int days, qint64 price) {
        return QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("days"), days},
                           {QStringLiteral("price"), price}};
    };
    if (venueType == QLatin1String("dacha") || venueType == QLatin1String("resort")) {
        return {offer("boost", 7, 70000), offer("recommend", 14, 150000), offer("top", 7, 190000)};
    }
    if (venueType == QLatin1String("choyxona")) {
        return {offer("boost", 7, 50000), offer("recommend", 7, 80000), offer("top", 7, 120000)};
    }
    return {offer("boost", 7, 40000), offer("top", 7, 100000)};
}

// Replaces the path and query of the base address, so just its scheme and host part matter. The id
// is percent-encoded first, because an "&" in it would otherwise start a new parameter. For the id
// "v-0a1b" the query is place=v-0a1b, which both venue pages read back.
QString placeLinkFor(const QString& baseUrl, const QString& venueId) {
    QUrl url(baseUrl);
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("place"),
                       QString::fromUtf8(QUrl::toPercentEncoding(venueId)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void registerVenueRoutes(Router& router, ServiceContext& ctx) {
    // Each handler holds a share of this object, so it lives as long as the router keeps any of
    // them.
    auto s = std::make_shared<Venues>(ctx);
    router.add(Method::Post, QStringLiteral("venues"),
               [s](const ApiRequest& r, const QStringList&) { return s->create(r); });
    router.add(Method::Patch, QStringLiteral("venues/{}"),
               [s](const ApiRequest& r, const QStringList& a) { return s->update(r, a); });
    router.add(Method::Post, QStringLiteral("venues/{}/location-request"),
               [s](const ApiRequest& r, const QStringList& a) { return s->locationRequest(r, a); });
    router.add(Method::Post, QStringLiteral("venues/{}/advertisement"),
               [s](const ApiRequest& r, const QStringList& a) { return s->advertisement(r, a); });
}

// The page handlers capture the context by reference, so it must outlive the server. Neither of
// them asks for a session; publicVenue decides what may be shown.
void registerVenuePages(DemoHttpServer& server, ServiceContext& ctx) {
    server.addPage(QStringLiteral("/qr-stand.html"),
                   [&ctx](const QHttpServerRequest& request, const QString& rest) -> PageResponse {
                       const QString id =
                           QUrlQuery(request.url())
                               .queryItemValue(QStringLiteral("place"), QUrl::FullyDecoded);
                       const auto venue = publicVenue(ctx, id);
                       // `rest` is what follows the registered path, so a longer address is
                       // refused even when it names a valid venue.
                       if (!rest.isEmpty() || !venue) {
                           return notFound();
                       }
                       // The code and the printed text below it carry the same link, which leads
                       // to the place page registered under "/".
                       const QString link = placeLinkFor(ctx.baseUrl, id);
                       const QString body =
                           QStringLiteral("<h1>") + venue->at(0).toHtmlEscaped() +
                           QStringLiteral("</h1>") + QString::fromUtf8(qrSvg(link)) +
                           QStringLiteral("<p>Skanerlang va joyni bron qiling</p><p>") +
                           link.toHtmlEscaped() +
                           QStringLiteral("</p><button onclick=\"window.print()\">Chop etish"
                                          "</button>");
                       return {200, "text/html; charset=utf-8", htmlPage(venue->at(0), body)};
                   });
    // Registered last: "/" answers only the place page itself.
    server.addPage(QStringLiteral("/"),
                   [&ctx](const QHttpServerRequest& request, const QString& rest) -> PageResponse {
                       const QString id =
                           QUrlQuery(request.url())
                               .queryItemValue(QStringLiteral("place"), QUrl::FullyDecoded);
                       const auto venue = publicVenue(ctx, id);
                       // Other addresses that no page claimed also arrive under "/", with `rest`
                       // filled, and get the 404 page here.
                       if (!rest.isEmpty() || !venue) {
                           return notFound();
                       }
                       const QString body = QStringLiteral("<h1>") + venue->at(0).toHtmlEscaped() +
                                            QStringLiteral("</h1><p>") +
                                            venue->at(1).toHtmlEscaped() +
                                            QStringLiteral("</p><p>") +
                                            venue->at(2).toHtmlEscaped() + QStringLiteral("</p>");
                       return {200, "text/html; charset=utf-8", htmlPage(venue->at(0), body)};
                   });
}

// Adds the test action that plays the administrator's part: it approves or rejects the location
// request that locationRequest left pending in the venue's details.
void registerVenueTestHooks(TestHooks& hooks, ServiceContext& ctx) {
    hooks.addAction(QStringLiteral("location"), [&ctx](const QJsonObject& body) -> QJsonObject {
        const QString id = body.value(QStringLiteral("venueId")).toString();
        const QString decision = body.value(QStringLiteral("decision")).toString();
        // Spans the read, the update and the audit entry, so the new location and its record are
        // committed together at the end.
        Transaction tx(ctx.db);
        QSqlQuery q =
            ctx.db.run(QStringLiteral("SELECT owner_id, details FROM venues WHERE id = ?"), {id});
        if (!q.next()) {
            failNotFound(QStringLiteral("Muassasa topilmadi."));
        }
        const qint64 owner = q.value(0).toLongLong();
        QJsonObject details = jsonObject(q.value(1).toString());
        // Without a pending request there is no point to apply, so a second decision on the same
        // request is a conflict.
        if (details.value(QStringLiteral("locationRequestStatus")).toString() != kPending) {
            failConflict(QStringLiteral("Kutilayotgan lokatsiya so‘rovi yo‘q."));
        }
        const QJsonObject asked = details.value(QStringLiteral("locationRequest")).toObject();
        // Approval moves the requested point into "lat" and "lon" and drops the status. Rejection
        // leaves the coordinates alone and marks the status, after which the owner may send a new
        // request.
        if (decision == QLatin1String("approve")) {
            details.insert(QStringLiteral("lat"), asked.value(QStringLiteral("lat")));
            details.insert(QStringLiteral("lon"), asked.value(QStringLiteral("lon")));
            details.remove(QStringLiteral("locationRequestStatus"));
        } else if (decision == QLatin1String("reject")) {
            details.insert(QStringLiteral("locationRequestStatus"), kRejected);
        } else {
            failValidation(QStringLiteral("«decision» approve yoki reject bo‘lsin."));
        }
        // The requested point is used up by either decision, so it is removed in both cases.
        details.remove(QStringLiteral("locationRequest"));
        ctx.db.run(QStringLiteral("UPDATE venues SET details = ? WHERE id = ?"),
                   {jsonText(details), id});
        // Any other decision has already failed, so the audit name ends in "approve" or "reject".
        ctx.accounts.auditSystem(owner, id, QStringLiteral("venue.location-") + decision,
                                 QStringLiteral("venue"), id);
        tx.commit();
        return {{QStringLiteral("ok"), true}};
    });
}
