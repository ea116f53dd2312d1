/*
 * Runs the life of a booking: creation, confirmation, rescheduling, arrival, departure, completion
 * and refusal, with the deposit and wallet changes these cause. Rows are read through
 * bookingColumns and readBooking, and bookingFlags derives from a row and the current time what
 * may be done with it. The handlers that change an existing booking authenticate, load the row
 * with a permission check, consult those flags, write, audit, and answer with a freshly loaded
 * record. settleBookings applies what time alone decides, namely expired confirmations and
 * finished visits.
 */
#include "bookings.h"

#include "accounts.h"
#include "api_types.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace {

using Method = QHttpServerRequest::Method;

// These words are stored in the status column and also stand as literals in the SQL of
// settleBookings and customerHistory, so a changed value must be changed there and in existing
// rows too.
const QString kPending = QStringLiteral("pending");
const QString kConfirmed = QStringLiteral("confirmed");
const QString kCompleted = QStringLiteral("completed");
const QString kCancelled = QStringLiteral("cancelled");
const QString kRejected = QStringLiteral("rejected");

// Share of a platform booking's sum that the service keeps on confirmation.
constexpr int kFeePercent = 5;
// A finished visit nobody completed by hand is completed this long after its end.
constexpr qint64 kAutoCompleteSeconds = 6 * 3600;
// An owner booking may start at most this long before now (clock skew of the desk).
constexpr qint64 kPastGraceSeconds = 10 * 60;
constexpr qint64 kLongestStayDays = 62;

// SQL NULL becomes an invalid QDateTime, which is how "has not happened" is expressed throughout:
// checks such as b.checkedInAt.isValid() depend on it.
QDateTime timeOf(const QVariant& v) {
    return v.isNull() ? QDateTime() : parseInstant(v.toString());
}

// The way back out: an invalid time is sent as JSON null, never as an empty or malformed string.
QJsonValue timeValue(const QDateTime& t) {
    return t.isValid() ? QJsonValue(isoUtc(t)) : QJsonValue(QJsonValue::Null);
}

// This text links the wallet movements of one booking. refundFee finds the fee by exact match on
// it, so with another format the fees already recorded would no longer be found or refunded.
QString walletRef(const BookingRow& b) {
    return QStringLiteral("Bron %1").arg(b.id);
}

} // namespace

// The column order is a contract with readBooking, which reads by position: a column added here
// must be read there at the same place. The text ends with a space so that callers can append
// their WHERE clause. The LEFT JOIN keeps bookings without a customer, such as calendar blocks.
QString bookingColumns() {
    return QStringLiteral(
        "SELECT b.id, b.venue_id, b.room_id, b.room_ids, b.group_name, b.status, b.source, "
        "b.external_channel, b.calendar_block, b.start_at, b.end_at, b.guests, b.items, b.note, "
        "b.operations_note, b.total, b.final_total, b.manual, b.deposit, b.customer_id, "
        "c.name, c.phone, b.checked_in_at, b.checked_out_at, b.no_show_at, "
        "b.confirmation_deadline, b.completed_at, b.completion_method, b.cancelled_at, "
        "b.rejection_reason, b.extended_at, b.extension_amount, b.preparation, "
        "b.preparation_review, b.request_id "
        "FROM bookings b LEFT JOIN customers c ON c.id = b.customer_id ");
}

// The query must already stand on a row selected with bookingColumns. The running index means that
// adding, dropping or swapping one line shifts the meaning of all the fields after it.
BookingRow readBooking(const QSqlQuery& q) {
    BookingRow b;
    int i = 0;
    b.id = q.value(i++).toString();
    b.venueId = q.value(i++).toString();
    b.roomId = q.value(i++).toString();
    for (const QJsonValue& v : jsonArray(q.value(i++).toString())) {
        b.roomIds.append(v.toString());
    }
    b.groupName = q.value(i++).toString();
    b.status = q.value(i++).toString();
    b.source = q.value(i++).toString();
    b.externalChannel = q.value(i++).toString();
    b.calendarBlock = q.value(i++).toBool();
    b.start = timeOf(q.value(i++));
    b.end = timeOf(q.value(i++));
    b.guests = q.value(i++).toInt();
    b.items = jsonArray(q.value(i++).toString());
    b.note = q.value(i++).toString();
    b.operationsNote = q.value(i++).toString();
    b.total = q.value(i++).toLongLong();
    // Kept as a QVariant so that NULL (no final sum recorded) stays distinct from a sum of 0.
    // extensionAmount and preparationReview are kept that way for the same reason.
    b.finalTotal = q.value(i++);
    b.manual = jsonObject(q.value(i++).toString());
    b.deposit = jsonObject(q.value(i++).toString());
    // NULL turns into 0 here, and bookingFlags takes 0 to mean that there is no customer whose
    // history could be read.
    b.customerId = q.value(i++).toLongLong();
    b.customerName = q.value(i++).toString();
    b.customerPhone = q.value(i++).toString();
    b.checkedInAt = timeOf(q.value(i++));
    b.checkedOutAt = timeOf(q.value(i++));
    b.noShowAt = timeOf(q.value(i++));
    b.confirmationDeadline = timeOf(q.value(i++));
    b.completedAt = timeOf(q.value(i++));
    b.completionMethod = q.value(i++).toString();
    b.cancelledAt = timeOf(q.value(i++));
    b.rejectionReason = q.value(i++).toString();
    b.extendedAt = timeOf(q.value(i++));
    b.extensionAmount = q.value(i++);
    b.preparation = jsonArray(q.value(i++).toString());
    b.preparationReview = q.value(i++);
    b.requestId = q.value(i++).toString();
    return b;
}

