/*
 * Checks how staff accounts and audit entries become table rows, and how the screen that shows
 * them loads its data. The first tests call pure functions: JSON records go through a Wording,
 * which supplies the translation and the money format, into rows, and a TableQuery then searches,
 * sorts and pages those rows. The later tests run a ManagementPersonnel against a loopback HTTP
 * server, so they need the service address in the environment before the screen is built and an
 * event loop turning while they wait. The last one checks request bodies and the reading of
 * credentials without any server.
 */
#include "staff/management_personnel.h"
#include "staff/management_staff.h"

#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include "loopback_server.h"
#include "test_config.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using personnel::DateRange;
using personnel::Row;
using personnel::TableQuery;
using personnel::Wording;

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object here. A
// typo in a literal therefore shows up as a failed comparison later, not as a parse error.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// An array element that is not an object becomes an empty record instead of being skipped, so the
// result keeps the length and order of the source array.
QList<QJsonObject> list(const char* text) {
    QList<QJsonObject> result;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray(text)).array()) {
        result.append(v.toObject());
    }
    return result;
}

// Source texts as they are; sums as the program writes them in Uzbek.
Wording plain() {
    // The two functions are given by position: the translator first, then the money format.
    // Returning the text untouched lets the expected values below be the Uzbek source texts
    // themselves.
    return {[](const QString& text) { return text; },
            [](double sum) { return formattedNumber(sum) + QStringLiteral(" so‘m"); }};
}

// Every translated piece marked, so a test sees what went through `t`.
Wording marking() {
    return {[](const QString& text) { return u'[' + text + u']'; },
            [](double sum) { return formattedNumber(sum); }};
}

// Uses value() and not operator[], so a row with too few cells gives an empty string in its place
// and the comparison fails readably instead of stopping on an index assertion.
QStringList column(const QList<Row>& rows, int index) {
    QStringList cells;
    for (const Row& row : rows) {
        cells.append(row.cells.value(index));
    }
    return cells;
}

// Tests refer to these accounts by position and id, so their order matters. The last two are the
// edge cases: id 9 has a null role and no phone key, id 10 has no name and a role that gets no
// label.
const char* kStaff = R"([
  {"id":"7","name":"Sardor Aliyev","login":"menejer","phone":"+998977001122","role":"manager"},
  {"id":"8","name":"Nodira Qodirova","login":"xodim","phone":"+998977003344","role":"cashier"},
  {"id":"9","name":"Bekzod Tursunov","login":"kassir","role":null},
  {"id":"10","login":"nameless","role":"owner"}
])";

// A root whose language a test chooses.
class LanguageRoot : public OwnerMobile {
public:
    using OwnerMobile::OwnerMobile;
    // Writes the inherited member directly, so the test decides the language without going through
    // any setting or stored choice.
    void setLanguageCode(const QString& code) { m_language = code; }
};

// Points the client at a test server for one test.
class ServiceAddress {
public:
    // The old value is read in the initialiser list, which runs before the body overwrites the
    // variable. Give the object a name in the test: a temporary would put the old address back at
    // the end of its own statement.
    explicit ServiceAddress(const QUrl& url) : m_previous(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toString().toUtf8());
    }
    // Declared after the server and before the root and screen in the tests below, so the address
    // is put back once the screen is gone and while the server still exists.
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_previous); }

private:
    QByteArray m_previous;
};

// Audit entries, newest first, one minute apart.
QJsonArray auditEntries(int count) {
    QJsonArray entries;
    const QDateTime newest(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        // Entry 0 is 12:00 UTC, which is 17:00 in Tashkent. With 99 entries the last has i = 98
        // and lies 98 minutes earlier, at 10:22 UTC or 15:22 in Tashkent; the sorting checks below
        // rely on both ends.
        entries.append(QJsonObject{{"at", newest.addSecs(-60 * i).toString(Qt::ISODateWithMs)},
                                   {"actorType", "owner"},
                                   {"action", "staff.created"},
                                   {"objectId", "7"},
                                   {"details", QJsonObject{{"role", "manager"}}}});
    }
    return entries;
}

} // namespace

