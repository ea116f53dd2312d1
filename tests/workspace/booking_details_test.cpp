/*
 * Checks how a booking's JSON record becomes display blocks for a details view, and how a user's
 * choices become PATCH requests. Records are written as JSON text and parsed by a helper; the
 * resulting blocks are flattened to one text line each, so a whole view can be compared as a list
 * of strings. Translated labels show up in square brackets, and the current time is fixed and
 * passed in. Refused actions are caught and compared by their message. Most tests are
 * table-driven: a slot ending in _data fills rows, and its namesake runs once per row.
 */
#include "workspace/booking_details.h"

#include "core/api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Parses a fixture and aborts the whole run through qFatal on malformed text, so a typo in a
// fixture cannot pass for an empty record. The text must hold a JSON object: for a valid array,
// object() would give an empty object without complaint.
QJsonObject json(const char* text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError) {
        qFatal("fixture: %s", qPrintable(error.errorString()));
    }
    return document.object();
}

// Serves as the translate function. The brackets mark text that went through translation, so the
// expected lines tell "[Tasdiqlangan]", which was translated, from "+1 soat qo‘shildi", which was
// not. A label translated twice would show double brackets.
QString bracket(const QString& text) {
    return u'[' + text + u']';
}

// 12:00 on 10 March 2025 in Tashkent (07:00 UTC).
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

// The values fill DetailsContext by position, so their order must follow its fields. The currency
// text already has its brackets and is printed as it is. kNow holds the Tashkent clock reading
// under the UTC spec, so a UTC time from a record is moved five hours ahead before it is compared:
// a deadline of 07:30Z becomes 12:30 and is still ahead of 12:00.
DetailsContext context(const QString& scope = QStringLiteral("choyxona")) {
    return {bracket, QStringLiteral("[so‘m]"), scope, kNow};
}

// The enumerator's integer value is the index into the table, so the names must stay in the order
// of DetailPart. An enumerator inserted in the middle needs its name at the same place, or the
// later parts are printed under a neighbour's name.
QString partName(DetailPart part) {
    static const char* names[] = {
        "VenueName",
        "Room",
        "Dates",
        "Extension",
        "StatusLine",
        "ChannelConflict",
        "CheckedIn",
        "CheckedOut",
        "OperationsNote",
        "FrontDeskButtons",
        "Deadline",
        "ManualCompletion",
        "Completed",
        "Cancelled",
        "DepositRefunded",
        "GroupName",
        "CustomerHistory",
        "Item",
        "Note",
        "PreparationGap",
        "PreparationHeading",
        "Wish",
        "ReviewButton",
        "CustomerName",
        "CustomerPhone",
        "ReceivedDeposit",
        "Remaining",
        "TaxEstimate",
        "Total",
        "NoShowButton",
        "StatusGap",
        "StatusButtons",
    };
    return QString::fromLatin1(names[int(part)]);
}

// Indexed like the table in partName, so the order must follow DetailIcon: "person-off" has index
// 4 and belongs to the fifth enumerator.
QString iconName(DetailIcon icon) {
    static const char* names[] = {"arrival",    "departure", "note",  "checklist",
                                  "person-off", "clock",     "cross", "check"};
    return QString::fromLatin1(names[int(icon)]);
}

// One line per block: "Part: text", "Part: gap N", "Part: key" or
// "Part: label (icon, filled|outlined, argument) | …".
QStringList describe(const QList<DetailBlock>& blocks) {
    QStringList lines;
    for (const DetailBlock& block : blocks) {
        QString line = partName(block.part) + QStringLiteral(": ");
        // Prints just the field that belongs to the block's kind. The style is left out of the
        // line, which is why blockStyles compares it separately.
        switch (block.kind) {
        case DetailBlock::Kind::Text:
            line += block.text;
            break;
        case DetailBlock::Kind::Gap:
            line += QStringLiteral("gap %1").arg(block.gap);
            break;
        case DetailBlock::Kind::CustomerHistory:
            line += block.key;
            break;
        case DetailBlock::Kind::Buttons: {
            QStringList buttons;
            for (const DetailButton& b : block.buttons) {
                // The arg overload taking several strings fills the four places in one pass, so a
                // percent sign inside a label is not expanded again. An empty argument leaves a
                // bare comma before the bracket, as in "(checklist, outlined, )".
                buttons.append(
                    QStringLiteral("%1 (%2, %3, %4)")
                        .arg(b.label, iconName(b.icon),
                             b.filled ? QStringLiteral("filled") : QStringLiteral("outlined"),
                             b.argument));
            }
            line += buttons.join(QStringLiteral(" | "));
            break;
        }
        }
        lines.append(line);
    }
    return lines;
}

// Decodes the expected texts as UTF-8, since they hold characters beyond ASCII such as "·", "—"
// and "‘".
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Runs f and returns the message of a ValidationError. If nothing is thrown it returns "accepted",
// so a comparison with kGeneric fails with a readable value. Other exception types are not caught
// here and reach Qt Test.
template <typename F> QString refusal(F f) {
    try {
        f();
    } catch (const ValidationError& e) {
        return e.message;
    }
    return QStringLiteral("accepted");
}

// The text expected from the refused calls below. It is the same whether an id is absent, a target
// is not offered or a deadline has passed, so these tests do not tell the reasons apart.
const QString kGeneric = QString::fromUtf8("Amal bajarilmadi. Qayta urinib ko\u2018ring.");

} // namespace