// Decides from the row, the caller's right and the given time, without touching the database. The
// same flags are sent to clients and enforced by the handlers, so what is offered and what is
// accepted follow one rule. Handlers pass true for canManage because require has already checked
// the permission.
BookingFlags bookingFlags(const BookingRow& b, bool canManage, const QDateTime& now) {
    BookingFlags f;
    const bool pending = b.status == kPending;
    const bool confirmed = b.status == kConfirmed;
    const bool completed = b.status == kCompleted;
    const bool started = b.start.isValid() && now >= b.start;
    const bool ended = b.end.isValid() && now >= b.end;
    // The deadline instant itself counts as passed, matching the <= in settleBookings. A pending
    // booking therefore cannot be confirmed at the moment when it becomes due for automatic
    // rejection.
    const bool deadlinePassed = b.confirmationDeadline.isValid() && b.confirmationDeadline <= now;
    const bool checkedIn = b.checkedInAt.isValid();
    const bool noShow = b.noShowAt.isValid();
    const bool guestBooking = !b.calendarBlock && !b.isExternal();

    // Set before the permission test, so callers who may only read still learn from when the
    // booking can be completed by hand.
    if (confirmed && !b.calendarBlock) {
        f.manualCompletionAt = b.start;
    }
    if (!canManage) {
        return f;
    }
    // A block has no guest, so cancelling is its only step, and none of the guest actions below
    // apply to it.
    if (b.calendarBlock) {
        if (pending || confirmed) {
            f.nextStatuses = {kCancelled}; // reopens the time
        }
    } else if (guestBooking && !noShow) {
        // Once its deadline has passed, a pending booking offers no step at all, even before
        // settleBookings has rejected it. A confirmed one can be completed from its start and
        // cancelled until its end unless the guest has checked in. For a stay from 10:00 to 12:00
        // with no check-in, both are offered at 11:00, while at 12:00 only completion is left.
        if (pending && !deadlinePassed) {
            f.nextStatuses = {kConfirmed, kRejected, kCancelled};
        } else if (confirmed) {
            if (started) {
                f.nextStatuses.append(kCompleted);
            }
            if (!ended && !checkedIn) {
                f.nextStatuses.append(kCancelled);
            }
        }
    }
    if (guestBooking) {
        // The deadline matters only while pending, since confirming through the status handler
        // clears it. Without that clearing, a confirmed booking would become immovable once its
        // old deadline went by.
        f.canReschedule =
            (pending || confirmed) && !deadlinePassed && !started && !checkedIn && !noShow;
        // Also true when the mark is already set, so that it can be taken off again; the noShow
        // handler checks the direction. A completed booking qualifies only if it was completed
        // automatically, because completion by hand means somebody vouched for the visit.
        f.canMarkNoShow =
            !checkedIn &&
            (noShow || (started && (confirmed || (completed && b.completionMethod ==
                                                                   QLatin1String("automatic")))));
        f.canReviewPreparation = !b.preparation.isEmpty() && (pending || confirmed) && !ended;
        f.canReadCustomerHistory = b.customerId != 0;
        // Check-in opens at midnight of the starting day in Tashkent, not at the start time, and
        // closes at the end. A stay starting at 20:00 UTC on 1 May begins at 01:00 on 2 May
        // locally, so check-in opens at 19:00 UTC on 1 May.
        if (confirmed && !checkedIn && !noShow && b.start.isValid() && b.end.isValid() &&
            now >= tashkentMidnightUtc(tashkentDay(b.start)) && now < b.end) {
            f.frontDeskActions.append(QStringLiteral("check-in"));
        }
        // Completed is allowed here because a booking can be completed by hand while the guest is
        // still checked in, and the departure must remain recordable.
        if (checkedIn && !b.checkedOutAt.isValid() && (confirmed || completed)) {
            f.frontDeskActions.append(QStringLiteral("check-out"));
        }
    }
    // External bookings may carry an internal note too, although the guest actions above are
    // closed to them.
    f.canEditOperationsNote = !b.calendarBlock;
    return f;
}

// Builds the client's view of a booking without any query: names, flags and the conflict mark come
// from the caller, who must compute the flags from this same row.
QJsonObject bookingRecord(const BookingRow& b, const BookingFlags& f, const QString& venueName,
                          const QString& roomName, bool channelConflict) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), b.id);
    o.insert(QStringLiteral("venueId"), b.venueId);
    o.insert(QStringLiteral("venueName"), venueName);
    o.insert(QStringLiteral("roomId"), b.roomId);
    o.insert(QStringLiteral("roomIds"), QJsonArray::fromStringList(b.roomIds));
    o.insert(QStringLiteral("roomName"), roomName);
    o.insert(QStringLiteral("groupName"), b.groupName);
    o.insert(QStringLiteral("status"), b.status);
    o.insert(QStringLiteral("source"), b.source);
    o.insert(QStringLiteral("externalChannel"), b.externalChannel);
    o.insert(QStringLiteral("calendarBlock"), b.calendarBlock);
    o.insert(QStringLiteral("start"), timeValue(b.start));
    o.insert(QStringLiteral("end"), timeValue(b.end));
    o.insert(QStringLiteral("guests"), b.guests);
    o.insert(QStringLiteral("items"), b.items);
    o.insert(QStringLiteral("note"), b.note);
    o.insert(QStringLiteral("operationsNote"), b.operationsNote);
    o.insert(QStringLiteral("total"), b.total);
    // Null tells the client that no final sum is recorded; converting straight to a number would
    // show that as 0.
    o.insert(QStringLiteral("finalTotal"), b.finalTotal.isNull()
                                               ? QJsonValue(QJsonValue::Null)
                                               : QJsonValue(b.finalTotal.toLongLong()));
    o.insert(QStringLiteral("manual"), b.manual);
    o.insert(QStringLiteral("deposit"), b.deposit);
    // The key is absent for other bookings. For those the owner enters, the name typed at the desk
    // is in the manual object instead.
    if (b.isPlatform()) {
        o.insert(QStringLiteral("customerName"), b.customerName);
    }
    o.insert(QStringLiteral("nextStatuses"), QJsonArray::fromStringList(f.nextStatuses));
    o.insert(QStringLiteral("canReschedule"), f.canReschedule);
    o.insert(QStringLiteral("canMarkNoShow"), f.canMarkNoShow);
    o.insert(QStringLiteral("canReviewPreparation"), f.canReviewPreparation);
    o.insert(QStringLiteral("canEditOperationsNote"), f.canEditOperationsNote);
    o.insert(QStringLiteral("canReadCustomerHistory"), f.canReadCustomerHistory);
    o.insert(QStringLiteral("frontDeskActions"), QJsonArray::fromStringList(f.frontDeskActions));
    o.insert(QStringLiteral("checkedInAt"), timeValue(b.checkedInAt));
    o.insert(QStringLiteral("checkedOutAt"), timeValue(b.checkedOutAt));
    o.insert(QStringLiteral("noShowAt"), timeValue(b.noShowAt));
    o.insert(QStringLiteral("confirmationDeadline"), timeValue(b.confirmationDeadline));
    o.insert(QStringLiteral("manualCompletionAt"), timeValue(f.manualCompletionAt));
    o.insert(QStringLiteral("completedAt"), timeValue(b.completedAt));
    o.insert(QStringLiteral("completionMethod"), b.completionMethod);
    o.insert(QStringLiteral("cancelledAt"), timeValue(b.cancelledAt));
    o.insert(QStringLiteral("rejectionReason"), b.rejectionReason);
    o.insert(QStringLiteral("extendedAt"), timeValue(b.extendedAt));
    o.insert(QStringLiteral("extensionAmount"), b.extensionAmount.isNull()
                                                    ? QJsonValue(QJsonValue::Null)
                                                    : QJsonValue(b.extensionAmount.toLongLong()));
    o.insert(QStringLiteral("channelConflict"), channelConflict);
    o.insert(QStringLiteral("preparation"), b.preparation);
    // The column holds JSON text, so it is parsed here to be sent as an object and not as a quoted
    // string.
    o.insert(QStringLiteral("preparationReview"),
             b.preparationReview.isNull() ? QJsonValue(QJsonValue::Null)
                                          : QJsonValue(jsonObject(b.preparationReview.toString())));
    return o;
}

