// Every booking action against the demo service: the request built from the
// working values, sent for the root, and the reloaded dashboard showing it.
#include "workspace/booking_actions.h"
#include "workspace/booking_list.h"
#include "workspace/booking_table_model.h"

#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include "demo_service.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QAbstractItemModelTester>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Decodes literals with characters outside ASCII, such as ‘ and ·, as UTF-8.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// All tests share one signed-in root and one running demo service, and what a test changes stays
// changed for the ones after it. Each test therefore picks a booking by what it currently allows,
// not by a fixed id. The usual path is: build a draft from the picked booking, send its request,
// reload, then look the booking up again by id, because the picked object is a copy that does not
// change.
class BookingActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestConfig> m_config;
    DemoService m_service;
    // Members are destroyed in reverse order, so the root goes before the platform it was built
    // from. Keep this order when adding members.
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_root;

    // Reads the root's dashboard anew on each call, so the result follows the last reload. Before
    // a first load value_or() supplies an empty object.
    QList<QJsonObject> allBookings() const {
        return records(
            m_root->dashboard().value_or(QJsonObject()).value(QStringLiteral("bookings")));
    }

    // An unknown id gives an empty object, which then fails the checks on its fields.
    QJsonObject booking(const QString& id) const {
        for (const QJsonObject& b : allBookings()) {
            if (value(b, QStringLiteral("id")) == id) {
                return b;
            }
        }
        return {};
    }

    // The first booking for which `pick` holds; fails the test when there is none.
    QJsonObject pick(const char* what, const std::function<bool(const QJsonObject&)>& test) {
        for (const QJsonObject& b : allBookings()) {
            if (test(b)) {
                return b;
            }
        }
        // The warning only names what is missing. The test ends through the caller's own check
        // that the returned object is not empty, so each use of pick() needs that check.
        qWarning("the demo data has no %s", what);
        return {};
    }

    // Fetched for each use, because which statuses a booking may take is worked out for a given
    // time.
    QDateTime now() const { return rootTashkentNow(*m_root); }

    // A failed check here returns from reload() only. The calling test is marked as failed but
    // runs on to its next statement.
    void reload() {
        awaitResult(reloadThroughRun(*m_root));
        QCOMPARE(m_root->message(), QString());
        QVERIFY(!m_root->busy());
    }

    // A refused request leaves here as an exception and fails the test, unlike
    // changeStatusThroughRun(), which reports on the root's message line. Nothing is reloaded, so
    // callers do that before reading the result.
    void send(const BookingRequest& request) { awaitResult(sendBookingRequest(*m_root, request)); }

