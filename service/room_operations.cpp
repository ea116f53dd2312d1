/*
 * Serves a room's housekeeping state, date rates, external calendar channels and published feed,
 * for dacha and resort venues. A request is authenticated, passes require for its rights and room,
 * runs one action and is answered with snapshot, which reads the stored state again. Uploaded and
 * fetched calendars both end in applyPeriods, which stores their periods as external bookings.
 * Actions that need a download answer later: the fetcher's callback then does its database work
 * inside transact. The timer and the test hook both go through syncAll, which refreshes the
 * connected links.
 */
#include "room_operations.h"

#include "accounts.h"
#include "api_types.h"
#include "bookings.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "ical.h"
#include "ical_fetch.h"
#include "storage.h"
#include "test_hooks.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Method = QHttpServerRequest::Method;

constexpr int kSyncMinutes = 30;
// Limit for uploaded calendar text, in UTF-8 bytes; the same number as the fetcher's limit for
// downloads.
constexpr qint64 kMaxIcsBytes = 1000000;
constexpr int kMaxRates = 100;
constexpr int kLongestRateDays = 366;
// Imported periods are kept from a month back to two years ahead.
constexpr int kWindowPastDays = 30;
// Also the horizon of the published feed, so imported periods and exported ones reach equally far
// ahead.
constexpr int kWindowAheadDays = 730;

// Run on every start, hence IF NOT EXISTS. The key on room and name gives a room one channel per
// name, and the upserts below rely on it through their ON CONFLICT clauses.
const char* const kSchema[] = {
    // External calendar channels of a room: a connected link (online) or an
    // uploaded file; their periods are the room's bookings with source
    // 'external' and external_channel = name.
    R"(CREATE TABLE IF NOT EXISTS room_channels (
        room_id TEXT NOT NULL,
        venue_id TEXT NOT NULL,
        name TEXT NOT NULL,
        provider TEXT NOT NULL DEFAULT '',
        url TEXT NOT NULL DEFAULT '',
        online INTEGER NOT NULL DEFAULT 0,
        period_count INTEGER NOT NULL DEFAULT 0,
        updated_at TEXT,
        sync_failed_at TEXT,
        PRIMARY KEY (room_id, name)))",
    // The room's published feed; only the SHA-256 of its token is kept.
    R"(CREATE TABLE IF NOT EXISTS room_exports (
        room_id TEXT PRIMARY KEY,
        venue_id TEXT NOT NULL,
        token_hash TEXT NOT NULL UNIQUE,
        created_at TEXT NOT NULL))",
};

// Does no translation: it turns UTF-8 literals into QString, for messages as well as for JSON keys
// and right names.
QString tr(const char* text) {
    return QString::fromUtf8(text);
}

// Runs work in a transaction and turns its exceptions into responses. The fetch callbacks need
// this because they run from the event loop, after the handler that started them has returned.
ApiResponse transact(Storage& db, const std::function<ApiResponse()>& work) {
    Transaction tx(db);
    try {
        ApiResponse response = work();
        tx.commit();
        return response;
    } catch (const ApiFailure& failure) {
        // A failure marked as keeping still commits; applyFetch uses this so that its failure time
        // is stored although the request fails.
        if (failure.keepsChanges()) {
            tx.commit();
        }
        return {failure.status(), failure.body()};
    } catch (const std::exception&) {
        return {500, ApiFailure(500, tr("Ichki xatolik. Qayta urinib ko‘ring.")).body()};
    }
}

// Filled by require and copied into the late callbacks. By then details may be out of date, so
// after a download only the ids are relied on and snapshot reads the details again.
struct RoomRef {
    QString venueId;
    QString roomId;
    QString type; // the venue's management type
    QJsonObject details;
};

class RoomOperations : public QObject {
public:
    // The tables must exist before the first request or sync. A failing statement raises out of
    // the constructor. The timer first fires after a full interval, so starting the service does
    // not itself refresh any channel.
    RoomOperations(ServiceContext& ctx, bool allowPrivate)
        : c(ctx), m_fetcher(new IcalFetcher(allowPrivate, this)) {
        for (const char* statement : kSchema) {
            c.db.run(QString::fromUtf8(statement));
        }
        auto* timer = new QTimer(this);
        timer->setInterval(kSyncMinutes * 60 * 1000);
        connect(timer, &QTimer::timeout, this, [this] { syncAll(); });
        timer->start();
    }

