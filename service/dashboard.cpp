#include "dashboard.h"

#include "accounts.h"
#include "bookings.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"
#include "venues.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A venue with two confirmation time-outs in thirty days is warned, with five
// its new platform bookings are blocked.
constexpr int kWarnTimeouts = 2;
constexpr int kBlockTimeouts = 5;

QString digest(const QJsonObject& o) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(o).toJson(QJsonDocument::Compact),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(20));
}

QJsonObject roomRecord(const QSqlQuery& q) {
    QJsonObject o = jsonObject(q.value(6).toString());
    o.insert(QStringLiteral("id"), q.value(0).toString());
    o.insert(QStringLiteral("name"), q.value(1).toString());
    o.insert(QStringLiteral("kind"), q.value(2).toString());
    o.insert(QStringLiteral("capacity"), q.value(3).toInt());
    o.insert(QStringLiteral("price"), q.value(4).toLongLong());
    o.insert(QStringLiteral("unavailable"), q.value(5).toBool());
    return o;
}

QJsonObject menuRecord(const QSqlQuery& q) {
    QJsonObject o = jsonObject(q.value(4).toString());
    o.insert(QStringLiteral("id"), q.value(0).toString());
    o.insert(QStringLiteral("name"), q.value(1).toString());
    o.insert(QStringLiteral("price"), q.value(2).toLongLong());
    o.insert(QStringLiteral("unit"), q.value(3).toString());
    return o;
}

// Active bookings of different channels that share a room and overlap.
QSet<QString> channelConflicts(const std::vector<const BookingRow*>& rows) {
    QHash<QString, QList<const BookingRow*>> byRoom;
    for (const BookingRow* row : rows) {
        const BookingRow& b = *row;
        if (b.calendarBlock ||
            (b.status != QLatin1String("pending") && b.status != QLatin1String("confirmed"))) {
            continue;
        }
        QStringList rooms = b.roomIds;
        if (!rooms.contains(b.roomId)) {
            rooms.append(b.roomId);
        }
        for (const QString& r : rooms) {
            byRoom[b.venueId + QLatin1Char('/') + r].append(&b);
        }
    }
    QSet<QString> out;
    for (auto& list : byRoom) {
        std::sort(list.begin(), list.end(),
                  [](const BookingRow* x, const BookingRow* y) { return x->start < y->start; });
        for (qsizetype i = 0; i < list.size(); ++i) {
            for (qsizetype j = i + 1; j < list.size() && list[j]->start < list[i]->end; ++j) {
                const QString ci = list[i]->isExternal() ? list[i]->externalChannel : QString();
                const QString cj = list[j]->isExternal() ? list[j]->externalChannel : QString();
                if (ci != cj || list[i]->source != list[j]->source) {
                    out.insert(list[i]->id);
                    out.insert(list[j]->id);
                }
            }
        }
    }
    return out;
}

// A booking as last sent, kept by id so that a dashboard rebuilt after a
// write reads and writes again only the bookings that changed.
struct CachedBooking {
    QString stored;    // the row as stored (every column): equal means unchanged
    BookingRow row;
    QByteArray record; // the compact JSON text sent, its SHA-256, and what it was made of:
    QByteArray recordDigest;
    bool canManage = false;
    bool conflict = false;
    QString venueName;
    QString roomName;
    qint64 fromMs = 0;     // its flags read the same from here …
    qint64 untilMs = 0;    // … to here (exclusive), in ms since the epoch
    quint64 made = 0;      // which making of a text `record` is (unique in the cache)
    bool conflictNow = false; // whether it is in a channel conflict in the store now
    // The moments its flags may turn at (its start, end, confirmation deadline
    // and the Tashkent midnight of its start's day), and when a time-out stops
    // counting for its venue's policy, in ms since the epoch.
    qint64 instants[4] = {};
    int instantCount = 0;
    qint64 policyUntil = 0;
};

// "Never" as a moment in ms since the epoch.
constexpr qint64 kNever = std::numeric_limits<qint64>::max();

