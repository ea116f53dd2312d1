/*
 * Answers two GET requests about one venue with JSON: a money ledger, and a demand picture of
 * similar venues in the same district. Both identify the caller and check one permission before
 * running any query, and the SQL here only selects. The ledger reads the wallet movements first
 * and then walks the bookings, joining the two by a text reference, so that order matters. The
 * demand report counts completed bookings over a fixed window and scales the counts to levels.
 * Both work in local variables and share only the service context, so nothing carries over between
 * requests.
 */
#include "finance.h"

#include "accounts.h"
#include "api_types.h"
#include "bookings.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

using Method = QHttpServerRequest::Method;

// This text is the join key between a booking and its wallet rows: booking 17 is looked up as
// "Bron 17". It has to match the ref stored in wallet_movements exactly. If the wording differs,
// the fee lookup finds nothing and the ledger falls back to a computed fee.
QString walletRef(const QString& bookingId) {
    return QStringLiteral("Bron %1").arg(bookingId);
}

// An invalid time becomes an explicit null, so the key stays present in the record.
QJsonValue timeValue(const QDateTime& t) {
    return t.isValid() ? QJsonValue(isoUtc(t)) : QJsonValue(QJsonValue::Null);
}

// The venue, or 404 when the caller has no role there; 403 without `permission`.
void requireVenue(ServiceContext& c, const Actor& actor, const QString& venueId,
                  const QString& permission) {
    const QStringList perms = c.accounts.permissions(actor, venueId);
    // This test has to come first. An empty list also lacks the permission, so with the order
    // swapped a caller without a role would get 403 and learn that the venue exists.
    if (perms.isEmpty()) {
        failNotFound(QStringLiteral("Joy topilmadi."));
    }
    // The function returns nothing, so callers carry on unless the fail helpers leave by
    // themselves.
    if (!perms.contains(permission)) {
        failForbidden();
    }
}

// What the wallet recorded for one booking's service fee.
struct FeeMoves {
    qint64 charged = 0;  // sum of the (negative) "booking_fee" movements, as a positive amount
    qint64 returned = 0; // sum of the "fee_refund" movements
};

// Holds no data of a request, which lets one instance serve both routes.
class Finance {
public:
    explicit Finance(ServiceContext& ctx) : c(ctx) {}

