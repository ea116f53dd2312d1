/*
 * Serves the discounts on near-term nights: listing, publishing and withdrawing them for one
 * venue. Each handler authenticates the caller and then goes through require(), which checks the
 * caller's right and loads the venue's type and deal switch. list() and publish() share
 * occupied(), so a deal is tested against the bookings when it is made and again on each read; the
 * table stores no availability. Deals whose nights have passed stay in the table and are skipped
 * when listing. The handlers count on the fail... calls to throw, because the code after them
 * assumes that the check passed.
 */
#include "stay_deals.h"

#include "accounts.h"
#include "api_types.h"
#include "bookings.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

using Method = QHttpServerRequest::Method;

// How far ahead the first night may begin, measured from now to 12:00 in Tashkent. At 11:00 there
// on 10 May a deal from 13 May is 73 hours away and is refused; at 13:00 it is 71 hours away and
// passes.
constexpr qint64 kAheadSeconds = 72 * 3600;
// Tashkent is UTC+5 without summer time, so a fixed offset from midnight UTC is enough: 12:00
// there is 07:00 UTC on the same date.
constexpr qint64 kNoonUtcSeconds = 7 * 3600; // nights begin at 12:00 in Tashkent

QString tr(const char* text) {
    return QString::fromUtf8(text);
}

struct Venue {
    QString id;
    QString type;
    bool enabled = false;
};

class StayDeals {
public:
    // The table is made here and not in Storage's schema, so the database must be open before the
    // routes are registered.
    explicit StayDeals(ServiceContext& ctx) : c(ctx) {
        c.db.run(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS stay_deals (
            id TEXT PRIMARY KEY,
            venue_id TEXT NOT NULL,
            room_id TEXT NOT NULL,
            start_at TEXT NOT NULL,
            nights INTEGER NOT NULL,
            percent INTEGER NOT NULL,
            created_at TEXT NOT NULL))"));
    }

    ApiResponse list(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const Venue v = require(a, args.value(0), tr("booking.read"));
        const QDateTime now = c.clock.now();
        QJsonArray deals;
        // The left join keeps a deal whose room row is gone; its room name then comes out as empty
        // text.
        QSqlQuery q = c.db.run(
            QStringLiteral("SELECT d.id, d.room_id, r.name, d.start_at, d.nights, d.percent FROM "
                           "stay_deals d LEFT JOIN rooms r ON r.id = d.room_id WHERE d.venue_id = "
                           "? ORDER BY d.start_at, d.id"),
            {v.id});
        while (q.next()) {
            const QDateTime start = parseInstant(q.value(3).toString());
            const int nights = q.value(4).toInt();
            // Two nights from 10 May end at 07:00 UTC on 12 May, and from that instant the deal is
            // no longer listed.
            const QDateTime end = start.addDays(nights);
            if (end <= now) {
                continue; // the discounted nights are over
            }
            deals.append(QJsonObject{
                {tr("id"), q.value(0).toString()},
                {tr("roomId"), q.value(1).toString()},
                {tr("roomName"), q.value(2).toString()},
                {tr("start"), isoUtc(start)},
                {tr("nights"), nights},
                {tr("percent"), q.value(5).toInt()},
                {tr("available"), !occupied(v, q.value(1).toString(), start, end)},
            });
        }
        return {200, {{tr("enabled"), v.enabled}, {tr("deals"), deals}}};
    }