// Holds no state of its own; the slots build what they need from fixtures and can run in any
// order. Qt Test finds the private slots through the meta-object and pairs a slot with its _data
// slot by name, so both must be renamed together.
class BookingDetailsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the other slots. With the local zone pinned to UTC, results do not
    // depend on the machine, and code that used local time instead of Tashkent time would show
    // 05:30 where 10:30 is expected.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void blocks_data() {
        // The column names and types must match the QFETCH calls in blocks(), which look the
        // values up by name at run time.
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("lines");

        // Fixes the order of the blocks. Times move five hours ahead: 05:30Z shows as 10:30.
        // finalTotal (350000) wins over total (300000), a quantity may be a number or a string,
        // and an item without a price shows 0. Front desk buttons keep the record's order, the
        // unknown "wave" is dropped, and canEditOperationsNote adds the note button last. Among
        // the status buttons "pending" is dropped, "confirmed" is the filled one, and
        // canReschedule appends the reschedule button. Wish w1 is not in the accepted list, so it
        // counts as declined.
        QTest::newRow("every block of a platform booking")
            << json(R"({
                "id":"bk-1","venueName":"Bahor choyxonasi","roomName":"Tapchan 3",
                "start":"2025-03-12T05:30:00Z","end":"2025-03-12T08:00:00Z",
                "extendedAt":"2025-03-12T07:00:00Z","extensionAmount":50000,
                "status":"confirmed","guests":6,"channelConflict":true,
                "checkedInAt":"2025-03-12T05:35:00Z","checkedOutAt":"2025-03-12T08:10:00Z",
                "operationsNote":"Gul olib keling","frontDeskActions":["check-out","wave","check-in"],
                "canEditOperationsNote":true,
                "confirmationDeadline":"2025-03-10T07:30:00Z",
                "manualCompletionAt":"2025-03-10T08:00:00Z",
                "completedAt":"2025-03-12T09:00:00Z","completionMethod":"automatic",
                "cancelledAt":"2025-03-11T09:00:00Z","deposit":{"status":"refunded"},
                "groupName":"Sinfdoshlar","canReadCustomerHistory":true,
                "items":[{"name":"Osh","quantity":2,"unit":"porsiya","price":"45000"},
                         {"name":"Choy","quantity":"1","unit":"choynak"}],
                "note":"Deraza yonida","preparation":[{"id":"w1","label":"Tort"},{"id":"w2","label":"Shar"}],
                "preparationReview":{"accepted":["w2"]},"canReviewPreparation":true,
                "total":300000,"finalTotal":350000,"canMarkNoShow":true,
                "nextStatuses":["rejected","confirmed","completed","cancelled","pending"],
                "canReschedule":true})")
            << "choyxona"
            << QStringList{
                   u("VenueName: Bahor choyxonasi"),
                   u("Room: Tapchan 3"),
                   u("Dates: 12.03.2025 · 10:30 – 12.03.2025 · 13:00"),
                   u("Extension: +1 soat qo‘shildi · 50 000 [so‘m]"),
                   u("StatusLine: [Tasdiqlangan] · 6 [kishi]"),
                   u("ChannelConflict: [Bandliklar ustma-ust tushdi]"),
                   u("CheckedIn: [Mehmon keldi] · 12.03.2025 · 10:35"),
                   u("CheckedOut: [Mehmon chiqdi] · 12.03.2025 · 13:10"),
                   u("OperationsNote: [Ichki izoh]: Gul olib keling"),
                   u("FrontDeskButtons: [Chiqishni belgilash] (departure, filled, check-out) | "
                     "[Kelishni belgilash] (arrival, filled, check-in) | "
                     "[Ichki izoh] (note, outlined, note)"),
                   u("Deadline: [Tasdiqlash muddati] · 10.03.2025 · 12:30"),
                   u("ManualCompletion: [Qo‘lda yakunlash mumkin] · 10.03.2025 · 13:00"),
                   u("Completed: [Avtomatik] · 12.03.2025 · 14:00"),
                   u("Cancelled: [Bekor qilingan] · 11.03.2025 · 14:00"),
                   u("DepositRefunded: [Zaklad hisobga qaytarildi.]"),
                   u("GroupName: Sinfdoshlar"),
                   u("CustomerHistory: customer-history-bk-1"),
                   u("Item: Osh · 2 porsiya · 45 000 [so‘m]"),
                   u("Item: Choy · 1 choynak · 0 [so‘m]"),
                   u("Note: Deraza yonida"),
                   u("PreparationGap: gap 10"),
                   u("PreparationHeading: Kelishdan oldingi istaklar"),
                   u("Wish: Tort · Bajara olmaymiz"),
                   u("Wish: Shar · Qabul qilindi"),
                   u("ReviewButton: [Istaklarga javob berish] (checklist, outlined, )"),
                   u("Total: 350 000 [so‘m]"),
                   u("NoShowButton: [Kelmadi deb belgilash] (person-off, outlined, )"),
                   u("StatusGap: gap 12"),
                   u("StatusButtons: [Rad etish] (cross, outlined, rejected) | "
                     "[Tasdiqlash] (check, filled, confirmed) | "
                     "[Yakunlash] (check, outlined, completed) | "
                     "[Bekor qilish] (cross, outlined, cancelled) | "
                     "[Vaqtini ko‘chirish] (clock, outlined, reschedule)"),
               };

        // Shows which blocks survive without data: venue, room, dates, status line and total. An
        // absent status is still sent through translation, which gives "[]", and absent times
        // become dashes.
        QTest::newRow("bare record")
            << json(R"({"id":"bk-2"})") << "choyxona"
            << QStringList{u("VenueName: "), u("Room: "), u("Dates: — – —"),
                           u("StatusLine: [] · 0 [kishi]"), u("Total: 0 [so‘m]")};

        // An empty manual object means there is no customer data, so the total stays hidden
        // although the record has 900000. In the "dacha" scope an absent room name turns into a
        // text for the whole house; in "choyxona" it stays empty. For an owner booking the guest
        // count gives way to the owner label.
        QTest::newRow("owner booking without customer data shows no total")
            << json(R"({"id":"o1","venueName":"Dacha","source":"owner","status":"confirmed",
                       "manual":{},"total":900000})")
            << "dacha"
            << QStringList{u("VenueName: Dacha"), u("Room: [Butun dacha]"), u("Dates: — – —"),
                           u("StatusLine: [Tasdiqlangan] · [Eganing broni]")};

        // A filled manual object brings the customer and money blocks and also the total. The
        // empty last name leaves no trailing space after "Aziz", and amounts are read from strings
        // ("200000") as well as numbers (700000).
        QTest::newRow("owner booking with customer data and tax estimate")
            << json(R"({"id":"o2","source":"owner","status":"confirmed","total":900000,
                       "manual":{"firstName":"Aziz","lastName":"","phone":"+998901112233",
                                 "receivedDeposit":"200000","remaining":700000,"taxEstimate":108000}})")
            << "choyxona"
            << QStringList{u("VenueName: "),
                           u("Room: "),
                           u("Dates: — – —"),
                           u("StatusLine: [Tasdiqlangan] · [Eganing broni]"),
                           u("CustomerName: Aziz"),
                           u("CustomerPhone: +998901112233"),
                           u("ReceivedDeposit: [Olingan zaklad (so‘m)] · 200 000 [so‘m]"),
                           u("Remaining: [Qolgan summa] · 700 000 [so‘m]"),
                           u("TaxEstimate: [Daromad solig‘i taxmini (12%)] · 108 000 [so‘m]"),
                           u("Total: 900 000 [so‘m]")};

        // Absent customer fields are not treated alike: without a phone or a tax estimate the
        // block is dropped, while an absent deposit is still shown as 0.
        QTest::newRow("owner booking with customer data, no tax estimate")
            << json(R"({"id":"o3","source":"owner","status":"confirmed","total":500,
                       "manual":{"firstName":"Aziz","lastName":"Karimov","remaining":0}})")
            << "choyxona"
            << QStringList{u("VenueName: "),
                           u("Room: "),
                           u("Dates: — – —"),
                           u("StatusLine: [Tasdiqlangan] · [Eganing broni]"),
                           u("CustomerName: Aziz Karimov"),
                           u("ReceivedDeposit: [Olingan zaklad (so‘m)] · 0 [so‘m]"),
                           u("Remaining: [Qolgan summa] · 0 [so‘m]"),
                           u("Total: 500 [so‘m]")};

        // calendarBlock outranks both the status and the owner source: the status line is the
        // closed-calendar label alone, and there is no total. The "cancelled" target keeps its
        // icon and argument but is labelled as reopening the calendar.
        QTest::newRow("closed time offering to reopen")
            << json(R"({"id":"b1","source":"owner","calendarBlock":true,"status":"confirmed",
                       "note":"Remont","total":0,"nextStatuses":["cancelled"]})")
            << "choyxona"
            << QStringList{
                   u("VenueName: "),
                   u("Room: "),
                   u("Dates: — – —"),
                   u("StatusLine: [Kalendar yopiq]"),
                   u("Note: Remont"),
                   u("StatusGap: gap 12"),
                   u("StatusButtons: [Kalendarni qayta ochish] (cross, outlined, cancelled)")};

        // The deadline 06:59Z is 11:59 in Tashkent, one minute before kNow, so nextStatuses and
        // canReschedule yield neither buttons nor the gap above them. Front desk and no-show
        // buttons do not depend on the deadline. noShowAt replaces the pending label in the status
        // line and turns the no-show button into one that clears the mark.
        QTest::newRow("passed deadline: no status buttons, other flags still count")
            << json(R"({"id":"p1","status":"pending","guests":"3","source":"app",
                       "confirmationDeadline":"2025-03-10T06:59:00Z",
                       "nextStatuses":["confirmed","rejected"],"canReschedule":true,
                       "canMarkNoShow":true,"noShowAt":"2025-03-10T06:00:00Z",
                       "frontDeskActions":["check-in"]})")
            << "choyxona"
            << QStringList{u("VenueName: "),
                           u("Room: "),
                           u("Dates: — – —"),
                           u("StatusLine: [Kelmadi] · 3 [kishi]"),
                           u("FrontDeskButtons: [Kelishni belgilash] (arrival, filled, check-in)"),
                           u("Deadline: [Tasdiqlash muddati] · 10.03.2025 · 11:59"),
                           u("Total: 0 [so‘m]"),
                           u("NoShowButton: [Belgini olib tashlash] (person-off, outlined, )")};

        // The deadline 08:00Z is 13:00, an hour ahead of kNow, so the buttons appear. They follow
        // the order of nextStatuses, with reject before confirm here, and there is no reschedule
        // button without canReschedule.
        QTest::newRow("deadline ahead, service order of targets")
            << json(R"({"id":"p2","status":"pending","confirmationDeadline":"2025-03-10T08:00:00Z",
                       "nextStatuses":["rejected","confirmed"]})")
            << "choyxona"
            << QStringList{u("VenueName: "),
                           u("Room: "),
                           u("Dates: — – —"),
                           u("StatusLine: [Kutilmoqda] · 0 [kishi]"),
                           u("Deadline: [Tasdiqlash muddati] · 10.03.2025 · 13:00"),
                           u("Total: 0 [so‘m]"),
                           u("StatusGap: gap 12"),
                           u("StatusButtons: [Rad etish] (cross, outlined, rejected) | "
                             "[Tasdiqlash] (check, filled, confirmed)")};

        // manualCompletionAt at 07:00Z is exactly kNow and is no longer shown, so the time has to
        // lie strictly ahead. The extension block needs only a non-empty extendedAt, even one that
        // is not a time, and a null amount is left out rather than shown as 0. The string "true"
        // does not grant customer history, which takes a real boolean, and a deposit that is
        // merely "held" gives no refund line.
        QTest::newRow("times passed or unset, extension without amount, hand completion")
            << json(R"({"id":"c1","status":"completed","extendedAt":"x","extensionAmount":null,
                       "manualCompletionAt":"2025-03-10T07:00:00Z","completedAt":"2025-03-10T06:00:00Z",
                       "completionMethod":"manual","canEditOperationsNote":true,
                       "frontDeskActions":[],"deposit":{"status":"held"},"groupName":"",
                       "canReadCustomerHistory":"true","checkedInAt":null})")
            << "choyxona"
            << QStringList{u("VenueName: "),
                           u("Room: "),
                           u("Dates: — – —"),
                           u("Extension: +1 soat qo‘shildi"),
                           u("StatusLine: [Yakunlangan] · 0 [kishi]"),
                           u("FrontDeskButtons: [Ichki izoh] (note, outlined, note)"),
                           u("Completed: [Qo‘lda] · 10.03.2025 · 11:00"),
                           u("Total: 0 [so‘m]")};

        // On a cancelled booking the wish is reported as inactive even though w1 is in the
        // accepted list, so the booking's status outranks the answer. No Cancelled block appears
        // because that one comes from cancelledAt, not from the status.
        QTest::newRow("wishes of an inactive booking, no answer buttons")
            << json(R"({"id":"x1","status":"cancelled","preparation":[{"id":"w1","label":"Tort"}],
                       "preparationReview":{"accepted":["w1"]},"canReviewPreparation":false})")
            << "choyxona"
            << QStringList{u("VenueName: "),
                           u("Room: "),
                           u("Dates: — – —"),
                           u("StatusLine: [Bekor qilingan] · 0 [kishi]"),
                           u("PreparationGap: gap 10"),
                           u("PreparationHeading: Kelishdan oldingi istaklar"),
                           u("Wish: Tort · Bron faol emas"),
                           u("Total: 0 [so‘m]")};

        // A null preparationReview means that no answer was given, so the wish is waiting. In the
        // first row a review exists, and there an unlisted wish counts as declined.
        QTest::newRow("wishes not answered yet")
            << json(R"({"id":"x2","status":"pending","preparation":[{"id":"w1","label":"Tort"}],
                       "preparationReview":null})")
            << "choyxona"
            << QStringList{u("VenueName: "),
                           u("Room: "),
                           u("Dates: — – —"),
                           u("StatusLine: [Kutilmoqda] · 0 [kishi]"),
                           u("PreparationGap: gap 10"),
                           u("PreparationHeading: Kelishdan oldingi istaklar"),
                           u("Wish: Tort · Javob kutilmoqda"),
                           u("Total: 0 [so‘m]")};
    }
    void blocks() {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, scope);
        QFETCH(QStringList, lines);
        const QStringList actual = describe(bookingDetails(booking, context(scope)));
        // On a mismatch QCOMPARE reports just the first differing entry or the sizes, so the whole
        // actual list is printed first. noquote() keeps the line breaks real instead of escaped.
        if (actual != lines) {
            qWarning().noquote() << actual.join(u'\n');
        }
        QCOMPARE(actual, lines);
    }

    // "wave" is the sole action and there is no right to edit the note, so no button is left. The
    // row must then be left out altogether, not returned with an empty button list.
    void frontDeskRowNeedsAButton() {
        const QList<DetailBlock> blocks =
            bookingDetails(json(R"({"id":"f","frontDeskActions":["wave"]})"), context());
        for (const DetailBlock& block : blocks) {
            QVERIFY(block.part != DetailPart::FrontDeskButtons);
        }
    }

    // Four parts have a style of their own and the rest, gaps included, must report Body. The
    // record carries channelConflict and one wish so that the error and heading styles have blocks
    // to apply to.
    void blockStyles() {
        const QList<DetailBlock> blocks = bookingDetails(
            json(R"({"id":"s","channelConflict":true,"preparation":[{"id":"w","label":"L"}]})"),
            context());
        for (const DetailBlock& block : blocks) {
            DetailBlock::Style expected = DetailBlock::Style::Body;
            if (block.part == DetailPart::VenueName) {
                expected = DetailBlock::Style::LargeTitle;
            } else if (block.part == DetailPart::Total) {
                expected = DetailBlock::Style::MediumTitle;
            } else if (block.part == DetailPart::ChannelConflict) {
                expected = DetailBlock::Style::Error;
            } else if (block.part == DetailPart::PreparationHeading) {
                expected = DetailBlock::Style::Heading;
            }
            QCOMPARE(int(block.style), int(expected));
        }
    }

    // Offsets in the text are honoured before the move to Tashkent time: 23:30+02:00 is 21:30 UTC
    // and so 02:30 on the next day. Empty and unreadable input both give a dash instead of an
    // error.
    void isoDateText_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << "2025-03-05T04:05:00Z" << u("05.03.2025 · 09:05");
        QTest::newRow("with milliseconds and offset")
            << "2025-03-05T23:30:00.000+02:00" << u("06.03.2025 · 02:30");
        QTest::newRow("empty") << "" << u("—");
        QTest::newRow("not a time") << "yesterday" << u("—");
    }
    void isoDateText() {
        QFETCH(QString, iso);
        QFETCH(QString, text);
        // The leading :: is needed because the slot of the same name hides the free function
        // inside the class. The other slots named after the function they test do the same.
        QCOMPARE(::isoDateText(iso), text);
    }

    void changeBookingPlan_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reschedule");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // This record grants the four statuses and rescheduling, so in the rows using it the plan
        // depends on the target alone.
        const QJsonObject offered = json(
            R"({"id":"a","nextStatuses":["confirmed","completed","rejected","cancelled"],"canReschedule":true})");
        const QJsonObject block =
            json(R"({"id":"b","calendarBlock":true,"nextStatuses":["cancelled"]})");
        using K = ChangeBookingPlan::Kind;
        // Confirming is the one target here that needs no dialog, so title and text stay empty.
        // Kinds are stored as int, which Qt Test can keep in a column and print on failure.
        QTest::newRow("confirm at once") << offered << "confirmed" << int(K::Direct) << false << ""
                                         << "";
        QTest::newRow("complete after asking")
            << offered << "completed" << int(K::Confirmation) << false << "[Amalni tasdiqlang]"
            << u("[Bron holatini o‘zgartirasizmi?]");
        QTest::newRow("reject after asking")
            << offered << "rejected" << int(K::Confirmation) << false << "[Amalni tasdiqlang]"
            << u("[Bron holatini o‘zgartirasizmi?]");
        // For a closed time "cancelled" leads to a plain question with its own wording. For an
        // ordinary booking the same target opens a form, as the next row shows.
        QTest::newRow("reopen a closed time")
            << block << "cancelled" << int(K::Confirmation) << false << "[Kalendarni qayta ochish]"
            << "[Tanlangan vaqtni bron uchun ochasizmi?]";
        QTest::newRow("cancel asks who")
            << offered << "cancelled" << int(K::Form) << false << "[Bekor qilish]"
            << "";
        // Shares the Form kind with cancelling; the reschedule flag is what tells the two forms
        // apart.
        QTest::newRow("reschedule asks when and who")
            << offered << "reschedule" << int(K::Form) << true << u("[Vaqtini ko‘chirish]") << "";
    }
    void changeBookingPlan() {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, target);
        QFETCH(int, kind);
        QFETCH(bool, reschedule);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const ChangeBookingPlan plan = ::changeBookingPlan(booking, target, kNow, bracket);
        QCOMPARE(int(plan.kind), kind);
        QCOMPARE(plan.reschedule, reschedule);
        QCOMPARE(plan.title, title);
        QCOMPARE(plan.text, text);
        // The save label is compared just for the kind that asks a question; Direct and Form plans
        // are not checked for it.
        if (plan.kind == ChangeBookingPlan::Kind::Confirmation) {
            QCOMPARE(plan.saveLabel, QStringLiteral("[Saqlash]"));
        }
    }

    void targetsNotOfferedAreRefused_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("target");
        QTest::newRow("not listed")
            << json(R"({"id":"a","nextStatuses":["confirmed"]})") << "rejected";
        QTest::newRow("reschedule not granted")
            << json(R"({"id":"a","nextStatuses":["confirmed"]})") << "reschedule";
        // "pending" is refused even when the record lists it, which agrees with the button row,
        // where it is dropped.
        QTest::newRow("pending is no action")
            << json(R"({"id":"a","nextStatuses":["pending"]})") << "pending";
        // 07:00Z is 12:00 in Tashkent and equals kNow, so reaching the deadline already counts as
        // passed. Both grants are present, which leaves the deadline as the cause of the refusal.
        QTest::newRow("deadline passed")
            << json(R"({"id":"a","nextStatuses":["confirmed"],"canReschedule":true,
                       "confirmationDeadline":"2025-03-10T07:00:00Z"})")
            << "confirmed";
        // Rescheduling is bound by the same deadline although it comes from canReschedule and not
        // from nextStatuses.
        QTest::newRow("deadline passed, reschedule")
            << json(
                   R"({"id":"a","canReschedule":true,"confirmationDeadline":"2025-03-09T07:00:00Z"})")
            << "reschedule";
    }
    void targetsNotOfferedAreRefused() {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, target);
        // The returned plan is discarded, since the test is about the exception. changeBookingPlan
        // has to check the offer again itself and cannot rely on the button having been hidden.
        QCOMPARE(refusal([&] { ::changeBookingPlan(booking, target, kNow, bracket); }), kGeneric);
    }

    void statusChangeRequest_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("confirmed") << "confirmed";
        QTest::newRow("completed") << "completed";
        QTest::newRow("rejected") << "rejected";
        QTest::newRow("cancelled (closed time)") << "cancelled";
    }
    void statusChangeRequest() {
        QFETCH(QString, target);
        // The id is percent-encoded as a single path segment: "/" becomes %2F and the space %20,
        // so "a/b c" cannot add a level to the path. The record lists no nextStatuses and the
        // request is still built; whether a target is offered is checked in changeBookingPlan.
        const BookingRequest request =
            ::statusChangeRequest(json(R"({"id":"a/b c","calendarBlock":true})"), target);
        QCOMPARE(request.method, QStringLiteral("PATCH"));
        QCOMPARE(request.path, QStringLiteral("bookings/a%2Fb%20c/status"));
        QCOMPARE(request.body, (QJsonObject{{"status", target}}));
    }

    // An absent id and an empty one are refused alike, since the id is part of the request path.
    void requestsNeedAnId() {
        QCOMPARE(
            refusal([] { ::statusChangeRequest(json(R"({"status":"pending"})"), "confirmed"); }),
            kGeneric);
        // The id is fine here; the refusal is due to "reschedule", which is not a status and has
        // its own path, built by BookingChangeDraft.
        QCOMPARE(refusal([] { ::statusChangeRequest(json(R"({"id":"a"})"), "reschedule"); }),
                 kGeneric);
        // noShowDialog puts the finished request into its result, so a bad id is refused when the
        // dialog is prepared and not when it is saved.
        QCOMPARE(refusal([] { noShowDialog(json(R"({"id":""})"), bracket); }), kGeneric);
        // From here on the object is created and asked for its request in one lambda, so the test
        // holds whether the constructor or request() refuses.
        QCOMPARE(refusal([] { PreparationAnswer(json(R"({})")).request(); }), kGeneric);
        QCOMPARE(refusal([] { FrontDeskDraft(json(R"({})"), "check-in").request(); }), kGeneric);
        QCOMPARE(refusal([] { BookingChangeDraft(json(R"({})"), "cancelled", kNow).request(); }),
                 kGeneric);
    }

    // Date and time are Tashkent clock values, and the result is UTC, five hours earlier. Times
    // before 05:00 therefore fall on the previous day: 02:00 on 10 March gives 21:00 on 9 March,
    // and 04:59 on 1 January lands in the old year. Seconds are cut, not rounded, so 10:15:59.999
    // becomes 05:15:00.000.
    void rescheduleInstant_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("instant");
        QTest::newRow("02:00 on 10 March is the evening before in UTC")
            << QDate(2025, 3, 10) << QTime(2, 0) << "2025-03-09T21:00:00.000Z";
        QTest::newRow("05:00 is midnight UTC")
            << QDate(2025, 1, 1) << QTime(5, 0) << "2025-01-01T00:00:00.000Z";
        QTest::newRow("across the year end")
            << QDate(2025, 1, 1) << QTime(4, 59) << "2024-12-31T23:59:00.000Z";
        QTest::newRow("seconds and milliseconds dropped")
            << QDate(2024, 2, 29) << QTime(10, 15, 59, 999) << "2024-02-29T05:15:00.000Z";
    }
    void rescheduleInstant() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, instant);
        QCOMPARE(::rescheduleInstant(date, time), instant);
    }

    void rescheduleDraft() {
        const QJsonObject booking =
            json(R"({"id":"r1","start":"2025-03-12T05:30:45.123Z","canReschedule":true})");
        // The start 05:30:45.123Z is loaded as 10:30, and the seconds are lost for good: an
        // untouched draft sends 05:30:00.000Z. The initiator starts as "venue", which is sent as
        // requestedByCustomer false.
        BookingChangeDraft draft(booking, QStringLiteral("reschedule"), kNow);
        QVERIFY(draft.reschedule());
        // The working time starts at the Tashkent start, to the minute.
        QCOMPARE(draft.date(), QDate(2025, 3, 12));
        QCOMPARE(draft.time(), QTime(10, 30));
        QCOMPARE(draft.initiator(), QStringLiteral("venue"));
        QCOMPARE(draft.dateButtonText(bracket), u("[Yangi sana] · 12.03.2025"));
        QCOMPARE(draft.timeButtonText(bracket), u("[Yangi vaqt (Toshkent)] · 10:30"));
        BookingRequest request = draft.request();
        QCOMPARE(request.path, QStringLiteral("bookings/r1/reschedule"));
        QCOMPARE(request.body, (QJsonObject{{"start", "2025-03-12T05:30:00.000Z"},
                                            {"requestedByCustomer", false}}));

        // Date and time are set separately and joined when the request is built: 10 March at
        // 02:00:30 gives 21:00 UTC on 9 March. The null date that follows must leave 10 March in
        // place.
        draft.setDate(QDate(2025, 3, 10));
        draft.setTime(QTime(2, 0, 30));
        draft.setDate(QDate()); // a dismissed chooser changes nothing
        draft.setInitiator(QStringLiteral("customer"));
        QCOMPARE(draft.timeButtonText(bracket), u("[Yangi vaqt (Toshkent)] · 02:00"));
        request = draft.request();
        QCOMPARE(request.method, QStringLiteral("PATCH"));
        QCOMPARE(request.body, (QJsonObject{{"start", "2025-03-09T21:00:00.000Z"},
                                            {"requestedByCustomer", true}}));

        // An empty initiator falls back to false, so the body keeps a real boolean instead of
        // losing the key.
        draft.setInitiator(QString());
        QCOMPARE(draft.request().body.value("requestedByCustomer"), QJsonValue(false));

        // Without a start the working time is now.
        const BookingChangeDraft fromNow(json(R"({"id":"r2"})"), QStringLiteral("reschedule"),
                                         QDateTime(QDate(2025, 3, 10), QTime(12, 7, 31), Qt::UTC));
        // The given clock reading 12:07:31 is Tashkent time under the UTC spec, so five hours come
        // off and the seconds are cut, giving 07:07. The record has no canReschedule, which the
        // draft does not check.
        QCOMPARE(fromNow.startInstant(), QStringLiteral("2025-03-10T07:07:00.000Z"));
    }

    void cancellationDraft_data() {
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<bool>("byCustomer");
        QTest::newRow("no choice") << "" << false;
        QTest::newRow("venue") << "venue" << false;
        QTest::newRow("customer") << "customer" << true;
    }
    // Cancelling an ordinary booking uses the same status path as statusChangeRequest, but the
    // body also says who asked for it.
    void cancellationDraft() {
        QFETCH(QString, initiator);
        QFETCH(bool, byCustomer);
        BookingChangeDraft draft(json(R"({"id":"c1","start":"2025-03-12T05:30:00Z"})"),
                                 QStringLiteral("cancelled"), kNow);
        QVERIFY(!draft.reschedule());
        // For the empty row the setter is not called at all, so that row tests the draft's
        // starting value.
        if (!initiator.isEmpty()) {
            draft.setInitiator(initiator);
        }
        const BookingRequest request = draft.request();
        QCOMPARE(request.path, QStringLiteral("bookings/c1/status"));
        QCOMPARE(request.body,
                 (QJsonObject{{"status", "cancelled"}, {"requestedByCustomer", byCustomer}}));
    }

    // A draft exists for the two targets that open a form, "cancelled" and "reschedule". Another
    // status such as "confirmed" is refused by the constructor, before a request is asked for.
    void changeDraftTargets() {
        QCOMPARE(refusal([] { BookingChangeDraft(json(R"({"id":"a"})"), "confirmed", kNow); }),
                 kGeneric);
        // The first value of each pair is what setInitiator accepts and must stay in step with it:
        // "customer" is the value that makes requestedByCustomer true.
        QCOMPARE(
            initiatorOptions(),
            (Options{{"venue", "Joy egasi"}, {"customer", u("Mijoz · administrator tekshiradi")}}));
    }

    // The dialog toggles the mark: with noShowAt null it offers to set it, and with a time present
    // it offers to clear it. The title, the question and the noShow value in the body must switch
    // together.
    void noShow_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::newRow("set") << json(
                                    R"({"id":"n1","start":"2025-03-05T04:05:00Z","noShowAt":null})")
                             << true << "[Kelmadi deb belgilash]"
                             << "[Mijoz bron qilingan vaqtda kelmadimi?]";
        QTest::newRow("clear")
            << json(
                   R"({"id":"n1","start":"2025-03-05T04:05:00Z","noShowAt":"2025-03-05T06:00:00Z"})")
            << false << "[Belgini olib tashlash]"
            << "[Kelmaganlik belgisi olib tashlansinmi?]";
    }
    void noShow() {
        QFETCH(QJsonObject, booking);
        QFETCH(bool, set);
        QFETCH(QString, title);
        QFETCH(QString, question);
        const NoShowDialog dialog = noShowDialog(booking, bracket);
        QCOMPARE(dialog.set, set);
        QCOMPARE(dialog.title, title);
        QCOMPARE(dialog.question, question);
        QCOMPARE(dialog.saveLabel, QStringLiteral("[Tasdiqlash]"));
        QCOMPARE(dialog.startText, u("05.03.2025 · 09:05"));
        QCOMPARE(dialog.request.path, QStringLiteral("bookings/n1/no-show"));
        QCOMPARE(dialog.request.body, (QJsonObject{{"noShow", set}}));
    }

    // An absent review and a review without an accepted list both start with nothing ticked; an
    // existing answer is loaded so that it can be changed.
    void preparation_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QStringList>("initial");
        QTest::newRow("answered")
            << json(R"({"id":"w","preparation":[{"id":"a","label":"A"},{"id":"b","label":"B"}],
                       "preparationReview":{"accepted":["b"]}})")
            << QStringList{"b"};
        QTest::newRow("not answered")
            << json(R"({"id":"w","preparation":[{"id":"a","label":"A"},{"id":"b","label":"B"}],
                       "preparationReview":null})")
            << QStringList{};
        QTest::newRow("answer without list")
            << json(R"({"id":"w","preparation":[{"id":"a","label":"A"},{"id":"b","label":"B"}],
                       "preparationReview":{}})")
            << QStringList{};
    }
    void preparation() {
        QFETCH(QJsonObject, booking);
        QFETCH(QStringList, initial);
        PreparationAnswer answer(booking);
        QCOMPARE(answer.acceptedIds(), initial);
        QCOMPARE(answer.wishes().size(), 2);
        QCOMPARE(answer.accepted(QStringLiteral("b")), initial.contains(QStringLiteral("b")));
        QCOMPARE(answer.request().path, QStringLiteral("bookings/w/preparation"));
        // The request reads the current state on each call, so it can be compared here and again
        // after the changes below on the same object.
        QCOMPARE(answer.request().body,
                 (QJsonObject{{"accepted", QJsonArray::fromStringList(initial)}}));

        // Accepting the same wish twice must leave a single entry, or the id would be sent double.
        // Withdrawing "b" has to work both when it was accepted before and when it was not.
        answer.setAccepted(QStringLiteral("a"), true);
        answer.setAccepted(QStringLiteral("a"), true);
        answer.setAccepted(QStringLiteral("b"), false);
        QCOMPARE(answer.acceptedIds(), QStringList{"a"});
        QCOMPARE(answer.request().body, (QJsonObject{{"accepted", QJsonArray{"a"}}}));
        answer.setAccepted(QStringLiteral("a"), false);
        // With nothing accepted the body still carries an empty array, so declining the lot is
        // sent as an explicit answer.
        QCOMPARE(answer.request().body, (QJsonObject{{"accepted", QJsonArray{}}}));

        QCOMPARE(PreparationAnswer::title(bracket), QStringLiteral("[Istaklarga javob berish]"));
        QCOMPARE(PreparationAnswer::saveLabel(bracket), QStringLiteral("[Javob yuborish]"));
        // The hint takes no translate function and so has no brackets, unlike the title and the
        // save label.
        QCOMPARE(PreparationAnswer::hint(),
                 u("Bajara oladigan istaklarni belgilang. Belgilanmaganlariga «Bajara olmaymiz» "
                   "javobi yuboriladi."));
    }

    void frontDesk_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("check-in") << "check-in"
                                  << "[Kelishni belgilash]"
                                  << "[Mehmon kelganini tasdiqlang.]";
        QTest::newRow("check-out") << "check-out"
                                   << "[Chiqishni belgilash]"
                                   << "[Mehmon chiqib ketganini tasdiqlang.]";
    }
    void frontDesk() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, confirmation);
        // The record has a note on purpose: for check-in and check-out the body must hold the
        // action alone, without the note or its expected value.
        const FrontDeskDraft draft(
            json(R"({"id":"f1","start":"2025-03-05T04:05:00Z","operationsNote":"x"})"), action);
        QVERIFY(!draft.noteAction());
        QCOMPARE(draft.title(bracket), title);
        QCOMPARE(draft.confirmation(bracket), confirmation);
        QCOMPARE(draft.startText(), u("05.03.2025 · 09:05"));
        QCOMPARE(draft.request().path, QStringLiteral("bookings/f1/front-desk"));
        QCOMPARE(draft.request().body, (QJsonObject{{"action", action}}));
    }

    // The draft keeps two texts: the note being edited and the note as it was loaded. The setter
    // changes the first one, and expectedNote goes out unchanged, which lets the receiver notice
    // that the stored note has changed since it was read.
    void frontDeskNote() {
        FrontDeskDraft draft(json(R"({"id":"f1","operationsNote":"Seen by the first user"})"),
                             QStringLiteral("note"));
        QVERIFY(draft.noteAction());
        QCOMPARE(draft.title(bracket), QStringLiteral("[Ichki izoh]"));
        QCOMPARE(draft.confirmation(bracket), QString());
        QCOMPARE(draft.note(), QStringLiteral("Seen by the first user"));
        draft.setNote(QStringLiteral("Edited"));
        QCOMPARE(draft.request().body, (QJsonObject{{"action", "note"},
                                                    {"note", "Edited"},
                                                    {"expectedNote", "Seen by the first user"}}));

        // The setter cuts text that is too long instead of refusing it, so 600 characters shrink
        // to kOperationsNoteMaxLength.
        draft.setNote(QString(600, u'a'));
        QCOMPARE(draft.note().size(), kOperationsNoteMaxLength);

        // A null note is edited as empty text but remembered as no note. The body therefore has ""
        // for note and null for expectedNote, keeping an absent note distinct from an empty one.
        const FrontDeskDraft fresh(json(R"({"id":"f2","operationsNote":null})"),
                                   QStringLiteral("note"));
        QCOMPARE(fresh.note(), QString());
        QVERIFY(!fresh.expectedNote());
        QCOMPARE(fresh.request().body,
                 (QJsonObject{{"action", "note"}, {"note", ""}, {"expectedNote", QJsonValue()}}));
        // An absent operationsNote is treated like null. The key itself must be in the body,
        // because a null value and a key left out are different things in JSON.
        const FrontDeskDraft missing(json(R"({"id":"f3"})"), QStringLiteral("note"));
        QCOMPARE(missing.request().body.value("expectedNote"), QJsonValue(QJsonValue::Null));
        QVERIFY(missing.request().body.contains("expectedNote"));

        // An unknown action is refused by the constructor itself. The details view drops "wave"
        // silently, while asking for it here is an error.
        QCOMPARE(refusal([] { FrontDeskDraft(json(R"({"id":"f"})"), "wave"); }), kGeneric);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. As the Q_OBJECT class lives
// in a .cpp file, its generated .moc has to be included after the class definition for the build
// to link.
QTEST_GUILESS_MAIN(BookingDetailsTest)
#include "booking_details_test.moc"