    // Builds the ledger in three passes: wallet rows into fees and totals, bookings into records
    // and deposit movements, then one sort over the joined history. Needs "payment.read".
    ApiResponse ledger(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const QString venueId = args[0];
        requireVenue(c, a, venueId, QStringLiteral("payment.read"));

        // The owner id is fetched here because wallet rows are stored per owner, and the wallet
        // query below filters on it.
        QSqlQuery v = c.db.run(QStringLiteral("SELECT v.details, o.demo, v.owner_id FROM venues v "
                                              "JOIN owners o ON o.id = v.owner_id WHERE v.id = ?"),
                               {venueId});
        v.next();
        const QJsonObject details = jsonObject(v.value(0).toString());
        const bool demo = v.value(1).toBool();
        const qint64 ownerId = v.value(2).toLongLong();

        // Loaded once, so the booking loop needs no query per row. A booking whose room is not in
        // the map gets an empty name.
        QHash<QString, QString> roomNames;
        QSqlQuery rooms =
            c.db.run(QStringLiteral("SELECT id, name FROM rooms WHERE venue_id = ?"), {venueId});
        while (rooms.next()) {
            roomNames.insert(rooms.value(0).toString(), rooms.value(1).toString());
        }
        QHash<QString, QDateTime> created;
        QSqlQuery made = c.db.run(
            QStringLiteral("SELECT id, created_at FROM bookings WHERE venue_id = ?"), {venueId});
        while (made.next()) {
            created.insert(made.value(0).toString(), parseInstant(made.value(1).toString()));
        }
        // Keyed by the raw ref text of the wallet row. It must be complete before the booking loop
        // starts, since each platform booking takes its fee from here.
        QHash<QString, FeeMoves> fees;
        QJsonArray history;
        qint64 advertising = 0;
        qint64 premium = 0;
        // One owner can hold several venues, so the venue filter keeps the movements of the others
        // out of this ledger.
        QSqlQuery w = c.db.run(QStringLiteral("SELECT action, at, ref, amount FROM "
                                              "wallet_movements WHERE owner_id = ? AND venue_id = "
                                              "? ORDER BY at, id"),
                               {ownerId, venueId});
        while (w.next()) {
            const QString action = w.value(0).toString();
            const QString ref = w.value(2).toString();
            const qint64 amount = w.value(3).toLongLong();
            if (action == QLatin1String("booking_fee")) {
                // Fees are stored as negative amounts, so subtracting adds them up: -5000 raises
                // charged from 0 to 5000. A first access creates the entry with zeros.
                fees[ref].charged -= amount;
            } else if (action == QLatin1String("fee_refund")) {
                fees[ref].returned += amount;
            } else if (action == QLatin1String("venue_advertisement")) {
                advertising -= amount;
            } else if (action == QLatin1String("premium_deposit")) {
                // The absolute value makes the stored sign irrelevant. A deposit of 300000
                // followed by a return of 100000 leaves 200000, whichever signs the rows carry.
                premium += std::abs(amount);
            } else if (action == QLatin1String("premium_deposit_return")) {
                premium -= std::abs(amount);
            }
            // A deposit paid into the wallet is the deposit's settlement.
            history.append(
                QJsonObject{{QStringLiteral("at"), w.value(1).toString()},
                            {QStringLiteral("action"), action == QLatin1String("booking_deposit")
                                                           ? QStringLiteral("deposit_settlement")
                                                           : action},
                            {QStringLiteral("amount"), amount},
                            {QStringLiteral("ref"), ref}});
        }

        // Bookings through the platform and the owner's own bookings go to separate lists. Both
        // keep the query's order, latest start first, with the id settling ties.
        QJsonArray platform;
        QJsonArray direct;
        qint64 bookingTotal = 0;
        qint64 serviceFees = 0;
        qint64 heldDeposits = 0;
        qint64 depositRefunds = 0;
        QSqlQuery b = c.db.run(bookingColumns() + QStringLiteral("WHERE b.venue_id = ? ORDER BY "
                                                                 "b.start_at DESC, b.id"),
                               {venueId});
        while (b.next()) {
            const BookingRow row = readBooking(b);
            if (row.calendarBlock || row.isExternal()) {
                continue; // closed times and other channels carry no money here
            }
            const bool owner = row.source == QLatin1String("owner");
            // Only null falls back to the booked total; a final total of 0 stays 0.
            const qint64 total = row.finalTotal.isNull() ? row.total : row.finalTotal.toLongLong();
            QJsonObject record{
                {QStringLiteral("id"), row.id},
                {QStringLiteral("start"), isoUtc(row.start)},
                {QStringLiteral("end"), isoUtc(row.end)},
                {QStringLiteral("roomName"), roomNames.value(row.roomId)},
                {QStringLiteral("groupName"), row.groupName},
                {QStringLiteral("source"), owner ? QStringLiteral("owner") : row.source},
                {QStringLiteral("status"), row.status},
                {QStringLiteral("noShowAt"), timeValue(row.noShowAt)},
                {QStringLiteral("total"), total},
            };
            // Own bookings leave the loop at the end of this branch, so they add nothing to the
            // totals and no deposit movements to the history.
            if (owner) {
                // The owner takes the guest's deposit and pays no fee on an own booking.
                record.insert(QStringLiteral("deposit"),
                              row.manual.value(QStringLiteral("receivedDeposit")).toInteger());
                record.insert(QStringLiteral("depositStatus"), QString());
                record.insert(QStringLiteral("fee"), 0);
                record.insert(QStringLiteral("feeStatus"), QStringLiteral("waived"));
                direct.append(record);
                continue;
            }
            // Only these two statuses count towards the booking total and the service fees.
            // Pending bookings are listed but not summed.
            const bool live = row.status == QLatin1String("confirmed") ||
                              row.status == QLatin1String("completed");
            if (live) {
                bookingTotal += total;
            }
            // A booking without wallet rows gets a FeeMoves of zeros.
            const FeeMoves moves = fees.value(walletRef(row.id));
            // A recorded charge wins over the percentage, so a later change of the rate does not
            // alter fees already taken. The fallback uses the booked total, not the final one, and
            // rounds to a whole amount: at a rate of 5, a total of 250000 would give 12500.
            const qint64 fee = moves.charged > 0
                                   ? moves.charged
                                   : std::llround(double(row.total) * kServiceFeePercent / 100.0);
            QString feeStatus;
            if (row.status == QLatin1String("pending")) {
                feeStatus = QStringLiteral("held"); // taken when the venue confirms
            } else if (live) {
                feeStatus = QStringLiteral("charged");
                // Returned money is taken off the sum but not off the fee shown in the record:
                // 10000 charged and 4000 returned adds 6000 here, while the record still says
                // 10000.
                serviceFees += fee - moves.returned;
            } else {
                // "waived" here means the wallet holds neither a charge nor a return for this
                // booking.
                feeStatus = moves.charged > 0 || moves.returned > 0 ? QStringLiteral("refunded")
                                                                    : QStringLiteral("waived");
            }
            const qint64 deposit = row.deposit.value(QStringLiteral("amount")).toInteger();
            const QString stored = row.deposit.value(QStringLiteral("status")).toString();
            // Stays empty when there is no deposit or when the stored status is none of the three
            // known ones.
            QString depositStatus;
            if (deposit > 0) {
                if (stored == QLatin1String("held")) {
                    // Forfeiture is worked out on reading: the stored status is still "held", and
                    // a valid no-show time turns it into "forfeited". That also keeps the amount
                    // out of the held total below.
                    depositStatus = row.noShowAt.isValid() ? QStringLiteral("forfeited")
                                                           : QStringLiteral("held");
                } else if (stored == QLatin1String("paid")) {
                    depositStatus = QStringLiteral("settled");
                } else if (stored == QLatin1String("refunded")) {
                    depositStatus = QStringLiteral("refunded");
                }
            }
            // Uses the derived status, not the stored one. Settled and forfeited deposits go into
            // neither sum.
            if (depositStatus == QLatin1String("held")) {
                heldDeposits += deposit;
            } else if (depositStatus == QLatin1String("refunded")) {
                depositRefunds += deposit;
            }
            record.insert(QStringLiteral("deposit"), deposit);
            record.insert(QStringLiteral("depositStatus"), depositStatus);
            record.insert(QStringLiteral("fee"), fee);
            record.insert(QStringLiteral("feeStatus"), feeStatus);
            platform.append(record);

            // The deposit's own movements: held when booked, then returned or kept.
            if (deposit > 0) {
                // The hold is never dated after the start: created at 12:00 for a 10:00 start, it
                // shows 10:00. A booking missing from the map uses its start as well.
                const QDateTime booked = std::min(created.value(row.id, row.start), row.start);
                history.append(
                    QJsonObject{{QStringLiteral("at"), isoUtc(booked)},
                                {QStringLiteral("action"), QStringLiteral("deposit_hold")},
                                {QStringLiteral("amount"), deposit},
                                {QStringLiteral("ref"), walletRef(row.id)}});
                // A settled deposit gets no closing entry here, because its "booking_deposit"
                // wallet row already appears in the history as the settlement.
                if (depositStatus == QLatin1String("refunded")) {
                    QDateTime at =
                        parseInstant(row.deposit.value(QStringLiteral("refundedAt")).toString());
                    // Without a usable refund time the cancellation time stands in, and failing
                    // that the time of the hold, so the entry has a date to sort by.
                    if (!at.isValid()) {
                        at = row.cancelledAt.isValid() ? row.cancelledAt : booked;
                    }
                    history.append(
                        QJsonObject{{QStringLiteral("at"), isoUtc(at)},
                                    {QStringLiteral("action"), QStringLiteral("deposit_refund")},
                                    {QStringLiteral("amount"), -deposit},
                                    {QStringLiteral("ref"), walletRef(row.id)}});
                } else if (depositStatus == QLatin1String("forfeited")) {
                    // The amount is positive, like that of the hold, while a refund is negative.
                    // Adding up the history therefore does not give a balance.
                    history.append(
                        QJsonObject{{QStringLiteral("at"), isoUtc(row.noShowAt)},
                                    {QStringLiteral("action"), QStringLiteral("deposit_forfeited")},
                                    {QStringLiteral("amount"), deposit},
                                    {QStringLiteral("ref"), walletRef(row.id)}});
                }
            }
        }
        // Newest movement first.
        QList<QJsonObject> moves;
        // Copied into a list of objects for sorting, then back into a JSON array.
        for (const QJsonValue& m : std::as_const(history)) {
            moves.append(m.toObject());
        }
        // Compares the times as text, which matches time order only while the wallet rows store
        // "at" in the same UTC format that isoUtc produces. Equal times keep the order in which
        // they were added, wallet rows before booking entries.
        std::stable_sort(moves.begin(), moves.end(),
                         [](const QJsonObject& x, const QJsonObject& y) {
                             return x.value(QStringLiteral("at")).toString() >
                                    y.value(QStringLiteral("at")).toString();
                         });
        QJsonArray sorted;
        for (const QJsonObject& m : std::as_const(moves)) {
            sorted.append(m);
        }

        // The fee of a booking at the venue's lowest price, and its deposit per booking.
        const qint64 lowest =
            c.db.scalar(QStringLiteral("SELECT COALESCE(MIN(price), 0) FROM rooms WHERE venue_id "
                                       "= ? AND price > 0"),
                        {venueId})
                .toLongLong();
        // A venue with no room priced above zero has a lowest price of 0, and so an effective fee
        // of 0.
        const QJsonObject venue{
            {QStringLiteral("effectiveFee"),
             std::llround(double(lowest) * kServiceFeePercent / 100.0)},
            {QStringLiteral("deposit"),
             details.value(QStringLiteral("bookingDeposit")).toInteger()},
        };
        // The booking, fee and deposit sums cover platform bookings only; the premium and
        // advertising sums come straight from the wallet rows.
        const QJsonObject totals{
            {QStringLiteral("bookingTotal"), bookingTotal},
            {QStringLiteral("serviceFees"), serviceFees},
            {QStringLiteral("heldDeposits"), heldDeposits},
            {QStringLiteral("premiumDeposits"), premium},
            {QStringLiteral("depositRefunds"), depositRefunds},
            {QStringLiteral("advertising"), advertising},
        };
        return {200,
                {{QStringLiteral("demo"), demo},
                 {QStringLiteral("totals"), totals},
                 {QStringLiteral("venue"), venue},
                 {QStringLiteral("bookings"), platform},
                 {QStringLiteral("directBookings"), direct},
                 {QStringLiteral("history"), sorted}}};
    }