    ApiResponse publish(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const Venue v = require(a, args.value(0), tr("price.edit"));
        if (!v.enabled) {
            failConflict(tr("Bu yo‘nalishda chegirmalar hali yoqilmagan."), tr("DEALS_DISABLED"));
        }
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString fromText = textField(r.body, tr("from"));
        const QDate from = QDate::fromString(fromText, Qt::ISODate);
        // The pattern fixes the written form, and isValid() turns down well-formed dates that do
        // not exist, such as 2025-02-30.
        if (!form.match(fromText).hasMatch() || !from.isValid()) {
            failValidation(tr("Sanani YYYY-MM-DD ko‘rinishida yuboring."), tr("DATE_INVALID"));
        }
        const qint64 nights = integerField(r.body, tr("nights"), 1, 14);
        const qint64 percent = integerField(r.body, tr("percent"), 10, 50);
        QString roomId;
        // A resort lets rooms separately, so the client must name one. The count also matches the
        // venue, which keeps a room of another venue from being used.
        if (v.type == u"resort") {
            roomId = textField(r.body, tr("roomId"));
            if (!c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM rooms WHERE id = ? AND "
                                            "venue_id = ?"),
                             {roomId, v.id})
                     .toLongLong()) {
                failValidation(tr("Xona topilmadi."), tr("ROOM_UNKNOWN"));
            }
        } else {
            // A country house is let whole: its first room stands for it.
            roomId = c.db.scalar(QStringLiteral("SELECT id FROM rooms WHERE venue_id = ? ORDER BY "
                                                "position, id LIMIT 1"),
                                 {v.id})
                         .toString();
            if (roomId.isEmpty()) {
                failConflict(tr("Muassasada xona yo‘q."), tr("ROOM_UNKNOWN"));
            }
        }
        const QDateTime now = c.clock.now();
        const QDateTime start = QDateTime(from, QTime(0, 0), Qt::UTC).addSecs(kNoonUtcSeconds);
        const QDateTime end = start.addDays(nights);
        // The lower bound compares Tashkent days, not instants, so today's night can still be
        // offered after 12:00, when its start already lies behind now. The upper bound compares
        // the exact start.
        if (from < tashkentDay(now) || start > now.addSecs(kAheadSeconds)) {
            failValidation(tr("Chegirma faqat yaqin 72 soat ichida boshlanadigan kechalarga "
                              "beriladi."),
                           tr("DEAL_WINDOW"));
        }
        if (occupied(v, roomId, start, end)) {
            failConflict(tr("Bu kechalar band. Bo‘sh sanani tanlang."), tr("NIGHTS_TAKEN"));
        }
        QSqlQuery other = c.db.run(
            QStringLiteral("SELECT start_at, nights FROM stay_deals WHERE venue_id = ? AND "
                           "room_id = ?"),
            {v.id, roomId});
        while (other.next()) {
            const QDateTime s = parseInstant(other.value(0).toString());
            // Both periods exclude their end. With a deal for 10 May and 2 nights, a new one from
            // 11 May overlaps and is refused, while one from 12 May only touches it and is
            // accepted.
            if (s < end && start < s.addDays(other.value(1).toInt())) {
                failConflict(tr("Bu kechalarga chegirma allaqachon e’lon qilingan."),
                             tr("DEAL_EXISTS"));
            }
        }
        const QString id = QStringLiteral("d") + randomHex(6);
        c.db.run(QStringLiteral("INSERT INTO stay_deals (id, venue_id, room_id, start_at, nights, "
                                "percent, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {id, v.id, roomId, isoUtc(start), nights, percent, isoUtc(now)});
        c.accounts.audit(a, v.id, tr("stay-deal.publish"), tr("stay-deal"), id,
                         {{tr("nights"), nights}, {tr("percent"), percent}});
        return {200, {{tr("id"), id}}};
    }

    ApiResponse withdraw(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const Venue v = require(a, args.value(0), tr("price.edit"));
        const QString id = args.value(1);
        // Looking the deal up together with the venue makes another venue's deal id answer "not
        // found"; after that the primary key alone is enough for the delete. The venue's deal
        // switch is not consulted, so deals can be withdrawn after it has been turned off.
        if (!c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM stay_deals WHERE id = ? AND "
                                        "venue_id = ?"),
                         {id, v.id})
                 .toLongLong()) {
            failNotFound(tr("Chegirma topilmadi."));
        }
        c.db.run(QStringLiteral("DELETE FROM stay_deals WHERE id = ?"), {id});
        c.accounts.audit(a, v.id, tr("stay-deal.withdraw"), tr("stay-deal"), id);
        return {200, {{tr("ok"), true}}};
    }

private:
    Venue require(const Actor& a, const QString& venueId, const QString& right) {
        const QStringList perms = c.accounts.permissions(a, venueId);
        // A caller without any permission here gets "not found", which does not reveal whether the
        // venue exists. "Forbidden" is kept for those who may see the venue but lack this right.
        if (perms.isEmpty()) {
            failNotFound(tr("Muassasa topilmadi."));
        }
        if (!perms.contains(right)) {
            failForbidden();
        }
        QSqlQuery q = c.db.run(QStringLiteral("SELECT management_type, archived, draft, details "
                                              "FROM venues WHERE id = ?"),
                               {venueId});
        q.next();
        Venue v;
        v.id = venueId;
        v.type = q.value(0).toString();
        const QJsonObject details = jsonObject(q.value(3).toString());
        // Deals are on by default: a missing "stayDealsEnabled" is undefined, which differs from
        // false. Only an explicit false turns them off, besides a wrong type, an archived venue or
        // a draft.
        v.enabled = (v.type == u"dacha" || v.type == u"resort") && !q.value(1).toBool() &&
                    !q.value(2).toBool() &&
                    details.value(tr("stayDealsEnabled")) != QJsonValue(false);
        return v;
    }

    // Whether a pending or confirmed booking (a closed time or an external
    // period too) holds any part of [start, end); any room of a country house.
    bool occupied(const Venue& v, const QString& roomId, const QDateTime& start,
                  const QDateTime& end) {
        // Overlap is tested on half-open periods, so a booking ending at 07:00 UTC does not clash
        // with a deal starting then. SQLite compares these times as text, which is right only
        // while the stored times have the same format as isoUtc() gives.
        QSqlQuery q = c.db.run(
            bookingColumns() +
                QStringLiteral("WHERE b.venue_id = ? AND b.status IN ('pending', 'confirmed') "
                               "AND b.end_at > ? AND b.start_at < ?"),
            {v.id, isoUtc(start), isoUtc(end)});
        while (q.next()) {
            const BookingRow b = readBooking(q);
            if (v.type == u"dacha" || b.occupiesRoom(roomId)) {
                return true;
            }
        }
        return false;
    }

    ServiceContext& c;
};

} // namespace

// The three handlers share one StayDeals through the captured pointer, which lives as long as they
// do. It holds ctx by reference, so ctx must outlive the routes.
void registerStayDeals(Router& router, ServiceContext& ctx) {
    auto deals = std::make_shared<StayDeals>(ctx);
    router.add(Method::Get, QStringLiteral("venues/{}/stay-deals"),
               [deals](const ApiRequest& r, const QStringList& a) { return deals->list(r, a); });
    router.add(Method::Post, QStringLiteral("venues/{}/stay-deals"),
               [deals](const ApiRequest& r, const QStringList& a) { return deals->publish(r, a); });
    router.add(
        Method::Delete, QStringLiteral("venues/{}/stay-deals/{}"),
        [deals](const ApiRequest& r, const QStringList& a) { return deals->withdraw(r, a); });
}