namespace {

// Holds no booking state between calls: each handler works on a row it loads itself. Refusals
// leave as ApiFailure exceptions, so code after a check may assume that the check passed.
class Bookings {
public:
    explicit Bookings(ServiceContext& ctx) : c(ctx) {}

    BookingRow load(const QString& id) {
        QSqlQuery q = c.db.run(bookingColumns() + QStringLiteral("WHERE b.id = ?"), {id});
        if (!q.next()) {
            failNotFound(QStringLiteral("Bron topilmadi."));
        }
        return readBooking(q);
    }

    qint64 venueOwner(const QString& venueId) {
        return c.db.scalar(QStringLiteral("SELECT owner_id FROM venues WHERE id = ?"), {venueId})
            .toLongLong();
    }

    // The booking, when the caller holds `permission` at its venue.
    BookingRow require(const Actor& a, const QString& id, const QString& permission) {
        // The row is loaded before the permission check because the venue, on which the
        // permissions depend, is known only from it.
        const BookingRow b = load(id);
        const QStringList perms = c.accounts.permissions(a, b.venueId);
        // Without the right to read, the answer is the same as for an id that does not exist, so
        // it does not reveal that the booking is there. Only callers who may see the booking are
        // told that an action is forbidden.
        if (!perms.contains(QStringLiteral("booking.read"))) {
            failNotFound(QStringLiteral("Bron topilmadi."));
        }
        if (!perms.contains(permission)) {
            failForbidden();
        }
        return b;
    }

    // An occupying booking of the room that overlaps [start, end), other than `except`.
    std::optional<BookingRow> collision(const QString& venueId, const QString& room,
                                        bool wholeVenue, const QDateTime& start,
                                        const QDateTime& end, const QString& except) {
        // Stored times are compared as text, which works because isoUtc writes a fixed-width UTC
        // form that sorts in time order. Both comparisons are strict, so 10:00–12:00 and
        // 12:00–14:00 may stand next to each other. The id condition lets a booking being moved
        // ignore its own old time.
        QSqlQuery q = c.db.run(bookingColumns() +
                                   QStringLiteral("WHERE b.venue_id = ? AND b.start_at < ? AND "
                                                  "b.end_at > ? AND b.id <> ? ORDER BY b.start_at"),
                               {venueId, isoUtc(end), isoUtc(start), except});
        while (q.next()) {
            const BookingRow other = readBooking(q);
            // When the venue is let as a whole, a booking of any of its rooms is in the way;
            // otherwise only those that occupy the wanted room count.
            if (!wholeVenue && !other.occupiesRoom(room)) {
                continue;
            }
            // Cancelled and rejected bookings free their time. One completed by hand before its
            // planned end keeps holding the rest of its slot: a stay until 12:00 that was
            // completed at 11:00 still collides with a new one at 11:30.
            const bool occupying =
                other.status == kPending || other.status == kConfirmed ||
                (other.status == kCompleted && other.completionMethod == QLatin1String("manual") &&
                 other.completedAt.isValid() && other.completedAt < other.end);
            if (occupying) {
                return other;
            }
        }
        return std::nullopt;
    }

    [[noreturn]] void failCollision(const BookingRow& other) {
        failConflict(QStringLiteral("Tanlangan vaqt band: %1 – %2 oralig‘ida boshqa bron bor.")
                         .arg(tashkentText(other.start), tashkentText(other.end)),
                     QStringLiteral("BOOKING_COLLISION"));
    }

    QString managementType(const QString& venueId) {
        return c.db
            .scalar(QStringLiteral("SELECT management_type FROM venues WHERE id = ?"), {venueId})
            .toString();
    }

    // Loads the row again, so an answer built after an update shows what was stored and not the
    // handler's older copy. The flags are computed for the caller's actual rights, as the record
    // may also be read without booking.manage.
    QJsonObject recordFor(const Actor& a, const QString& id) {
        const BookingRow b = load(id);
        const bool manage = c.accounts.permits(a, b.venueId, QStringLiteral("booking.manage"));
        const QString venueName =
            c.db.scalar(QStringLiteral("SELECT name FROM venues WHERE id = ?"), {b.venueId})
                .toString();
        const QString roomName =
            c.db.scalar(QStringLiteral("SELECT name FROM rooms WHERE id = ?"), {b.roomId})
                .toString();
        return bookingRecord(b, bookingFlags(b, manage, c.clock.now()), venueName, roomName, false);
    }

    // The phone number identifies a customer. A known number returns the existing customer and
    // leaves the stored name as it is, whatever name was typed this time.
    qint64 customerFor(const QString& name, const QString& phone) {
        const QVariant id =
            c.db.scalar(QStringLiteral("SELECT id FROM customers WHERE phone = ?"), {phone});
        if (id.isValid()) {
            return id.toLongLong();
        }
        c.db.run(QStringLiteral("INSERT INTO customers (name, phone) VALUES (?, ?)"),
                 {name, phone});
        // Must directly follow the INSERT on the same connection: SQLite reports the row id of the
        // latest insert, so another insert in between would give the wrong customer.
        return c.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }

