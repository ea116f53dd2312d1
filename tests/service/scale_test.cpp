// The demo service at scale: generated bookings spread over every venue,
// status, source and kind of guest, and the dashboard answer that is reused
// while nothing changed and rebuilt as soon as something did.
#include "demo_service.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

// Qt Test runs the private slots in declaration order, and all of them use the one service and the
// one session held here. Nothing restarts the service between tests, so each test reads its own
// dashboard first and compares against that instead of fixed contents.
class ScaleTest : public QObject {
    Q_OBJECT

private:
    DemoService service;
    QString owner;

    // QVERIFY returns without a value and so cannot be used in a function that returns an object.
    // A failed call is turned into data instead: status 500 gives {"failed": 500}, which has no
    // bookings or revision, so the callers' size and revision checks stop the test.
    QJsonObject dashboard(const QString& revision = {}) {
        const auto r =
            service.call("GET",
                         revision.isEmpty() ? QStringLiteral("dashboard")
                                            : QStringLiteral("dashboard?revision=") + revision,
                         {}, owner);
        return r.status == 200 ? r.body : QJsonObject{{QStringLiteral("failed"), r.status}};
    }

private Q_SLOTS:
    // Runs once before the tests; if it fails, Qt Test skips them all, so none runs without an
    // owner session.
    void initTestCase() {
        // The limits of 1500 in the tests below depend on this number, so change them together.
        QVERIFY2(service.start({QStringLiteral("--bookings"), QStringLiteral("1500")}),
                 qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty());
    }

    // Qt Test calls this after each test, including one that left early at a failed check, so a
    // test need not undo its hooks itself.
    void cleanup() { QVERIFY(service.resetHooks()); }

    void generatedBookingsSpreadLikeARealAccount() {
        const QJsonObject d = dashboard();
        const QJsonArray bookings = d.value(QStringLiteral("bookings")).toArray();
        QVERIFY(bookings.size() >= 1500);
        QSet<QString> venues, statuses, sources, channels, phones, dishes;
        int blocks = 0;
        int customers = 0;
        for (const QJsonValue& v : bookings) {
            const QJsonObject b = v.toObject();
            venues.insert(b.value(QStringLiteral("venueId")).toString());
            statuses.insert(b.value(QStringLiteral("status")).toString());
            sources.insert(b.value(QStringLiteral("source")).toString());
            // A booking without a channel adds the empty string, which counts as one entry in the
            // set.
            channels.insert(b.value(QStringLiteral("externalChannel")).toString());
            blocks += b.value(QStringLiteral("calendarBlock")).toBool() ? 1 : 0;
            customers += b.value(QStringLiteral("customerName")).toString().isEmpty() ? 0 : 1;
            const QJsonObject manual = b.value(QStringLiteral("manual")).toObject();
            // A phone must come with both names; bookings without a phone are passed over.
            if (!manual.value(QStringLiteral("phone")).toString().isEmpty()) {
                QVERIFY(!manual.value(QStringLiteral("firstName")).toString().isEmpty());
                QVERIFY(!manual.value(QStringLiteral("lastName")).toString().isEmpty());
                phones.insert(manual.value(QStringLiteral("phone")).toString());
            }
            for (const QJsonValue& item : b.value(QStringLiteral("items")).toArray()) {
                dishes.insert(item.toObject().value(QStringLiteral("name")).toString());
            }
        }
        // One venue with no booking makes the set smaller than the venue list and fails here.
        QCOMPARE(venues.size(), d.value(QStringLiteral("venues")).toArray().size());
        // Other statuses may occur too; the second argument names the one that is missing.
        for (const char* status : {"pending", "confirmed", "completed", "cancelled", "rejected"}) {
            QVERIFY2(statuses.contains(QLatin1String(status)), status);
        }
        // Unlike the statuses, this is an exact match: an additional source fails as much as a
        // missing one.
        QCOMPARE(sources, (QSet<QString>{QStringLiteral("customer"), QStringLiteral("owner"),
                                         QStringLiteral("external")}));
        QVERIFY(channels.size() >= 3);
        QVERIFY(blocks > 0);
        // More than half, by integer division: with 1501 bookings the limit is 750, so at least
        // 751 need a name.
        QVERIFY(customers > bookings.size() / 2);
        QVERIFY(phones.size() > 50);
        QVERIFY(dishes.size() >= 3);
    }

