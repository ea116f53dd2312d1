// The venue finance ledger, the owner's wallet and the demand radar of the demo
// service, over real HTTP: who may read them, and figures that follow the
// stored bookings and wallet movements.

#include "demo_service.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Returns a copy of the row, or an empty object if no id matches. Fields of that empty object read
// as empty text or 0, so a lost row fails the comparison that follows.
QJsonObject byId(const QJsonArray& rows, const QString& id) {
    for (const QJsonValue& v : rows) {
        if (v.toObject().value(QStringLiteral("id")).toString() == id) {
            return v.toObject();
        }
    }
    return {};
}

// Keeps the order in which the service lists the history. ledgerFollowsTheBookings() relies on
// that when it expects the refund to come before the charge.
QList<QJsonObject> movementsOf(const QJsonObject& finance, const QString& ref) {
    QList<QJsonObject> found;
    for (const QJsonValue& v : finance.value(QStringLiteral("history")).toArray()) {
        if (v.toObject().value(QStringLiteral("ref")).toString() == ref) {
            found.append(v.toObject());
        }
    }
    return found;
}

// Reads a total as a 64-bit integer, the type the sums in the tests use, since QCOMPARE wants both
// sides alike. A missing total reads as 0.
qint64 total(const QJsonObject& finance, const char* key) {
    return finance.value("totals").toObject().value(QLatin1String(key)).toInteger();
}

} // namespace

// The slots share one service and its stored data. The ledger test compares figures before and
// after a booking changes status, and the radar test moves the service's clock, so it stands last.
class FinanceServiceTest : public QObject {
    Q_OBJECT

private:
    DemoService service;
    QString owner;

    // Any status but 200 gives an empty object, whose totals read as 0 and whose lists are empty.
    QJsonObject finance(const QString& venue, const QString& token) {
        const auto r = service.call("GET", "venues/" + venue + "/finance", {}, token);
        return r.status == 200 ? r.body : QJsonObject();
    }

private slots:
    // The service is started with --test-hooks because demandRadar() later uses setClock() and
    // resetHooks() on this same instance.
    void initTestCase() {
        QVERIFY2(service.start({"--test-hooks"}), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty());
    }

    // Reading depends on the role in the particular venue: a role without the payment right gets
    // 403, no role there gets 404, and no session gets 401.
    void whoMayRead() {
        const QString manager = service.signIn("menejer", "menejer12345", true);
        const QString employee = service.signIn("xodim", "xodim12345", true);
        QVERIFY(!manager.isEmpty() && !employee.isEmpty());
        // One row of the access table. The tokens are known only after the sign-ins above, so the
        // table is built at run time.
        struct Case {
            const char* path;
            QString token;
            int status;
        };
        const Case cases[] = {
            {"venues/v-bahor/finance", owner, 200},
            {"venues/v-bahor/finance", manager, 200},   // manager: payment.read
            {"venues/v-arena/finance", manager, 200},   // cashier: payment.read
            {"venues/v-bahor/finance", employee, 403},  // employee: bookings only
            {"venues/v-zomin/finance", manager, 404},   // no role there
            {"venues/v-navruz/finance", owner, 404},    // another owner's venue
            {"venues/v-bahor/finance", QString(), 401}, // not signed in
            {"venues/v-bahor/demand-radar", manager, 200},
            {"venues/v-bahor/demand-radar", employee, 403},
            {"venues/v-navruz/demand-radar", owner, 404},
        };
        for (const Case& c : cases) {
            const auto r = service.call("GET", QString::fromLatin1(c.path), {}, c.token);
            // The message names the path and the status received, since a bare failure inside the
            // loop would not tell which row broke. The first mismatch ends the slot.
            QVERIFY2(r.status == c.status,
                     qPrintable(QString::fromLatin1(c.path) + " " + QString::number(r.status)));
        }
        // The owner may read this address, so 405 here concerns the method: the ledger cannot be
        // posted to.
        QCOMPARE(service.call("POST", "venues/v-bahor/finance", {}, owner).status, 405);
        // Staff have no wallet of their own.
        const auto d = service.call("GET", "dashboard", {}, manager);
        QCOMPARE(d.body.value("wallet").toObject(), QJsonObject());
    }