    // Creates an owner's booking or a calendar block. The fields are checked before the first
    // write, and the request id makes a repeated call return the first result instead of booking
    // twice.
    ApiResponse create(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        const QString requestId = textField(r.body, QStringLiteral("requestId")).trimmed();
        // Accepts 8 to 64 hex digits or hyphens, which a UUID fits. The id is stored with the
        // booking and is the key by which a retry is recognised.
        static const QRegularExpression idShape(QStringLiteral("^[0-9A-Fa-f-]{8,64}$"));
        if (!idShape.match(requestId).hasMatch()) {
            failValidation(QStringLiteral("So‘rov identifikatori noto‘g‘ri."),
                           QStringLiteral("REQUEST_ID_INVALID"));
        }
        const QString venueId = textField(r.body, QStringLiteral("venueId"));

        // A retry of the same dialog: answer what the first attempt created.
        const QVariant existing = c.db.scalar(
            QStringLiteral("SELECT id FROM bookings WHERE request_id = ?"), {requestId});
        // The retry passes the same permission check as any other access. Only the venue is
        // compared with the new request; other fields are not, so the answer is the first booking
        // as it now stands, with status 200 in place of 201.
        if (existing.isValid()) {
            const BookingRow b = require(a, existing.toString(), QStringLiteral("booking.manage"));
            if (b.venueId != venueId) {
                failConflict(
                    QStringLiteral("Bu so‘rov identifikatori boshqa bron uchun ishlatilgan."),
                    QStringLiteral("REQUEST_ID_REUSED"));
            }
            return {
                200,
                {{QStringLiteral("id"), b.id}, {QStringLiteral("booking"), recordFor(a, b.id)}}};
        }

        const QStringList perms = c.accounts.permissions(a, venueId);
        // A caller with no rights at the venue gets "not found"; one who has some rights but may
        // not manage bookings gets "forbidden".
        if (perms.isEmpty()) {
            failNotFound(QStringLiteral("Muassasa topilmadi."));
        }
        if (!perms.contains(QStringLiteral("booking.manage"))) {
            failForbidden();
        }
        QSqlQuery v =
            c.db.run(QStringLiteral(
                         "SELECT archived, draft, management_type, name FROM venues WHERE id = ?"),
                     {venueId});
        v.next();
        if (v.value(0).toBool() || v.value(1).toBool()) {
            failConflict(QStringLiteral("Bu muassasa hozir bron qabul qilmaydi."),
                         QStringLiteral("VENUE_CLOSED"));
        }
        const QString type = v.value(2).toString();
        const QString roomId = textField(r.body, QStringLiteral("roomId"));
        // The venue is part of the lookup, so a room id that belongs to another venue is refused
        // as unknown.
        QSqlQuery room = c.db.run(
            QStringLiteral("SELECT unavailable, capacity FROM rooms WHERE id = ? AND venue_id = ?"),
            {roomId, venueId});
        if (!room.next()) {
            failValidation(QStringLiteral("Xona yoki o‘rin topilmadi."),
                           QStringLiteral("ROOM_UNKNOWN"));
        }
        if (room.value(0).toBool()) {
            failConflict(QStringLiteral("Xona vaqtincha bron uchun yopiq."),
                         QStringLiteral("ROOM_UNAVAILABLE"));
        }
        const QDateTime start = parseInstant(textField(r.body, QStringLiteral("start")));
        const QDateTime end = parseInstant(textField(r.body, QStringLiteral("end")));
        // An unreadable time and a time without an offset both arrive here as invalid. A stay of
        // zero length is refused as well, since overlap checks need a real interval.
        if (!start.isValid() || !end.isValid() || end <= start) {
            failValidation(QStringLiteral("Boshlanish va tugash vaqtini to‘g‘ri tanlang."),
                           QStringLiteral("TIME_INVALID"));
        }
        const QDateTime now = c.clock.now();
        // At 14:00, a start of 13:50 is still accepted and 13:49 is not.
        if (start < now.addSecs(-kPastGraceSeconds)) {
            failValidation(QStringLiteral("O‘tgan vaqtni bron qilib bo‘lmaydi."),
                           QStringLiteral("TIME_PAST"));
        }
        // daysTo counts calendar dates crossed, here in UTC, not full 24-hour periods. A stay
        // crossing 62 dates passes and one crossing 63 is refused.
        if (start.daysTo(end) > kLongestStayDays) {
            failValidation(QStringLiteral("Bron %1 kundan uzun bo‘lmasin.").arg(kLongestStayDays),
                           QStringLiteral("TIME_TOO_LONG"));
        }
        const bool block = flagField(r.body, QStringLiteral("calendarBlock"));
        const QString note = textField(r.body, QStringLiteral("note"), false).trimmed();
        if (note.size() > 500) {
            failValidation(QStringLiteral("Izoh 500 ta belgidan oshmasin."),
                           QStringLiteral("NOTE_TOO_LONG"));
        }
        // For a dacha, any occupying booking at the venue is in the way, whichever room it names.
        // The test runs before anything is written.
        if (const auto other =
                collision(venueId, roomId, type == QLatin1String("dacha"), start, end, QString())) {
            failCollision(*other);
        }

        const QString id = QStringLiteral("b") + randomHex(6);
        qint64 total = 0;
        QJsonObject manual;
        QJsonArray items;
        // Stays an invalid QVariant for blocks and for guests without a phone, which stores NULL
        // as customer_id.
        QVariant customer;
        // A block has no guest, price or dishes, so those fields are not read even if sent. Its
        // note is the reason for closing the time and is therefore required, while for a guest it
        // is optional.
        if (block) {
            if (note.isEmpty()) {
                failValidation(QStringLiteral("Yopish sababini yozing."),
                               QStringLiteral("REASON_MISSING"));
            }
        } else {
            const QString firstName = textField(r.body, QStringLiteral("firstName")).trimmed();
            const QString lastName = textField(r.body, QStringLiteral("lastName"), false).trimmed();
            QString phone = textField(r.body, QStringLiteral("phone"), false);
            // Spaces are dropped and nine bare digits get +998 in front, so the same number typed
            // in different ways ends in one form. customerFor depends on this, because it matches
            // the phone exactly.
            phone.remove(QRegularExpression(QStringLiteral("\\s")));
            if (firstName.isEmpty() || firstName.size() > 60 || lastName.size() > 60) {
                failValidation(QStringLiteral("Buyurtmachining ismini kiriting (60 belgigacha)."),
                               QStringLiteral("NAME_INVALID"));
            }
            if (!phone.isEmpty()) {
                static const QRegularExpression nine(QStringLiteral("^\\d{9}$"));
                static const QRegularExpression full(QStringLiteral("^\\+998\\d{9}$"));
                if (nine.match(phone).hasMatch()) {
                    phone.prepend(QStringLiteral("+998"));
                } else if (!full.match(phone).hasMatch()) {
                    failValidation(
                        QStringLiteral(
                            "Telefon raqamini +998 va 9 ta raqam ko‘rinishida kiriting."),
                        QStringLiteral("PHONE_INVALID"));
                }
            }
            // The total must be sent, as it has no fallback, while a missing deposit counts as 0.
            // The total is what the owner states; it is not computed from the items.
            total = integerField(r.body, QStringLiteral("total"), 0, 1000000000);
            const qint64 deposit =
                integerField(r.body, QStringLiteral("receivedDeposit"), 0, 1000000000, 0);
            // Keeps the remaining sum from going below zero: a total of 500000 with 200000
            // received leaves 300000.
            if (deposit > total) {
                failValidation(QStringLiteral("Zaklad jami summadan oshmasin."),
                               QStringLiteral("DEPOSIT_TOO_LARGE"));
            }
            manual = {{QStringLiteral("firstName"), firstName},
                      {QStringLiteral("lastName"), lastName},
                      {QStringLiteral("phone"), phone},
                      {QStringLiteral("receivedDeposit"), deposit},
                      {QStringLiteral("remaining"), total - deposit}};
            const QString taxMode = textField(r.body, QStringLiteral("taxMode"), false);
            if (taxMode == QLatin1String("resident_rental_2026")) {
                // Both ends are tested by the Tashkent calendar. A stay ending at 19:30 UTC on 31
                // December 2026 ends at 00:30 on 1 January 2027 locally and is refused.
                const bool in2026 =
                    tashkent(start).date().year() == 2026 && tashkent(end).date().year() == 2026;
                if (type != QLatin1String("dacha") || !in2026) {
                    failValidation(QStringLiteral("Soliq taxmini faqat 2026 yilgi dacha ijarasi "
                                                  "uchun hisoblanadi."),
                                   QStringLiteral("TAX_MODE_INVALID"));
                }
                // Twelve percent rounded to a whole sum: a total of 1000000 gives 120000. It is
                // stored next to the other details as information and changes neither the total
                // nor the remaining sum.
                manual.insert(QStringLiteral("taxEstimate"),
                              static_cast<qint64>(std::llround(static_cast<double>(total) * 0.12)));
            } else if (!taxMode.isEmpty()) {
                failValidation(QStringLiteral("Soliq turi noto‘g‘ri."),
                               QStringLiteral("TAX_MODE_INVALID"));
            }
            // Missing and null both mean that no dishes were ordered. Another type is refused
            // here, because toArray() would silently turn it into an empty list.
            const QJsonValue itemsValue = r.body.value(QStringLiteral("items"));
            if (!itemsValue.isUndefined() && !itemsValue.isNull() && !itemsValue.isArray()) {
                failValidation(QStringLiteral("«items» maydoni noto‘g‘ri turda."),
                               QStringLiteral("FIELD_TYPE"));
            }
            QStringList seen;
            for (const QJsonValue& entry : itemsValue.toArray()) {
                const QJsonObject item = entry.toObject();
                const QString itemId = textField(item, QStringLiteral("id"));
                const qint64 quantity = integerField(item, QStringLiteral("quantity"), 1, 100);
                // Name, price and unit are copied from the venue's own menu into the booking, so
                // later menu edits do not change it and a price sent by the client has no effect.
                QSqlQuery m = c.db.run(QStringLiteral("SELECT name, price, unit FROM menu_items "
                                                      "WHERE id = ? AND venue_id = ?"),
                                       {itemId, venueId});
                // A dish listed twice is refused, not added up, so the client must send one entry
                // with the full quantity.
                if (!m.next() || seen.contains(itemId)) {
                    failValidation(QStringLiteral("Taom yoki miqdor noto‘g‘ri"),
                                   QStringLiteral("ITEM_INVALID"));
                }
                seen.append(itemId);
                items.append(QJsonObject{{QStringLiteral("id"), itemId},
                                         {QStringLiteral("name"), m.value(0).toString()},
                                         {QStringLiteral("quantity"), quantity},
                                         {QStringLiteral("unit"), m.value(2).toString()},
                                         {QStringLiteral("price"), m.value(1).toLongLong()}});
            }
            // Done only after the fields and dishes have passed their checks, because it may
            // insert a customer. Without a phone there is nothing to recognise the person by, so
            // no customer is linked and the name stays only in the manual details.
            if (!phone.isEmpty()) {
                customer = customerFor((firstName + QLatin1Char(' ') + lastName).trimmed(), phone);
            }
        }
        // An owner's booking is confirmed from the start: it has no pending phase, no confirmation
        // deadline and no service fee.
        c.db.run(QStringLiteral("INSERT INTO bookings (id, venue_id, room_id, status, source, "
                                "calendar_block, start_at, end_at, items, note, total, manual, "
                                "customer_id, request_id, created_at) VALUES (?, ?, ?, ?, 'owner', "
                                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, venueId, roomId, kConfirmed, block, isoUtc(start), isoUtc(end),
                  jsonText(items), note, total, jsonText(manual), customer, requestId,
                  isoUtc(now)});
        QJsonObject createdDetails{{QStringLiteral("start"), isoUtc(start)},
                                   {QStringLiteral("end"), isoUtc(end)},
                                   {QStringLiteral("roomId"), roomId}};
        if (!block) {
            createdDetails.insert(QStringLiteral("price"), total);
        }
        c.accounts.audit(a, venueId,
                         block ? QStringLiteral("booking.calendar_blocked")
                               : QStringLiteral("booking.created"),
                         QStringLiteral("booking"), id, createdDetails);
        return {201, {{QStringLiteral("id"), id}, {QStringLiteral("booking"), recordFor(a, id)}}};
    }