    ApiResponse get(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const RoomRef room = require(a, args, {tr("booking.read")});
        return {200, snapshot(room)};
    }

    // Each action names its own rights, and they are checked before the action reads its fields
    // from the body. The channel actions need both the establishment and the booking right.
    ApiResponse patch(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const QString action = textField(r.body, tr("action"));
        if (action == u"housekeeping") {
            return housekeeping(a, require(a, args, {tr("booking.manage")}), r.body);
        }
        if (action == u"tariff") {
            return tariff(a, require(a, args, {tr("price.edit")}), r.body);
        }
        const QStringList channelRights{tr("establishment.edit"), tr("booking.manage")};
        if (action == u"connect") {
            return connectLink(a, require(a, args, channelRights), r.body);
        }
        if (action == u"import") {
            return importFile(a, require(a, args, channelRights), r.body);
        }
        if (action == u"refresh") {
            return refresh(a, require(a, args, channelRights), r.body);
        }
        if (action == u"unlink") {
            return unlink(a, require(a, args, channelRights), r.body);
        }
        if (action == u"export") {
            return exportLink(a, require(a, args, channelRights));
        }
        // Does not return, so the function needs no response after it.
        failValidation(tr("Noma’lum amal."), tr("ACTION_UNKNOWN"));
    }

    // There is no sign-in here: knowing the token is what grants access. The path must be 64
    // lowercase hex digits and .ics, and a malformed path gets the same 404 as an unknown token.
    PageResponse feed(const QString& rest) {
        static const QRegularExpression form(QStringLiteral("^([0-9a-f]{64})\\.ics$"));
        const QRegularExpressionMatch match = form.match(rest);
        if (!match.hasMatch()) {
            throw ApiFailure(404, tr("Kalendar topilmadi."));
        }
        // Only the hash is stored, so the token from the path is hashed before the lookup.
        QSqlQuery e = c.db.run(QStringLiteral("SELECT room_id, venue_id FROM room_exports WHERE "
                                              "token_hash = ?"),
                               {Accounts::sha256Hex(match.captured(1))});
        if (!e.next()) {
            throw ApiFailure(404, tr("Kalendar topilmadi."));
        }
        const QString roomId = e.value(0).toString();
        const QString venueId = e.value(1).toString();
        const QDateTime now = c.clock.now();
        QList<IcalDayEvent> events;
        // Starts a day back, so a stay that ended within the last 24 hours is still listed.
        // External bookings are included, so periods imported from one platform reach the readers
        // of this feed. The summary says only closed or busy and carries no guest data.
        for (const BookingRow& b : activeBookings(venueId, roomId, now.addDays(-1),
                                                  now.addDays(kWindowAheadDays), true)) {
            events.append(dayEvent(b.id + QStringLiteral("@yolvora.uz"), b.start, b.end,
                                   b.calendarBlock ? tr("Yopiq") : tr("Band")));
        }
        return {200, "text/calendar; charset=utf-8", writeIcal(events, now)};
    }

    // Starts a fetch for every online channel and returns how many were started, without waiting
    // for any to end.
    QJsonObject syncAll() {
        QSqlQuery q = c.db.run(QStringLiteral(
            "SELECT room_id, venue_id, name, url FROM room_channels WHERE online = 1"));
        int started = 0;
        // Walking the query while starting fetches works because fetch calls back only later, from
        // the event loop; no callback changes room_channels during this loop.
        while (q.next()) {
            const QString roomId = q.value(0).toString();
            const QString venueId = q.value(1).toString();
            const QString name = q.value(2).toString();
            const QString url = q.value(3).toString();
            ++started;
            m_fetcher->fetch(
                QUrl(url), [this, roomId, venueId, name, url](const IcalFetcher::Result& result) {
                    transact(c.db, [&]() -> ApiResponse {
                        QSqlQuery still = c.db.run(
                            QStringLiteral("SELECT url FROM room_channels WHERE room_id = ? AND "
                                           "name = ? AND online = 1"),
                            {roomId, name});
                        // The channel may have been unlinked or given another link during the
                        // download; a result for the old link is then dropped.
                        if (!still.next() || still.value(0).toString() != url) {
                            return {};
                        }
                        // An unreadable calendar raises here; transact catches it and commits the
                        // failure time. The response goes nowhere.
                        applyFetch(venueId, roomId, name, result);
                        return {};
                    });
                });
        }
        return {{tr("started"), started}};
    }

private:
    // Checks in a fixed order: the venue, the rights, the room, then the venue type. Having no
    // permissions at all reads as a missing venue, while lacking one of the named rights is
    // reported as forbidden. All the listed rights are required.
    RoomRef require(const Actor& a, const QStringList& args, const QStringList& rights) {
        RoomRef room;
        room.venueId = args.value(0);
        room.roomId = args.value(1);
        const QStringList perms = c.accounts.permissions(a, room.venueId);
        if (perms.isEmpty()) {
            failNotFound(tr("Muassasa topilmadi."));
        }
        for (const QString& right : rights) {
            if (!perms.contains(right)) {
                failForbidden();
            }
        }
        // Matching both ids keeps rights in one venue from reaching a room of another.
        QSqlQuery q = c.db.run(QStringLiteral("SELECT r.details, v.management_type FROM rooms r "
                                              "JOIN venues v ON v.id = r.venue_id WHERE r.id = ? "
                                              "AND r.venue_id = ?"),
                               {room.roomId, room.venueId});
        if (!q.next()) {
            failNotFound(tr("Xona topilmadi."));
        }
        room.details = jsonObject(q.value(0).toString());
        room.type = q.value(1).toString();
        if (room.type != u"dacha" && room.type != u"resort") {
            failConflict(tr("Xona amallari faqat dacha va dam olish maskanlari uchun."),
                         tr("VENUE_TYPE"));
        }
        return room;
    }