void noteInstants(CachedBooking& c) {
    const BookingRow& b = c.row;
    c.instantCount = 0;
    for (const QDateTime& t : {b.start, b.end, b.confirmationDeadline}) {
        if (t.isValid()) {
            c.instants[c.instantCount++] = t.toMSecsSinceEpoch();
        }
    }
    if (b.start.isValid()) {
        c.instants[c.instantCount++] =
            tashkentMidnightUtc(tashkentDay(b.start)).toMSecsSinceEpoch();
    }
    c.policyUntil = b.confirmationDeadline.isValid()
                        ? b.confirmationDeadline.addDays(30).toMSecsSinceEpoch()
                        : std::numeric_limits<qint64>::min();
}

// Where a booking goes in the dashboard's order (newest first; one without a
// valid start last).
qint64 sortKey(const BookingRow& b) {
    return b.start.isValid() ? b.start.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Whether two readings of a booking agree on all that its channel conflicts
// depend on.
bool sameForConflicts(const BookingRow& a, const BookingRow& b) {
    return a.venueId == b.venueId && a.roomId == b.roomId && a.roomIds == b.roomIds &&
           a.status == b.status && a.calendarBlock == b.calendarBlock && a.start == b.start &&
           a.end == b.end && a.source == b.source && a.externalChannel == b.externalChannel;
}

// The bookings' texts are sent in runs of this many, each joined once and
// kept until one of its bookings (or their order) changes: a rebuilt answer
// copies only the runs that changed, and the socket sends the runs as they are.
constexpr std::size_t kRunLength = 1024;

// One run of the "bookings" array's text: its bookings' texts joined by
// commas (after a comma when it is not the first run), with the `made` of
// each text it was joined from.
struct BookingRun {
    std::vector<quint64> made;
    QByteArray text;
};

} // namespace

// The bookings of the last dashboards, by id; shared by every account (what an
// account may do with a booking is part of what is compared).
struct DashboardBookingCache {
    QHash<QString, CachedBooking> bookings;
    // The venues the cache was read for, and the last change of the booking
    // log it has seen (-1: read every row again).
    QStringList venues;
    qint64 seenChange = -1;
    // The last dashboard's bookings newest first (entries of `bookings`: an
    // entry is replaced in place, and the order made again whenever an entry
    // is added or removed), and the digest of the "bookings" text made of them
    // (of the bookings' own digests in order) with its size: kept while no
    // booking's text was made again and the order stayed.
    std::vector<CachedBooking*> sorted;
    bool built = false;
    // What the account may do in each venue and the names shown, as the last
    // dashboard read them.
    QHash<QString, bool> canManage;
    QHash<QString, QString> venueNames;
    QHash<QString, QString> roomNames;
    QByteArray sectionDigest;
    qsizetype sectionSize = 0;
    // The texts joined in runs, in that order, and the last `made` given out.
    std::vector<BookingRun> runs;
    quint64 made = 0;
};

namespace {

// Every column of a booking row (and its customer) as one text, in SQL.
QString storedColumns() {
    static const char* const columns[] = {
        "b.id", "b.venue_id", "b.room_id", "b.room_ids", "b.group_name", "b.status", "b.source",
        "b.external_channel", "b.calendar_block", "b.start_at", "b.end_at", "b.guests", "b.items",
        "b.note", "b.operations_note", "b.total", "b.final_total", "b.manual", "b.deposit",
        "b.customer_id", "c.name", "c.phone", "b.checked_in_at", "b.checked_out_at",
        "b.no_show_at", "b.confirmation_deadline", "b.completed_at", "b.completion_method",
        "b.cancelled_at", "b.rejection_reason", "b.extended_at", "b.extension_amount",
        "b.preparation", "b.preparation_review", "b.request_id"};
    QStringList parts;
    for (const char* c : columns) {
        // quote() keeps NULL apart from '' and numbers apart from texts.
        parts << QStringLiteral("quote(%1)").arg(QLatin1String(c));
    }
    return parts.join(QStringLiteral(" || char(31) || "));
}

} // namespace

