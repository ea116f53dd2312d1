/*
 * Turns an interval picked in the calendar into a request body that can be sent. A draft takes a
 * snapshot of the venue, room and interval when it is built and draws its request id there. The
 * dialog then feeds typed texts into it, so a field such as the total may hold a number at first
 * and a text later, and the readers accept both. bodyFields() does the final checks and gives the
 * fields in sending order. The save coroutines post them, and afterCalendarSave() then clears the
 * selection and reloads the dashboard.
 */
#include "calendar/owner_booking.h"

#include "calendar/owner_calendar.h"
#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

const QString kSep = QStringLiteral(" · ");
constexpr qint64 kDay = 24 * 60 * 60;

// bounded(16) gives 0 to 15, so the index stays on the sixteen digits and does not reach the
// array's closing zero byte.
QString secureHex(int digits) {
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(digits);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < digits; ++i) {
        out.append(QLatin1Char(hex[random->bounded(16)]));
    }
    return out;
}

qint64 roundHalfAway(double x) {
    return static_cast<qint64>(std::llround(x));
}

QString amountsMessage() {
    return QStringLiteral("Summa va zakladni tekshiring. Zaklad jami summadan oshmasin.");
}

// QJsonObject keeps its keys sorted, so the order of the list is lost here. That is why the saves
// pass the order separately through keysOf(). A repeated key would keep its last value.
QJsonObject fieldsObject(const QList<std::pair<QString, QJsonValue>>& fields) {
    QJsonObject out;
    for (const auto& [key, v] : fields) {
        out.insert(key, v);
    }
    return out;
}

} // namespace