    // Reads everything from the database again, so it must be called after the action's writes.
    // The conflicts key appears only when there are conflicts.
    QJsonObject snapshot(const RoomRef& room, const QJsonArray& conflicts = {}) {
        QJsonObject out;
        QSqlQuery d =
            c.db.run(QStringLiteral("SELECT details FROM rooms WHERE id = ?"), {room.roomId});
        const QJsonObject details = d.next() ? jsonObject(d.value(0).toString()) : QJsonObject();
        out.insert(tr("housekeeping"), details.value(tr("housekeeping")).toObject());
        out.insert(tr("dateRates"), details.value(tr("dateRates")).toArray());
        QJsonArray channels;
        QSqlQuery ch = c.db.run(QStringLiteral("SELECT name, provider, online, period_count, "
                                               "updated_at, sync_failed_at FROM room_channels "
                                               "WHERE room_id = ? ORDER BY name"),
                                {room.roomId});
        while (ch.next()) {
            QJsonObject channel{{tr("name"), ch.value(0).toString()},
                                {tr("provider"), ch.value(1).toString()},
                                {tr("online"), ch.value(2).toBool()},
                                {tr("count"), ch.value(3).toLongLong()}};
            // A missing key tells the client that the event has not happened: no update so far, or
            // no failure since the last success.
            if (!ch.value(4).isNull()) {
                channel.insert(tr("updatedAt"), ch.value(4).toString());
            }
            if (!ch.value(5).isNull()) {
                channel.insert(tr("syncFailedAt"), ch.value(5).toString());
            }
            channels.append(channel);
        }
        out.insert(tr("channels"), channels);
        // Says only whether a feed exists. The link cannot be shown again, since just the hash of
        // its token is stored.
        out.insert(
            tr("hasExport"),
            c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM room_exports WHERE room_id = ?"),
                        {room.roomId})
                    .toLongLong() > 0);
        if (!conflicts.isEmpty()) {
            out.insert(tr("conflicts"), conflicts);
        }
        return out;
    }

    // Overwrites the whole details object. Callers start from a copy of room.details and change
    // one key; anything left out of that copy would be lost.
    void saveDetails(const RoomRef& room, const QJsonObject& details) {
        c.db.run(QStringLiteral("UPDATE rooms SET details = ? WHERE id = ?"),
                 {jsonText(details), room.roomId});
    }

    // Guards against two people overwriting each other: the client sends the time of the state it
    // saw, and the change goes through only if that is still the stored time.
    ApiResponse housekeeping(const Actor& a, const RoomRef& room, const QJsonObject& body) {
        static const QStringList states{tr("ready"), tr("dirty"), tr("cleaning"), tr("inspection")};
        const QString state = textField(body, tr("state"));
        if (!states.contains(state)) {
            failValidation(tr("Xona holati noto‘g‘ri."), tr("STATE_INVALID"));
        }
        // The key must be present even for a room without a state, where the client sends null;
        // leaving it out is an error rather than a way around the check.
        if (!body.contains(tr("expectedAt"))) {
            failValidation(tr("«expectedAt» maydoni kerak."), tr("FIELD_MISSING"));
        }
        const QJsonValue expected = body.value(tr("expectedAt"));
        if (!expected.isNull() && !expected.isString()) {
            failValidation(tr("«expectedAt» maydoni noto‘g‘ri turda."), tr("FIELD_TYPE"));
        }
        QJsonObject details = room.details;
        const QJsonValue stored = details.value(tr("housekeeping")).toObject().value(tr("at"));
        // A missing time and null both become an empty text, so they match. Example: two clients
        // both send null for a fresh room; the first succeeds and stores a time, the second then
        // compares empty with that time and gets the conflict.
        const QString storedText = stored.isString() ? stored.toString() : QString();
        const QString expectedText = expected.isString() ? expected.toString() : QString();
        if (storedText != expectedText) {
            failConflict(tr("Xona holatini boshqa kimdir o‘zgartirdi. Sahifani yangilang."),
                         tr("HOUSEKEEPING_CONFLICT"));
        }
        // The new time is what the next change must send as expectedAt; snapshot returns it.
        details.insert(tr("housekeeping"),
                       QJsonObject{{tr("state"), state}, {tr("at"), isoUtc(c.clock.now())}});
        saveDetails(room, details);
        c.accounts.audit(a, room.venueId, tr("room.housekeeping"), tr("room"), room.roomId,
                         {{tr("state"), state}});
        return {200, snapshot(room)};
    }

    // Needs both checks: the pattern fixes the exact shape, and the parsed date refuses days that
    // do not exist, such as 2025-02-30.
    static QDate day(const QJsonObject& body, const QString& key) {
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString text = textField(body, key);
        const QDate parsed = QDate::fromString(text, Qt::ISODate);
        if (!form.match(text).hasMatch() || !parsed.isValid()) {
            failValidation(tr("Sanani YYYY-MM-DD ko‘rinishida yuboring."), tr("DATE_INVALID"));
        }
        return parsed;
    }

    // Sets or clears the price for a span of days with both ends included, cutting existing rates
    // so that the new span overlaps none of them. Example: a rate for June 1 to 30 and a new price
    // for June 10 to 15 leave June 1 to 9, June 10 to 15 and June 16 to 30. With a null price only
    // the two outer parts remain.
    ApiResponse tariff(const Actor& a, const RoomRef& room, const QJsonObject& body) {
        const QDate from = day(body, tr("from"));
        const QDate to = day(body, tr("to"));
        if (to < from) {
            failValidation(tr("Tugash sanasi boshlanishdan oldin bo‘lmasin."), tr("RANGE_INVALID"));
        }
        // Both ends count, so the longest span is 366 days: January 1, 2025 to January 1, 2026 is
        // 365 days apart and passes, one day more does not.
        if (from.daysTo(to) >= kLongestRateDays) {
            failValidation(tr("Tarif oralig‘i bir yildan oshmasin."), tr("RANGE_TOO_LONG"));
        }
        if (!body.contains(tr("price"))) {
            failValidation(tr("«price» maydoni kerak."), tr("FIELD_MISSING"));
        }
        // An explicit null clears the span; a missing price was refused above, so leaving the
        // field out cannot clear rates by accident.
        const bool reset = body.value(tr("price")).isNull();
        const qint64 price = reset ? 0 : integerField(body, tr("price"), 1, 1000000000);
        // The new span replaces what other rates held inside it.
        QJsonArray kept;
        for (const QJsonValue& v : room.details.value(tr("dateRates")).toArray()) {
            const QJsonObject rate = v.toObject();
            const QDate a0 = QDate::fromString(rate.value(tr("from")).toString(), Qt::ISODate);
            const QDate b0 = QDate::fromString(rate.value(tr("to")).toString(), Qt::ISODate);
            // A stored rate with an unreadable date is dropped when the list is rewritten.
            if (!a0.isValid() || !b0.isValid()) {
                continue;
            }
            // Ends are inclusive, so a rate ending June 9 does not touch a span starting June 10
            // and is kept whole.
            if (b0 < from || a0 > to) {
                kept.append(rate);
                continue;
            }
            // Both this and the next test can hold for one rate; it is then split into two parts
            // with the same price.
            if (a0 < from) {
                QJsonObject left = rate;
                left.insert(tr("to"), from.addDays(-1).toString(Qt::ISODate));
                kept.append(left);
            }
            if (b0 > to) {
                QJsonObject right = rate;
                right.insert(tr("from"), to.addDays(1).toString(Qt::ISODate));
                kept.append(right);
            }
        }
        if (!reset) {
            kept.append(QJsonObject{{tr("from"), from.toString(Qt::ISODate)},
                                    {tr("to"), to.toString(Qt::ISODate)},
                                    {tr("price"), price}});
        }
        QList<QJsonObject> sorted;
        for (const QJsonValue& v : kept) {
            sorted.append(v.toObject());
        }
        // Comparing text is enough, because ISO dates sort in calendar order.
        std::sort(sorted.begin(), sorted.end(), [](const QJsonObject& x, const QJsonObject& y) {
            return x.value(QStringLiteral("from")).toString() <
                   y.value(QStringLiteral("from")).toString();
        });
        // Counted after the cutting, so even clearing days can fail: with 100 rates, a hole in the
        // middle of one makes 101. Nothing has been saved at this point.
        if (sorted.size() > kMaxRates) {
            failValidation(tr("Xonada 100 tadan ortiq sana tarifi bo‘lmasin."),
                           tr("TOO_MANY_RATES"));
        }
        QJsonArray rates;
        for (const QJsonObject& rate : sorted) {
            rates.append(rate);
        }
        QJsonObject details = room.details;
        details.insert(tr("dateRates"), rates);
        saveDetails(room, details);
        c.accounts.audit(a, room.venueId, tr("room.tariff"), tr("room"), room.roomId,
                         {{tr("from"), from.toString(Qt::ISODate)},
                          {tr("to"), to.toString(Qt::ISODate)},
                          {tr("price"), reset ? QJsonValue(QJsonValue::Null) : QJsonValue(price)}});
        return {200, snapshot(room)};
    }

    // Active bookings of the room (any room of a country house) overlapping [from, to).
    QList<BookingRow> activeBookings(const QString& venueId, const QString& roomId,
                                     const QDateTime& from, const QDateTime& to,
                                     bool withExternal) {
        // A dacha is treated as one unit: a booking of any of its rooms counts for the room asked
        // about.
        const bool wholeVenue =
            c.db.scalar(QStringLiteral("SELECT management_type FROM venues WHERE id = ?"),
                        {venueId})
                .toString() == u"dacha";
        // The bounds are strict on both sides, so a stay that ends at the moment another begins
        // does not overlap it, and guests can change on the same day.
        QSqlQuery q = c.db.run(
            bookingColumns() +
                QStringLiteral("WHERE b.venue_id = ? AND b.status IN ('pending', 'confirmed') "
                               "AND b.end_at > ? AND b.start_at < ? ORDER BY b.start_at"),
            {venueId, isoUtc(from), isoUtc(to)});
        QList<BookingRow> out;
        while (q.next()) {
            const BookingRow b = readBooking(q);
            if (!withExternal && b.isExternal()) {
                continue;
            }
            if (wholeVenue || b.occupiesRoom(roomId)) {
                out.append(b);
            }
        }
        return out;
    }

    // Replaces the channel's periods; answers the imported periods that
    // overlap the venue's own active bookings (both are kept).
    QJsonArray applyPeriods(const QString& venueId, const QString& roomId, const QString& name,
                            const QList<IcalPeriod>& periods) {
        // The channel row must already exist, since the final UPDATE does not create it. The
        // delete and the inserts belong in one transaction; a failure between them would leave the
        // channel with only part of its periods.
        const QDateTime now = c.clock.now();
        // Limited to external bookings of this channel, so the venue's own bookings and those of
        // the room's other channels stay.
        c.db.run(QStringLiteral("DELETE FROM bookings WHERE venue_id = ? AND room_id = ? AND "
                                "source = 'external' AND external_channel = ?"),
                 {venueId, roomId, name});
        QJsonArray conflicts;
        for (const IcalPeriod& p : periods) {
            // Each period gets a new random id on every import, so nothing should hold on to the
            // id of an external booking across refreshes.
            c.db.run(QStringLiteral("INSERT INTO bookings (id, venue_id, room_id, status, source, "
                                    "external_channel, start_at, end_at, created_at) VALUES (?, "
                                    "?, ?, 'confirmed', 'external', ?, ?, ?, ?)"),
                     {QStringLiteral("x") + randomHex(6), venueId, roomId, name, isoUtc(p.start),
                      isoUtc(p.end), isoUtc(now)});
            bool overlaps = false;
            // External bookings are left out here and calendar blocks are skipped, so only real
            // bookings of the venue are reported. For a dacha that includes bookings of its other
            // rooms.
            for (const BookingRow& own : activeBookings(venueId, roomId, p.start, p.end, false)) {
                overlaps = overlaps || !own.calendarBlock;
            }
            if (overlaps) {
                conflicts.append(
                    QJsonObject{{tr("start"), isoUtc(p.start)}, {tr("end"), isoUtc(p.end)}});
            }
        }
        // Success also clears the failure time, so a channel shows a failure only while its latest
        // attempt failed.
        c.db.run(QStringLiteral("UPDATE room_channels SET period_count = ?, updated_at = ?, "
                                "sync_failed_at = NULL WHERE room_id = ? AND name = ?"),
                 {qint64(periods.size()), isoUtc(now), roomId, name});
        return conflicts;
    }

    // The window moves with the clock. As each import replaces the whole channel, periods that
    // have fallen more than 30 days behind disappear at the next one.
    IcalRead read(const QByteArray& text) {
        const QDateTime now = c.clock.now();
        return readIcal(text, now.addDays(-kWindowPastDays), now.addDays(kWindowAheadDays));
    }

    // A fetched calendar, or the failure kept beside the previous periods.
    // Answers the conflicts; raises (keeping the failure mark) when unreadable.
    QJsonArray applyFetch(const QString& venueId, const QString& roomId, const QString& name,
                          const IcalFetcher::Result& result) {
        QString problem = result.error;
        IcalRead parsed;
        if (result.ok) {
            // Decoded only to learn whether the bytes are valid UTF-8; the text is discarded and
            // the parser gets the original bytes.
            QStringDecoder strict(QStringDecoder::Utf8);
            (void)strict.decode(result.body);
            if (strict.hasError()) {
                problem = tr("iCal kalendar UTF-8 matn emas.");
            } else {
                parsed = read(result.body);
                if (!parsed.ok) {
                    problem = parsed.error;
                }
            }
        }
        // Reached with either a download error or a parse error. Raising before applyPeriods is
        // what leaves the earlier periods in place.
        if (!problem.isEmpty()) {
            c.db.run(QStringLiteral("UPDATE room_channels SET sync_failed_at = ? WHERE room_id = "
                                    "? AND name = ?"),
                     {isoUtc(c.clock.now()), roomId, name});
            // Marked as keeping, so transact commits the failure time written just above.
            // connectLink removes this mark on purpose of its own rule that a failed link leaves
            // no channel.
            throw ApiFailure(422, problem, tr("ICAL_FETCH_FAILED")).keeping();
        }
        return applyPeriods(venueId, roomId, name, parsed.periods);
    }

    // Trimmed before it is stored, so names differing only in outer spaces are one channel.
    static QString channelName(const QJsonObject& body) {
        const QString name = textField(body, tr("name")).trimmed();
        if (name.isEmpty() || name.size() > 80) {
            failValidation(tr("Kanal nomini kiriting (80 belgigacha)."), tr("NAME_INVALID"));
        }
        return name;
    }

    // Provider, name and link are checked at once and fail the request directly. The rest waits
    // for the download, so the database is written only after the calendar has arrived.
    ApiResponse connectLink(const Actor& a, const RoomRef& room, const QJsonObject& body) {
        const QString provider = textField(body, tr("provider"));
        if (provider != u"airbnb" && provider != u"booking") {
            failValidation(tr("Platforma noto‘g‘ri."), tr("PROVIDER_INVALID"));
        }
        const QString name = channelName(body);
        const QString url = textField(body, tr("url")).trimmed();
        const QString problem = IcalFetcher::checkLink(QUrl(url, QUrl::StrictMode));
        if (!problem.isEmpty()) {
            failValidation(problem, tr("URL_INVALID"));
        }
        ApiResponse later;
        // Everything the callback needs is captured by value, because the request and its body are
        // gone by the time the download ends.
        later.later = [this, a, room, provider, name, url](auto reply) {
            m_fetcher->fetch(QUrl(url), [this, a, room, provider, name, url,
                                         reply](const IcalFetcher::Result& result) {
                reply(transact(c.db, [&]() -> ApiResponse {
                    // Refused before the upsert, so a failed download leaves an existing channel
                    // of this name as it was.
                    if (!result.ok) {
                        failValidation(result.error, tr("ICAL_FETCH_FAILED"));
                    }
                    // Comes before applyFetch, whose updates need the row. An uploaded channel
                    // with the same name turns into an online one, and its periods are replaced by
                    // those of the link.
                    c.db.run(QStringLiteral(
                                 "INSERT INTO room_channels (room_id, venue_id, name, provider, "
                                 "url, online) VALUES (?, ?, ?, ?, ?, 1) ON CONFLICT (room_id, "
                                 "name) DO UPDATE SET provider = excluded.provider, url = "
                                 "excluded.url, online = 1"),
                             {room.roomId, room.venueId, name, provider, url});
                    QJsonArray conflicts;
                    // The failure is raised again without the keeping mark, so transact does not
                    // commit: the upsert above is given up too, and a channel that already had
                    // this name keeps its old link.
                    try {
                        conflicts = applyFetch(room.venueId, room.roomId, name, result);
                    } catch (const ApiFailure& failure) {
                        // A link that gives no calendar is not connected.
                        throw ApiFailure(failure.status(), failure.message(), failure.code());
                    }
                    c.accounts.audit(a, room.venueId, tr("room.channel.connect"), tr("room"),
                                     room.roomId, {{tr("name"), name}, {tr("provider"), provider}});
                    return {200, snapshot(room, conflicts)};
                }));
            });
        };
        return later;
    }

    ApiResponse importFile(const Actor& a, const RoomRef& room, const QJsonObject& body) {
        const QString name = channelName(body);
        const QString ics = textField(body, tr("ics"));
        const QByteArray bytes = ics.toUtf8();
        // Measured in bytes, not characters: the letter mark in o‘ alone takes three bytes in
        // UTF-8.
        if (bytes.size() > kMaxIcsBytes) {
            failValidation(tr("iCal fayl hajmi 1 MB dan oshmasin."), tr("ICAL_TOO_LARGE"));
        }
        // No such channel gives an empty value, which reads as false and lets the import go on. An
        // online channel is refused because its next sync would replace the uploaded periods.
        if (c.db.scalar(QStringLiteral("SELECT online FROM room_channels WHERE room_id = ? AND "
                                       "name = ?"),
                        {room.roomId, name})
                .toBool()) {
            failConflict(tr("Bu nom ulangan kanalga tegishli. Boshqa nom tanlang."),
                         tr("CHANNEL_ONLINE"));
        }
        // Parsed before any write, so an invalid file leaves the periods of an earlier upload
        // untouched.
        const IcalRead parsed = read(bytes);
        if (!parsed.ok) {
            failValidation(parsed.error, tr("ICAL_INVALID"));
        }
        // Uploading again under the same name keeps the existing row; applyPeriods then replaces
        // its periods and updates its count and time.
        c.db.run(QStringLiteral("INSERT INTO room_channels (room_id, venue_id, name, online) "
                                "VALUES (?, ?, ?, 0) ON CONFLICT (room_id, name) DO NOTHING"),
                 {room.roomId, room.venueId, name});
        const QJsonArray conflicts = applyPeriods(room.venueId, room.roomId, name, parsed.periods);
        c.accounts.audit(a, room.venueId, tr("room.channel.import"), tr("room"), room.roomId,
                         {{tr("name"), name}, {tr("count"), qint64(parsed.periods.size())}});
        return {200, snapshot(room, conflicts)};
    }

    // Returns the query already positioned on its row, with online in column 0 and the link in
    // column 1. Raises when the room has no such channel, so some callers use it just as a check.
    QSqlQuery channel(const RoomRef& room, const QString& name) {
        QSqlQuery q = c.db.run(QStringLiteral("SELECT online, url FROM room_channels WHERE "
                                              "room_id = ? AND name = ?"),
                               {room.roomId, name});
        if (!q.next()) {
            failNotFound(tr("Kanal topilmadi."));
        }
        return q;
    }

    ApiResponse refresh(const Actor& a, const RoomRef& room, const QJsonObject& body) {
        const QString name = textField(body, tr("name"));
        QSqlQuery q = channel(room, name);
        // An uploaded channel has no link to fetch, so it can change only through another import.
        if (!q.value(0).toBool()) {
            failConflict(tr("Qo‘lda yuklangan kanal faylni qayta yuklash bilan yangilanadi."),
                         tr("CHANNEL_MANUAL"));
        }
        const QString url = q.value(1).toString();
        ApiResponse later;
        later.later = [this, a, room, name, url](auto reply) {
            m_fetcher->fetch(
                QUrl(url), [this, a, room, name, url, reply](const IcalFetcher::Result& result) {
                    reply(transact(c.db, [&]() -> ApiResponse {
                        // Looked up again after the download. An unlinked channel raises not found
                        // here, and a changed link is refused, so an old calendar never replaces
                        // the periods of a new link.
                        QSqlQuery still = channel(room, name);
                        if (still.value(1).toString() != url) {
                            failConflict(tr("Kanal havolasi o‘zgardi. Qayta urinib ko‘ring."),
                                         tr("CHANNEL_CHANGED"));
                        }
                        // Unlike in connectLink, a failure passes straight to transact with its
                        // keeping mark: the client gets the 422 and the channel shows the failure
                        // time beside its earlier periods.
                        const QJsonArray conflicts =
                            applyFetch(room.venueId, room.roomId, name, result);
                        c.accounts.audit(a, room.venueId, tr("room.channel.refresh"), tr("room"),
                                         room.roomId, {{tr("name"), name}});
                        return {200, snapshot(room, conflicts)};
                    }));
                });
        };
        return later;
    }

    ApiResponse unlink(const Actor& a, const RoomRef& room, const QJsonObject& body) {
        const QString name = textField(body, tr("name"));
        // Called only to raise when the channel does not exist; its result is not needed.
        channel(room, name);
        // The bookings are tied to the channel by name alone, with no foreign key in
        // room_channels, so they have to be deleted here. A sync still downloading finds no row
        // afterwards and drops its result.
        c.db.run(QStringLiteral("DELETE FROM bookings WHERE venue_id = ? AND room_id = ? AND "
                                "source = 'external' AND external_channel = ?"),
                 {room.venueId, room.roomId, name});
        c.db.run(QStringLiteral("DELETE FROM room_channels WHERE room_id = ? AND name = ?"),
                 {room.roomId, name});
        c.accounts.audit(a, room.venueId, tr("room.channel.unlink"), tr("room"), room.roomId,
                         {{tr("name"), name}});
        return {200, snapshot(room)};
    }

    ApiResponse exportLink(const Actor& a, const RoomRef& room) {
        const QString token = randomHex(32);
        // A room has one feed, with the room as primary key, so the old row must go before the
        // insert. Deleting it also makes the previous link answer 404.
        c.db.run(QStringLiteral("DELETE FROM room_exports WHERE room_id = ?"), {room.roomId});
        c.db.run(QStringLiteral("INSERT INTO room_exports (room_id, venue_id, token_hash, "
                                "created_at) VALUES (?, ?, ?, ?)"),
                 {room.roomId, room.venueId, Accounts::sha256Hex(token), isoUtc(c.clock.now())});
        c.accounts.audit(a, room.venueId, tr("room.channel.export"), tr("room"), room.roomId);
        QJsonObject out = snapshot(room);
        // The one response that contains the token itself. If it is lost, a new export is needed,
        // which ends the old link.
        out.insert(tr("exportToken"), token);
        return {200, out};
    }

    // Held by reference, so the context must outlive every request, timer tick and download.
    ServiceContext& c;
    IcalFetcher* m_fetcher;
};

} // namespace