    // Amounts are signed from the owner's side: fees are negative, refunds and paid deposits
    // positive. Zero amounts leave no row, so a free booking does not fill the history with empty
    // movements.
    void moveWallet(const QString& venueId, const QString& action, const QString& ref,
                    qint64 amount) {
        if (amount == 0) {
            return;
        }
        c.db.run(QStringLiteral("INSERT INTO wallet_movements (owner_id, action, at, ref, amount, "
                                "venue_id) VALUES (?, ?, ?, ?, ?, ?)"),
                 {venueOwner(venueId), action, isoUtc(c.clock.now()), ref, amount, venueId});
    }

    // Returns the service fee on a platform booking that is called off.
    void refundFee(const BookingRow& b) {
        // Sums the fee and any earlier refunds, so the result is what is still owed back. After a
        // fee of -12500 the sum is -12500 and 12500 is returned; a second call finds 0 and does
        // nothing. A booking that was never confirmed also gives 0.
        const qint64 charged =
            c.db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM wallet_movements "
                                       "WHERE ref = ? AND action IN ('booking_fee', "
                                       "'fee_refund')"),
                        {walletRef(b)})
                .toLongLong();
        if (charged < 0) {
            moveWallet(b.venueId, QStringLiteral("fee_refund"), walletRef(b), -charged);
        }
    }

    // Works on a copy and writes nothing; the caller must store the result. Other keys, including
    // the amount, are carried over, and the time goes to refundedAt or paidAt depending on the new
    // status.
    QJsonObject depositWith(const BookingRow& b, const QString& status) {
        QJsonObject d = b.deposit;
        d.insert(QStringLiteral("status"), status);
        d.insert(status == QLatin1String("refunded") ? QStringLiteral("refundedAt")
                                                     : QStringLiteral("paidAt"),
                 isoUtc(c.clock.now()));
        return d;
    }

    // Guards every deposit step in this class. Once the status is "paid" or "refunded" this is
    // false, so a deposit is not credited or returned twice.
    bool depositHeld(const BookingRow& b) {
        return b.deposit.value(QStringLiteral("status")).toString() == QLatin1String("held");
    }

    ApiResponse status(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const BookingRow b = require(a, args[0], QStringLiteral("booking.manage"));
        const QString target = textField(r.body, QStringLiteral("status"));
        const bool byCustomer = flagField(r.body, QStringLiteral("requestedByCustomer"));
        const QDateTime now = c.clock.now();
        const BookingFlags f = bookingFlags(b, true, now);
        // The flags decide which targets are legal at this moment, and an unknown status word
        // fails the same test, so the branches below see only the four permitted values.
        if (!f.nextStatuses.contains(target)) {
            failConflict(QStringLiteral("Bronni bu holatga o‘tkazib bo‘lmaydi."),
                         QStringLiteral("STATUS_NOT_ALLOWED"));
        }
        if (target == kConfirmed) {
            // Clearing the deadline matters beyond tidiness: bookingFlags refuses rescheduling
            // whenever a deadline has passed, whatever the status.
            c.db.run(QStringLiteral("UPDATE bookings SET status = ?, confirmation_deadline = NULL "
                                    "WHERE id = ?"),
                     {kConfirmed, b.id});
            if (b.isPlatform()) {
                // Charged only here, on confirmation. A total of 250000 at 5 percent records a
                // movement of -12500.
                moveWallet(b.venueId, QStringLiteral("booking_fee"), walletRef(b),
                           -std::llround(static_cast<double>(b.total) * kFeePercent / 100.0));
            }
        } else if (target == kCompleted) {
            // A NULL extension counts as 0. For an owner's own booking the final sum is stored as
            // NULL, while the others get total plus extension: 300000 and 50000 give 350000.
            qint64 finalTotal = b.total + b.extensionAmount.toLongLong();
            c.db.run(QStringLiteral("UPDATE bookings SET status = ?, completed_at = ?, "
                                    "completion_method = 'manual', final_total = ? WHERE id = ?"),
                     {kCompleted, isoUtc(now),
                      b.source == QLatin1String("owner") ? QVariant() : QVariant(finalTotal),
                      b.id});
            if (depositHeld(b)) {
                c.db.run(QStringLiteral("UPDATE bookings SET deposit = ? WHERE id = ?"),
                         {jsonText(depositWith(b, QStringLiteral("paid"))), b.id});
                // Until completion a held deposit is not in the wallet; this movement credits it
                // to the owner, after its status has been set to "paid".
                moveWallet(b.venueId, QStringLiteral("booking_deposit"), walletRef(b),
                           b.deposit.value(QStringLiteral("amount")).toInteger());
            }
        } else {
            // Cancelled or rejected: the guest's deposit goes back, so does the fee.
            c.db.run(
                QStringLiteral("UPDATE bookings SET status = ?, cancelled_at = ? WHERE id = ?"),
                {target, target == kCancelled ? QVariant(isoUtc(now)) : QVariant(), b.id});
            // Only the deposit's status changes, with no wallet movement, because a held deposit
            // has not been credited to the owner yet. The fee was charged separately and is
            // returned below.
            if (depositHeld(b)) {
                c.db.run(QStringLiteral("UPDATE bookings SET deposit = ? WHERE id = ?"),
                         {jsonText(depositWith(b, QStringLiteral("refunded"))), b.id});
            }
            if (b.isPlatform()) {
                refundFee(b);
            }
        }
        // b is the row as loaded before the update, so b.status is still the old status here.
        c.accounts.audit(a, b.venueId, QStringLiteral("booking.status"), QStringLiteral("booking"),
                         b.id,
                         {{QStringLiteral("from"), b.status},
                          {QStringLiteral("to"), target},
                          {QStringLiteral("requestedByCustomer"), byCustomer}});
        return {200, {{QStringLiteral("booking"), recordFor(a, b.id)}}};
    }

    ApiResponse reschedule(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const BookingRow b = require(a, args[0], QStringLiteral("booking.manage"));
        const QDateTime now = c.clock.now();
        // Being movable covers only the booking's own state; the new time is checked separately
        // below.
        if (!bookingFlags(b, true, now).canReschedule) {
            failConflict(QStringLiteral("Bu bronning vaqtini ko‘chirib bo‘lmaydi."),
                         QStringLiteral("RESCHEDULE_NOT_ALLOWED"));
        }
        const QDateTime start = parseInstant(textField(r.body, QStringLiteral("start")));
        if (!start.isValid()) {
            failValidation(QStringLiteral("Yangi vaqt noto‘g‘ri."), QStringLiteral("TIME_INVALID"));
        }
        // Stricter than create, which allows a few minutes of grace: a moved booking must start
        // strictly after now.
        if (start <= now) {
            failValidation(QStringLiteral("Yangi vaqt hozirdan keyin bo‘lsin."),
                           QStringLiteral("TIME_PAST"));
        }
        // The length is kept and the client sends only a start: 14:00–16:30 moved to 18:00 ends at
        // 20:30.
        const QDateTime end = start.addMSecs(b.start.msecsTo(b.end));
        // Passing b.id leaves the booking itself out of the search, otherwise a shift by less than
        // its own length would always collide with its old time.
        if (const auto other =
                collision(b.venueId, b.roomId, managementType(b.venueId) == QLatin1String("dacha"),
                          start, end, b.id)) {
            failCollision(*other);
        }
        c.db.run(QStringLiteral("UPDATE bookings SET start_at = ?, end_at = ? WHERE id = ?"),
                 {isoUtc(start), isoUtc(end), b.id});
        c.accounts.audit(a, b.venueId, QStringLiteral("booking.rescheduled"),
                         QStringLiteral("booking"), b.id,
                         {{QStringLiteral("from"), isoUtc(b.start)},
                          {QStringLiteral("to"), isoUtc(start)},
                          {QStringLiteral("requestedByCustomer"),
                           flagField(r.body, QStringLiteral("requestedByCustomer"))}});
        return {200, {{QStringLiteral("booking"), recordFor(a, b.id)}}};
    }

    ApiResponse noShow(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const BookingRow b = require(a, args[0], QStringLiteral("booking.manage"));
        // Checked directly and not with flagField, because that would read a missing field as
        // false and so as a request to remove the mark.
        if (!r.body.value(QStringLiteral("noShow")).isBool()) {
            failValidation(QStringLiteral("«noShow» maydoni noto‘g‘ri turda."),
                           QStringLiteral("FIELD_TYPE"));
        }
        const bool mark = r.body.value(QStringLiteral("noShow")).toBool();
        // The second condition refuses requests that change nothing: marking a marked booking, or
        // clearing one that has no mark.
        if (!bookingFlags(b, true, c.clock.now()).canMarkNoShow || mark == b.noShowAt.isValid()) {
            failConflict(mark ? QStringLiteral("Bu bronni «kelmadi» deb belgilab bo‘lmaydi.")
                              : QStringLiteral("Bu bronda «kelmadi» belgisi yo‘q."),
                         QStringLiteral("NO_SHOW_NOT_ALLOWED"));
        }
        // The status stays as it was. The mark alone takes away the next statuses in bookingFlags
        // and keeps settleBookings from completing the booking; clearing it restores both.
        c.db.run(QStringLiteral("UPDATE bookings SET no_show_at = ? WHERE id = ?"),
                 {mark ? QVariant(isoUtc(c.clock.now())) : QVariant(), b.id});
        c.accounts.audit(a, b.venueId, QStringLiteral("booking.no_show"), QStringLiteral("booking"),
                         b.id, {{QStringLiteral("marked"), mark}});
        return {200, {{QStringLiteral("booking"), recordFor(a, b.id)}}};
    }

    ApiResponse preparation(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const BookingRow b = require(a, args[0], QStringLiteral("booking.manage"));
        if (!bookingFlags(b, true, c.clock.now()).canReviewPreparation) {
            failConflict(QStringLiteral("Bu bronning istaklariga hozir javob berib bo‘lmaydi."),
                         QStringLiteral("PREPARATION_NOT_ALLOWED"));
        }
        const QJsonValue accepted = r.body.value(QStringLiteral("accepted"));
        if (!accepted.isArray()) {
            failValidation(QStringLiteral("«accepted» maydoni noto‘g‘ri turda."),
                           QStringLiteral("FIELD_TYPE"));
        }
        // The client may accept only wishes that this booking holds; one unknown id refuses the
        // whole request before anything is stored.
        QStringList wishes;
        for (const QJsonValue& w : b.preparation) {
            wishes.append(w.toObject().value(QStringLiteral("id")).toString());
        }
        QStringList chosen;
        for (const QJsonValue& v : accepted.toArray()) {
            if (!v.isString() || !wishes.contains(v.toString())) {
                failValidation(QStringLiteral("Bunday istak topilmadi."),
                               QStringLiteral("WISH_UNKNOWN"));
            }
            // Repeated ids are kept once. Wishes not listed count as not accepted, so an empty
            // list is a valid answer that accepts none.
            if (!chosen.contains(v.toString())) {
                chosen.append(v.toString());
            }
        }
        const QJsonObject review{{QStringLiteral("accepted"), QJsonArray::fromStringList(chosen)},
                                 {QStringLiteral("reviewedAt"), isoUtc(c.clock.now())}};
        // Replaces any earlier review as a whole, so the client must send the complete list of
        // accepted wishes each time.
        c.db.run(QStringLiteral("UPDATE bookings SET preparation_review = ? WHERE id = ?"),
                 {jsonText(review), b.id});
        c.accounts.audit(a, b.venueId, QStringLiteral("booking.preparation"),
                         QStringLiteral("booking"), b.id,
                         {{QStringLiteral("accepted"), QJsonArray::fromStringList(chosen)}});
        return {200, {{QStringLiteral("booking"), recordFor(a, b.id)}}};
    }

    // One route for three desk actions, chosen by the action text. Each tests its own flag, and
    // the details gathered on the way go into a single audit entry.
    ApiResponse frontDesk(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const BookingRow b = require(a, args[0], QStringLiteral("booking.manage"));
        const QString action = textField(r.body, QStringLiteral("action"));
        const QDateTime now = c.clock.now();
        const BookingFlags f = bookingFlags(b, true, now);
        QJsonObject details;
        if (action == QLatin1String("note")) {
            if (!f.canEditOperationsNote) {
                failConflict(QStringLiteral("Bu bronga ichki izoh yozib bo‘lmaydi."),
                             QStringLiteral("NOTE_NOT_ALLOWED"));
            }
            const QString note = textField(r.body, QStringLiteral("note"), false).trimmed();
            const QString expected =
                optionalText(r.body, QStringLiteral("expectedNote")).value_or(QString());
            if (note.size() > 500) {
                failValidation(QStringLiteral("Ichki izoh 500 ta belgidan oshmasin."),
                               QStringLiteral("NOTE_TOO_LONG"));
            }
            // The client sends the note it last saw, and if the stored one differs somebody has
            // changed it since, so the write is refused instead of overwriting their text. A
            // missing expectedNote counts as empty, which fits a first note. A missing note clears
            // the stored one.
            if (expected != b.operationsNote) {
                failConflict(QStringLiteral("Ichki izohni boshqa foydalanuvchi o‘zgartirdi. "
                                            "Oynani yopib, yangi izohni o‘qib chiqing."),
                             QStringLiteral("NOTE_CONFLICT"));
            }
            c.db.run(QStringLiteral("UPDATE bookings SET operations_note = ? WHERE id = ?"),
                     {note, b.id});
            details = {{QStringLiteral("note"), note}};
        } else if (action == QLatin1String("check-in")) {
            // Having the action in the flags covers the status, the day and the absence of an
            // earlier check-in, so a second check-in is refused and the first time is kept.
            if (!f.frontDeskActions.contains(action)) {
                failConflict(QStringLiteral("Kelishni faqat tasdiqlangan bronning kunida "
                                            "belgilash mumkin."),
                             QStringLiteral("CHECK_IN_NOT_ALLOWED"));
            }
            c.db.run(QStringLiteral("UPDATE bookings SET checked_in_at = ? WHERE id = ?"),
                     {isoUtc(now), b.id});
        } else if (action == QLatin1String("check-out")) {
            if (!f.frontDeskActions.contains(action)) {
                failConflict(
                    QStringLiteral("Chiqishni faqat kelgan mehmon uchun belgilash mumkin."),
                    QStringLiteral("CHECK_OUT_NOT_ALLOWED"));
            }
            c.db.run(QStringLiteral("UPDATE bookings SET checked_out_at = ? WHERE id = ?"),
                     {isoUtc(now), b.id});
            // Departure ends the visit.
            if (b.status == kConfirmed) {
                // Does the same as completing through the status handler. It is skipped when the
                // booking was already completed, so the earlier completion time and final sum are
                // not overwritten by a later departure.
                c.db.run(
                    QStringLiteral("UPDATE bookings SET status = ?, completed_at = ?, "
                                   "completion_method = 'manual', final_total = ? WHERE id = ?"),
                    {kCompleted, isoUtc(now),
                     b.source == QLatin1String("owner")
                         ? QVariant()
                         : QVariant(b.total + b.extensionAmount.toLongLong()),
                     b.id});
                if (depositHeld(b)) {
                    c.db.run(QStringLiteral("UPDATE bookings SET deposit = ? WHERE id = ?"),
                             {jsonText(depositWith(b, QStringLiteral("paid"))), b.id});
                    moveWallet(b.venueId, QStringLiteral("booking_deposit"), walletRef(b),
                               b.deposit.value(QStringLiteral("amount")).toInteger());
                }
            }
        } else {
            failValidation(QStringLiteral("Noma’lum amal."), QStringLiteral("ACTION_UNKNOWN"));
        }
        details.insert(QStringLiteral("action"), action);
        c.accounts.audit(a, b.venueId, QStringLiteral("booking.front_desk"),
                         QStringLiteral("booking"), b.id, details);
        return {200, {{QStringLiteral("booking"), recordFor(a, b.id)}}};
    }

    ApiResponse customerHistory(const ApiRequest& r, const QStringList& args) {
        const Actor a = c.accounts.authenticate(r);
        const BookingRow b = require(a, args[0], QStringLiteral("booking.manage"));
        const QDateTime now = c.clock.now();
        // No customer on record is a normal case, answered with 200 and available=false, not an
        // error.
        if (!bookingFlags(b, true, now).canReadCustomerHistory) {
            return {200, {{QStringLiteral("available"), false}}};
        }
        // Visits: completed bookings at this venue in the last twelve months that
        // started before this one and were not marked as no-shows.
        QSqlQuery q =
            c.db.run(QStringLiteral(
                         "SELECT b.start_at, COALESCE(r.name, '') FROM bookings b LEFT JOIN rooms "
                         "r ON r.id = b.room_id WHERE b.customer_id = ? AND b.venue_id = ? AND "
                         "b.id <> ? AND b.status = 'completed' AND b.no_show_at IS NULL AND "
                         "b.start_at < ? AND b.start_at >= ? ORDER BY b.start_at DESC"),
                     {b.customerId, b.venueId, b.id, isoUtc(b.start), isoUtc(now.addDays(-365))});
        int count = 0;
        QHash<QString, int> rooms;
        QJsonArray recent;
        while (q.next()) {
            ++count;
            const QString room = q.value(1).toString();
            // A visit whose room no longer has a name still counts as a visit but cannot become
            // the favourite.
            if (!room.isEmpty()) {
                rooms[room] += 1;
            }
            // Rows come newest first, so the first five are the latest visits, while the loop goes
            // on to count the rest.
            if (recent.size() < 5) {
                recent.append(QJsonObject{{QStringLiteral("date"), q.value(0).toString()},
                                          {QStringLiteral("room"), room}});
            }
        }
        QString favorite;
        int best = 0;
        for (auto it = rooms.cbegin(); it != rooms.cend(); ++it) {
            // QHash has no fixed order, so ties go to the alphabetically first name. With two
            // visits each to A and B the answer is A on every call.
            if (it.value() > best || (it.value() == best && it.key() < favorite)) {
                best = it.value();
                favorite = it.key();
            }
        }
        // The current booking is left out by the query, so "regular" means at least three earlier
        // visits.
        return {200,
                {{QStringLiteral("available"), true},
                 {QStringLiteral("count"), count},
                 {QStringLiteral("regular"), count >= 3},
                 {QStringLiteral("favoriteRoom"), favorite},
                 {QStringLiteral("recent"), recent}}};
    }