// Zero-padded year, month and day make the alphabetical order of these texts the same as their
// date order, which nightPrice() relies on.
QString operationsDay(const QDateTime& day) {
    return day.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString wireTime(const QDateTime& tashkent) {
    return utcFromTashkent(tashkent).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString intervalText(const QDateTime& start, const QDateTime& end) {
    return dateText(start) + QStringLiteral(" – ") + dateText(end);
}

// Days are compared as texts, so "from" and "to" must have the yyyy-MM-dd form as well. Both ends
// count, and where rates overlap the earlier one in the list wins.
double nightPrice(const QJsonObject& room, const QString& day) {
    for (const QJsonObject& rate : records(room.value(QStringLiteral("dateRates")))) {
        if (value(rate, QStringLiteral("from")) <= day &&
            day <= value(rate, QStringLiteral("to"))) {
            return number(rate, QStringLiteral("price"));
        }
    }
    return number(room, QStringLiteral("price"));
}

qint64 initialTotal(const QJsonObject& room, const QString& scope, const QDateTime& start,
                    const QDateTime& end) {
    const double price = number(room, QStringLiteral("price"));
    double sum = 0;
    if (scope == QLatin1String("dacha") || scope == QLatin1String("resort")) {
        // Whole 24-hour spans only. From 1 March 12:00 to 3 March 12:00 is 2 nights, priced as 1
        // and 2 March; the day of leaving is not charged. An end at or before the start gives no
        // nights and a sum of 0.
        const qint64 nights = start.secsTo(end) / kDay;
        for (qint64 i = 0; i < nights; ++i) {
            sum += nightPrice(room, operationsDay(start.addDays(i)));
        }
    } else if (scope == QLatin1String("gaming") || scope == QLatin1String("entertainment")) {
        // Seconds are dropped, minutes count as parts of an hour: 90 minutes at 20000 an hour is
        // 1.5 × 20000 = 30000.
        const qint64 minutes = start.secsTo(end) / 60;
        sum = price * (static_cast<double>(minutes) / 60.0);
    } else {
        sum = price;
    }
    return roundHalfAway(sum);
}

// Both ends are tested, so a stay from 30 December 2026 to 1 January 2027 gets no offer.
bool taxOffered(const QString& scope, const QDateTime& start, const QDateTime& end) {
    return scope == QLatin1String("dacha") && start.date().year() == 2026 &&
           end.date().year() == 2026;
}

qint64 taxEstimate(double total) {
    return roundHalfAway(total * 0.12);
}

// Numbers and texts are treated differently: the number 12.9 gives 12, while the text "12.9" gives
// nothing. Spaces around a text are ignored, and an empty text, a bool, null or a missing field
// gives nothing.
std::optional<qint64> wholeNumber(const QJsonValue& field) {
    if (field.isDouble()) {
        const double d = field.toDouble();
        // The range is checked before the cast, because converting a double that does not fit into
        // qint64 is undefined behaviour.
        if (!std::isfinite(d) || std::fabs(d) > 9e15) {
            return std::nullopt;
        }
        return static_cast<qint64>(std::trunc(d));
    }
    if (!field.isString()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 n = field.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// 32 random digits and 4 hyphens, 36 characters in all, the same length as the id of a closed
// time.
QString newOwnerBookingRequestId() {
    return secureHex(8) + QLatin1Char('-') + secureHex(4) + QLatin1Char('-') + secureHex(4) +
           QLatin1Char('-') + secureHex(4) + QLatin1Char('-') + secureHex(12);
}

QString newClosedTimeRequestId() {
    return secureHex(36);
}

// --- Dishes ----------------------------------------------------------------------

void DishQuantities::set(const QString& itemId, int quantity) {
    // An id is listed once and stays in m_order when its quantity drops to 0, so a dish that is
    // removed and ordered again gets its old place back. Since the default comparison includes
    // m_order, equal quantities ordered in a different sequence do not compare equal.
    if (quantity > 0 && !m_order.contains(itemId)) {
        m_order.append(itemId);
    }
    if (quantity > 0) {
        m_quantities.insert(itemId, quantity);
    } else {
        m_quantities.remove(itemId);
    }
}

QJsonArray DishQuantities::items() const {
    QJsonArray out;
    for (const QString& id : m_order) {
        const int q = quantity(id);
        // m_order may still hold dishes that were set back to 0; they are skipped here.
        if (q > 0) {
            out.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("quantity"), q}});
        }
    }
    return out;
}

qint64 menuSubtotal(const QList<QJsonObject>& menu, const DishQuantities& quantities) {
    // Summed in double and kept within ±9e15 (where doubles are still exact
    // whole numbers), so a price or a quantity of any size cannot overflow.
    constexpr double kLargest = 9e15;
    double sum = 0;
    for (const QJsonObject& item : menu) {
        double price = std::trunc(number(item, QStringLiteral("price")));
        // Written as a negated test so that NaN, for which every comparison is false, is caught
        // too.
        if (!(std::fabs(price) <= kLargest)) {
            price = 0; // no price a dish can have
        }
        sum += double(quantities.quantity(value(item, QStringLiteral("id")))) * price;
    }
    return static_cast<qint64>(std::clamp(sum, -kLargest, kLargest));
}

// --- Owner booking ---------------------------------------------------------------

OwnerBookingDraft::OwnerBookingDraft(const QJsonObject& venue, const QString& roomId,
                                     const QDateTime& start, const QDateTime& end,
                                     const QString& scope)
    : m_venue(venue), m_roomId(roomId), m_start(start), m_end(end),
      m_requestId(newOwnerBookingRequestId()) {
    // room() searches m_venue by m_roomId, both already set by the initialiser list. The total
    // goes in as a number; setText() may later replace it with a text.
    m_draft.insert(QStringLiteral("total"), initialTotal(room(), scope, start, end));
    m_draft.insert(QStringLiteral("receivedDeposit"), 0);
    if (scope == QLatin1String("choyxona")) {
        // Other scopes keep an empty menu, so their subtotal stays 0 and the menu cannot move
        // their total.
        m_menu = records(venue.value(QStringLiteral("menu")));
    }
    // The leading :: is needed, as the member function of the same name would otherwise hide the
    // free one.
    m_taxOffered = ::taxOffered(scope, start, end);
}

// Answers an empty object when the venue has no room with the draft's id.
QJsonObject OwnerBookingDraft::room() const {
    for (const QJsonObject& r : records(m_venue.value(QStringLiteral("rooms")))) {
        if (value(r, QStringLiteral("id")) == m_roomId) {
            return r;
        }
    }
    return {};
}

QString OwnerBookingDraft::venueName() const {
    return value(m_venue, QStringLiteral("name"));
}

QString OwnerBookingDraft::text(const QString& key) const {
    return value(m_draft, key);
}

// Stores the text unchecked, even when it is no number; bodyFields() judges it at saving.
void OwnerBookingDraft::setText(const QString& key, const QString& text) {
    m_draft.insert(key, text);
}

// Follows the typing and so does not raise: a total of 100000 with a deposit of 150000 shows 0,
// and the refusal comes from bodyFields().
double OwnerBookingDraft::remaining() const {
    return std::max(0.0, number(m_draft, QStringLiteral("total")) -
                             number(m_draft, QStringLiteral("receivedDeposit")));
}

QString OwnerBookingDraft::remainingText(const Translate& t, const AmountText& amount) const {
    return t(QStringLiteral("Qolgan summa")) + kSep + amount(remaining());
}

qint64 OwnerBookingDraft::taxEstimate() const {
    return ::taxEstimate(number(m_draft, QStringLiteral("total")));
}

QString OwnerBookingDraft::taxText(const Translate& t, const AmountText& amount) const {
    if (!m_taxOffered || !m_taxChosen) {
        return {};
    }
    return t(QStringLiteral("Daromad solig‘i taxmini (12%)")) + kSep +
           amount(static_cast<double>(taxEstimate()));
}

QString OwnerBookingDraft::menuButtonText(const Translate& t, const AmountText& amount) const {
    const qint64 sum = subtotal();
    const QString label = t(QStringLiteral("Menyu"));
    return sum == 0 ? label : label + kSep + amount(static_cast<double>(sum));
}

// The presets come from the draft's own quantities, which equal the copy that beginMenu() takes as
// long as nothing is saved in between.
QList<DishField> OwnerBookingDraft::menuFields(const QString& currency) const {
    QList<DishField> out;
    for (const QJsonObject& item : m_menu) {
        const QString id = value(item, QStringLiteral("id"));
        out.append({id,
                    value(item, QStringLiteral("name")) + kSep +
                        formattedNumber(number(item, QStringLiteral("price"))) + QLatin1Char(' ') +
                        currency,
                    QString::number(m_quantities.quantity(id))});
    }
    return out;
}

void OwnerBookingDraft::saveMenu(const MenuEdit& edit, const QHash<QString, QString>& typed) {
    // All changes go to a copy first, so a quantity that raises leaves the draft as it was.
    DishQuantities next = edit.quantities;
    for (const QJsonObject& item : m_menu) {
        const QString id = value(item, QStringLiteral("id"));
        const auto it = typed.find(id);
        // A dish without a typed text keeps the quantity it has in the edit's copy.
        if (it == typed.end()) {
            continue;
        }
        bool ok = false;
        int q = it->trimmed().toInt(&ok);
        // An empty text, "-3" and a number too long for an int all become 0; "101" is readable and
        // raises below.
        if (!ok || q < 0) {
            q = 0;
        }
        if (q > kMaxDishQuantity) {
            throw ValidationError(QStringLiteral("Taom yoki miqdor noto‘g‘ri"));
        }
        next.set(id, q);
    }
    // Only the difference between the subtotals is added, so a total the owner changed by hand
    // keeps that change: 500000 with a subtotal going from 30000 to 50000 becomes 520000. An
    // unreadable total counts as 0. m_quantities must be replaced before subtotal() is called,
    // because subtotal() reads it.
    const qint64 oldTotal = wholeNumber(m_draft.value(QStringLiteral("total"))).value_or(0);
    m_quantities = next;
    const qint64 total =
        std::clamp(oldTotal + subtotal() - edit.subtotalAtOpening, qint64(0), kMaxOwnerTotal);
    m_draft.insert(QStringLiteral("total"), total);
    ++m_totalRevision;
}

QList<std::pair<QString, QJsonValue>> OwnerBookingDraft::bodyFields() const {
    const std::optional<qint64> total = wholeNumber(m_draft.value(QStringLiteral("total")));
    // -1 stands for an unreadable deposit and fails the check below. An emptied field means no
    // deposit, while an emptied total is refused.
    qint64 deposit = -1;
    const QJsonValue depositField = m_draft.value(QStringLiteral("receivedDeposit"));
    if (depositField.isString() && depositField.toString().trimmed().isEmpty()) {
        deposit = 0;
    } else if (const auto n = wholeNumber(depositField)) {
        deposit = *n;
    }
    // No separate test for a negative total is needed: the deposit is at least 0 and the total may
    // not be below it. A deposit equal to the total passes.
    if (!total || *total > kMaxOwnerTotal || deposit < 0 || *total < deposit) {
        throw ValidationError(amountsMessage());
    }
    const auto trimmed = [this](const char* key) {
        return value(m_draft, QString::fromLatin1(key)).trimmed();
    };
    return {
        {QStringLiteral("requestId"), m_requestId},
        {QStringLiteral("venueId"), value(m_venue, QStringLiteral("id"))},
        {QStringLiteral("roomId"), m_roomId},
        {QStringLiteral("start"), wireTime(m_start)},
        {QStringLiteral("end"), wireTime(m_end)},
        {QStringLiteral("firstName"), trimmed("firstName")},
        {QStringLiteral("lastName"), trimmed("lastName")},
        {QStringLiteral("phone"), trimmed("phone")},
        {QStringLiteral("total"), *total},
        {QStringLiteral("receivedDeposit"), deposit},
        {QStringLiteral("taxMode"),
         m_taxOffered && m_taxChosen ? QStringLiteral("resident_rental_2026") : QString()},
        {QStringLiteral("items"), m_quantities.items()},
        {QStringLiteral("note"), trimmed("note")},
    };
}

QJsonObject OwnerBookingDraft::body() const {
    return fieldsObject(bodyFields());
}

// --- Closed time -----------------------------------------------------------------

ClosedTimeDraft::ClosedTimeDraft(const QJsonObject& venue, const QString& roomId,
                                 const QDateTime& start, const QDateTime& end)
    : m_venue(venue), m_roomId(roomId), m_start(start), m_end(end),
      m_requestId(newClosedTimeRequestId()) {}

QString ClosedTimeDraft::venueName() const {
    return value(m_venue, QStringLiteral("name"));
}

// setReason() has already trimmed the text, so a reason of spaces alone is empty here and is
// refused.
QList<std::pair<QString, QJsonValue>> ClosedTimeDraft::bodyFields() const {
    if (m_reason.isEmpty()) {
        throw ValidationError(QStringLiteral("Yopish sababini yozing."));
    }
    return {
        {QStringLiteral("requestId"), m_requestId},
        {QStringLiteral("venueId"), value(m_venue, QStringLiteral("id"))},
        {QStringLiteral("roomId"), m_roomId},
        {QStringLiteral("start"), wireTime(m_start)},
        {QStringLiteral("end"), wireTime(m_end)},
        {QStringLiteral("calendarBlock"), true},
        {QStringLiteral("note"), m_reason},
    };
}

QJsonObject ClosedTimeDraft::body() const {
    return fieldsObject(bodyFields());
}

// --- Saving ------------------------------------------------------------------------

namespace {

// The keys of a body, in the order they are sent.
QStringList keysOf(const QList<std::pair<QString, QJsonValue>>& fields) {
    QStringList keys;
    for (const auto& [key, value] : fields) {
        keys << key;
    }
    return keys;
}

} // namespace

// A draft that fails its checks raises before anything is sent. Any failure of the call is passed
// on as an exception, so true is the one value ever returned. The root must outlive the call.
QCoro::Task<bool> saveOwnerBooking(OwnerMobile& root, const OwnerBookingDraft& draft) {
    // The body is read before the first suspension: the dialog may be gone
    // when the answer arrives.
    QJsonObject body = draft.body();
    // bodyFields() runs a second time for the order alone; the draft has not changed since, so its
    // keys match the body's.
    QStringList order = keysOf(draft.bodyFields());
    QString path = servicePath::bookings();
    QString method = QStringLiteral("POST");
    co_await root.call(std::move(path), std::move(body), std::move(method),
                       OwnerMobile::kCallTimeout, std::move(order));
    co_return true;
}

QCoro::Task<bool> saveClosedTime(OwnerMobile& root, const ClosedTimeDraft& draft) {
    QJsonObject body = draft.body();
    QStringList order = keysOf(draft.bodyFields());
    QString path = servicePath::bookings();
    QString method = QStringLiteral("POST");
    co_await root.call(std::move(path), std::move(body), std::move(method),
                       OwnerMobile::kCallTimeout, std::move(order));
    co_return true;
}

QCoro::Task<> afterCalendarSave(OwnerMobile& root, OwnerCalendar& calendar) {
    // Done before the first suspension, so the calendar is not touched again once the reload is
    // running.
    calendar.clearSelection();
    // The root is captured by reference and has to live until the reload ends.
    std::function<QCoro::Task<>()> reload = [&root]() -> QCoro::Task<> { co_await root.reload(); };
    co_await root.run(std::move(reload));
}