class ManagementPersonnelTest : public QObject {
    Q_OBJECT

private:
    // A member, so it is set up before the first test slot runs and lasts until the final one has
    // finished.
    TestConfig config;

private slots:
    // Qt Test pairs this slot with auditDetails() by the _data suffix and runs that test once for
    // each row. Together the rows pin down which key wins when a record carries several.
    void auditDetails_data() {
        QTest::addColumn<QJsonObject>("details");
        QTest::addColumn<QString>("expected");
        // A boolean "marked" is decided first: the record also has "from" and "to", yet the status
        // change is not shown.
        QTest::newRow("no-show marked")
            << json(R"({"marked":true,"from":"pending","to":"confirmed"})") << "Kelmadi";
        QTest::newRow("no-show unmarked") << json(R"({"marked":false})") << "Belgi olib tashlandi";
        QTest::newRow("marked not a flag falls through")
            << json(R"({"marked":"yes","to":"employee"})") << "Employee";
        // A "to" that is present but null means access was taken away and has its own text. A
        // missing "to" is different: the "from alone" row below gives just the dash.
        QTest::newRow("role to none")
            << json(R"({"from":"cashier","to":null})") << "Cashier → Ruxsat yo‘q";
        QTest::newRow("status change")
            << json(R"({"from":"pending","to":"confirmed"})") << "Kutilmoqda → Tasdiqlangan";
        // Tashkent is UTC+5, so 19:30 on 5 March becomes 00:30 on 6 March and the date moves along
        // with the hour. One time has milliseconds and the other has none, so both ISO forms must
        // be read.
        QTest::newRow("reschedule, Tashkent times")
            << json(R"({"from":"2026-03-05T19:30:00.000Z","to":"2026-03-06T04:00:00Z"})")
            << "06.03.2026 · 00:30 → 06.03.2026 · 09:00";
        QTest::newRow("only the new value") << json(R"({"to":"completed"})") << "Yakunlangan";
        QTest::newRow("from alone is nothing") << json(R"({"from":"pending"})") << "—";
        QTest::newRow("a role") << json(R"({"role":"manager"})") << "Manager";
        // The presence of the "role" key decides, not its value: null still counts as a role and
        // keeps the price out of the text.
        QTest::newRow("role before price") << json(R"({"role":null,"price":5})") << "Ruxsat yo‘q";
        QTest::newRow("a price") << json(R"({"price":150000})") << "150 000 so‘m";
        // The JSON type is checked and nothing is converted, so digits inside a string do not
        // count as a price.
        QTest::newRow("a price as text is nothing") << json(R"({"price":"150000"})") << "—";
        QTest::newRow("a text with T that is no time") << json(R"({"to":"Tapchan"})") << "Tapchan";
        QTest::newRow("a number") << json(R"({"to":3})") << "3";
        QTest::newRow("empty") << QJsonObject() << "—";
    }
    void auditDetails() {
        QFETCH(QJsonObject, details);
        QFETCH(QString, expected);
        QCOMPARE(personnel::auditDetails(details, plain()), expected);
    }

    void detailsAreTranslated() {
        // A known role code is first turned into its label and then translated, hence "[Cashier]"
        // and not "[cashier]". A code without a label goes through the translator as it is.
        QCOMPARE(personnel::auditChange(QJsonValue(QStringLiteral("cashier")), marking()),
                 QStringLiteral("[Cashier]"));
        QCOMPARE(personnel::auditChange(QJsonValue(), marking()), QStringLiteral("[Ruxsat yo‘q]"));
        QCOMPARE(personnel::auditChange(QJsonValue(QStringLiteral("odd")), marking()),
                 QStringLiteral("[odd]"));
        Platform platform;
        LanguageRoot root(platform);
        // Here the wording comes from a real root, so the Russian texts show that the role label
        // and the text for no access both pass through its translations, while the arrow between
        // them stays as it is.
        root.setLanguageCode(QStringLiteral("ru"));
        QCOMPARE(personnel::auditDetails(json(R"({"from":"cashier","to":null})"),
                                         personnel::wordingOf(root)),
                 QStringLiteral("Кассир → Нет доступа"));
    }

