/*
 * Turns a booking's JSON record into display blocks and into the PATCH requests that change it.
 * bookingDetails appends blocks in drawing order, and its buttons carry an argument that
 * changeBookingPlan takes as a status target or FrontDeskDraft as an action. The plan tells
 * whether a target is sent directly, after a question or after a form; the draft classes hold what
 * a dialog edits until request() builds the message. Nothing here sends a request or alters the
 * caller's booking. A record without an id or an unsuitable target ends in refuse.
 */
#include "workspace/booking_details.h"

#include "core/api.h"
#include "core/formatting.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

const QString kDot = QStringLiteral(" · ");

// Latin-1 decoding is enough because the field names passed here are plain ASCII. Texts with
// letters such as ‘ or « must stay in QStringLiteral.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

DetailBlock textBlock(DetailPart part, QString text,
                      DetailBlock::Style style = DetailBlock::Style::Body) {
    DetailBlock block;
    block.part = part;
    block.kind = DetailBlock::Kind::Text;
    block.style = style;
    block.text = std::move(text);
    return block;
}

DetailBlock gapBlock(DetailPart part, int gap) {
    DetailBlock block;
    block.part = part;
    block.kind = DetailBlock::Kind::Gap;
    block.gap = gap;
    return block;
}

DetailBlock buttonBlock(DetailPart part, QList<DetailButton> buttons) {
    DetailBlock block;
    block.part = part;
    block.kind = DetailBlock::Kind::Buttons;
    block.buttons = std::move(buttons);
    return block;
}

// dateText of the Tashkent time in booking[field].
QString timeOf(const QJsonObject& booking, const QString& field) {
    return dateText(bookingDate(booking, field));
}

// A missing or unreadable time counts as not later. The comparison is strict, so a time equal to
// `now` is not later either.
bool laterThan(const QJsonObject& booking, const QString& field, const QDateTime& now) {
    const std::optional<QDateTime> time = bookingDate(booking, field);
    return time && *time > now;
}

// "15.00" and "2" of an item's number-or-text field read as a number.
double itemNumber(const QJsonObject& item, const QString& field) {
    return number(item, field);
}

// The common exit for input that no request can be built from. Being noreturn, it lets callers go
// on after the check without an else branch.
[[noreturn]] void refuse() {
    throw ValidationError(api::genericActionFailure());
}

// Keeps "no text" and "empty text" apart in the body: an empty optional becomes JSON null, while
// an optional holding "" becomes the string "".
QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString DetailsContext::amount(double sum) const {
    return formattedNumber(sum) + QLatin1Char(' ') + currency;
}

// The order of the checks matters: an inactive booking hides even an answer already given, and
// only a review object counts as an answer. With accepted ["a"], wish "a" reads as accepted and
// wish "b" as declined, since a refusal is stored only as absence from the list.
QString wishState(const QJsonObject& booking, const QString& wishId) {
    if (!active(booking)) {
        return QStringLiteral("Bron faol emas");
    }
    const QJsonValue review = booking.value(key("preparationReview"));
    if (!review.isObject()) {
        return QStringLiteral("Javob kutilmoqda");
    }
    if (texts(review.toObject(), key("accepted")).contains(wishId)) {
        return QStringLiteral("Qabul qilindi");
    }
    return QStringLiteral("Bajara olmaymiz");
}

QString isoDateText(const QString& iso) {
    // The text is wrapped in a one-field record so that it goes through the same bookingDate
    // parsing and Tashkent conversion as a booking's own fields.
    return dateText(bookingDate(QJsonObject{{key("at"), iso}}, key("at")));
}

QString customerHistoryKey(const QJsonObject& booking) {
    // Reads the id with value, not bookingId, so drawing the details of a record without an id
    // does not throw here.
    return QStringLiteral("customer-history-") + value(booking, key("id"));
}

