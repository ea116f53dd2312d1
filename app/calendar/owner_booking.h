#pragma once

#include "workspace/booking_vocabulary.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class OwnerMobile;
class OwnerCalendar;

// A venue's own bookings ("Bronlash") and closed times ("Vaqtni yopish") made
// from the selected interval of the booking calendar: the draft behind each
// dialog, its sums, its checks and the request body. The dialogs show what
// these classes answer and hand the typed texts back.
//
// Times are Tashkent times (see core/formatting.h).

// A sum of money as the screens show it (the root's `amount`).
using AmountText = std::function<QString(double)>;

// The highest sum an owner booking may carry, in so‘m.
inline constexpr qint64 kMaxOwnerTotal = 1000000000;
// The most of one dish a booking may order.
inline constexpr int kMaxDishQuantity = 100;

// The calendar day as "2026-03-01".
QString operationsDay(const QDateTime& day);

// A Tashkent time as the service reads it: the instant in UTC with
// milliseconds and "Z" (12:00 in Tashkent → "…T07:00:00.000Z").
QString wireTime(const QDateTime& tashkent);

// "<dateText> – <dateText>".
QString intervalText(const QDateTime& start, const QDateTime& end);

// The price of one night on `day` ("2026-03-01"): the "price" of the room's
// first date rate with "from" ≤ day ≤ "to", else the room's "price".
double nightPrice(const QJsonObject& room, const QString& day);

// The sum preset in a new owner booking: the nights' prices for venues let by
// the night, the room's price times the hours (fractions count) for clubs,
// the room's price otherwise; rounded to a whole number.
qint64 initialTotal(const QJsonObject& room, const QString& scope, const QDateTime& start,
                    const QDateTime& end);

// The 12 % income-tax estimate is offered only for a "dacha" stay that starts
// and ends in 2026.
bool taxOffered(const QString& scope, const QDateTime& start, const QDateTime& end);

// round(total × 0.12), halves away from zero.
qint64 taxEstimate(double total);

// A field read as a whole number: a JSON number (fraction dropped) or a text
// of a whole number; none otherwise.
std::optional<qint64> wholeNumber(const QJsonValue& field);

// Request ids, drawn from the system's cryptographically secure generator:
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" for an owner booking, 36 hex digits
// for a closed time; lowercase.
QString newOwnerBookingRequestId();
QString newClosedTimeRequestId();

// Menu quantities by item id, remembering the order in which the items were
// first ordered.
class DishQuantities {
public:
    int quantity(const QString& itemId) const { return m_quantities.value(itemId, 0); }
    void set(const QString& itemId, int quantity);
    // {"id", "quantity"} of every item with a quantity above 0, in that order.
    QJsonArray items() const;
    bool operator==(const DishQuantities&) const = default;

private:
    QHash<QString, int> m_quantities;
    QStringList m_order;
};

// Σ quantity × whole part of "price" over the menu; a price beyond ±9e15
// counts as 0 and the sum stays within ±9e15.
qint64 menuSubtotal(const QList<QJsonObject>& menu, const DishQuantities& quantities);

// One field of the "Menyu" dialog.
struct DishField {
    QString itemId;
    QString label;  // "<name> · <price> <currency>"
    QString preset; // the quantity, "0" when none
};

// The "Menyu" dialog while it is open: a copy of the quantities and the
// subtotal when it opened.
struct MenuEdit {
    DishQuantities quantities;
    qint64 subtotalAtOpening = 0;
};

// The "Bronlash" dialog's draft. Made once per opened dialog; its request id
// stays the same for every attempt to save it.
class OwnerBookingDraft {
public:
    // `venue` is the calendar's venue, `scope` the workspace's management type.
    OwnerBookingDraft(const QJsonObject& venue, const QString& roomId, const QDateTime& start,
                      const QDateTime& end, const QString& scope);