    // Works out the expected totals from the listed bookings, then confirms and cancels one
    // pending booking and checks that each total moves by that booking's amounts. The fee is
    // returned by the end, but the booking stays cancelled and its two movements stay in the
    // history.
    void ledgerFollowsTheBookings() {
        const QJsonObject before = finance("v-bahor", owner);
        QCOMPARE(before.value("demo").toBool(), false);
        // The venue's deposit per booking and the fee at its lowest price (5 % of 120 000).
        QCOMPARE(before.value("venue").toObject(),
                 (QJsonObject{{"effectiveFee", 6000}, {"deposit", 50000}}));
        const QJsonArray platform = before.value("bookings").toArray();
        const QJsonArray direct = before.value("directBookings").toArray();
        QVERIFY(!platform.isEmpty() && !direct.isEmpty());
        // Bookings the owner entered are listed apart and carry no fee, so they take no part in
        // the sums below.
        for (const QJsonValue& v : direct) {
            QCOMPARE(v.toObject().value("source").toString(), QStringLiteral("owner"));
            QCOMPARE(v.toObject().value("feeStatus").toString(), QStringLiteral("waived"));
        }
        // Sums the platform rows that count towards the ledger, confirmed and completed. Pending
        // and cancelled rows are left out, although a pending one already has a held fee.
        qint64 live = 0;
        qint64 fees = 0;
        for (const QJsonValue& v : platform) {
            const QJsonObject row = v.toObject();
            QVERIFY(row.value("source").toString() != QStringLiteral("owner"));
            const QString status = row.value("status").toString();
            if (status == "confirmed" || status == "completed") {
                live += row.value("total").toInteger();
                QCOMPARE(row.value("feeStatus").toString(), QStringLiteral("charged"));
                fees += row.value("fee").toInteger();
            }
        }
        QCOMPARE(total(before, "bookingTotal"), live);
        QCOMPARE(total(before, "serviceFees"), fees);
        // The seeded deposits: one held (50 000), one returned with a cancellation (30 000).
        QCOMPARE(total(before, "heldDeposits"), qint64(50000));
        QCOMPARE(total(before, "depositRefunds"), qint64(30000));
        // A no-show is marked on its row.
        bool noShow = false;
        for (const QJsonValue& v : platform) {
            // isString() makes an absent key and a null count as no mark; one marked row is
            // enough.
            noShow = noShow || v.toObject().value("noShowAt").isString();
        }
        QVERIFY(noShow);

        // Confirming a request charges its fee; the ledger, the movements and the
        // wallet all show it.
        QString pending;
        // There is no break, so the last pending row in the list is the one used. Without a
        // pending booking in the seeded data the rest of the test could not run, hence the check
        // after the loop.
        for (const QJsonValue& v : platform) {
            if (v.toObject().value("status").toString() == "pending") {
                pending = v.toObject().value("id").toString();
            }
        }
        QVERIFY(!pending.isEmpty());
        QCOMPARE(byId(platform, pending).value("feeStatus").toString(), QStringLiteral("held"));
        // Read before the confirmation, because the fee is checked as a difference and not against
        // a fixed balance.
        const qint64 balanceBefore = service.call("GET", "dashboard", {}, owner)
                                         .body["wallet"]
                                         .toObject()["balance"]
                                         .toInteger();
        QCOMPARE(
            service
                .call("PATCH", "bookings/" + pending + "/status", {{"status", "confirmed"}}, owner)
                .status,
            200);
        const QJsonObject confirmed = finance("v-bahor", owner);
        const QJsonObject row = byId(confirmed.value("bookings").toArray(), pending);
        QCOMPARE(row.value("feeStatus").toString(), QStringLiteral("charged"));
        const qint64 fee = row.value("fee").toInteger();
        // The fee is 5 % of the booking's total, rounded to a whole number: a total of 120 000
        // gives 6 000.
        QCOMPARE(fee, qRound64(row.value("total").toDouble() * 0.05));
        // Both totals are checked against the sums taken before: the fees rise by this fee and the
        // booking total by this booking's total, with nothing else moving.
        QCOMPARE(total(confirmed, "serviceFees"), fees + fee);
        QCOMPARE(total(confirmed, "bookingTotal"), live + row.value("total").toInteger());
        // A wallet movement is tied to its booking by the text in "ref", "Bron " followed by the
        // booking id.
        const QList<QJsonObject> charged = movementsOf(confirmed, "Bron " + pending);
        QCOMPARE(charged.size(), 1);
        QCOMPARE(charged.first().value("action").toString(), QStringLiteral("booking_fee"));
        // Money leaving the wallet is negative: a fee of 6 000 appears as -6 000, and the balance
        // below drops by the same amount.
        QCOMPARE(charged.first().value("amount").toInteger(), -fee);
        const QJsonObject wallet =
            service.call("GET", "dashboard", {}, owner).body["wallet"].toObject();
        QCOMPARE(wallet.value("balance").toInteger(), balanceBefore - fee);

        // Cancelling it returns the fee: refunded, and out of the net fees again.
        QCOMPARE(
            service
                .call("PATCH", "bookings/" + pending + "/status", {{"status", "cancelled"}}, owner)
                .status,
            200);
        const QJsonObject cancelled = finance("v-bahor", owner);
        QCOMPARE(byId(cancelled.value("bookings").toArray(), pending).value("feeStatus").toString(),
                 QStringLiteral("refunded"));
        // The total is net of refunds: fees + fee after confirming, and back to fees after
        // cancelling.
        QCOMPARE(total(cancelled, "serviceFees"), fees);
        const QList<QJsonObject> both = movementsOf(cancelled, "Bron " + pending);
        // The refund is added as a second movement and the charge stays, so -6 000 and +6 000
        // would both be listed. The refund comes first, so the later movement is listed ahead of
        // the earlier one.
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.first().value("action").toString(), QStringLiteral("fee_refund"));
        QCOMPARE(both.first().value("amount").toInteger(), fee);