// The dashboard without its "revision", and the first moment after `now` at
// which a time-driven part of it (a booking's flags, a venue's policy) could
// read differently; before that moment, and without a write to the store, the
// same request gets the same answer.
// "bookings" is left out of the object: its compact JSON text is `bookingRuns`
// (every booking's text, newest first, joined by commas) inside brackets, with
// its digest; each booking's text is taken from `cache` where the booking,
// what the account may do with it and its time-driven flags are unchanged.
struct DashboardContent {
    QJsonObject head;
    QList<QByteArray> bookingRuns;
    qsizetype bookingsSize = 0; // the size of the "bookings" array's text
    QByteArray bookingsDigest;
};

DashboardContent dashboardContent(ServiceContext& ctx, const Actor& actor, const QDateTime& now,
                                  QDateTime* validUntil, DashboardBookingCache& cache) {
    QJsonObject d;
    QSqlQuery owner = ctx.db.run(
        QStringLiteral("SELECT name, public_id, login, phone, two_factor, booking_alerts, "
                       "venue_alerts, telegram_booking, demo FROM owners WHERE id = ?"),
        {actor.ownerId});
    owner.next();
    d.insert(QStringLiteral("actorType"), actor.type);
    d.insert(QStringLiteral("demo"), owner.value(8).toBool());
    if (actor.isStaff()) {
        QSqlQuery s = ctx.db.run(
            QStringLiteral("SELECT name, login, phone FROM staff WHERE id = ?"), {actor.staffId});
        s.next();
        d.insert(QStringLiteral("name"), s.value(0).toString());
        d.insert(QStringLiteral("login"), s.value(1).toString());
        d.insert(QStringLiteral("phone"), s.value(2).toString());
        d.insert(QStringLiteral("publicId"), QString());
        d.insert(QStringLiteral("twoFactor"), false);
        d.insert(QStringLiteral("ownerName"), owner.value(0).toString());
        // Staff accounts have no switches of their own; they are told about both.
        d.insert(QStringLiteral("preferences"),
                 QJsonObject{{QStringLiteral("bookingAlerts"), true},
                             {QStringLiteral("venueAlerts"), true},
                             {QStringLiteral("telegramBooking"), false}});
        d.insert(QStringLiteral("wallet"), QJsonObject());
    } else {
        d.insert(QStringLiteral("name"), owner.value(0).toString());
        d.insert(QStringLiteral("publicId"), owner.value(1).toString());
        d.insert(QStringLiteral("login"), owner.value(2).toString());
        d.insert(QStringLiteral("phone"), owner.value(3).toString());
        d.insert(QStringLiteral("twoFactor"), owner.value(4).toBool());
        d.insert(QStringLiteral("preferences"),
                 QJsonObject{{QStringLiteral("bookingAlerts"), owner.value(5).toBool()},
                             {QStringLiteral("venueAlerts"), owner.value(6).toBool()},
                             {QStringLiteral("telegramBooking"), owner.value(7).toBool()}});
        QJsonArray history;
        qint64 balance = 0;
        QSqlQuery w = ctx.db.run(QStringLiteral("SELECT action, at, ref, amount FROM "
                                                "wallet_movements WHERE owner_id = ? ORDER BY at "
                                                "DESC, id DESC"),
                                 {actor.ownerId});
        while (w.next()) {
            balance += w.value(3).toLongLong();
            history.append(QJsonObject{{QStringLiteral("action"), w.value(0).toString()},
                                       {QStringLiteral("at"), w.value(1).toString()},
                                       {QStringLiteral("ref"), w.value(2).toString()},
                                       {QStringLiteral("amount"), w.value(3).toLongLong()}});
        }
        d.insert(QStringLiteral("wallet"), QJsonObject{{QStringLiteral("balance"), balance},
                                                       {QStringLiteral("history"), history}});
    }

    QJsonArray categories;
    QHash<QString, QString> categoryNames;
    QSqlQuery cats = ctx.db.run(
        QStringLiteral("SELECT id, name, management_type FROM categories ORDER BY position"));
    while (cats.next()) {
        categoryNames.insert(cats.value(0).toString(), cats.value(1).toString());
        categories.append(QJsonObject{{QStringLiteral("id"), cats.value(0).toString()},
                                      {QStringLiteral("name"), cats.value(1).toString()},
                                      {QStringLiteral("managementType"), cats.value(2).toString()},
                                      {QStringLiteral("base"), cats.value(2).toString()}});
    }
    d.insert(QStringLiteral("categories"), categories);

    QJsonArray venues;
    QHash<QString, QString> venueNames;
    QHash<QString, bool> canManage;
    QStringList readable;
    QSqlQuery v = ctx.db.run(
        QStringLiteral("SELECT id, name, management_type, type, public_id, category_id, area, "
                       "archived, draft, demo, details FROM venues WHERE owner_id = ? ORDER BY "
                       "position, id"),
        {actor.ownerId});
    const QString since = isoUtc(now.addDays(-30));
    while (v.next()) {
        const QString id = v.value(0).toString();
        const QStringList perms = ctx.accounts.permissions(actor, id);
        if (perms.isEmpty()) {
            continue; // a staff account without a role here
        }
        QJsonObject o = jsonObject(v.value(10).toString());
        o.insert(QStringLiteral("id"), id);
        o.insert(QStringLiteral("name"), v.value(1).toString());
        o.insert(QStringLiteral("managementType"), v.value(2).toString());
        o.insert(QStringLiteral("type"), v.value(3).toString());
        o.insert(QStringLiteral("publicId"), v.value(4).toString());
        o.insert(QStringLiteral("categoryId"), v.value(5).toString());
        o.insert(QStringLiteral("categoryName"), categoryNames.value(v.value(5).toString()));
        o.insert(QStringLiteral("area"), v.value(6).toString());
        o.insert(QStringLiteral("archived"), v.value(7).toBool());
        o.insert(QStringLiteral("draft"), v.value(8).toBool());
        o.insert(QStringLiteral("demo"), v.value(9).toBool());
        o.insert(QStringLiteral("adOffers"), adOffers(v.value(3).toString()));
        if (actor.isStaff()) {
            o.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(perms));
        }
        const qint64 timeouts =
            ctx.db
                .scalar(QStringLiteral("SELECT COUNT(*) FROM bookings WHERE venue_id = ? AND "
                                       "rejection_reason = 'confirmation_timeout' AND "
                                       "confirmation_deadline >= ?"),
                        {id, since})
                .toLongLong();
        o.insert(QStringLiteral("bookingPolicy"),
                 timeouts >= kBlockTimeouts  ? QStringLiteral("blocked")
                 : timeouts >= kWarnTimeouts ? QStringLiteral("warned")
                                             : QString());
        QJsonArray rooms;
        QSqlQuery r = ctx.db.run(QStringLiteral("SELECT id, name, kind, capacity, price, "
                                                "unavailable, details FROM rooms WHERE venue_id = "
                                                "? ORDER BY position, id"),
                                 {id});
        while (r.next()) {
            rooms.append(roomRecord(r));
        }
        o.insert(QStringLiteral("rooms"), rooms);
        QJsonArray menu;
        QSqlQuery m = ctx.db.run(QStringLiteral("SELECT id, name, price, unit, details FROM "
                                                "menu_items WHERE venue_id = ? ORDER BY position, "
                                                "id"),
                                 {id});
        while (m.next()) {
            menu.append(menuRecord(m));
        }
        o.insert(QStringLiteral("menu"), menu);
        venues.append(o);
        venueNames.insert(id, v.value(1).toString());
        if (perms.contains(QStringLiteral("booking.read"))) {
            readable.append(id);
            canManage.insert(id, perms.contains(QStringLiteral("booking.manage")));
        }
    }
    d.insert(QStringLiteral("venues"), venues);

    QHash<QString, QString> roomNames;
    QSqlQuery rn = ctx.db.run(QStringLiteral("SELECT r.id, r.name FROM rooms r JOIN venues v ON "
                                             "v.id = r.venue_id WHERE v.owner_id = ?"),
                              {actor.ownerId});
    while (rn.next()) {
        roomNames.insert(rn.value(0).toString(), rn.value(1).toString());
    }
    // The rows: after a write, only the bookings the change log names are read
    // again; for other venues than last time (or at first), every row, and
    // then only where the stored columns changed.
    const qint64 lastChange =
        ctx.db.scalar(QStringLiteral("SELECT IFNULL(MAX(seq), 0) FROM booking_changes"))
            .toLongLong();
    QString columns = bookingColumns();
    columns.replace(QStringLiteral(" FROM bookings b"),
                    QStringLiteral(", ") + storedColumns() + QStringLiteral(" FROM bookings b"));
    constexpr int kStored = 35; // the column after bookingColumns()'s
    const auto fresh = [](QSqlQuery& b, const QString& stored) {
        CachedBooking c;
        c.stored = stored;
        c.row = readBooking(b);
        noteInstants(c);
        return c;
    };
    // Whether the order of the bookings or their channel conflicts must be
    // worked out again: not when the bookings read again kept their start and
    // everything a conflict depends on (a note or a payment written).
    bool reorder = !cache.built;
    bool conflictsStale = !cache.built;
    if (cache.seenChange >= 0 && cache.venues == readable) {
        QSqlQuery changed = ctx.db.run(
            QStringLiteral("SELECT DISTINCT booking_id FROM booking_changes WHERE seq > ?"),
            {cache.seenChange});
        QStringList ids;
        while (changed.next()) {
            ids.append(changed.value(0).toString());
        }
        for (const QString& id : std::as_const(ids)) {
            QSqlQuery b = ctx.db.run(columns + QStringLiteral("WHERE b.id = ?"), {id});
            const bool readableNow = b.next() && readable.contains(b.value(1).toString());
            auto was = cache.bookings.find(id);
            if (!readableNow) {
                if (was != cache.bookings.end()) {
                    cache.bookings.erase(was);
                    reorder = conflictsStale = true;
                }
                continue;
            }
            const QString stored = b.value(kStored).toString();
            if (was == cache.bookings.end()) {
                cache.bookings.insert(id, fresh(b, stored));
                reorder = conflictsStale = true;
            } else if (was->stored != stored) {
                CachedBooking now = fresh(b, stored);
                if (sortKey(now.row) != sortKey(was->row)) {
                    reorder = true;
                }
                if (sameForConflicts(now.row, was->row)) {
                    now.conflictNow = was->conflictNow;
                } else {
                    conflictsStale = true;
                }
                // Replaced where it is: the entries `sorted` points at stay put.
                *was = std::move(now);
            }
        }
    } else {
        QHash<QString, CachedBooking> kept;
        for (const QString& venueId : readable) {
            QSqlQuery b = ctx.db.run(columns + QStringLiteral("WHERE b.venue_id = ?"), {venueId});
            while (b.next()) {
                const QString id = b.value(0).toString();
                const QString stored = b.value(kStored).toString();
                auto was = cache.bookings.find(id);
                if (was != cache.bookings.end() && was->stored == stored) {
                    kept.insert(id, std::move(*was));
                } else {
                    kept.insert(id, fresh(b, stored));
                }
            }
        }
        // Bookings no longer read (deleted, or no longer readable) are let go.
        cache.bookings = std::move(kept);
        cache.venues = readable;
        reorder = conflictsStale = true;
    }
    cache.seenChange = lastChange;
    if (reorder) {
        // Newest first (by the start's instant, read once; one without a
        // valid start last), then by id; the screens sort for themselves.
        std::vector<std::pair<qint64, CachedBooking*>> byStart;
        byStart.reserve(size_t(cache.bookings.size()));
        for (CachedBooking& c : cache.bookings) {
            byStart.emplace_back(sortKey(c.row), &c);
        }
        std::sort(byStart.begin(), byStart.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first > y.first : x.second->row.id < y.second->row.id;
        });
        std::vector<CachedBooking*> sorted;
        sorted.reserve(byStart.size());
        for (const auto& entry : byStart) {
            sorted.push_back(entry.second);
        }
        cache.sorted = std::move(sorted);
    }
    if (conflictsStale) {
        std::vector<const BookingRow*> rows;
        rows.reserve(cache.sorted.size());
        for (const CachedBooking* c : std::as_const(cache.sorted)) {
            rows.push_back(&c->row);
        }
        const QSet<QString> conflicts = channelConflicts(rows);
        for (CachedBooking* c : std::as_const(cache.sorted)) {
            c->conflictNow = conflicts.contains(c->row.id);
        }
    }
    // What the account may do and the names shown: when they read as for the
    // last dashboard, a booking's text stays as it was made unless the booking,
    // its conflict or the time changed it.
    const bool sameNames = cache.built && canManage == cache.canManage &&
                           venueNames == cache.venueNames && roomNames == cache.roomNames;
    cache.canManage = canManage;
    cache.venueNames = venueNames;
    cache.roomNames = roomNames;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    qint64 next = kNever;
    bool written = reorder || !cache.built;
    for (CachedBooking* cached : std::as_const(cache.sorted)) {
        CachedBooking& c = *cached;
        const BookingRow& b = c.row;
        // When this booking's flags may next read differently.
        qint64 own = kNever;
        for (int i = 0; i < c.instantCount; ++i) {
            if (c.instants[i] > nowMs && c.instants[i] < own) {
                own = c.instants[i];
            }
        }
        next = std::min(next, own);
        // A time-out stops counting towards the venue's policy after 30 days.
        if (c.policyUntil > nowMs) {
            next = std::min(next, c.policyUntil);
        }
        const bool timely = c.fromMs <= nowMs && nowMs < c.untilMs;
        if (!c.record.isEmpty() && sameNames && c.conflict == c.conflictNow && timely) {
            continue;
        }
        const bool manage = canManage.value(b.venueId);
        const QString venueName = venueNames.value(b.venueId);
        const QString roomName = roomNames.value(b.roomId);
        const bool current = !c.record.isEmpty() && c.canManage == manage &&
                             c.conflict == c.conflictNow && c.venueName == venueName &&
                             c.roomName == roomName && timely;
        if (!current) {
            c.record = QJsonDocument(bookingRecord(b, bookingFlags(b, manage, now), venueName,
                                                   roomName, c.conflictNow))
                           .toJson(QJsonDocument::Compact);
            c.recordDigest = QCryptographicHash::hash(c.record, QCryptographicHash::Sha256);
            c.canManage = manage;
            c.conflict = c.conflictNow;
            c.venueName = venueName;
            c.roomName = roomName;
            c.fromMs = nowMs;
            c.untilMs = own;
            c.made = ++cache.made;
            written = true;
        }
    }
    if (written) {
        qsizetype size = 2;
        for (const CachedBooking* c : std::as_const(cache.sorted)) {
            size += c->record.size() + 1;
        }
        // Hashed through the bookings' digests, not byte by byte.
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (const CachedBooking* c : std::as_const(cache.sorted)) {
            digest.addData(c->recordDigest);
        }
        cache.sectionDigest = digest.result();
        cache.sectionSize = cache.sorted.empty() ? 2 : size - 1;
        cache.built = true;
        // Only the runs whose texts (or their order) changed are joined again.
        const std::size_t count = cache.sorted.size();
        cache.runs.resize((count + kRunLength - 1) / kRunLength);
        for (std::size_t r = 0; r < cache.runs.size(); ++r) {
            BookingRun& run = cache.runs[r];
            const std::size_t first = r * kRunLength;
            const std::size_t end = std::min(count, first + kRunLength);
            bool same = run.made.size() == end - first;
            for (std::size_t i = first; same && i < end; ++i) {
                same = run.made[i - first] == cache.sorted[i]->made;
            }
            if (same) {
                continue;
            }
            qsizetype length = 0;
            for (std::size_t i = first; i < end; ++i) {
                length += cache.sorted[i]->record.size() + 1;
            }
            QByteArray text;
            text.reserve(length);
            run.made.clear();
            for (std::size_t i = first; i < end; ++i) {
                if (i > 0) {
                    text += ',';
                }
                text += cache.sorted[i]->record;
                run.made.push_back(cache.sorted[i]->made);
            }
            run.text = std::move(text);
        }
    }

    d.insert(QStringLiteral("venueRevision"),
             digest(QJsonObject{{QStringLiteral("venues"), venues},
                                {QStringLiteral("categories"), categories}}));
    if (validUntil != nullptr) {
        *validUntil = QDateTime::fromMSecsSinceEpoch(
            next != kNever ? next : std::numeric_limits<qint64>::max() / 2, Qt::UTC);
    }
    DashboardContent content{d, {}, cache.sectionSize, cache.sectionDigest};
    content.bookingRuns.reserve(qsizetype(cache.runs.size()));
    for (const BookingRun& run : std::as_const(cache.runs)) {
        content.bookingRuns.append(run.text);
    }
    return content;
}

