// The finance ledger's logic: overview cards, cells, the row filter, sorting,
// paging, the filter options and the screen's field rules.
#include "finance/management_finance.h"

#include "workspace_fixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the ledger from raw JSON up to the screen's fields. Free functions are checked first:
// overview cards, single cells, the row filter, page arithmetic and filter options. FinanceJournal
// then turns rows into ready cell texts, filtered() returns positions into that journal in sorted
// order, and FinanceJournalModel shows one page of those positions. ManagementFinance is tested
// apart, on a workspace fixture, for how its fields reset one another. kSame leaves texts as they
// are, for checks where translation does not matter.
const Translate kSame = [](const QString& text) { return text; };
// A translation that marks every text it was asked for.
const Translate kMarked = [](const QString& text) { return u"«"_s + text + u"»"_s; };

// The last character of the id becomes the day of March, so "b2" starts on 2026-03-02. Ids must
// therefore end in a digit from 1 to 9, and a higher digit means a later booking, which the date
// sort relies on. The fee is 5% of the total: 10000 gives 500.
QJsonObject booking(const QString& id, const QString& room, double total,
                    const QString& status = u"confirmed"_s) {
    return {{"id", id},
            {"roomName", room},
            {"status", status},
            {"source", "platform"},
            {"start", "2026-03-0" + id.right(1) + "T10:00:00Z"},
            {"end", "2026-03-0" + id.right(1) + "T12:00:00Z"},
            {"total", total},
            {"deposit", 0},
            {"fee", total * 0.05},
            {"feeStatus", "charged"},
            {"depositStatus", ""}};
}

// Builds a row for tab 2, the movements. The sign of the amount is kept, so a refund can be passed
// as a negative number.
QJsonObject movement(const QString& action, double amount, const QString& at,
                     const QString& ref = u"Bron 1"_s) {
    return {{"action", action}, {"amount", amount}, {"at", at}, {"ref", ref}};
}

// The cells of one column over the given positions.
QStringList columnTexts(const FinanceJournal& journal, const std::vector<int>& positions,
                        int column) {
    QStringList texts;
    // Positions index the journal and not the list being read, so the texts come out in the order
    // that filtered() chose.
    for (int i : positions) {
        texts << journal.entry(i).cells.at(column);
    }
    return texts;
}

} // namespace

class ManagementFinanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overviewCards() {
        // Mixes numbers, numeric text, unreadable text and an absent depositRefunds on purpose, so
        // one answer covers every way an amount is read.
        const QJsonObject answer{
            {"totals", QJsonObject{{"bookingTotal", 1250000},
                                   {"serviceFees", "62 500"},
                                   {"heldDeposits", " 50000 "},
                                   {"premiumDeposits", "n/a"},
                                   {"advertising", 100000}}},
            {"venue", QJsonObject{{"effectiveFee", 7500}, {"deposit", "50000"}}},
            {"directBookings", QJsonArray{QJsonObject{{"status", "confirmed"}, {"total", 100000}},
                                          QJsonObject{{"status", "completed"}, {"total", "250000"}},
                                          QJsonObject{{"status", "cancelled"}, {"total", 900000}},
                                          QJsonObject{{"status", "pending"}, {"total", 700000}}}},
        };
        const QList<FinanceCard> cards = financeOverview(answer);
        QStringList keys;
        QList<double> values;
        for (const FinanceCard& card : cards) {
            keys << card.key;
            values << card.value;
        }
        // The order is fixed: six cards from totals, then the sum of the owner's own bookings,
        // then two from the venue. The sum is 100000 + 250000 = 350000; the cancelled 900000 and
        // the pending 700000 stay out.
        QCOMPARE(keys, (QStringList{"bookingTotal", "serviceFees", "heldDeposits",
                                    "premiumDeposits", "depositRefunds", "advertising", "direct",
                                    "effectiveFee", "deposit"}));
        // Text that is not a number ("62 500", "n/a") and a missing key read as 0;
        // blanks around a number are allowed. Owner bookings count only when
        // confirmed or completed.
        QCOMPARE(values, (QList<double>{1250000, 0, 50000, 0, 0, 100000, 350000, 7500, 50000}));
        QCOMPARE(cards.at(6).label, u"Eganing bronlari jami"_s);
        // An empty answer still gives all nine cards, so the number of cards does not depend on
        // the data.
        QCOMPARE(financeOverview({}).size(), 9);
    }

    void cells_data() {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // One row shared by most cases; the key column picks the field that is formatted.
        const QJsonObject row{{"start", "2026-03-05T04:05:00Z"},
                              {"total", "150000"},
                              {"fee", -7500},
                              {"status", "confirmed"},
                              {"source", "owner"},
                              {"feeStatus", "charged"},
                              {"depositStatus", "lost"},
                              {"groupName", ""},
                              {"action", "deposit_forfeited"},
                              {"id", 42}};
        // Times are stored in UTC and shown five hours later: 04:05 becomes 09:05 on the same day.
        QTest::newRow("date in Tashkent") << row << "start"
                                          << "05.03.2026 · 09:05";
        QTest::newRow("missing date") << row << "end"
                                      << "—";
        QTest::newRow("money from text") << row << "total"
                                         << "150 000 «so‘m»";
        QTest::newRow("negative money") << row << "fee"
                                        << "-7 500 «so‘m»";
        // A missing amount reads as zero, while a missing date shows a dash.
        QTest::newRow("missing money") << row << "deposit"
                                       << "0 «so‘m»";
        QTest::newRow("status") << row << "status"
                                << "«Tasdiqlangan»";
        QTest::newRow("owner source") << row << "source"
                                      << "«Eganing broni»";
        // The expected text has no « » marks, so the name is not sent to translation, unlike the
        // owner's label.
        QTest::newRow("platform source is the product name")
            << QJsonObject{{"source", "customer"}} << "source"
            << "Yolvora";
        QTest::newRow("fee state") << row << "feeStatus"
                                   << "«Yechilgan»";
        // This dash is marked and the one for an empty text is not. An unknown state goes through
        // translation as a dash, while an empty value is replaced by a plain one.
        QTest::newRow("unknown state") << row << "depositStatus"
                                       << "«—»";
        QTest::newRow("action") << row << "action"
                                << "«Zaklad joy egasiga qoldi»";
        // An action without a known label is passed to translation under its own code, so it stays
        // visible in the ledger.
        QTest::newRow("unknown action unchanged") << QJsonObject{{"action", "bonus"}} << "action"
                                                  << "«bonus»";
        QTest::newRow("empty text") << row << "groupName"
                                    << "—";
        QTest::newRow("number as text") << row << "id"
                                        << "42";
        // noShowAt takes precedence over the stored status, which is still "confirmed" here.
        QTest::newRow("no-show status")
            << QJsonObject{{"status", "confirmed"}, {"noShowAt", "2026-03-05T05:00:00Z"}}
            << "status"
            << "«Kelmadi»";
    }
    void cells() {
        QFETCH(QJsonObject, row);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(financeCell(row, key, kMarked), text);
    }

    void rowFilter_data() {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        // A negative amount late in the UTC day, so the same row serves both the amount and the
        // date cases.
        const QJsonObject refund = movement("fee_refund", -50000, "2026-03-04T20:00:00Z");
        // The bound may contain grouping spaces: "40 000" reads as 40000, and the absolute amount
        // 50000 is above it.
        QTest::newRow("refund passes a minimum by its absolute amount") << refund << 2 << "min"
                                                                        << "40 000" << true;
        QTest::newRow("refund above a maximum") << refund << 2 << "max"
                                                << "40000" << false;
        // Text that is not a number leaves the amount unbounded instead of hiding every row.
        QTest::newRow("unreadable bound is ignored") << refund << 2 << "min"
                                                     << "abc" << true;
        QTest::newRow("action filter") << refund << 2 << "action"
                                       << "fee_refund" << true;
        QTest::newRow("other action") << refund << 2 << "action"
                                      << "booking_fee" << false;
        // 20:00 UTC on the 4th is the 5th in Tashkent.
        QTest::newRow("range by the Tashkent day") << refund << 2 << "day"
                                                   << "2026-03-05" << true;
        // At 20:00 UTC on the 4th it is 01:00 on the 5th in Tashkent, so a range covering only the
        // 4th leaves the row out.
        QTest::newRow("outside the range") << refund << 2 << "day"
                                           << "2026-03-04" << false;
        // A row without a date cannot lie inside a range, so it is dropped as soon as one is set.
        QTest::newRow("no date with a range") << QJsonObject{{"action", "x"}} << 2 << "day"
                                              << "2026-03-04" << false;
        // Stored as confirmed but carrying noShowAt, so the filter must use the status the user
        // sees and not the one in the data.
        QJsonObject noShow = booking("b1", "Tapchan", 300000);
        noShow.insert("noShowAt", "2026-03-01T11:00:00Z");
        QTest::newRow("no-show found by no-show") << noShow << 1 << "status"
                                                  << "no-show" << true;
        QTest::newRow("no-show not found by its stored status") << noShow << 1 << "status"
                                                                << "confirmed" << false;
        QTest::newRow("platform source") << noShow << 1 << "source"
                                         << "platform" << true;
        QTest::newRow("owner source") << noShow << 1 << "source"
                                      << "owner" << false;
        // Blanks around the search text and letter case are ignored. The match is on the shown
        // status "Kelmadi", a word that is nowhere in the row's JSON.
        QTest::newRow("search in a translated cell") << noShow << 1 << "search"
                                                     << " KELMADI " << true;
        // The search runs over formatted cells, so an amount is found with the grouping space it
        // is shown with.
        QTest::newRow("search in a money cell") << noShow << 1 << "search"
                                                << "300 000" << true;
        QTest::newRow("search misses") << noShow << 1 << "search"
                                       << "ayvon" << false;
    }
    void rowFilter() {
        QFETCH(QJsonObject, row);
        QFETCH(int, tab);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        // Starts from an empty filter and sets a single field, so the result can depend on that
        // field and the tab alone.
        FinanceFilter filter;
        filter.tab = tab;
        if (field == u"min") {
            filter.minAmount = value;
        } else if (field == u"max") {
            filter.maxAmount = value;
        } else if (field == u"action") {
            filter.actionFilter = value;
        } else if (field == u"status") {
            filter.statusFilter = value;
        } else if (field == u"source") {
            filter.sourceFilter = value;
        } else if (field == u"search") {
            filter.search = value;
        } else if (field == u"day") {
            // Both ends get the same date. A row from that day is kept, so the range includes its
            // first and last day.
            filter.first = filter.last = QDate::fromString(value, Qt::ISODate);
        }
        QCOMPARE(financeMatches(row, filter, kSame), kept);
    }

    void sortsByColumn() {
        // The two arrays are merged into one list for tab 1. The owner's booking lacks the end,
        // fee and deposit fields, so sorting and cell building also meet incomplete rows.
        const QJsonObject answer{
            {"bookings", QJsonArray{booking("b1", "tapchan", 10000), booking("b2", "Ayvon", 9000),
                                    booking("b3", "Bog‘", 100000)}},
            {"directBookings", QJsonArray{QJsonObject{{"id", "o1"},
                                                      {"roomName", "VIP"},
                                                      {"source", "owner"},
                                                      {"status", "confirmed"},
                                                      {"start", "2026-03-04T10:00:00Z"},
                                                      {"total", 50000}}}},
        };
        const FinanceJournal journal(journalRows(answer, 1), 1, kSame);
        QCOMPARE(journal.size(), 4);
        // A default filter keeps all four rows, which leaves sorting as the only effect. Sorted as
        // text, "10 000" and "100 000" would come before "9 000".
        const FinanceFilter all;
        // Numbers as numbers: 9 000 before 10 000.
        QCOMPARE(columnTexts(journal, journal.filtered(all, "total", true), 7),
                 (QStringList{"9 000 so‘m", "10 000 so‘m", "50 000 so‘m", "100 000 so‘m"}));
        // Text without letter case.
        QCOMPARE(columnTexts(journal, journal.filtered(all, "roomName", true), 3),
                 (QStringList{"Ayvon", "Bog‘", "tapchan", "VIP"}));
        // Compared with letter case, the capital V of "VIP" would come before the small t of
        // "tapchan", so this pair shows that case is ignored in both directions.
        QCOMPARE(columnTexts(journal, journal.filtered(all, "roomName", false), 3),
                 (QStringList{"VIP", "tapchan", "Bog‘", "Ayvon"}));
        // "" is the first column, by its stored text, newest first.
        QCOMPARE(columnTexts(journal, journal.filtered(all, QString(), false), 2),
                 (QStringList{"o1", "b3", "b2", "b1"}));
        // Adds the raw totals of the given positions: 10000 + 9000 + 100000 + 50000 = 169000.
        QCOMPARE(journal.sum(journal.filtered(all, QString(), false)), 169000.0);
    }

    void pages_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rows");
        // No rows still means one page, so the current page number is valid even for an empty
        // ledger.
        QTest::newRow("none") << 0 << 1 << 1 << 1 << 0;
        QTest::newRow("first of three") << 61 << 1 << 1 << 3 << 30;
        QTest::newRow("last") << 61 << 3 << 3 << 3 << 1;
        // A page beyond the end is moved back to the last one: with 61 rows, page 9 becomes page
        // 3, which holds row 61 alone.
        QTest::newRow("beyond the last shows the last") << 61 << 9 << 3 << 3 << 1;
        // A full last page must not be followed by an empty one: 60 rows make exactly two pages.
        QTest::newRow("exact pages") << 60 << 2 << 2 << 2 << 30;
    }
    void pages() {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(int, shown);
        QFETCH(int, pages);
        QFETCH(int, rows);
        const FinancePage result = financePage(count, page, 30);
        QCOMPARE(result.current, shown);
        QCOMPARE(result.pages, pages);
        QCOMPARE(result.rows, rows);
        // The offset follows from the page shown and not the page asked for. Page 9 of 61 rows
        // starts at (3 - 1) * 30 = 60.
        QCOMPARE(result.first, (shown - 1) * 30);
    }

    void filterOptions() {
        // The repeated booking_fee must give a single option, and the unknown "bonus" must still
        // be offered.
        const QList<QJsonObject> history{movement("booking_fee", -1, "2026-03-01T00:00:00Z"),
                                         movement("bonus", 1, "2026-03-01T00:00:00Z"),
                                         movement("booking_fee", -1, "2026-03-02T00:00:00Z"),
                                         movement("fee_refund", 1, "2026-03-03T00:00:00Z")};
        const Options options = financeActionOptions(history);
        // The entry for everything plus three distinct actions, in the order they first appear;
        // alphabetical order would put "bonus" ahead of "booking_fee".
        QCOMPARE(options.size(), 4);
        QCOMPARE(options.at(0), (std::pair<QString, QString>{"", "Barchasi"}));
        QCOMPARE(options.at(1), (std::pair<QString, QString>{"booking_fee", "Xizmat haqi"}));
        QCOMPARE(options.at(2), (std::pair<QString, QString>{"bonus", "bonus"}));
        QCOMPARE(options.at(3),
                 (std::pair<QString, QString>{"fee_refund", "Xizmat haqi qaytarildi"}));
        QCOMPARE(financeStatusOptions().last(),
                 (std::pair<QString, QString>{"no-show", "Kelmadi"}));
        QCOMPARE(financeSourceOptions().at(2),
                 (std::pair<QString, QString>{"platform", "Yolvora"}));
    }

    void tableModel() {
        // The no-show booking is the cheaper one, so sorting by total moves it from position 1 in
        // the journal to row 0 of the table.
        QJsonObject noShow = booking("b2", "Ayvon", 9000);
        noShow.insert("noShowAt", "2026-03-02T11:00:00Z");
        const FinanceJournal journal({booking("b1", "Tapchan", 10000), noShow}, 1, kSame);
        FinanceJournalModel model;
        // Follows the model's signals for the rest of the slot and reports a broken item model
        // contract as a test failure. It is attached while the model is empty so that the first
        // fill is watched too.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const std::vector<int> positions = journal.filtered({}, "total", true);
        const QColor surface(Qt::white);
        // The journal was built with kSame and the page is set with kMarked. Headers therefore
        // come out marked and cells do not, which shows that cell texts are taken ready-made from
        // the journal.
        model.setPage(journal, positions, financePage(2, 1, 30), kMarked, surface);
        QCOMPARE(model.columnCount(), 12);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), u"«Jami summa»"_s);
        QCOMPARE(model.index(0, 7).data().toString(), u"9 000 so‘m"_s);
        QCOMPARE(model.index(0, 7).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                 noShowRowColor(surface));
        // Row 1 is an ordinary booking and returns no background at all, which leaves its colour
        // to the view.
        QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());
        // The same page again changes nothing and signals nothing.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The spies are created after the first fill, so they count just the signals of the
        // repeated call.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QVERIFY(!model.setPage(journal, positions, financePage(2, 1, 30), kMarked, surface));
        QCOMPARE(changed.count() + reset.count(), 0);
        // A second page of one row, then the other tab's columns.
        QVERIFY(model.setPage(journal, positions, financePage(2, 2, 1), kSame, surface));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 2).data().toString(), u"b1"_s);
        const FinanceJournal movements({movement("fee_refund", -50000, "2026-03-04T20:00:00Z")}, 2,
                                       kSame);
        // Switching to tab 2 changes the column count from 12 to 4, so the model has to replace
        // its columns and not just its rows.
        model.setPage(movements, {0}, financePage(1, 1, 30), kSame, surface);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.index(0, 1).data().toString(), u"Xizmat haqi qaytarildi"_s);
    }

    void screenFields() {
        workspace_fixture::Account account;
        account.venueCount = 2;
        workspace_fixture::Root fixture(account);
        ManagementFinance finance(*fixture.root);
        // The first call picks the first of the two venues and returns true; the second finds
        // nothing to change and returns false.
        QVERIFY(finance.followVenues());
        QCOMPARE(finance.venueId(), u"v1"_s);
        QVERIFY(!finance.followVenues());
        QCOMPARE(finance.effectiveSortKey(), QString());

        finance.setTab(financeTab::bookings);
        // With no header chosen, the bookings tab sorts by start. The first tab has no sort key at
        // all.
        QCOMPARE(finance.effectiveSortKey(), u"start"_s);
        finance.setStatusFilter("no-show");
        finance.setRange(QDate(2026, 3, 9), QDate(2026, 3, 1));
        // The ends were given in reverse, 9 March before 1 March, and are stored in order.
        QCOMPARE(finance.rangeFirst(), std::optional<QDate>(QDate(2026, 3, 1)));
        finance.setSearch("tapchan");
        finance.setMinAmount("1000");
        finance.setPage(4);
        // The sorted header reverses; another header sorts ascending.
        finance.sortBy("start");
        // sortKey was still empty, yet "start" counts as the sorted header because it is the
        // effective key. Its initial descending order is therefore reversed, and the page returns
        // to 1.
        QVERIFY(finance.ascending());
        QCOMPARE(finance.page(), 1);
        finance.sortBy("total");
        QCOMPARE(finance.sortKey(), u"total"_s);
        // A new header starts ascending whatever the previous direction was; the second click on
        // it turns the order round.
        QVERIFY(finance.ascending());
        finance.sortBy("total");
        QVERIFY(!finance.ascending());

        // Another tab clears search, amounts and sort; drop-downs and range stay.
        finance.setPage(3);
        // The page was moved to 3 just before, so the return to 1 below can be put down to the tab
        // change.
        finance.setTab(financeTab::movements);
        QCOMPARE(finance.search(), QString());
        QCOMPARE(finance.minAmount(), QString());
        QCOMPARE(finance.sortKey(), QString());
        QVERIFY(!finance.ascending());
        QCOMPARE(finance.page(), 1);
        QCOMPARE(finance.statusFilter(), u"no-show"_s);
        QVERIFY(finance.rangeLast().has_value());
        finance.clearRange();
        QVERIFY(!finance.rangeFirst().has_value());

        finance.setPageSize(100);
        QCOMPARE(finance.pageSize(), 100);
        // 7 is not an offered size, so the value falls back to 30 instead of staying at the
        // earlier 100.
        finance.setPageSize(7);
        QCOMPARE(finance.pageSize(), 30);

        // Clock in Tashkent: the picker reaches 1 January three years on.
        fixture.root->setClock(
            [] { return QDateTime(QDate(2026, 12, 31), QTime(20, 0), Qt::UTC); });
        // 20:00 UTC on 31 December 2026 is already 01:00 on 1 January 2027 in Tashkent. Three
        // years on gives 2030; counting from the UTC year would give 2029.
        QCOMPARE(finance.rangeEnd(), QDate(2030, 1, 1));
        QCOMPARE(finance.rangeStart(), QDate(2000, 1, 1));
    }

    void venueListFollowed() {
        // A staff account with booking.read alone can see bookings but not payments, so the
        // finance screen has no venue to offer.
        workspace_fixture::Account account;
        account.staff = true;
        account.permissions = {"booking.read"};
        workspace_fixture::Root fixture(account);
        ManagementFinance finance(*fixture.root);
        // No venue whose payments may be read: no venue, nothing to ask.
        finance.followVenues();
        QCOMPARE(finance.venueId(), QString());
        QVERIFY(finance.venues().isEmpty());

        account.permissions = {"booking.read", "payment.read"};
        fixture.show(account);
        // Puts the page away from 1 so that the reset made by followVenues() can be seen once a
        // venue appears.
        finance.setPage(5);
        QVERIFY(finance.followVenues());
        QCOMPARE(finance.venueId(), u"v1"_s);
        QCOMPARE(finance.page(), 1);
    }
};

// Models and colours work without a GUI application, so a core one is enough and no display is
// needed.
QTEST_GUILESS_MAIN(ManagementFinanceTest)
#include "management_finance_test.moc"