        // The venue's own movements only: Chorvoq's advertising is not Bahor's.
        for (const QJsonValue& v : cancelled.value("history").toArray()) {
            QVERIFY(v.toObject().value("action").toString() != "venue_advertisement");
        }
        QCOMPARE(total(finance("v-chorvoq", owner), "advertising"), qint64(100000));
    }

    // Checks a venue with enough data, one without neighbours of its kind and one without a
    // district, then moves the clock so that the first runs out of data too.
    void demandRadar() {
        const auto ready = service.call("GET", "venues/v-bahor/demand-radar", {}, owner);
        QCOMPARE(ready.status, 200);
        QCOMPARE(ready.body.value("state").toString(), QStringLiteral("ready"));
        QCOMPARE(ready.body.value("district").toString(), QStringLiteral("Chilonzor"));
        QCOMPARE(ready.body.value("basis").toString(), QStringLiteral("hour"));
        // Lowest prices 110 000, 120 000, 130 000, 150 000, 170 000: the middle one.
        QCOMPARE(ready.body["prices"].toObject()["typicalFrom"].toInteger(), qint64(130000));
        const QJsonArray bands = ready.body.value("bands").toArray();
        QCOMPARE(bands.size(), 8);
        // Levels run from 0 to 4, and at least one band must reach 4; a radar of low levels alone
        // would fail.
        int highest = 0;
        for (const QJsonValue& v : bands) {
            const int level = v.toObject().value("level").toInt();
            QVERIFY(level >= 0 && level <= 4);
            highest = std::max(highest, level);
        }
        QCOMPARE(highest, 4);
        const QJsonObject range = ready.body.value("range").toObject();
        // Text in another format gives an invalid QDate, whose dayOfWeek() is 0, so the Monday
        // check below catches it.
        const QDate from = QDate::fromString(range.value("from").toString(), "dd.MM.yyyy");
        const QDate to = QDate::fromString(range.value("to").toString(), "dd.MM.yyyy");
        // The range covers whole weeks, Monday (1) to Sunday (7). Eight weeks are 56 days, and
        // since both ends count, the last is 55 days after the first.
        QCOMPARE(from.dayOfWeek(), 1);
        QCOMPARE(to.dayOfWeek(), 7);
        QCOMPARE(from.daysTo(to), qint64(55));

        // Chorvoq has no neighbours of its kind: not enough data, and no levels.
        const auto alone = service.call("GET", "venues/v-chorvoq/demand-radar", {}, owner);
        QCOMPARE(alone.body.value("state").toString(), QStringLiteral("not_enough_data"));
        // The basis is given even without enough data, and it differs between venues: night here,
        // hour for v-bahor.
        QCOMPARE(alone.body.value("basis").toString(), QStringLiteral("night"));
        QVERIFY(alone.body.value("bands").toArray().isEmpty());
        // An address without a district.
        QCOMPARE(service.call("GET", "venues/v-paintbol/demand-radar", {}, owner).body,
                 (QJsonObject{{"state", "location_missing"}}));

        // Half a year on, the seeded visits lie outside the eight weeks.
        QVERIFY(service.setClock(QDateTime::currentDateTimeUtc().addDays(180)));
        // The new token is kept in a local variable; the shared owner still holds the session from
        // before the clock moved.
        const QString again = service.signIn("demo", "demo12345"); // the old session expired
        const auto later = service.call("GET", "venues/v-bahor/demand-radar", {}, again);
        QCOMPARE(later.body.value("state").toString(), QStringLiteral("not_enough_data"));
        QVERIFY(later.body.value("bands").toArray().isEmpty());
        // The moved clock belongs to the service the slots share, so the hooks are reset before
        // leaving. A failed check above returns early and skips this line, which matters to any
        // slot added after this one.
        QVERIFY(service.resetHooks());
    }
};

// Runs the slots with a QCoreApplication, which is enough for HTTP and JSON; no image or other GUI
// class is used here.
QTEST_GUILESS_MAIN(FinanceServiceTest)
#include "finance_test.moc"