// Works in one pass over the record, and the order of the append calls is the order on screen.
// Moving a section therefore moves it in the interface. Most sections test their own field first
// and add nothing when it is missing.
QList<DetailBlock> bookingDetails(const QJsonObject& booking, const DetailsContext& c) {
    const Translate& t = c.t;
    // A calendar block is a closed time, not a customer's booking. It gets no guest count, no
    // owner mark and no total, and its cancellation is worded as reopening the calendar.
    const bool block = calendarBlock(booking);
    const QString source = value(booking, key("source"));
    const QJsonObject manual = record(booking.value(key("manual")));
    QList<DetailBlock> blocks;

    // Where and when.
    blocks.append(textBlock(DetailPart::VenueName, value(booking, key("venueName")),
                            DetailBlock::Style::LargeTitle));
    blocks.append(textBlock(DetailPart::Room, roomText(booking, c.scope, t)));
    blocks.append(textBlock(DetailPart::Dates, timeOf(booking, key("start")) +
                                                   QStringLiteral(" – ") +
                                                   timeOf(booking, key("end"))));
    if (isSet(booking, key("extendedAt"))) {
        // Shown as written in every language.
        QString text = QStringLiteral("+1 soat qo‘shildi");
        // The amount is optional, so an extension without one shows only the text about the added
        // hour.
        if (isSet(booking, key("extensionAmount"))) {
            text += kDot + c.amount(number(booking, key("extensionAmount")));
        }
        blocks.append(textBlock(DetailPart::Extension, text));
    }

    // State.
    QString status = statusLabel(booking, t);
    if (!block) {
        if (source == QLatin1String("owner")) {
            status += kDot + t(QStringLiteral("Eganing broni"));
        } else {
            // The guest count is read as a number and then turned back into text, so a count
            // stored as text or as a number takes the same path. With 4 guests the line ends in
            // "4" and the translated "kishi".
            status += kDot + textForm(QJsonValue(number(booking, key("guests")))) +
                      QLatin1Char(' ') + t(QStringLiteral("kishi"));
        }
    }
    blocks.append(textBlock(DetailPart::StatusLine, status));
    if (flag(booking, key("channelConflict"))) {
        blocks.append(textBlock(DetailPart::ChannelConflict,
                                t(QStringLiteral("Bandliklar ustma-ust tushdi")),
                                DetailBlock::Style::Error));
    }
    if (isSet(booking, key("checkedInAt"))) {
        blocks.append(textBlock(DetailPart::CheckedIn, t(QStringLiteral("Mehmon keldi")) + kDot +
                                                           timeOf(booking, key("checkedInAt"))));
    }
    if (isSet(booking, key("checkedOutAt"))) {
        blocks.append(textBlock(DetailPart::CheckedOut, t(QStringLiteral("Mehmon chiqdi")) + kDot +
                                                            timeOf(booking, key("checkedOutAt"))));
    }
    const QString operationsNote = value(booking, key("operationsNote"));
    if (!operationsNote.isEmpty()) {
        blocks.append(
            textBlock(DetailPart::OperationsNote,
                      t(QStringLiteral("Ichki izoh")) + QStringLiteral(": ") + operationsNote));
    }

    // The front desk.
    const QStringList frontDesk = texts(booking, key("frontDeskActions"));
    const bool canEditNote = flag(booking, key("canEditOperationsNote"));
    // The right to edit the note is a flag of its own and not an entry of the action list, so
    // either one alone is enough to start the row.
    if (!frontDesk.isEmpty() || canEditNote) {
        QList<DetailButton> buttons;
        for (const QString& action : frontDesk) {
            if (action == QLatin1String("check-in")) {
                buttons.append({t(QStringLiteral("Kelishni belgilash")), DetailIcon::Arrival, true,
                                BookingAction::FrontDesk, action});
            } else if (action == QLatin1String("check-out")) {
                buttons.append({t(QStringLiteral("Chiqishni belgilash")), DetailIcon::Departure,
                                true, BookingAction::FrontDesk, action});
            }
        }
        // The note button comes after the listed actions. Its argument "note" is one of the three
        // actions FrontDeskDraft accepts; another word would make that constructor throw.
        if (canEditNote) {
            buttons.append({t(QStringLiteral("Ichki izoh")), DetailIcon::Note, false,
                            BookingAction::FrontDesk, QStringLiteral("note")});
        }
        // Entries other than arrival and departure give no button; a row
        // without any is left out.
        if (!buttons.isEmpty()) {
            blocks.append(buttonBlock(DetailPart::FrontDeskButtons, buttons));
        }
    }

    // Times of the booking's course.
    if (isSet(booking, key("confirmationDeadline"))) {
        blocks.append(
            textBlock(DetailPart::Deadline, t(QStringLiteral("Tasdiqlash muddati")) + kDot +
                                                timeOf(booking, key("confirmationDeadline"))));
    }
    // The line announces a moment still to come, so it disappears once that time is reached. With
    // the limit at 18:00 it is shown at 17:59 and is gone at 18:00 sharp.
    if (isSet(booking, key("manualCompletionAt")) &&
        laterThan(booking, key("manualCompletionAt"), c.now)) {
        blocks.append(textBlock(DetailPart::ManualCompletion,
                                t(QStringLiteral("Qo‘lda yakunlash mumkin")) + kDot +
                                    timeOf(booking, key("manualCompletionAt"))));
    }
    if (isSet(booking, key("completedAt"))) {
        // Only the exact word "automatic" selects the automatic label; a missing or different
        // method is shown as manual.
        const bool automatic =
            value(booking, key("completionMethod")) == QLatin1String("automatic");
        blocks.append(
            textBlock(DetailPart::Completed,
                      t(automatic ? QStringLiteral("Avtomatik") : QStringLiteral("Qo‘lda")) + kDot +
                          timeOf(booking, key("completedAt"))));
    }
    if (isSet(booking, key("cancelledAt"))) {
        blocks.append(textBlock(DetailPart::Cancelled, t(QStringLiteral("Bekor qilingan")) + kDot +
                                                           timeOf(booking, key("cancelledAt"))));
    }
    // The deposit is a nested record, and of its states only "refunded" gives a line here.
    if (value(record(booking.value(key("deposit"))), key("status")) == QLatin1String("refunded")) {
        blocks.append(textBlock(DetailPart::DepositRefunded,
                                t(QStringLiteral("Zaklad hisobga qaytarildi."))));
    }
    const QString groupName = value(booking, key("groupName"));
    if (!groupName.isEmpty()) {
        blocks.append(textBlock(DetailPart::GroupName, groupName));
    }
    if (flag(booking, key("canReadCustomerHistory"))) {
        // This block has no text of its own. It carries just the key built from the booking id,
        // which tells the history of one booking from that of another.
        DetailBlock history;
        history.part = DetailPart::CustomerHistory;
        history.kind = DetailBlock::Kind::CustomerHistory;
        history.key = customerHistoryKey(booking);
        blocks.append(history);
    }

    // What was ordered and said.
    for (const QJsonObject& item : records(booking.value(key("items")))) {
        // The price is printed as the item holds it and is not multiplied by the quantity.
        // Quantity and unit are shown as their field text, while the price is read as a number
        // first so that "15.00" and 15 are formatted alike.
        blocks.append(textBlock(DetailPart::Item,
                                value(item, key("name")) + kDot + value(item, key("quantity")) +
                                    QLatin1Char(' ') + value(item, key("unit")) + kDot +
                                    formattedNumber(itemNumber(item, key("price"))) +
                                    QLatin1Char(' ') + c.currency));
    }
    const QString note = value(booking, key("note"));
    if (!note.isEmpty()) {
        blocks.append(textBlock(DetailPart::Note, note));
    }

    // The customer's wishes; their heading and states are shown as written.
    const QList<QJsonObject> wishes = records(booking.value(key("preparation")));
    // Gap, heading, wishes and the review button stand or fall together: without wishes the button
    // is left out even when canReviewPreparation is set.
    if (!wishes.isEmpty()) {
        blocks.append(gapBlock(DetailPart::PreparationGap, 10));
        blocks.append(textBlock(DetailPart::PreparationHeading,
                                QStringLiteral("Kelishdan oldingi istaklar"),
                                DetailBlock::Style::Heading));
        for (const QJsonObject& wish : wishes) {
            blocks.append(
                textBlock(DetailPart::Wish, value(wish, key("label")) + kDot +
                                                wishState(booking, value(wish, key("id")))));
        }
        if (flag(booking, key("canReviewPreparation"))) {
            blocks.append(
                buttonBlock(DetailPart::ReviewButton,
                            {{t(QStringLiteral("Istaklarga javob berish")), DetailIcon::Checklist,
                              false, BookingAction::ReviewPreparation, QString()}}));
        }
    }

    // The customer of a booking the venue entered.
    if (!manual.isEmpty()) {
        QStringList names;
        for (const char* field : {"firstName", "lastName"}) {
            const QString name = value(manual, key(field));
            if (!name.isEmpty()) {
                names.append(name);
            }
        }
        // Empty parts were dropped before the join, so a lone last name gets no leading space and
        // two empty names give no line at all.
        if (!names.isEmpty()) {
            blocks.append(textBlock(DetailPart::CustomerName, names.join(QLatin1Char(' '))));
        }
        const QString phone = value(manual, key("phone"));
        if (!phone.isEmpty()) {
            blocks.append(textBlock(DetailPart::CustomerPhone, phone));
        }
        // Deposit and remaining sum are shown for every booking with manual data, without a test
        // for their fields. The tax estimate below appears only if its key is present, and a
        // present estimate of 0 is still shown.
        blocks.append(textBlock(DetailPart::ReceivedDeposit,
                                t(QStringLiteral("Olingan zaklad (so‘m)")) + kDot +
                                    c.amount(number(manual, key("receivedDeposit")))));
        blocks.append(
            textBlock(DetailPart::Remaining, t(QStringLiteral("Qolgan summa")) + kDot +
                                                 c.amount(number(manual, key("remaining")))));
        if (manual.contains(key("taxEstimate"))) {
            blocks.append(textBlock(DetailPart::TaxEstimate,
                                    t(QStringLiteral("Daromad solig‘i taxmini (12%)")) + kDot +
                                        c.amount(number(manual, key("taxEstimate")))));
        }
    }
    // Three cases: a calendar block never shows a total, an owner's booking shows one only with
    // manual data, and a booking from any other source always does.
    if (!block && (source != QLatin1String("owner") || !manual.isEmpty())) {
        blocks.append(textBlock(DetailPart::Total, c.amount(bookingTotal(booking)),
                                DetailBlock::Style::MediumTitle));
    }

    // Actions.
    if (flag(booking, key("canMarkNoShow"))) {
        // The label names the change the button would make, not the present state. noShowDialog
        // tests the same noShowAt field, so button and dialog agree for the same record.
        const bool marked = isSet(booking, key("noShowAt"));
        blocks.append(
            buttonBlock(DetailPart::NoShowButton,
                        {{t(marked ? QStringLiteral("Belgini olib tashlash")
                                   : QStringLiteral("Kelmadi deb belgilash")),
                          DetailIcon::PersonOff, false, BookingAction::MarkNoShow, QString()}}));
    }
    QList<DetailButton> statusButtons;
    // The offered targets depend on the time in the context. changeBookingPlan asks statusTargets
    // again with the time it is given, so a button drawn earlier can be refused when pressed
    // later.
    for (const QString& target : statusTargets(booking, c.now)) {
        DetailButton button;
        // Cancelling a calendar block frees the closed time, hence the separate label; the target
        // stays `cancelled`.
        button.label = block && target == bookingStatus::cancelled
                           ? t(QStringLiteral("Kalendarni qayta ochish"))
                           : t(statusActionLabel(target));
        if (target == bookingStatus::reschedule) {
            button.icon = DetailIcon::Clock;
        } else if (target == bookingStatus::cancelled || target == bookingStatus::rejected) {
            button.icon = DetailIcon::Cross;
        } else {
            button.icon = DetailIcon::Check;
        }
        // Confirmation is the one status button drawn filled, which sets it apart from the others
        // in the row.
        button.filled = target == bookingStatus::confirmed;
        button.action = BookingAction::ChangeBooking;
        button.argument = target;
        statusButtons.append(button);
    }
    // The gap belongs to the row, so no empty space is left at the bottom when no target is
    // offered.
    if (!statusButtons.isEmpty()) {
        blocks.append(gapBlock(DetailPart::StatusGap, 12));
        blocks.append(buttonBlock(DetailPart::StatusButtons, statusButtons));
    }
    return blocks;
}