namespace {

// One account's dashboard as sent: compact JSON with "revision" last, kept
// in pieces (the head, the bookings' runs, the end) that are sent one after
// the other without being joined.
struct DashboardAnswer {
    QList<QByteArray> parts;
    QString revision;
    qint64 changes = -1; // the store's write count it was built at
    QDateTime builtAt;
    QDateTime validUntil;
};

DashboardAnswer answerOf(const DashboardContent& content) {
    // The head's text with "bookings" joined in from the bookings' own text.
    const QByteArray head = QJsonDocument(content.head).toJson(QJsonDocument::Compact);
    // The revision is a digest of everything else (of the bookings through
    // their own digest), so it changes exactly when something the client
    // would show changes (time-driven flags included).
    DashboardAnswer answer;
    answer.revision = QString::fromLatin1(
        QCryptographicHash::hash(head + '\n' + content.bookingsDigest, QCryptographicHash::Sha256)
            .toHex()
            .left(20));
    QByteArray opening = head.chopped(1);
    opening += content.head.isEmpty() ? "\"bookings\":[" : ",\"bookings\":[";
    answer.parts.reserve(content.bookingRuns.size() + 2);
    answer.parts.append(opening);
    answer.parts.append(content.bookingRuns);
    answer.parts.append("],\"revision\":\"" + answer.revision.toLatin1() + "\"}");
    return answer;
}

} // namespace