private:
    // Not owned. The routes keep this object alive, so the context must outlive the router that
    // holds them.
    ServiceContext& c;
};

} // namespace

// Applies the changes that depend on time alone, in two passes: pending guest bookings past their
// deadline are rejected, then confirmed visits long past their end are completed. The rows it
// changes no longer match its queries, so it can be run again at any time without repeating the
// work.
void settleBookings(ServiceContext& ctx) {
    const QDateTime now = ctx.clock.now();
    QSqlQuery late = ctx.db.run(
        bookingColumns() +
            QStringLiteral("WHERE b.status = 'pending' AND b.calendar_block = 0 AND b.source NOT "
                           "IN ('owner', 'external') AND b.confirmation_deadline IS NOT NULL AND "
                           "b.confirmation_deadline <= ?"),
        {isoUtc(now)});
    // Rows are collected first and updated afterwards, so the table is not changed under a SELECT
    // that is still being read. The second pass does the same.
    QList<BookingRow> timedOut;
    while (late.next()) {
        timedOut.append(readBooking(late));
    }
    for (const BookingRow& b : timedOut) {
        // A held deposit is marked refunded in the same UPDATE that rejects the booking. There is
        // no fee to return, since that is charged only on confirmation.
        QJsonObject deposit = b.deposit;
        if (deposit.value(QStringLiteral("status")).toString() == QLatin1String("held")) {
            deposit.insert(QStringLiteral("status"), QStringLiteral("refunded"));
            deposit.insert(QStringLiteral("refundedAt"), isoUtc(now));
        }
        ctx.db.run(QStringLiteral("UPDATE bookings SET status = 'rejected', rejection_reason = "
                                  "'confirmation_timeout', deposit = ? WHERE id = ?"),
                   {jsonText(deposit), b.id});
        // No user is behind this change, so the owner is looked up from the venue for the system
        // audit entry.
        const qint64 owner =
            ctx.db.scalar(QStringLiteral("SELECT owner_id FROM venues WHERE id = ?"), {b.venueId})
                .toLongLong();
        ctx.accounts.auditSystem(
            owner, b.venueId, QStringLiteral("booking.status"), QStringLiteral("booking"), b.id,
            {{QStringLiteral("from"), QStringLiteral("pending")},
             {QStringLiteral("to"), QStringLiteral("rejected")},
             {QStringLiteral("reason"), QStringLiteral("confirmation_timeout")}});
    }

    // A guest who checked in but has not checked out keeps the booking open however late it is,
    // and a no-show is left alone. Otherwise a visit that ended at 12:00 is completed by the first
    // run at or after 18:00.
    QSqlQuery done = ctx.db.run(
        QStringLiteral("SELECT id, venue_id, total, extension_amount FROM bookings WHERE status = "
                       "'confirmed' AND calendar_block = 0 AND source <> 'external' AND "
                       "no_show_at IS NULL AND (checked_in_at IS NULL OR checked_out_at IS NOT "
                       "NULL) AND end_at <= ?"),
        {isoUtc(now.addSecs(-kAutoCompleteSeconds))});
    struct Finished {
        QString id, venueId;
        qint64 finalTotal;
    };
    QList<Finished> finished;
    while (done.next()) {
        // A NULL extension reads as 0, so the sum is then just the total.
        finished.append({done.value(0).toString(), done.value(1).toString(),
                         done.value(2).toLongLong() + done.value(3).toLongLong()});
    }
    for (const Finished& f : finished) {
        // The method "automatic" has consequences: bookingFlags still lets such a booking be
        // marked as a no-show, which completion by hand rules out. As in the handlers, an owner's
        // booking gets no final sum.
        ctx.db.run(QStringLiteral("UPDATE bookings SET status = 'completed', completed_at = ?, "
                                  "completion_method = 'automatic', final_total = CASE WHEN "
                                  "source = 'owner' THEN NULL ELSE ? END WHERE id = ?"),
                   {isoUtc(now), f.finalTotal, f.id});
    }
}