// --- Requests ---------------------------------------------------------------------------

QString bookingId(const QJsonObject& booking) {
    // Checked before any path is built, because the id becomes part of the path.
    const QString id = value(booking, key("id"));
    if (id.isEmpty()) {
        refuse();
    }
    return id;
}

// Sorts a target into one of three ways of carrying it out. The check against statusTargets comes
// first, so the branches below see only targets that are offered at `tashkentNow`.
ChangeBookingPlan changeBookingPlan(const QJsonObject& booking, const QString& target,
                                    const QDateTime& tashkentNow, const Translate& t) {
    if (!statusTargets(booking, tashkentNow).contains(target)) {
        refuse();
    }
    const bool block = calendarBlock(booking);
    ChangeBookingPlan plan;
    if (target == bookingStatus::confirmed) {
        plan.kind = ChangeBookingPlan::Kind::Direct;
        return plan;
    }
    // `cancelled` goes two ways: for a calendar block a yes/no question is enough, while for an
    // ordinary booking it falls through to the form, which also asks who wanted the cancellation.
    if (target == bookingStatus::completed || target == bookingStatus::rejected ||
        (target == bookingStatus::cancelled && block)) {
        plan.kind = ChangeBookingPlan::Kind::Confirmation;
        plan.title = t(block ? QStringLiteral("Kalendarni qayta ochish")
                             : QStringLiteral("Amalni tasdiqlang"));
        plan.text = t(block ? QStringLiteral("Tanlangan vaqtni bron uchun ochasizmi?")
                            : QStringLiteral("Bron holatini o‘zgartirasizmi?"));
        plan.saveLabel = t(QStringLiteral("Saqlash"));
        return plan;
    }
    plan.kind = ChangeBookingPlan::Kind::Form;
    // False here means the form is for a status change and needs no new date or time.
    // BookingChangeDraft derives its own flag from the target by the same comparison.
    plan.reschedule = target == bookingStatus::reschedule;
    plan.title = t(statusActionLabel(target));
    plan.saveLabel = t(QStringLiteral("Saqlash"));
    return plan;
}