QJsonObject buildDashboard(ServiceContext& ctx, const Actor& actor) {
    DashboardBookingCache none;
    return QJsonDocument::fromJson(
               joinedParts(
                   answerOf(dashboardContent(ctx, actor, ctx.clock.now(), nullptr, none)).parts))
        .object();
}

void registerDashboardRoutes(Router& router, ServiceContext& ctx) {
    // The last answer per account, reused while nothing was written to the
    // store and no time-driven part has come due: a poll of a large account
    // then costs a comparison, not a rebuild.
    auto answers = std::make_shared<QHash<QString, DashboardAnswer>>();
    // And every booking's text as last sent: a rebuild after a write reads
    // and writes again only what changed.
    auto bookings = std::make_shared<DashboardBookingCache>();
    router.add(QHttpServerRequest::Method::Get, QStringLiteral("dashboard"),
               [&ctx, answers, bookings](const ApiRequest& r, const QStringList&) -> ApiResponse {
                   const Actor a = ctx.accounts.authenticate(r);
                   const QDateTime now = ctx.clock.now();
                   const qint64 changes =
                       ctx.db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
                   DashboardAnswer& answer =
                       (*answers)[a.type + QLatin1Char('/') + QString::number(a.ownerId) +
                                  QLatin1Char('/') + QString::number(a.staffId)];
                   if (answer.changes != changes || now < answer.builtAt ||
                       now >= answer.validUntil) {
                       QDateTime validUntil;
                       answer = answerOf(dashboardContent(ctx, a, now, &validUntil, *bookings));
                       answer.changes = changes;
                       answer.builtAt = now;
                       answer.validUntil = validUntil;
                   }
                   const QString known =
                       r.query.queryItemValue(QStringLiteral("revision"), QUrl::FullyDecoded);
                   if (!known.isEmpty() && known == answer.revision) {
                       return {200, {{QStringLiteral("unchanged"), true}}};
                   }
                   return ApiResponse::textParts(200, answer.parts);
               });
}
