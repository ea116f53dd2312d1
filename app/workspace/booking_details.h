#pragma once

#include "workspace/booking_vocabulary.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// Everything the client knows about one booking, as an ordered list of blocks
// that the details pane and the "Bron tafsilotlari" dialog draw top to bottom,
// and the working values, requests and checks of every action on a booking.
// All texts here are final: translated where the interface translates them,
// and left as they are where it shows them as written.

// What the blocks need from the root state.
struct DetailsContext {
    Translate t;
    QString currency; // "so‘m" in the interface language
    QString scope;    // the workspace's management type
    QDateTime now;    // the present Tashkent time

    // formattedNumber + " " + currency.
    QString amount(double sum) const;
};

enum class DetailIcon { Arrival, Departure, Note, Checklist, PersonOff, Clock, Cross, Check };

// Which action a button starts; `argument` carries its front-desk action or
// status target.
enum class BookingAction { FrontDesk, ReviewPreparation, MarkNoShow, ChangeBooking };

struct DetailButton {
    QString label;
    DetailIcon icon = DetailIcon::Check;
    bool filled = false;
    BookingAction action = BookingAction::ChangeBooking;
    QString argument;
    bool operator==(const DetailButton&) const = default;
};

// The place of a block in the details, for the widgets that style by it and
// for tests.
enum class DetailPart {
    VenueName, // large title
    Room,
    Dates,
    Extension,
    StatusLine,
    ChannelConflict, // in the error colour
    CheckedIn,
    CheckedOut,
    OperationsNote,
    FrontDeskButtons,
    Deadline,
    ManualCompletion,
    Completed,
    Cancelled,
    DepositRefunded,
    GroupName,
    CustomerHistory, // the customer history block, keyed by `key`
    Item,
    Note,
    PreparationGap, // a gap of `gap`
    PreparationHeading,
    Wish,
    ReviewButton,
    CustomerName,
    CustomerPhone,
    ReceivedDeposit,
    Remaining,
    TaxEstimate,
    Total, // medium title
    NoShowButton,
    StatusGap, // a gap of `gap`
    StatusButtons,
};

struct DetailBlock {
    enum class Kind { Text, Gap, Buttons, CustomerHistory };
    enum class Style { Body, LargeTitle, MediumTitle, Error, Heading };

    DetailPart part = DetailPart::Room;
    Kind kind = Kind::Text;
    Style style = Style::Body;
    QString text;
    int gap = 0;
    QList<DetailButton> buttons;
    QString key;
};

// The blocks of a booking in order; blocks whose condition fails are left out.
QList<DetailBlock> bookingDetails(const QJsonObject& booking, const DetailsContext& context);

// The state of one wish: "Bron faol emas", "Javob kutilmoqda", "Qabul qilindi"
// or "Bajara olmaymiz" (shown as written).
QString wishState(const QJsonObject& booking, const QString& wishId);

// dateText of the Tashkent time of an ISO 8601 text ("—" when it is none): the
// date formatter the customer history block is given.
QString isoDateText(const QString& iso);

// "customer-history-" + the booking id.
QString customerHistoryKey(const QJsonObject& booking);

// --- Requests ----------------------------------------------------------------------

// One PATCH to a booking path, ready for `call`.
struct BookingRequest {
    QString method = QStringLiteral("PATCH");
    QString path;
    QJsonObject body;
};

// The booking's "id"; a ValidationError ("Amal bajarilmadi. Qayta urinib
// ko‘ring.") for a record without one, which no booking path can name.
QString bookingId(const QJsonObject& booking);

// --- changeBooking ---------------------------------------------------------------

// How a status target is carried out.
struct ChangeBookingPlan {
    enum class Kind {
        Direct,       // "confirmed": sent at once through `run`
        Confirmation, // a yes/no dialog, then sent through `run`
        Form,         // a dialog asking who initiated it (and, to reschedule, the new time)
    };
    Kind kind = Kind::Direct;
    bool reschedule = false;
    QString title;     // translated
    QString text;      // the question of a confirmation, translated
    QString saveLabel; // translated
};

// The plan for `target`. A target that is not offered on the booking now (see
// statusTargets) raises a ValidationError with the generic action failure.
ChangeBookingPlan changeBookingPlan(const QJsonObject& booking, const QString& target,
                                    const QDateTime& tashkentNow, const Translate& t);