    QString requestId() const { return m_requestId; }
    const QJsonObject& venue() const { return m_venue; }
    QString roomId() const { return m_roomId; }
    QJsonObject room() const;
    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }

    // The heading lines: the venue's name and the interval.
    QString venueName() const;
    QString interval() const { return intervalText(m_start, m_end); }

    // "total", "receivedDeposit", "firstName", "lastName", "phone", "note".
    const QJsonObject& draft() const { return m_draft; }
    QString text(const QString& key) const;
    void setText(const QString& key, const QString& text);

    // Raised whenever the total is recomputed, so "Jami summa (so‘m)" shows it.
    int totalRevision() const { return m_totalRevision; }

    // "Qolgan summa": total − deposit (both read as numbers), at least 0.
    double remaining() const;
    QString remainingText(const Translate& t, const AmountText& amount) const;

    bool taxOffered() const { return m_taxOffered; }
    bool taxChosen() const { return m_taxChosen; }
    void setTaxChosen(bool chosen) { m_taxChosen = chosen; }
    qint64 taxEstimate() const;
    // "Daromad solig‘i taxmini (12%) · <amount>"; "" unless offered and chosen.
    QString taxText(const Translate& t, const AmountText& amount) const;

    // The menu of a teahouse; empty for every other venue.
    const QList<QJsonObject>& menu() const { return m_menu; }
    const DishQuantities& quantities() const { return m_quantities; }
    qint64 subtotal() const { return menuSubtotal(m_menu, m_quantities); }
    // "Menyu", or "Menyu · <amount of the subtotal>".
    QString menuButtonText(const Translate& t, const AmountText& amount) const;

    MenuEdit beginMenu() const { return {m_quantities, subtotal()}; }
    QList<DishField> menuFields(const QString& currency) const;
    // Saves the "Menyu" dialog: `typed` holds the text of each field by item
    // id (missing or unreadable: 0). Raises ValidationError "Taom yoki miqdor
    // noto‘g‘ri" when a quantity is above 100; otherwise the quantities are
    // taken and the total moves by the change of the subtotal, held within
    // 0 … 1 000 000 000.
    void saveMenu(const MenuEdit& edit, const QHash<QString, QString>& typed);

    // The request body, in the order the service documents; raises
    // ValidationError when the total or the deposit is not acceptable.
    QList<std::pair<QString, QJsonValue>> bodyFields() const;
    QJsonObject body() const;

private:
    QJsonObject m_venue;
    QString m_roomId;
    QDateTime m_start;
    QDateTime m_end;
    QString m_requestId;
    QJsonObject m_draft;
    QList<QJsonObject> m_menu;
    DishQuantities m_quantities;
    int m_totalRevision = 0;
    bool m_taxOffered = false;
    bool m_taxChosen = false;
};

// The "Vaqtni yopish" dialog's draft, one per opened dialog.
class ClosedTimeDraft {
public:
    ClosedTimeDraft(const QJsonObject& venue, const QString& roomId, const QDateTime& start,
                    const QDateTime& end);

    QString requestId() const { return m_requestId; }
    QString venueName() const;
    QString interval() const { return intervalText(m_start, m_end); }

    QString reason() const { return m_reason; }
    // Kept trimmed as the user types.
    void setReason(const QString& text) { m_reason = text.trimmed(); }

    // Raises ValidationError "Yopish sababini yozing." without a reason.
    QList<std::pair<QString, QJsonValue>> bodyFields() const;
    QJsonObject body() const;

private:
    QJsonObject m_venue;
    QString m_roomId;
    QDateTime m_start;
    QDateTime m_end;
    QString m_requestId;
    QString m_reason;
};

// The saves of the two dialogs: POST "bookings" with the draft's body. A
// validation failure or a refusal is raised for the dialog to show; true when
// the service took it.
QCoro::Task<bool> saveOwnerBooking(OwnerMobile& root, const OwnerBookingDraft& draft);
QCoro::Task<bool> saveClosedTime(OwnerMobile& root, const ClosedTimeDraft& draft);

// After either dialog closed with success: the calendar forgets its selection
// and the dashboard is reloaded inside the root's `run`.
QCoro::Task<> afterCalendarSave(OwnerMobile& root, OwnerCalendar& calendar);