    void staffRows() {
        const QList<Row> rows = personnel::staffRows(list(kStaff), marking());
        QCOMPARE(rows.size(), 4);
        // The brackets show which cells are translated: role label and access state are, while
        // name, login and phone are the account's own data and must stay untouched.
        QCOMPARE(rows[0].cells,
                 (QStringList{"Sardor Aliyev", "menejer", "+998977001122", "[Manager]", "[Faol]"}));
        QCOMPARE(rows[2].cells,
                 (QStringList{"Bekzod Tursunov", "kassir", "", "—", "[Ruxsat yo‘q]"}));
        // A role outside the table: no label, but the account has access.
        QCOMPARE(rows[3].cells, (QStringList{"", "nameless", "", "—", "[Faol]"}));
        // Each row also carries its source record in data, so code that acts on a row can reach
        // the account's id although no cell shows it.
        QCOMPARE(rows[1].data.value("id").toString(), QStringLiteral("8"));
    }

    void auditRows() {
        const QList<QJsonObject> audit = list(R"([
          {"at":"2026-03-05T07:05:00.000Z","actorType":"staff","actorId":"7",
           "action":"booking.status","objectId":"b-1","details":{"from":"pending","to":"confirmed"}},
          {"at":"2026-03-05T06:00:00Z","actorType":"staff","actorId":"42",
           "action":"staff.password_changed","objectId":"42"},
          {"at":"bad","actorType":"owner","actorId":"1","action":"staff.revoked","objectId":"9",
           "details":{"from":"cashier","to":null}},
          {"actorType":"system","action":"room.cleaned","details":[1,2]}
        ])");
        const QList<Row> rows = personnel::auditRows(audit, list(kStaff), std::nullopt, marking());
        QCOMPARE(rows.size(), 4);
        // 07:05 UTC reads 12:05 in Tashkent. Actor id 7 is looked up in the staff list and
        // replaced by the name, while "b-1" matches no account and stays as the raw object id. The
        // two statuses are translated one by one, so the arrow stands outside the brackets.
        QCOMPARE(rows[0].cells,
                 (QStringList{"05.03.2026 · 12:05", "Sardor Aliyev", "[Bron holati yangilandi]",
                              "b-1", "[Kutilmoqda] → [Tasdiqlangan]"}));
        // An account removed from the list since: "Xodim", and the raw id.
        QCOMPARE(rows[1].cells.mid(0, 4), (QStringList{"05.03.2026 · 11:00", "[Xodim]",
                                                       "[Xodim paroli almashtirildi]", "42"}));
        QCOMPARE(rows[1].cells[4], QStringLiteral("—"));
        // An unreadable time costs only its own cell, which turns into a dash; the row is kept.
        // The object id 9 still finds its account, although that account no longer has a role.
        QCOMPARE(rows[2].cells, (QStringList{"—", "[Joy egasi]", "[Xodim ruxsati bekor qilindi]",
                                             "Bekzod Tursunov", "[Cashier] → [Ruxsat yo‘q]"}));
        // Unknown action shown raw (translated), no object, details not a record.
        QCOMPARE(rows[3].cells, (QStringList{"—", "[Joy egasi]", "[room.cleaned]", "", "—"}));
    }

    void inPeriod_data() {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<bool>("passes");
        const QDate d4(2026, 3, 4);
        const QDate d5(2026, 3, 5);
        const QDate d6(2026, 3, 6);
        // In Tashkent, 5 March runs from 19:00 UTC on the 4th up to 18:59:59 UTC on the 5th. The
        // boundary rows below sit one second apart on either side of such midnights.
        QTest::newRow("23:30 UTC is the next Tashkent day")
            << "2026-03-04T23:30:00Z" << d5 << d5 << true;
        QTest::newRow("not its UTC day") << "2026-03-04T23:30:00Z" << d4 << d4 << false;
        QTest::newRow("first day inclusive") << "2026-03-04T19:00:00Z" << d5 << d6 << true;
        QTest::newRow("last day inclusive") << "2026-03-06T18:59:59Z" << d5 << d6 << true;
        QTest::newRow("after the last day") << "2026-03-06T19:00:00Z" << d5 << d6 << false;
        QTest::newRow("before the first day") << "2026-03-04T18:59:59Z" << d5 << d6 << false;
        QTest::newRow("unreadable") << "yesterday" << d4 << d6 << false;
        QTest::newRow("missing") << "" << d4 << d6 << false;
    }
    void inPeriod() {
        QFETCH(QString, at);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(bool, passes);
        // An empty "at" column stands for an entry without the key at all, which is a different
        // case from a text that cannot be read as a time.
        const QJsonObject entry = at.isEmpty() ? QJsonObject() : QJsonObject{{"at", at}};
        QCOMPARE(personnel::inPeriod(entry, DateRange{first, last}), passes);
        // Without a range every entry passes, including those with a missing or unreadable time.
        // Such entries disappear only once a range is set.
        QVERIFY(personnel::inPeriod(entry, std::nullopt));
    }

    void rangeFiltersAuditRows() {
        const QList<QJsonObject> audit = list(R"([
          {"at":"2026-03-04T23:30:00Z","action":"a"},{"at":"2026-03-04T12:00:00Z","action":"b"}
        ])");
        const QDate d5(2026, 3, 5);
        const QList<Row> rows = personnel::auditRows(audit, {}, DateRange{d5, d5}, plain());
        // The first entry falls at 04:30 on 5 March in Tashkent and stays; the second falls at
        // 17:00 on the 4th and goes. Column 2 holds the action, shown raw here because "a" is no
        // known action.
        QCOMPARE(column(rows, 2), QStringList{"a"});
    }

    void searchSortAndPaging() {
        const QList<Row> staff = personnel::staffRows(list(kStaff), plain());
        TableQuery query;
        query.hasStaff = true;
        // Sorted by name, ascending; blanks first.
        QCOMPARE(column(personnel::table(staff, query).rows, 1),
                 (QStringList{"nameless", "kassir", "xodim", "menejer"}));
        query.sortColumn = 3; // role label
        query.ascending = false;
        // Keys compare as plain texts: the dash sorts after the letters.
        QCOMPARE(column(personnel::table(staff, query).rows, 3),
                 (QStringList{"—", "—", "Manager", "Cashier"}));
        // Search over the five cells joined, trimmed and lower-cased.
        query.search = QStringLiteral("  RUXSAT yo‘q ");
        QCOMPARE(column(personnel::table(staff, query).rows, 1), QStringList{"kassir"});
        // The words come from two neighbouring cells, name and login, so the match works only
        // because the cells are joined with a space before searching.
        query.search = QStringLiteral("aliyev menejer");
        QCOMPARE(personnel::table(staff, query).count, 1);

        // Nothing passes: whether the venue has accounts decides the text.
        query.search = QStringLiteral("Nobody");
        QCOMPARE(personnel::table(staff, query).empty, QStringLiteral("Hozircha yozuv topilmadi."));
        // A default query stands for the staff tab of a venue without accounts. Switching it to
        // the audit log changes the text, although the rows are just as empty.
        TableQuery none;
        QCOMPARE(personnel::table({}, none).empty, QStringLiteral("Hozircha xodimlar yo‘q."));
        none.audit = true;
        QCOMPARE(personnel::table({}, none).empty, QStringLiteral("Hozircha yozuv topilmadi."));
        // An empty table still counts as one page, so the pager reads "1 / 1" and never shows a
        // zero page.
        QCOMPARE(personnel::table({}, none).pages, 1);
        QCOMPARE(personnel::table({}, none).pagerText(), QStringLiteral("1 / 1 · 0"));

        // The audit date column sorts by the raw "at", not by its text.
        QList<QJsonObject> audit;
        for (const char* at :
             {"2026-03-05T07:00:00Z", "2025-12-31T20:00:00Z", "2026-01-02T07:00:00Z"}) {
            audit.append(QJsonObject{{"at", at}, {"action", "x"}});
        }
        const QList<Row> auditRows = personnel::auditRows(audit, {}, std::nullopt, plain());
        TableQuery byDate;
        byDate.audit = true;
        byDate.ascending = false;
        // The middle source entry, 20:00 UTC on 31 December 2025, is shown as 01:00 on 1 January
        // 2026. It is the oldest, so it comes last here and first once the order is turned round.
        QCOMPARE(column(personnel::table(auditRows, byDate).rows, 0),
                 (QStringList{"05.03.2026 · 12:00", "02.01.2026 · 12:00", "01.01.2026 · 01:00"}));
        byDate.ascending = true;
        QCOMPARE(column(personnel::table(auditRows, byDate).rows, 0).first(),
                 QStringLiteral("01.01.2026 · 01:00"));

        // Paging: 31 rows of 30 make two pages; a page number past the end shows the last.
        QList<QJsonObject> many;
        for (int i = 0; i < 31; ++i) {
            // The number is padded to two digits because names sort as text: unpadded, "10" would
            // come before "2" and the 31st row would not be "Xodim 30".
            many.append(QJsonObject{{"name", QStringLiteral("Xodim %1").arg(i, 2, 10, QChar(u'0'))},
                                    {"role", "employee"}});
        }
        TableQuery paging;
        paging.pageNumber = 5;
        const personnel::TableView view =
            personnel::table(personnel::staffRows(many, plain()), paging);
        QCOMPARE(view.pages, 2);
        QCOMPARE(view.page, 2);
        QCOMPARE(view.rows.size(), 1);
        QCOMPARE(view.rows.first().cells.first(), QStringLiteral("Xodim 30"));
        QVERIFY(view.hasPrevious());
        QVERIFY(!view.hasNext());
        QCOMPARE(view.pagerText(), QStringLiteral("2 / 2 · 31"));
        paging.pageSize = 100;
        QCOMPARE(personnel::table(personnel::staffRows(many, plain()), paging).rows.size(), 31);
        // Had 7 been accepted, 31 rows would need five pages. Two pages show that the size fell
        // back to 30.
        paging.pageSize = 7; // not offered: the default
        QCOMPARE(personnel::table(personnel::staffRows(many, plain()), paging).pages, 2);
    }

    // The screen's state against a real HTTP peer: both lists at once on the
    // audit tab, the staff list alone on the staff tab, the 100-record note,
    // the failure text, and a fresh view on every tab switch.
    void stateLoadsFromTheService() {
        LoopbackServer server;
        int staffHits = 0;
        int auditHits = 0;
        int auditCount = 99;
        bool failStaff = false;
        server.server().route(
            QStringLiteral("/api/owner/venues/<arg>/staff"),
            [&](const QString& venue, const QHttpServerRequest&) {
                ++staffHits;
                if (failStaff) {
                    return QHttpServerResponse(QJsonObject{{"error", "Muassasa topilmadi."}},
                                               QHttpServerResponder::StatusCode::NotFound);
                }
                // The id contains a space, so the accounts come back only if the client escaped it
                // in the path and the server decoded it again. Another venue gets an empty list,
                // not an error.
                return QHttpServerResponse(
                    QJsonObject{{"staff", venue == QLatin1String("v 1")
                                              ? QJsonDocument::fromJson(kStaff).array()
                                              : QJsonArray()}});
            });
        server.server().route(
            QStringLiteral("/api/owner/venues/<arg>/audit"),
            [&](const QString&, const QHttpServerRequest&) {
                ++auditHits;
                return QHttpServerResponse(QJsonObject{{"audit", auditEntries(auditCount)}});
            });
        QVERIFY(server.listen());
        // The address has to be set before the screen is built, since its constructor already
        // starts the first load.
        ServiceAddress address(server.url());
        Platform platform;
        OwnerMobile root(platform);
        root.setToken(QStringLiteral("tok"));

        const QList<QJsonObject> venues{QJsonObject{{"id", "v 1"}, {"name", "Bahor"}},
                                        QJsonObject{{"id", "v2"}, {"name", "Arena"}}};
        // The first venue of the list is selected straight away, and the state is Waiting before
        // the event loop has had a chance to run. The waits below turn the loop so that the answer
        // can arrive.
        ManagementPersonnel screen(root, venues);
        QCOMPARE(screen.venueId(), QStringLiteral("v 1"));
        QCOMPARE(screen.loadState(), ManagementPersonnel::LoadState::Waiting);
        QTRY_COMPARE_WITH_TIMEOUT(screen.loadState(), ManagementPersonnel::LoadState::Loaded,
                                  10000);
        QCOMPARE(staffHits, 1);
        QCOMPARE(auditHits, 0);
        QCOMPARE(screen.table().count, 4);
        QVERIFY(screen.ascending());
        QVERIFY(!screen.limitNoteShown());

        screen.setSearch(QStringLiteral("nodira"));
        QCOMPARE(screen.table().count, 1);
        // Switching tabs does three things at once, before any answer: it clears the search, turns
        // the order to descending and starts a load that asks for staff and audit together, hence
        // the hit counts of 2 and 1.
        screen.setAudit(true);
        QCOMPARE(screen.search(), QString());
        QVERIFY(!screen.ascending()); // newest first
        QTRY_COMPARE_WITH_TIMEOUT(screen.loadState(), ManagementPersonnel::LoadState::Loaded,
                                  10000);
        QCOMPARE(staffHits, 2);
        QCOMPARE(auditHits, 1);
        QCOMPARE(screen.lists().audit.size(), 99);
        QVERIFY(!screen.limitNoteShown());
        // The objects are named from the staff list of the same load.
        QCOMPARE(screen.table().rows.first().cells[3], QStringLiteral("Sardor Aliyev"));
        QCOMPARE(screen.table().rows.first().cells[0], QStringLiteral("05.03.2026 · 17:00"));
        screen.sortBy(0, true);
        QCOMPARE(screen.table().rows.first().cells[0], QStringLiteral("05.03.2026 · 15:22"));
        // The 99 entries lie between 15:22 and 17:00 on 5 March in Tashkent, so a range of the 6th
        // alone leaves nothing.
        screen.setRange(DateRange{QDate(2026, 3, 6), QDate(2026, 3, 6)});
        QCOMPARE(screen.table().count, 0);
        QCOMPARE(screen.rangeText(), QStringLiteral("06.03.2026 – 06.03.2026"));

        auditCount = 100;
        screen.reload();
        QTRY_COMPARE_WITH_TIMEOUT(screen.loadState(), ManagementPersonnel::LoadState::Loaded,
                                  10000);
        // The note depends on the number of loaded entries and not on the rows left in the table:
        // it appears at 100 although the range still hides them all.
        QVERIFY(screen.limitNoteShown());
        // A reload keeps the view; the range still applies.
        QVERIFY(screen.range().has_value());
        QCOMPARE(screen.table().count, 0);

        screen.setAudit(false);
        QVERIFY(!screen.range().has_value());
        QTRY_COMPARE_WITH_TIMEOUT(screen.loadState(), ManagementPersonnel::LoadState::Loaded,
                                  10000);
        QVERIFY(!screen.limitNoteShown());

        failStaff = true;
        screen.reload();
        QTRY_COMPARE_WITH_TIMEOUT(screen.loadState(), ManagementPersonnel::LoadState::Failed,
                                  10000);
        QCOMPARE(screen.loadError(), QStringLiteral("Muassasa topilmadi."));

        // The venue left the list: the next one, afresh.
        failStaff = false;
        // "v 1" is no longer offered, so the selection moves to the remaining venue and a load
        // starts without a call to reload(). Its empty list then gives the text for a venue
        // without accounts.
        screen.setVenues({venues[1]});
        QCOMPARE(screen.venueId(), QStringLiteral("v2"));
        QTRY_COMPARE_WITH_TIMEOUT(screen.loadState(), ManagementPersonnel::LoadState::Loaded,
                                  10000);
        QCOMPARE(screen.table().empty, QStringLiteral("Hozircha xodimlar yo‘q."));
        // With no venue left there is nothing to load, so the state goes straight to None and no
        // waiting is needed.
        screen.setVenues({});
        QCOMPARE(screen.venueId(), QString());
        QCOMPARE(screen.loadState(), ManagementPersonnel::LoadState::None);
    }

    // An answer that arrives after another load started is dropped.
    void staleAnswersAreDropped() {
        LoopbackServer server;
        int hits = 0;
        server.server().route(QStringLiteral("/api/owner/venues/<arg>/staff"),
                              [&](const QString& venue, const QHttpServerRequest&) {
                                  ++hits;
                                  // The answer repeats the venue id as the account's name, so the
                                  // loaded list itself tells which request it came from.
                                  return QHttpServerResponse(QJsonObject{
                                      {"staff", QJsonArray{QJsonObject{{"name", venue}}}}});
                              });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        Platform platform;
        OwnerMobile root(platform);
        ManagementPersonnel screen(root, {QJsonObject{{"id", "a"}}, QJsonObject{{"id", "b"}}});
        // Called before the event loop has run, so the load for "a" is still open when the one for
        // "b" starts.
        screen.setVenues({QJsonObject{{"id", "b"}}});
        // Both requests must have reached the server first, otherwise the check below could pass
        // without a competing answer ever having been produced.
        QTRY_COMPARE_WITH_TIMEOUT(hits, 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(screen.loadState(), ManagementPersonnel::LoadState::Loaded,
                                  10000);
        QCOMPARE(screen.lists().staff.first().value("name").toString(), QStringLiteral("b"));
    }

    void staffRequestBodies() {
        QCOMPARE(ManagementStaff::createDraft(), json(R"({"role":"employee"})"));
        // An empty role must be sent as an explicit null, the form in which the service also
        // reports an account without access, and not as an empty string.
        QCOMPARE(ManagementStaff::roleBody(QString()), json(R"({"role":null})"));
        QCOMPARE(ManagementStaff::roleBody(QStringLiteral("cashier")),
                 json(R"({"role":"cashier"})"));
        // The extra "id" is dropped: the result holds just the two fields to be handed over.
        QCOMPARE(
            ManagementStaff::credentials(json(R"({"login":"a","temporaryPassword":"x","id":"3"})")),
            json(R"({"login":"a","temporaryPassword":"x"})"));
        // The three broken answers are a missing password, an empty password and a login that is
        // not text. Each must raise the error, so that no dialog shows half of the credentials.
        for (const char* broken : {R"({"login":"a"})", R"({"login":"a","temporaryPassword":""})",
                                   R"({"login":1,"temporaryPassword":"x"})"}) {
            try {
                ManagementStaff::credentials(json(broken));
                // Reached only if nothing was thrown; the broken text then serves as the failure
                // message and names the case.
                QFAIL(broken);
            } catch (const ValidationError& e) {
                QCOMPARE(e.message, api::genericActionFailure());
            }
        }
    }
};

// A core application without a GUI is enough, since network and timers need just an event loop.
// The .moc include is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ManagementPersonnelTest)
#include "management_personnel_test.moc"