// The status change {"status": target} (for a confirmation, a completion, a
// rejection or the reopening of a closed time).
BookingRequest statusChangeRequest(const QJsonObject& booking, const QString& target);

// Who asked for a cancellation or a new time.
Options initiatorOptions(); // "venue" Joy egasi, "customer" Mijoz · administrator tekshiradi

// The working values of the cancellation and reschedule dialog.
class BookingChangeDraft {
public:
    // The date and time start at the booking's Tashkent start, or `tashkentNow`
    // when it has none; the initiator at "venue".
    BookingChangeDraft(const QJsonObject& booking, const QString& target,
                       const QDateTime& tashkentNow);

    bool reschedule() const { return m_reschedule; }
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    QString initiator() const { return m_initiator; }
    void setDate(const QDate& date);
    void setTime(const QTime& time);
    // Any key but "customer" counts as the venue; none as "venue".
    void setInitiator(const QString& initiator);

    // "Yangi sana · dd.MM.yyyy" and "Yangi vaqt (Toshkent) · HH:mm".
    QString dateButtonText(const Translate& t) const;
    QString timeButtonText(const Translate& t) const;

    // The new start, the working date and time in Tashkent as a UTC instant:
    // "yyyy-MM-ddTHH:mm:00.000Z".
    QString startInstant() const;
    // PATCH "bookings/<id>/reschedule" {"start", "requestedByCustomer"}, or
    // PATCH "bookings/<id>/status" {"status": "cancelled", "requestedByCustomer"}.
    BookingRequest request() const;

private:
    QJsonObject m_booking;
    bool m_reschedule = false;
    QDate m_date;
    QTime m_time;
    QString m_initiator = QStringLiteral("venue");
};

// The UTC instant of a Tashkent wall-clock time, to the minute.
QString rescheduleInstant(const QDate& date, const QTime& time);

// --- markNoShow --------------------------------------------------------------------

struct NoShowDialog {
    bool set = true; // true: mark as a no-show; false: take the mark off
    QString title;
    QString question;
    QString startText; // dateText of the start
    QString saveLabel;
    BookingRequest request; // {"noShow": set}
};
NoShowDialog noShowDialog(const QJsonObject& booking, const Translate& t);

// --- reviewPreparation --------------------------------------------------------------

class PreparationAnswer {
public:
    // The working set starts as the accepted ids of the booking's answer.
    explicit PreparationAnswer(const QJsonObject& booking);

    static QString title(const Translate& t);     // "Istaklarga javob berish"
    static QString saveLabel(const Translate& t); // "Javob yuborish"
    static QString hint();                        // shown as written

    // The wishes (their "id" and "label"), in the booking's order.
    const QList<QJsonObject>& wishes() const { return m_wishes; }
    bool accepted(const QString& wishId) const { return m_accepted.contains(wishId); }
    void setAccepted(const QString& wishId, bool accepted);
    QStringList acceptedIds() const { return m_accepted; }

    // PATCH "bookings/<id>/preparation" {"accepted": the working set}.
    BookingRequest request() const;

private:
    QJsonObject m_booking;
    QList<QJsonObject> m_wishes;
    QStringList m_accepted;
};

// --- frontDeskAction ---------------------------------------------------------------

inline constexpr int kOperationsNoteMaxLength = 500;

class FrontDeskDraft {
public:
    // `action` is "check-in", "check-out" or "note"; any other raises a
    // ValidationError. The note starts as the booking's "operationsNote", which
    // is also kept as the note the dialog was opened with.
    FrontDeskDraft(const QJsonObject& booking, const QString& action);

    QString action() const { return m_action; }
    bool noteAction() const { return m_action == QLatin1String("note"); }
    QString title(const Translate& t) const;
    // "Mehmon kelganini tasdiqlang." / "Mehmon chiqib ketganini tasdiqlang.";
    // "" for the note.
    QString confirmation(const Translate& t) const;
    QString startText() const;
    QString saveLabel(const Translate& t) const; // "Saqlash"

    QString note() const { return m_note; }
    // Longer texts are cut at 500 characters, as the field itself does.
    void setNote(const QString& note);
    // The note as it was when the dialog opened; none when it had none.
    std::optional<QString> expectedNote() const { return m_expected; }

    // PATCH "bookings/<id>/front-desk" {"action"} or {"action": "note", "note",
    // "expectedNote"}.
    BookingRequest request() const;

private:
    QJsonObject m_booking;
    QString m_action;
    QString m_note;
    std::optional<QString> m_expected;
};