void registerBookingRoutes(Router& router, ServiceContext& ctx) {
    // The lambdas below hold copies of this pointer, so the object lives as long as any route that
    // uses it.
    auto s = std::make_shared<Bookings>(ctx);
    router.add(Method::Post, QStringLiteral("bookings"),
               [s](const ApiRequest& r, const QStringList&) { return s->create(r); });
    // Turns a member function into a route handler. The {} part of a path arrives as args[0],
    // which the handlers read without a size check, so bind suits only routes with that
    // placeholder; create takes none and is wrapped separately.
    auto bind = [s](ApiResponse (Bookings::*fn)(const ApiRequest&, const QStringList&)) {
        return
            [s, fn](const ApiRequest& r, const QStringList& args) { return ((*s).*fn)(r, args); };
    };
    router.add(Method::Patch, QStringLiteral("bookings/{}/status"), bind(&Bookings::status));
    router.add(Method::Patch, QStringLiteral("bookings/{}/reschedule"),
               bind(&Bookings::reschedule));
    router.add(Method::Patch, QStringLiteral("bookings/{}/no-show"), bind(&Bookings::noShow));
    router.add(Method::Patch, QStringLiteral("bookings/{}/preparation"),
               bind(&Bookings::preparation));
    router.add(Method::Patch, QStringLiteral("bookings/{}/front-desk"), bind(&Bookings::frontDesk));
    router.add(Method::Get, QStringLiteral("bookings/{}/customer-history"),
               bind(&Bookings::customerHistory));
}