    // Collects prices and bookings from matching venues, counts the bookings into time bands, and
    // returns relative levels instead of the counts. Needs "report.read".
    ApiResponse radar(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const QString venueId = args[0];
        requireVenue(c, a, venueId, QStringLiteral("report.read"));
        QSqlQuery v = c.db.run(
            QStringLiteral("SELECT management_type, details FROM venues WHERE id = ?"), {venueId});
        v.next();
        const QString type = v.value(0).toString();
        const QJsonObject details = jsonObject(v.value(1).toString());
        const QString region = details.value(QStringLiteral("region")).toString().trimmed();
        const QString district = details.value(QStringLiteral("district")).toString().trimmed();
        // This is a normal 200 answer that carries nothing but "state", so clients must check the
        // state before reading other keys.
        if (region.isEmpty() || district.isEmpty()) {
            return {200, {{QStringLiteral("state"), QStringLiteral("location_missing")}}};
        }
        // Decides the unit for the whole report: nights for these two types, hours for the rest.
        // The size of counts, the counting loop and "basis" all follow it.
        const bool nightly = type == QLatin1String("dacha") || type == QLatin1String("resort");

        // The last eight full weeks, Monday to Sunday, in Tashkent.
        const QDate today = tashkentDay(c.clock.now());
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 2 days, a
        // Sunday 6, and a Monday stays put.
        const QDate thisMonday = today.addDays(1 - today.dayOfWeek());
        const QDate first = thisMonday.addDays(-56);
        // Only for display. The query uses the following Monday's midnight as an exclusive end, so
        // all of Sunday is included.
        const QDate last = thisMonday.addDays(-1);
        const QDateTime from = tashkentMidnightUtc(first);
        const QDateTime until = tashkentMidnightUtc(thisMonday);

        // Venues of the same type in the same district, of every owner.
        QList<qint64> lowestPrices;
        // A set, so an owner with three matching venues counts once towards the minimum.
        QSet<qint64> owners;
        // Seven slots for the weekdays, or eight for two kinds of day with four quarters each.
        QList<int> counts(nightly ? 7 : 8, 0);
        QSqlQuery similar = c.db.run(
            QStringLiteral("SELECT id, owner_id, details FROM venues WHERE management_type = ? "
                           "AND archived = 0 AND draft = 0 AND demo = 0"),
            {type});
        // Region and district sit inside the details JSON, so they are compared here after
        // trimming, just as the asking venue's were. The asking venue is not left out: if it
        // passes the filters, its own bookings count too.
        while (similar.next()) {
            const QJsonObject d = jsonObject(similar.value(2).toString());
            if (d.value(QStringLiteral("region")).toString().trimmed() != region ||
                d.value(QStringLiteral("district")).toString().trimmed() != district) {
                continue;
            }
            const QString id = similar.value(0).toString();
            const qint64 lowest =
                c.db.scalar(QStringLiteral("SELECT MIN(price) FROM rooms WHERE venue_id = ? AND "
                                           "price > 0"),
                            {id})
                    .toLongLong();
            // A venue without a priced room yields NULL, which reads as 0, and is left out so that
            // it does not pull the typical price down.
            if (lowest > 0) {
                lowestPrices.append(lowest);
            }
            // The start alone decides whether a booking falls in the window, so a stay that begins
            // on the last day is counted in full.
            QSqlQuery done =
                c.db.run(QStringLiteral(
                             "SELECT start_at, end_at FROM bookings WHERE venue_id = ? AND status "
                             "= 'completed' AND source NOT IN ('owner', 'external') AND "
                             "calendar_block = 0 AND no_show_at IS NULL AND start_at >= ? AND "
                             "start_at < ?"),
                         {id, isoUtc(from), isoUtc(until)});
            while (done.next()) {
                const QDateTime start = parseInstant(done.value(0).toString());
                const QDateTime end = parseInstant(done.value(1).toString());
                // Skipped before the owner is added, so a broken row cannot help reach the minimum
                // number of owners.
                if (!start.isValid() || !end.isValid() || end <= start) {
                    continue;
                }
                owners.insert(similar.value(1).toLongLong());
                if (nightly) {
                    // One count per night, by the weekday of its evening.
                    for (QDate night = tashkentDay(start); night < tashkentDay(end);
                         night = night.addDays(1)) {
                        counts[night.dayOfWeek() - 1] += 1;
                    }
                } else {
                    // One count per started hour, by workday or weekend and quarter of the day.
                    for (QDateTime hour = start; hour < end; hour = hour.addSecs(3600)) {
                        // Each hour is converted separately, because a booking can cross midnight:
                        // Friday 23:00 goes to index 3 and the next hour, Saturday 00:00, to index
                        // 4.
                        const QDateTime local = tashkent(hour);
                        const bool weekend = local.date().dayOfWeek() >= 6;
                        // Indexes 0 to 3 are workday quarters and 4 to 7 weekend ones. Saturday
                        // 19:00 gives 4 + 19 / 6 = 7.
                        counts[(weekend ? 4 : 0) + local.time().hour() / 6] += 1;
                    }
                }
            }
        }
        QJsonObject answer{
            {QStringLiteral("state"), owners.size() >= kRadarMinimumOwners
                                          ? QStringLiteral("ready")
                                          : QStringLiteral("not_enough_data")},
            {QStringLiteral("region"), region},
            {QStringLiteral("district"), district},
            {QStringLiteral("basis"), nightly ? QStringLiteral("night") : QStringLiteral("hour")},
            {QStringLiteral("range"),
             QJsonObject{{QStringLiteral("from"), first.toString(QStringLiteral("dd.MM.yyyy"))},
                         {QStringLiteral("to"), last.toString(QStringLiteral("dd.MM.yyyy"))}}},
        };
        // Stays an empty object when no matching venue has a price.
        QJsonObject prices;
        if (!lowestPrices.isEmpty()) {
            std::sort(lowestPrices.begin(), lowestPrices.end());
            // The median, reached by sorting first. With an even number it takes the upper of the
            // middle two: for 100, 200, 300 and 400 it is 300.
            prices.insert(QStringLiteral("typicalFrom"), lowestPrices.at(lowestPrices.size() / 2));
        }
        answer.insert(QStringLiteral("prices"), prices);
        // Levels only with enough independent owners, so no single venue can be read off.
        QJsonArray bands;
        if (owners.size() >= kRadarMinimumOwners) {
            const int most = *std::max_element(counts.begin(), counts.end());
            for (int i = 0; i < counts.size(); ++i) {
                // Scales against the busiest band and rounds up, so any booking at all shows at
                // least level 1. With a peak of 20, a count of 1 gives 1, 10 gives 2, 11 gives 3
                // and 20 gives 4. The zero test also prevents a division by zero when every band
                // is empty.
                const int level = counts[i] == 0 || most == 0
                                      ? 0
                                      : std::clamp(int(std::ceil(4.0 * counts[i] / most)), 1, 4);
                bands.append(
                    QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("level"), level}});
            }
        }
        // Added even when empty, so the key is there in the "not_enough_data" answer too.
        answer.insert(QStringLiteral("bands"), bands);
        return {200, answer};
    }

private:
    // Not owned; the context has to outlive the registered routes.
    ServiceContext& c;
};

} // namespace

void registerFinanceRoutes(Router& router, ServiceContext& ctx) {
    // Each handler captures a copy of this pointer, which keeps the object alive after this
    // function returns. The handlers read the venue id as args[0], matching the single placeholder
    // in each path.
    auto finance = std::make_shared<Finance>(ctx);
    router.add(Method::Get, QStringLiteral("venues/{}/finance"),
               [finance](const ApiRequest& r, const QStringList& args) {
                   return finance->ledger(r, args);
               });
    router.add(Method::Get, QStringLiteral("venues/{}/demand-radar"),
               [finance](const ApiRequest& r, const QStringList& args) {
                   return finance->radar(r, args);
               });
}