private Q_SLOTS:
    // The order matters. The service must be running before its address is known, and the address
    // is in the environment before the platform and the root are built. The login call goes out
    // before a token exists, and the token from its answer is then set for the calls of all tests.
    void initTestCase() {
        m_config = std::make_unique<TestConfig>();
        QVERIFY2(m_service.start(), qPrintable(m_service.errorText()));
        qputenv("SADORIK_SERVICE_URL", m_service.url().toString().toUtf8());
        m_platform = makeTestPlatform();
        m_root = std::make_unique<OwnerMobile>(*m_platform);
        const QJsonObject answer = awaitResult(m_root->call(
            servicePath::login(), QJsonObject{{"login", "demo"}, {"password", "demo12345"}},
            QStringLiteral("POST")));
        const QString token = value(answer, QStringLiteral("token"));
        QVERIFY(!token.isEmpty());
        m_root->setToken(token);
    }

    // Runs before each test, so pick() sees the state the previous test left on the service and
    // not an older dashboard.
    void init() {
        reload();
        QVERIFY(!allBookings().isEmpty());
    }

    // The root is released while the service is still up, so it is never left alive with its
    // service stopped.
    void cleanupTestCase() {
        m_root.reset();
        m_service.stop();
    }

    void confirmPending() {
        const QJsonObject pending =
            pick("pending booking to confirm", [this](const QJsonObject& b) {
                // Being pending is not enough: a closed calendar time is left out, and "confirmed"
                // must be allowed at the current time.
                return value(b, "status") == "pending" && !calendarBlock(b) &&
                       statusTargets(b, now()).contains("confirmed");
            });
        QVERIFY(!pending.isEmpty());
        const QString id = value(pending, "id");
        // A direct plan asks the user nothing, so the status change below can be run at once.
        QCOMPARE(int(changeBookingPlan(pending, "confirmed", now(), translator(*m_root)).kind),
                 int(ChangeBookingPlan::Kind::Direct));

        // The table row before and after, updated in place.
        BookingTableModel model;
        // Watches the model's signals and structure through both setRows() calls and reports a
        // breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const BookingTableModel::Look look{translator(*m_root), m_root->scope(),
                                           QStringLiteral("standard"), Qt::white, Qt::gray};
        model.setRows({pending}, look);
        QCOMPARE(model.data(model.index(0, BookingTableModel::Status)).toString(),
                 QStringLiteral("Kutilmoqda"));
        QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole).value<QColor>().name(),
                 QStringLiteral("#fff2d2"));
        // Created after the first setRows(), so it counts only resets caused by the second one.
        // That call brings the same booking id with a new status and must update the row in place,
        // keeping the count at 0.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        QSignalSpy changed(m_root.get(), &OwnerMobile::changed);
        // This call also brings the dashboard up to date, which is why booking(id) below finds the
        // new status without a reload() in this test.
        awaitResult(changeStatusThroughRun(*m_root, pending, "confirmed"));
        QCOMPARE(m_root->message(), QString());
        QVERIFY(changed.size() >= 2);

        const QJsonObject after = booking(id);
        QCOMPARE(value(after, "status"), QStringLiteral("confirmed"));
        // The deadline for confirming has no meaning once the booking is confirmed, and it must be
        // gone from the record.
        QVERIFY(!isSet(after, "confirmationDeadline"));
        model.setRows({after}, look);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(model.data(model.index(0, BookingTableModel::Status)).toString(),
                 QStringLiteral("Tasdiqlangan"));
        QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole).value<QColor>().name(),
                 QStringLiteral("#e9f7d5"));
    }

    void refusedStatusChangeLandsOnTheMessageLine() {
        const QJsonObject pending = pick("pending booking", [](const QJsonObject& b) {
            // Chosen so that the change is bound to be refused: the booking's own list of next
            // statuses does not contain "completed".
            return value(b, "status") == "pending" &&
                   !texts(b, "nextStatuses").contains("completed");
        });
        QVERIFY(!pending.isEmpty());
        // A copy, so it can be compared after the attempt. A refused change must leave the
        // dashboard exactly as it was.
        const QJsonObject before = *m_root->dashboard();
        // The refusal does not come out as an exception here. The run ends normally, with the text
        // on message() and busy() back to false.
        awaitResult(changeStatusThroughRun(*m_root, pending, "completed"));
        QCOMPARE(m_root->message(), text("Bronni bu holatga o‘tkazib bo‘lmaydi."));
        QVERIFY(!m_root->busy());
        QCOMPARE(*m_root->dashboard(), before);
    }

    void cancelAtTheCustomersRequest() {
        const QJsonObject target = pick("booking to cancel", [this](const QJsonObject& b) {
            // Closed times are left out because cancelling them means reopening, which has a test
            // of its own. Bookings from an external source are left out as well.
            return !calendarBlock(b) && value(b, "source") != "external" &&
                   statusTargets(b, now()).contains("cancelled");
        });
        QVERIFY(!target.isEmpty());
        const ChangeBookingPlan plan =
            changeBookingPlan(target, "cancelled", now(), translator(*m_root));
        // Unlike confirming, cancelling needs a form, because the user has to say who asked for
        // it.
        QCOMPARE(int(plan.kind), int(ChangeBookingPlan::Kind::Form));
        QCOMPARE(plan.title, QStringLiteral("Bekor qilish"));

        BookingChangeDraft draft(target, "cancelled", now());
        draft.setInitiator("customer");
        // The initiator "customer" is translated into a true flag in the body. It is checked
        // before sending, since the reloaded booking is only examined for its status and time.
        QCOMPARE(draft.request().body.value("requestedByCustomer"), QJsonValue(true));
        send(draft.request());
        reload();

        const QJsonObject after = booking(value(target, "id"));
        QCOMPARE(value(after, "status"), QStringLiteral("cancelled"));
        QVERIFY(isSet(after, "cancelledAt"));
        QCOMPARE(statusLabel(after, translator(*m_root)), QStringLiteral("Bekor qilingan"));
        // Cancelled is a final state: no further status is offered.
        QVERIFY(statusTargets(after, now()).isEmpty());
    }

    void reopenClosedTime() {
        const QJsonObject block = pick("closed time", [this](const QJsonObject& b) {
            // A closed time is stored like a booking, and reopening it means giving it the status
            // "cancelled".
            return calendarBlock(b) && statusTargets(b, now()).contains("cancelled");
        });
        QVERIFY(!block.isEmpty());
        const Translate t = translator(*m_root);
        QCOMPARE(statusLabel(block, t), QStringLiteral("Kalendar yopiq"));
        QVERIFY(passesStatusFilter(block, "block"));
        const ChangeBookingPlan plan = changeBookingPlan(block, "cancelled", now(), t);
        // The same target status leads to a plain question here and to a form for a real booking.
        // The plan depends on the kind of record as well as on the status.
        QCOMPARE(int(plan.kind), int(ChangeBookingPlan::Kind::Confirmation));
        QCOMPARE(plan.title, QStringLiteral("Kalendarni qayta ochish"));
        QCOMPARE(plan.text, QStringLiteral("Tanlangan vaqtni bron uchun ochasizmi?"));

        awaitResult(changeStatusThroughRun(*m_root, block, "cancelled"));
        QCOMPARE(m_root->message(), QString());
        const QJsonObject after = booking(value(block, "id"));
        QCOMPARE(value(after, "status"), QStringLiteral("cancelled"));
        QCOMPARE(statusLabel(after, t), QStringLiteral("Bekor qilingan"));
        // A reopened time passes neither filter. It is no longer a block, and although its status
        // is "cancelled" it must not turn up among the cancelled bookings.
        QVERIFY(!passesStatusFilter(after, "block"));
        QVERIFY(!passesStatusFilter(after, "cancelled"));
    }

    void checkInAndOut() {
        const QJsonObject arriving = pick("arrival", [](const QJsonObject& b) {
            return texts(b, "frontDeskActions").contains("check-in");
        });
        QVERIFY(!arriving.isEmpty());
        const QString id = value(arriving, "id");
        // Only bookings that offer "check-in" among their front desk actions are picked, so the
        // request is one the service allows.
        send(FrontDeskDraft(arriving, "check-in").request());
        reload();
        const QJsonObject inHouse = booking(id);
        QVERIFY(isSet(inHouse, "checkedInAt"));
        QVERIFY(texts(inHouse, "frontDeskActions").contains("check-out"));
        const DetailsContext context = detailsContext(*m_root);
        bool arrivedLine = false;
        // The details are a list of blocks, so all are searched for a check-in part whose text
        // starts with the expected words. The time after them varies and is not compared.
        for (const DetailBlock& block : bookingDetails(inHouse, context)) {
            arrivedLine = arrivedLine || (block.part == DetailPart::CheckedIn &&
                                          block.text.startsWith(text("Mehmon keldi · ")));
        }
        QVERIFY(arrivedLine);

        // Built from the reloaded booking, as the check-out became available only after the
        // check-in.
        send(FrontDeskDraft(inHouse, "check-out").request());
        reload();
        const QJsonObject left = booking(id);
        QVERIFY(isSet(left, "checkedOutAt"));
        QVERIFY(!texts(left, "frontDeskActions").contains("check-out"));
    }

    void noteConflictShowsTheServicesMessage() {
        const QJsonObject noted = pick("booking with an editable note", [](const QJsonObject& b) {
            return flag(b, "canEditOperationsNote");
        });
        QVERIFY(!noted.isEmpty());
        const QString id = value(noted, "id");
        // Two users open the note dialog on the same booking.
        FrontDeskDraft first(noted, "note");
        // Both drafts come from the same copy, so both expect the same old note. Once the first is
        // saved, the second one's expectation no longer matches what is stored. Reloading between
        // the two would remove the conflict.
        FrontDeskDraft second(noted, "note");
        first.setNote(QStringLiteral("Birinchi izoh"));
        send(first.request());

        second.setNote(QStringLiteral("Ikkinchi izoh"));
        // waitForOutcome() keeps the exception instead of throwing it, because it is needed twice:
        // for its status and code, and for the text shown to the user.
        const TaskOutcome<void> outcome =
            waitForOutcome(sendBookingRequest(*m_root, second.request()));
        QVERIFY(outcome.failure);
        try {
            // Rethrowing is how the stored exception gives access to its ApiError fields. One of
            // another type is not caught here and fails the test.
            std::rethrow_exception(outcome.failure);
        } catch (const ApiError& e) {
            QCOMPARE(e.status, 409);
            QCOMPARE(e.code, QStringLiteral("NOTE_CONFLICT"));
        }
        QCOMPARE(failureMessage(outcome.failure, api::genericActionFailure()),
                 text("Ichki izohni boshqa foydalanuvchi o‘zgartirdi. Oynani yopib, yangi izohni "
                      "o‘qib chiqing."));

        // Opened again on the reloaded booking, the second user's note goes through.
        reload();
        FrontDeskDraft again(booking(id), "note");
        // The new draft starts from the first user's note. This also proves that the first save
        // went through and the refused one changed nothing.
        QCOMPARE(again.expectedNote(), std::optional<QString>(QStringLiteral("Birinchi izoh")));
        again.setNote(QStringLiteral("Ikkinchi izoh"));
        send(again.request());
        reload();
        QCOMPARE(value(booking(id), "operationsNote"), QStringLiteral("Ikkinchi izoh"));
    }

    void rescheduleToAWholeMinute() {
        const QJsonObject movable = pick("booking to reschedule", [this](const QJsonObject& b) {
            return statusTargets(b, now()).contains("reschedule");
        });
        QVERIFY(!movable.isEmpty());
        const QString id = value(movable, "id");
        BookingChangeDraft draft(movable, "reschedule", now());
        // Four weeks later, 10:15 Tashkent time.
        draft.setDate(draft.date().addDays(28));
        // The 42 seconds are there to be dropped: 10:15:42 must be stored as 10:15:00.
        draft.setTime(QTime(10, 15, 42));
        send(draft.request());
        reload();
        const std::optional<QDateTime> start = bookingDate(booking(id), "start");
        QVERIFY(start.has_value());
        // The Tashkent clock time is held in a date-time marked as UTC, without shifting it by
        // five hours. QDateTime compares moments, so 10:15 at UTC+5, which is 05:15 UTC, would not
        // be equal.
        QCOMPARE(*start, QDateTime(draft.date(), QTime(10, 15), Qt::UTC));
    }

    void markAndClearNoShow() {
        const QJsonObject missed = pick("booking to mark as a no-show", [](const QJsonObject& b) {
            // Needs a booking that may be marked and is not marked yet, so that the dialog offers
            // setting and not clearing.
            return flag(b, "canMarkNoShow") && !isSet(b, "noShowAt");
        });
        QVERIFY(!missed.isEmpty());
        const QString id = value(missed, "id");
        // The dialog works out its direction from the booking: without noShowAt it sets the mark,
        // with it it clears the mark. Title and request follow, so the second dialog below must be
        // made from the reloaded booking.
        const NoShowDialog set = noShowDialog(missed, translator(*m_root));
        QVERIFY(set.set);
        QCOMPARE(set.title, QStringLiteral("Kelmadi deb belgilash"));
        send(set.request);
        reload();
        const QJsonObject marked = booking(id);
        QVERIFY(isSet(marked, "noShowAt"));
        QCOMPARE(statusLabel(marked, translator(*m_root)), QStringLiteral("Kelmadi"));
        // The no-show color applies even though the "standard" scheme otherwise colors a row by
        // its status, as the confirm test shows.
        QCOMPARE(bookingRowColor(marked, "standard", Qt::white),
                 std::optional<QColor>(noShowRowColor(Qt::white)));

        const NoShowDialog clear = noShowDialog(marked, translator(*m_root));
        QVERIFY(!clear.set);
        QCOMPARE(clear.title, QStringLiteral("Belgini olib tashlash"));
        send(clear.request);
        reload();
        QVERIFY(!isSet(booking(id), "noShowAt"));
    }

    void answerWishes() {
        const QJsonObject wishing = pick("booking with wishes", [](const QJsonObject& b) {
            return flag(b, "canReviewPreparation") && !records(b.value("preparation")).isEmpty();
        });
        QVERIFY(!wishing.isEmpty());
        const QString id = value(wishing, "id");
        PreparationAnswer answer(wishing);
        // Each wish is first refused, then one is accepted. This gives exactly one accepted id,
        // whatever answer the booking held before.
        for (const QJsonObject& wish : answer.wishes()) {
            answer.setAccepted(value(wish, "id"), false);
        }
        const QString firstWish = value(answer.wishes().first(), "id");
        answer.setAccepted(firstWish, true);
        send(answer.request());
        reload();
        const QJsonObject after = booking(id);
        QCOMPARE(texts(record(after.value("preparationReview")), "accepted"),
                 QStringList{firstWish});
        QCOMPARE(wishState(after, firstWish), QStringLiteral("Qabul qilindi"));
        // An answer opened on the reloaded booking starts from the stored review, so a user who
        // opens it again sees the earlier choice.
        QCOMPARE(PreparationAnswer(after).acceptedIds(), QStringList{firstWish});
    }

    void customerHistoryLoads() {
        // The service tells by a flag on the booking whether its history may be read, so only such
        // a booking is asked for. The call changes nothing and needs no reload afterwards.
        const QJsonObject readable =
            pick("booking with customer history",
                 [](const QJsonObject& b) { return flag(b, "canReadCustomerHistory"); });
        QVERIFY(!readable.isEmpty());
        const QJsonObject history =
            awaitResult(loadCustomerHistory(*m_root, value(readable, "id")));
        QVERIFY(!history.isEmpty());
    }
};

// Runs on a QCoreApplication without a display. The table model test still works, because QColor
// values and item models need no windows.
QTEST_GUILESS_MAIN(BookingActionsTest)
#include "booking_actions_test.moc"