    // The answer is rebuilt from the bookings' texts kept in runs: after notes
    // written to a booking early in the list and to one far down it, exactly
    // those two read differently and every other booking reads as before, in
    // the same order.
    void aWriteChangesOnlyItsBookingInTheAnswer() {
        const QJsonArray before = dashboard().value(QStringLiteral("bookings")).toArray();
        QVERIFY(before.size() > 1500);
        // Gives the first index at or after the given one whose note may be edited, or -1 when
        // there is none. The cast keeps both returns the same type, which the lambda's deduced
        // result needs.
        const auto editable = [&before](qsizetype from) {
            for (qsizetype i = from; i < before.size(); ++i) {
                if (before[i].toObject().value(QStringLiteral("canEditOperationsNote")).toBool()) {
                    return i;
                }
            }
            return qsizetype(-1);
        };
        // The second search starts at index 1500, which exists only because more than 1500
        // bookings were required above. With exactly 1501, that last booking would be the only
        // candidate.
        const QList<qsizetype> written{editable(0), editable(1500)};
        QVERIFY(written[0] >= 0 && written[1] >= 0);
        for (const qsizetype i : written) {
            const QJsonObject b = before[i].toObject();
            // The expected note comes from the answer read before either write, and the new text
            // carries the index, so the two notes differ.
            const auto r = service.call(
                "PATCH",
                QStringLiteral("bookings/") + b.value(QStringLiteral("id")).toString() +
                    QStringLiteral("/front-desk"),
                {{QStringLiteral("action"), QStringLiteral("note")},
                 {QStringLiteral("note"), QStringLiteral("Eshik oldida kutish %1").arg(i)},
                 {QStringLiteral("expectedNote"), b.value(QStringLiteral("operationsNote"))}},
                owner);
            QCOMPARE(r.status, 200);
        }
        const QJsonArray after = dashboard().value(QStringLiteral("bookings")).toArray();
        // Equal sizes come first, since the loop below uses the same index in both lists.
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            // Whole objects are compared, so a change to any other field, or two bookings swapping
            // places, fails as well.
            QJsonObject expected = before[i].toObject();
            if (written.contains(i)) {
                expected.insert(QStringLiteral("operationsNote"),
                                QStringLiteral("Eshik oldida kutish %1").arg(i));
            }
            QCOMPARE(after[i].toObject(), expected);
        }
    }

    // The same answer while nothing changed; a write or a clock that passes a
    // booking's start gives a new one at once.
    void theAnswerFollowsWritesAndTheClock() {
        const QJsonObject first = dashboard();
        const QString revision = first.value(QStringLiteral("revision")).toString();
        QVERIFY(!revision.isEmpty());
        // With the current revision the reply is this single field and nothing else; without one,
        // the full answer comes back equal to the first.
        QCOMPARE(dashboard(revision), (QJsonObject{{QStringLiteral("unchanged"), true}}));
        QCOMPARE(dashboard(), first);

        QString pending;
        QDateTime start;
        for (const QJsonValue& v : first.value(QStringLiteral("bookings")).toArray()) {
            const QJsonObject b = v.toObject();
            if (b.value(QStringLiteral("status")).toString() == QLatin1String("pending")) {
                pending = b.value(QStringLiteral("id")).toString();
                start = QDateTime::fromString(b.value(QStringLiteral("start")).toString(),
                                              Qt::ISODateWithMs);
                break;
            }
        }
        QVERIFY(!pending.isEmpty());
        const auto confirmed =
            service.call("PATCH", QStringLiteral("bookings/") + pending + QStringLiteral("/status"),
                         {{QStringLiteral("status"), QStringLiteral("confirmed")}}, owner);
        QCOMPARE(confirmed.status, 200);
        // Asks with the revision from before the write, which must now bring a full answer under a
        // new revision.
        const QJsonObject afterWrite = dashboard(revision);
        QVERIFY(!afterWrite.contains(QStringLiteral("unchanged")));
        const QString written = afterWrite.value(QStringLiteral("revision")).toString();
        QVERIFY(written != revision);
        // Without this flag the loop would pass silently if the booking were absent from the
        // answer.
        bool seen = false;
        for (const QJsonValue& v : afterWrite.value(QStringLiteral("bookings")).toArray()) {
            const QJsonObject b = v.toObject();
            if (b.value(QStringLiteral("id")).toString() == pending) {
                QCOMPARE(b.value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
                // It must be movable at this point, so that the opposite result after the clock
                // moves shows the effect of the start time.
                QVERIFY(b.value(QStringLiteral("canReschedule")).toBool());
                seen = true;
            }
        }
        QVERIFY(seen);

        // Just after the confirmed booking started it can no longer be moved.
        QVERIFY(start.isValid());
        // One minute past the start: a booking at 18:00:00 is seen from 18:01:00.
        QVERIFY(service.setClock(start.addSecs(60)));
        // Uses the revision obtained after the write. The first one was already outdated by the
        // confirmation, so a full answer to it would prove nothing about the clock.
        const QJsonObject afterStart = dashboard(written);
        QVERIFY(!afterStart.contains(QStringLiteral("unchanged")));
        for (const QJsonValue& v : afterStart.value(QStringLiteral("bookings")).toArray()) {
            const QJsonObject b = v.toObject();
            if (b.value(QStringLiteral("id")).toString() == pending) {
                QVERIFY(!b.value(QStringLiteral("canReschedule")).toBool());
            }
        }
    }
};

// Supplies a main with a QCoreApplication, so no display is needed. The moc file has to be
// included after the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(ScaleTest)
#include "scale_test.moc"