BookingRequest statusChangeRequest(const QJsonObject& booking, const QString& target) {
    // Rescheduling is refused because it has its own path and needs a start time that this body
    // lacks. The test covers only the kind of target, not whether it is offered now; that is the
    // task of changeBookingPlan.
    if (!isStatusActionTarget(target) || target == bookingStatus::reschedule) {
        refuse();
    }
    return {QStringLiteral("PATCH"), servicePath::bookingStatus(bookingId(booking)),
            QJsonObject{{key("status"), target}}};
}

// The first text of each pair is the key that setInitiator takes, the second is the label.
// Changing the key "customer" here without changing setInitiator and request would turn that
// choice into "venue".
Options initiatorOptions() {
    return {
        {QStringLiteral("venue"), QStringLiteral("Joy egasi")},
        {QStringLiteral("customer"), QStringLiteral("Mijoz · administrator tekshiradi")},
    };
}

QString rescheduleInstant(const QDate& date, const QTime& time) {
    // Rebuilding the time from hour and minute drops seconds and milliseconds. Tashkent is five
    // hours ahead of UTC, so 10 May 03:30 becomes "…-05-09T22:30:00.000Z": the date can move back
    // a day. The quoted T and Z in the pattern are literal letters.
    const QDateTime utc = utcFromTashkent(tashkentTime(date, QTime(time.hour(), time.minute())));
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

BookingChangeDraft::BookingChangeDraft(const QJsonObject& booking, const QString& target,
                                       const QDateTime& tashkentNow)
    : m_booking(booking), m_reschedule(target == bookingStatus::reschedule) {
    // Only these two targets have a form. Refusing the rest here lets request() treat "not a
    // reschedule" as a cancellation.
    if (!m_reschedule && target != bookingStatus::cancelled) {
        refuse();
    }
    // Date and time come from one moment, so they cannot fall on different days. A start at
    // 14:30:45 gives a working time of 14:30, which is also what the button shows and the request
    // sends.
    const QDateTime start = bookingDate(booking, key("start")).value_or(tashkentNow);
    m_date = start.date();
    m_time = QTime(start.time().hour(), start.time().minute());
}

void BookingChangeDraft::setDate(const QDate& date) {
    // An invalid date is ignored and the last good one kept, so startInstant always has the
    // booking's or a chosen date to work with. setTime does the same.
    if (date.isValid()) {
        m_date = date;
    }
}

void BookingChangeDraft::setTime(const QTime& time) {
    if (time.isValid()) {
        m_time = QTime(time.hour(), time.minute());
    }
}

void BookingChangeDraft::setInitiator(const QString& initiator) {
    // Normalising here leaves just two possible values, so request() can reduce the initiator to
    // one boolean.
    m_initiator = initiator == QLatin1String("customer") ? initiator : QStringLiteral("venue");
}

QString BookingChangeDraft::dateButtonText(const Translate& t) const {
    // The working values are already Tashkent clock digits. Labelling them UTC keeps them as they
    // are, whereas the device's local zone could shift a time that falls into a daylight-saving
    // gap.
    return t(QStringLiteral("Yangi sana")) + kDot + dayText(QDateTime(m_date, m_time, Qt::UTC));
}

QString BookingChangeDraft::timeButtonText(const Translate& t) const {
    return t(QStringLiteral("Yangi vaqt (Toshkent)")) + kDot +
           timeText(QDateTime(m_date, m_time, Qt::UTC));
}

QString BookingChangeDraft::startInstant() const {
    return rescheduleInstant(m_date, m_time);
}

// Reads the working values at the moment of the call, so it has to be called after the last edit.
// Both bodies carry requestedByCustomer as a boolean; the date and time are sent only for a
// reschedule.
BookingRequest BookingChangeDraft::request() const {
    const QString id = bookingId(m_booking);
    const bool byCustomer = m_initiator == QLatin1String("customer");
    if (m_reschedule) {
        return {
            QStringLiteral("PATCH"), servicePath::bookingReschedule(id),
            QJsonObject{{key("start"), startInstant()}, {key("requestedByCustomer"), byCustomer}}};
    }
    return {QStringLiteral("PATCH"), servicePath::bookingStatus(id),
            QJsonObject{{key("status"), bookingStatus::cancelled},
                        {key("requestedByCustomer"), byCustomer}}};
}

// --- markNoShow ---------------------------------------------------------------------------

NoShowDialog noShowDialog(const QJsonObject& booking, const Translate& t) {
    NoShowDialog dialog;
    // The request names the wanted state instead of asking for a toggle: without noShowAt it sends
    // true, with it false. Sending the same request twice thus asks for the same result.
    dialog.set = !isSet(booking, key("noShowAt"));
    dialog.title = t(dialog.set ? QStringLiteral("Kelmadi deb belgilash")
                                : QStringLiteral("Belgini olib tashlash"));
    dialog.question = t(dialog.set ? QStringLiteral("Mijoz bron qilingan vaqtda kelmadimi?")
                                   : QStringLiteral("Kelmaganlik belgisi olib tashlansinmi?"));
    dialog.startText = timeOf(booking, key("start"));
    dialog.saveLabel = t(QStringLiteral("Tasdiqlash"));
    // The request is built along with the texts, so a record without an id throws when the dialog
    // is prepared, not when it is saved.
    dialog.request = {QStringLiteral("PATCH"), servicePath::bookingNoShow(bookingId(booking)),
                      QJsonObject{{key("noShow"), dialog.set}}};
    return dialog;
}

// --- reviewPreparation ----------------------------------------------------------------------

PreparationAnswer::PreparationAnswer(const QJsonObject& booking)
    : m_booking(booking), m_wishes(records(booking.value(key("preparation")))) {
    const QJsonValue review = booking.value(key("preparationReview"));
    // Without an earlier answer the working set starts empty, so no wish is ticked. Repeated ids
    // are taken once, which keeps the set free of duplicates from the start.
    if (review.isObject()) {
        for (const QString& id : texts(review.toObject(), key("accepted"))) {
            if (!m_accepted.contains(id)) {
                m_accepted.append(id);
            }
        }
    }
}

QString PreparationAnswer::title(const Translate& t) {
    return t(QStringLiteral("Istaklarga javob berish"));
}

QString PreparationAnswer::saveLabel(const Translate& t) {
    return t(QStringLiteral("Javob yuborish"));
}

QString PreparationAnswer::hint() {
    return QStringLiteral("Bajara oladigan istaklarni belgilang. Belgilanmaganlariga "
                          "«Bajara olmaymiz» javobi yuboriladi.");
}

void PreparationAnswer::setAccepted(const QString& wishId, bool accepted) {
    if (accepted) {
        // Ticking a wish twice must not send its id twice. A newly ticked id goes to the end, so
        // the set follows the order of ticking and not that of the wishes.
        if (!m_accepted.contains(wishId)) {
            m_accepted.append(wishId);
        }
    } else {
        m_accepted.removeAll(wishId);
    }
}

BookingRequest PreparationAnswer::request() const {
    return {QStringLiteral("PATCH"), servicePath::bookingPreparation(bookingId(m_booking)),
            QJsonObject{{key("accepted"), QJsonArray::fromStringList(m_accepted)}}};
}

// --- frontDeskAction --------------------------------------------------------------------------

FrontDeskDraft::FrontDeskDraft(const QJsonObject& booking, const QString& action)
    : m_booking(booking), m_action(action) {
    // With the action limited to three words here, title can treat whatever is neither "check-in"
    // nor "check-out" as the note.
    if (action != QLatin1String("check-in") && action != QLatin1String("check-out") &&
        action != QLatin1String("note")) {
        refuse();
    }
    const QJsonValue note = booking.value(key("operationsNote"));
    // A missing or null note leaves m_expected without a value, which is later sent as null. An
    // existing empty note is kept as "" and sent as such.
    if (!note.isUndefined() && !note.isNull()) {
        m_expected = textForm(note);
    }
    // Goes through setNote so that the starting text obeys the length limit too. m_expected stays
    // uncut: a stored note of 600 characters is edited as 500 but still reported in full as the
    // expected one.
    setNote(m_expected.value_or(QString()));
}

QString FrontDeskDraft::title(const Translate& t) const {
    if (m_action == QLatin1String("check-in")) {
        return t(QStringLiteral("Kelishni belgilash"));
    }
    if (m_action == QLatin1String("check-out")) {
        return t(QStringLiteral("Chiqishni belgilash"));
    }
    return t(QStringLiteral("Ichki izoh"));
}

QString FrontDeskDraft::confirmation(const Translate& t) const {
    if (m_action == QLatin1String("check-in")) {
        return t(QStringLiteral("Mehmon kelganini tasdiqlang."));
    }
    if (m_action == QLatin1String("check-out")) {
        return t(QStringLiteral("Mehmon chiqib ketganini tasdiqlang."));
    }
    return QString();
}

QString FrontDeskDraft::startText() const {
    return timeOf(m_booking, key("start"));
}

QString FrontDeskDraft::saveLabel(const Translate& t) const {
    return t(QStringLiteral("Saqlash"));
}

void FrontDeskDraft::setNote(const QString& note) {
    // `left` counts UTF-16 units, so a character outside the basic plane, such as most emoji, uses
    // up two of the 500. Shorter texts are returned unchanged.
    m_note = note.left(kOperationsNoteMaxLength);
}

BookingRequest FrontDeskDraft::request() const {
    QJsonObject body{{key("action"), m_action}};
    // Arrival and departure send the action alone, so they leave the note out even if setNote was
    // called. The note action sends the new text together with the one the editing started from.
    if (noteAction()) {
        body.insert(key("note"), m_note);
        body.insert(key("expectedNote"), optionalText(m_expected));
    }
    return {QStringLiteral("PATCH"), servicePath::bookingFrontDesk(bookingId(m_booking)), body};
}