void registerRoomOperations(Router& router, DemoHttpServer& server, ServiceContext& ctx,
                            TestHooks* hooks, bool allowPrivateIcal) {
    auto* ops = new RoomOperations(ctx, allowPrivateIcal);
    // The application owns the object, which keeps the raw pointer in the handlers below valid
    // while the event loop runs.
    ops->setParent(QCoreApplication::instance());
    // The two placeholders arrive in args in path order, venue first and room second, as require
    // reads them.
    router.add(Method::Get, QStringLiteral("venues/{}/rooms/{}/operations"),
               [ops](const ApiRequest& r, const QStringList& args) { return ops->get(r, args); });
    router.add(Method::Patch, QStringLiteral("venues/{}/rooms/{}/operations"),
               [ops](const ApiRequest& r, const QStringList& args) { return ops->patch(r, args); });
    server.addPage(
        QStringLiteral("/calendar/"),
        [ops](const QHttpServerRequest&, const QString& rest) { return ops->feed(rest); });
    // Null unless the service was started with its test hooks. The action answers with the number
    // of fetches started, so a test still has to wait for their results.
    if (hooks != nullptr) {
        hooks->addAction(QStringLiteral("ical-sync"),
                         [ops](const QJsonObject&) { return ops->syncAll(); });
    }
}
