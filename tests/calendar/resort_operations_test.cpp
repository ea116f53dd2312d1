// Room operations, channels and stay deals without widgets: readiness labels
// and the dialog's start, the date-rate and channel request bodies, the
// channel rows, the permission rule, the iCal file limits, the stay-service
// text and the stay-deal checks.
#include "calendar/management_resort_operations.h"
#include "calendar/stay_deals.h"
#include "calendar/stay_service_fields.h"
#include "core/api.h"

#include "workspace_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace operations;

namespace {

// JSON written with single quotes.
QString j(const char* text) {
    // Every single quote is swapped, so a text passed here cannot hold an apostrophe of its own.
    // Reading it as UTF-8 lets the expected JSON carry non-ASCII letters.
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// Identity translation: channelRow gets its own source strings back, so the expected subtitles are
// those strings and need no loaded language.
const Translate same = [](const QString& s) { return s; };

// Writes the bytes as given, without text mode, so CRLF, a byte order mark or broken UTF-8 reach
// the reader unchanged. The file is closed when the function returns, so the caller can read all
// of it. A failed open or a short write gives an empty path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

// Gives the message of a ValidationError, or an empty string when nothing was thrown. Comparing
// with a non-empty text therefore also proves that the call refused. Other exception types pass
// through.
QString validationMessage(const std::function<void()>& run) {
    try {
        run();
    } catch (const ValidationError& e) {
        return e.message;
    }
    return {};
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and its
// partner then runs once per row, reading the columns with QFETCH by name and exact type. The moc
// include at the end of the file is needed because Q_OBJECT is used in a source file.
class ResortOperationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The last column is the state the dialog opens with. A state that is not recognised still has
    // a label of its own but opens on "ready".
    void readiness_data() {
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("start");
        QTest::newRow("ready") << QJsonValue("ready") << "Xona tayyor"
                               << "ready";
        QTest::newRow("dirty") << QJsonValue("dirty") << "Tozalash kerak"
                               << "dirty";
        QTest::newRow("cleaning") << QJsonValue("cleaning") << "Tozalanmoqda"
                                  << "cleaning";
        QTest::newRow("inspection") << QJsonValue("inspection") << "Tekshiruvda"
                                    << "inspection";
        QTest::newRow("unknown") << QJsonValue("broken") << "Holat belgilanmagan"
                                 << "ready";
        // Undefined marks a record that has no "state" key at all, which differs from a key
        // holding null.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "Holat belgilanmagan"
                                 << "ready";
        QTest::newRow("number") << QJsonValue(3) << "Holat belgilanmagan"
                                << "ready";
    }
    void readiness() {
        QFETCH(QJsonValue, state);
        QFETCH(QString, label);
        QFETCH(QString, start);
        QJsonObject record;
        if (!state.isUndefined()) {
            record.insert("state", state);
        }
        // The label function takes a string, so the number 3 is handed over as an empty text.
        // housekeepingStart gets the whole record and has to cope with the wrong type itself.
        QCOMPARE(readinessLabel(state.isString() ? state.toString() : QString()), label);
        QCOMPARE(housekeepingStart(record), start);
    }

    void housekeepingPassesTheTimeBackUnchanged() {
        // The milliseconds matter: the time must return as the same text, and parsing and
        // reformatting it could drop ".123".
        const QJsonObject withAt{{"state", "dirty"}, {"at", "2026-03-01T07:00:00.123Z"}};
        const QJsonObject body = housekeepingBody("cleaning", withAt);
        // QJsonObject does not keep insertion order, so encodeBody is given the key order
        // separately. Comparing the encoded text checks that order as well as the values.
        QCOMPARE(QString::fromUtf8(api::encodeBody(body, housekeepingOrder())),
                 j("{'action':'housekeeping','state':'cleaning','expectedAt':'2026-03-01T07:00:00."
                   "123Z'}"));
        const QJsonObject without = housekeepingBody("ready", {});
        // Without a known time the key is sent as an explicit null. A missing key would read as
        // undefined, for which isNull() is false.
        QVERIFY(without.value("expectedAt").isNull());
        QVERIFY(without.contains("expectedAt"));
    }

    void tariffDraftStarts() {
        const QDate today(2026, 3, 1);
        const QJsonObject room{{"price", 700000}};
        // With no existing rate the draft covers today only and takes the room's price, turning
        // the number 700000 into the text the field edits.
        TariffDraft fresh = tariffDraft(std::nullopt, room, today);
        QCOMPARE(fresh.from, today);
        QCOMPARE(fresh.to, today);
        QCOMPARE(fresh.price, "700000");
        QVERIFY(!fresh.reset);
        // An existing rate wins over both today and the room's price. Its price is text here,
        // while the room's is a number.
        const QJsonObject rate{{"from", "2026-04-02"}, {"to", "2026-04-05"}, {"price", "900000"}};
        TariffDraft edit = tariffDraft(rate, room, today);
        QCOMPARE(edit.from, QDate(2026, 4, 2));
        QCOMPARE(edit.to, QDate(2026, 4, 5));
        QCOMPARE(edit.price, "900000");
        // An unreadable "from" and an absent "to" both fall back to today instead of leaving an
        // invalid date in the draft.
        TariffDraft broken = tariffDraft(QJsonObject{{"from", "soon"}}, room, today);
        QCOMPARE(broken.from, today);
        QCOMPARE(broken.to, today);
    }

    void tariffDays() {
        TariffDraft d{QDate(2026, 3, 10), QDate(2026, 3, 12), "1", false};
        // Moving the start changes the end only when the end would fall before it: 11 March leaves
        // the 12th alone, while 20 March pulls the end along to the 20th.
        chooseTariffStart(d, QDate(2026, 3, 11));
        QCOMPARE(d.to, QDate(2026, 3, 12)); // still after the start
        chooseTariffStart(d, QDate(2026, 3, 20));
        QCOMPARE(d.to, QDate(2026, 3, 20)); // follows the start
        chooseTariffEnd(d, QDate(2026, 3, 15));
        QCOMPARE(d.from, QDate(2026, 3, 20)); // an end before the start is allowed
        QCOMPARE(d.to, QDate(2026, 3, 15));
        // The reversed range goes into the body as it stands, since tariffBody does not reorder or
        // refuse it. The price text "1" becomes a JSON number.
        QCOMPARE(QString::fromUtf8(api::encodeBody(tariffBody(d), tariffOrder())),
                 j("{'action':'tariff','from':'2026-03-20','to':'2026-03-15','price':1}"));
    }

    void tariffPrice_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("sent"); // "" when refused
        QTest::newRow("whole") << "850000" << false << "850000";
        // Reset takes precedence over the price text: null is sent, and the text is not even
        // checked, as the next row shows with "abc".
        QTest::newRow("reset with a value") << "850000" << true << "null";
        QTest::newRow("reset with junk") << "abc" << true << "null";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("letters") << "12a" << false << "";
        QTest::newRow("fraction") << "12.5" << false << "";
    }
    void tariffPrice() {
        QFETCH(QString, price);
        QFETCH(bool, reset);
        QFETCH(QString, sent);
        const TariffDraft d{QDate(2026, 3, 1), QDate(2026, 3, 2), price, reset};
        if (sent.isEmpty()) {
            // tariffBody refuses by throwing, so its result is of no interest here and only the
            // message is compared.
            QCOMPARE(validationMessage([&] { tariffBody(d); }), "Narxni tekshiring.");
            return;
        }
        const QJsonObject body = tariffBody(d);
        // The price is wrapped in a one-key object because QJsonDocument takes only an object or
        // an array. The text form tells the number 850000 from the string "850000" and from null.
        QCOMPARE(QString::fromUtf8(QJsonDocument(QJsonObject{{"p", body.value("price")}})
                                       .toJson(QJsonDocument::Compact)),
                 "{\"p\":" + sent + "}");
    }

    void rateRows() {
        // A price stored as text is still read as a number and shown in groups of three digits.
        QCOMPARE(
            rateRow({{"from", "2026-03-01"}, {"to", "2026-03-03"}, {"price", "1500000"}}, "so‘m")
                .subtitle,
            "1 500 000 so‘m");
        // An unreadable price shows as 0, and the row keeps its title, so one bad rate does not
        // vanish from the list.
        const Row row =
            rateRow({{"from", "2026-03-01"}, {"to", "2026-03-03"}, {"price", "x"}}, "so‘m");
        QCOMPARE(row.title, "2026-03-01 – 2026-03-03");
        QCOMPARE(row.subtitle, "0 so‘m");
    }

    void channelRows_data() {
        QTest::addColumn<QJsonObject>("channel");
        QTest::addColumn<QString>("subtitle");
        // The count may be text or a number. 07:00 UTC is shown as 12:00, five hours ahead in
        // Tashkent, and "online" decides between "Avtomatik" and "Qo‘lda".
        QTest::newRow("count as text") << QJsonObject{{"name", "Airbnb"},
                                                      {"count", "4"},
                                                      {"online", true},
                                                      {"updatedAt", "2026-03-01T07:00:00Z"}}
                                       << "4 · Band · 01.03.2026 · 12:00 · Avtomatik";
        // A bare record still gives a full row: the count becomes 0, the absent time a dash, and
        // the absent "online" counts as false.
        QTest::newRow("missing count") << QJsonObject{{"name", "Fayl"}} << "0 · Band · — · Qo‘lda";
        // The failure time only adds the closing sentence. It does not fill the place of the last
        // update, which stays a dash because "updatedAt" is absent.
        QTest::newRow("failed") << QJsonObject{{"name", "Booking.com"},
                                               {"count", 2},
                                               {"online", true},
                                               {"syncFailedAt", "2026-03-01T07:00:00Z"}}
                                << "2 · Band · — · Avtomatik · Oxirgi yangilanish amalga oshmadi.";
    }
    void channelRows() {
        QFETCH(QJsonObject, channel);
        QFETCH(QString, subtitle);
        const Row row = channelRow(channel, same);
        QCOMPARE(row.title, channel.value("name").toString());
        QCOMPARE(row.subtitle, subtitle);
    }

    void channelBodies() {
        // The address is trimmed before it is sent, and the name "Booking.com" is derived from the
        // provider key "booking".
        QCOMPARE(QString::fromUtf8(api::encodeBody(
                     connectBody("booking", "  https://example.com/a.ics "), connectOrder())),
                 j("{'action':'connect','provider':'booking','name':'Booking.com','url':'https://"
                   "example.com/a.ics'}"));
        // nullopt means that no file has been chosen, which is refused even though the name is
        // valid.
        QCOMPARE(validationMessage([] { importBody("Fayl", std::nullopt); }),
                 "iCal faylini tanlang");
        // The name is trimmed and the calendar text is passed on as given. importBody does not
        // check its content, so the bare word "BEGIN" is enough.
        QCOMPARE(QString::fromUtf8(
                     api::encodeBody(importBody(" Fayl ", QString("BEGIN")), importOrder())),
                 j("{'action':'import','name':'Fayl','ics':'BEGIN'}"));
        // This compares objects rather than encoded text, so the key order is not part of the
        // check.
        QCOMPARE(channelBody("unlink", "Airbnb"),
                 (QJsonObject{{"action", "unlink"}, {"name", "Airbnb"}}));
    }

    // Staff need both establishment.edit and booking.manage. The rows with price.edit show that it
    // cannot replace either of them.
    void permissions_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("manage");
        QTest::newRow("both") << QStringList{"establishment.edit", "booking.manage"} << true;
        QTest::newRow("no edit") << QStringList{"booking.manage", "price.edit"} << false;
        QTest::newRow("no manage") << QStringList{"establishment.edit", "price.edit"} << false;
        QTest::newRow("none") << QStringList{"booking.read"} << false;
    }
    void permissions() {
        QFETCH(QStringList, permissions);
        QFETCH(bool, manage);
        workspace_fixture::Account account;
        account.staff = true;
        account.managementType = "resort";
        account.permissions = permissions;
        workspace_fixture::Root staff(account);
        QCOMPARE(mayManageChannels(*staff.root, staff.root->venues().first()), manage);
        // Resetting the account clears the staff flag and the permissions of the last row, so the
        // owner is let through without any permission being listed.
        account = {};
        account.managementType = "resort";
        workspace_fixture::Root owner(account);
        QVERIFY(mayManageChannels(*owner.root, owner.root->venues().first()));
    }

    void fileLimits() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray head = "BEGIN:VCALENDAR\r\n";
        // The heading takes 17 bytes and the filler the rest, which makes the file exactly as long
        // as the limit. That length is still accepted, and one more byte is refused below.
        QByteArray exact = head + QByteArray(kMaxIcalBytes - head.size(), 'x');
        QCOMPARE(exact.size(), kMaxIcalBytes);
        const IcalFile accepted = readIcalFile(writeFile(dir, "exact.ics", exact));
        QVERIFY2(accepted.ok(), qPrintable(accepted.notice));
        QCOMPARE(accepted.name, "exact.ics");
        // The content is plain ASCII, so each byte becomes one QString unit and the two sizes can
        // be compared directly.
        QCOMPARE(accepted.text.size(), kMaxIcalBytes);

        const IcalFile large = readIcalFile(writeFile(dir, "large.ics", exact + 'x'));
        QCOMPARE(large.notice, "iCal fayl hajmi 1 MB dan oshmasin.");

        // In UTF-8 the byte E9 opens a three-byte sequence, but a carriage return follows it, so
        // decoding must fail rather than put in a replacement character.
        const IcalFile latin1 =
            readIcalFile(writeFile(dir, "latin.ics", head + "SUMMARY:Caf\xe9\r\n"));
        QCOMPARE(latin1.notice, "iCal fayl UTF-8 matn emas.");

        // The first three bytes are the UTF-8 byte order mark, which must not remain in the text,
        // or it would no longer start with BEGIN:VCALENDAR. The bytes E2 80 98 are the letter mark
        // in "O‘rin".
        const IcalFile utf8 = readIcalFile(
            writeFile(dir, "bom.ics", "\xef\xbb\xbf" + head + "SUMMARY:O\xe2\x80\x98rin\r\n"));
        QVERIFY(utf8.ok());
        QVERIFY(utf8.text.startsWith("BEGIN:VCALENDAR"));
        QVERIFY(utf8.text.contains(u"O‘rin"));

        // filePath only builds the name and creates nothing, so this reads a file that does not
        // exist. The failure comes back in the result, not as an exception.
        QVERIFY(!readIcalFile(dir.filePath("missing.ics")).ok());
    }

    void exportAndConflicts() {
        // The base address may end in a slash or not; both forms give exactly one slash before
        // "calendar".
        QCOMPARE(exportLink("http://127.0.0.1:8765", "ab12"),
                 "http://127.0.0.1:8765/calendar/ab12.ics");
        QCOMPARE(exportLink("https://api.yolvora.uz/", "ab12"),
                 "https://api.yolvora.uz/calendar/ab12.ics");
        QCOMPARE(exportToken({{"exportToken", "t"}}), std::optional<QString>("t"));
        // An empty token and one that is not a string both count as no token, so no link is built
        // from them.
        QVERIFY(!exportToken({{"exportToken", ""}}));
        QVERIFY(!exportToken({{"exportToken", 5}}));
        // The second conflict has an unreadable start and no end. It still gets a line, with
        // dashes for both times, so the list is as long as the number of conflicts.
        const QJsonObject answer{
            {"conflicts", QJsonArray{QJsonObject{{"start", "2026-03-01T07:00:00Z"},
                                                 {"end", "2026-03-03T07:00:00Z"}},
                                     QJsonObject{{"start", "later"}}}}};
        QCOMPARE(conflictLines(answer),
                 (QStringList{"01.03.2026 · 12:00 – 03.03.2026 · 12:00", "— – —"}));
        QVERIFY(conflictLines({}).isEmpty());
    }

    void stayServices_data() {
        // The failure column is a key, not the message: "" means accepted, "check" the text about
        // name and price, "20" the text about too many services.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("parsed"); // compact JSON of the list
        // The space inside "50 000" is dropped while parsing, and the price becomes the number
        // 50000.
        QTest::newRow("grouped price") << "Sauna | 50 000"
                                       << "" << j("[{'name':'Sauna','price':50000}]");
        QTest::newRow("three pieces") << "Sauna|50000|x"
                                      << "check"
                                      << "";
        QTest::newRow("no price") << "Sauna"
                                  << "check"
                                  << "";
        // Names are compared without regard to case, so "Sauna" and "sauna" are duplicates and the
        // whole text is refused.
        QTest::newRow("same name") << "Sauna | 1\nsauna | 2"
                                   << "check"
                                   << "";
        QTest::newRow("negative") << "Sauna | -1"
                                  << "check"
                                  << "";
        // One above the highest price. The "blank lines" row below shows that 1000000000 itself is
        // accepted, as is 0.
        QTest::newRow("too dear") << "Sauna | 1000000001"
                                  << "check"
                                  << "";
        QTest::newRow("empty name") << " | 5"
                                    << "check"
                                    << "";
        QTest::newRow("long name") << QString(81, 'a') + " | 5"
                                   << "check"
                                   << "";
        // Mixed line endings, empty lines and spaces around the pieces are ignored, and the order
        // of the services is kept.
        QTest::newRow("blank lines")
            << "\r\n  Sauna | 0 \r\n\r\nBasseyn|1000000000\n"
            << "" << j("[{'name':'Sauna','price':0},{'name':'Basseyn','price':1000000000}]");
        QString twenty, twentyOne;
        for (int i = 1; i <= 21; ++i) {
            // Both %1 marks take the same number, as in "Xizmat 20 | 20". The blank line after
            // each entry shows that the limit counts services and not lines: twenty entries
            // already take forty line breaks.
            const QString line = QStringLiteral("Xizmat %1 | %1\n\n").arg(i);
            if (i <= 20) {
                twenty += line;
            }
            twentyOne += line;
        }
        // In the parsed column "20" stands for a count check, which spares writing out the JSON of
        // the whole list. In the failure column of the next row the same text picks the error
        // message.
        QTest::newRow("twenty") << twenty << ""
                                << "20";
        QTest::newRow("twenty-one") << twentyOne << "20"
                                    << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "[]";
    }
    void stayServices() {
        QFETCH(QString, text);
        QFETCH(QString, failure);
        QFETCH(QString, parsed);
        if (!failure.isEmpty()) {
            const QString message = validationMessage([&] { parseStayServiceLines(text); });
            QCOMPARE(message, failure == "20" ? QString("20 tagacha xizmat kiriting.")
                                              : QString("Xizmat nomi va narxini tekshiring. "
                                                        "Masalan, Sauna | 50000."));
            return;
        }
        const QList<QJsonObject> services = parseStayServiceLines(text);
        if (parsed == "20") {
            QCOMPARE(services.size(), 20);
            QCOMPARE(services.last().value("name").toString(), "Xizmat 20");
            return;
        }
        // The list is rebuilt as a JSON array because stayServiceLines takes a JSON value. The
        // same array serves the text comparison and the way back.
        QJsonArray list;
        for (const QJsonObject& s : services) {
            list.append(s);
        }
        QCOMPARE(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)), parsed);
        // And back to text, which parses to the same list.
        QCOMPARE(parseStayServiceLines(stayServiceLines(list)), services);
    }

    void stayServiceLinesSkipOtherEntries() {
        // The bare 5 is not an object and is left out without an empty line. A price stored as the
        // text "0" is written like a number.
        QCOMPARE(stayServiceLines(QJsonArray{QJsonObject{{"name", "Sauna"}, {"price", 50000}}, 5,
                                             QJsonObject{{"name", "Basseyn"}, {"price", "0"}}}),
                 "Sauna | 50000\nBasseyn | 0");
        // A null value, as for a venue without any services, gives an empty text.
        QCOMPARE(stayServiceLines(QJsonValue()), "");
    }

    void dealValidation_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("rooms");
        QTest::addColumn<QString>("nights");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("body"); // "" when refused
        // The accepted rows below show both ends of the ranges: 14 nights pass and 15 do not, 10
        // and 50 percent pass while 9 and 51 do not.
        QTest::newRow("nights 15") << "dacha" << true << "15"
                                   << "20"
                                   << "";
        QTest::newRow("nights 0") << "dacha" << true << "0"
                                  << "20"
                                  << "";
        QTest::newRow("percent 9") << "dacha" << true << "1"
                                   << "9"
                                   << "";
        QTest::newRow("percent 51") << "dacha" << true << "1"
                                    << "51"
                                    << "";
        QTest::newRow("not a number") << "dacha" << true << ""
                                      << "20"
                                      << "";
        // The venue has rooms here, yet a "dacha" deal carries no roomId. Only the resort row
        // sends one.
        QTest::newRow("percent 50") << "dacha" << true << "14"
                                    << "50" << j("{'from':'2026-03-02','nights':14,'percent':50}");
        // A resort deal has to name a room, so without rooms it is refused although nights and
        // percent are in range.
        QTest::newRow("resort without rooms") << "resort" << false << "1"
                                              << "20"
                                              << "";
        QTest::newRow("resort") << "resort" << true << "2"
                                << "10"
                                << j("{'from':'2026-03-02','nights':2,'percent':10,'roomId':'r1'}");
    }
    void dealValidation() {
        QFETCH(QString, type);
        QFETCH(bool, rooms);
        QFETCH(QString, nights);
        QFETCH(QString, percent);
        QFETCH(QString, body);
        workspace_fixture::Account account;
        account.managementType = type;
        workspace_fixture::Root owner(account);
        QJsonObject venue{{"id", "v1"}, {"type", type}};
        if (rooms) {
            // Two rooms make the default visible: no room is chosen in the test, and the body must
            // name the first, r1.
            venue.insert("rooms", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Xona 1"}},
                                             QJsonObject{{"id", "r2"}, {"name", "Xona 2"}}});
        }
        // The current time is passed in, which keeps the dates below fixed whatever day the test
        // runs.
        ManagementStayDeals deals(*owner.root, venue,
                                  QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        QCOMPARE(deals.path(), "venues/v1/stay-deals");
        // The deal starts one day after the given time at the same hour. The days on offer run
        // from today to three days later, 1 to 4 March.
        QCOMPARE(deals.date(), QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
        QCOMPARE(deals.firstDay(), QDate(2026, 3, 1));
        QCOMPARE(deals.lastDay(), QDate(2026, 3, 4));
        deals.setNightsText(nights);
        deals.setPercentText(percent);
        // The texts are checked only here. Input that is out of range or not a number gives
        // nullopt, with no exception to catch.
        const std::optional<QJsonObject> sent = deals.publishBody();
        if (body.isEmpty()) {
            QVERIFY(!sent);
            return;
        }
        QVERIFY(sent);
        // The order may name keys the body lacks: for a "dacha" roomId is absent, and nothing is
        // written for it.
        QCOMPARE(QString::fromUtf8(api::encodeBody(*sent, {"from", "nights", "percent", "roomId"})),
                 body);
    }

    void dealRows() {
        const QJsonObject deal{{"id", "d1"},           {"percent", 20},
                               {"roomName", "Kottej"}, {"start", "2026-03-01T20:00:00Z"},
                               {"nights", 2},          {"available", true}};
        // The title uses the minus sign U+2212 and not a hyphen, so both must match exactly.
        QCOMPARE(ManagementStayDeals::dealTitle(deal), "−20% · Kottej");
        // 20:00 UTC is already the next day in Tashkent.
        QCOMPARE(ManagementStayDeals::dealSubtitle(deal), "2026-03-02 · 2 kecha · Bo‘sh");
        // A changed copy of the same deal, so the different ending can come only from "available".
        QJsonObject taken = deal;
        taken.insert("available", false);
        QVERIFY(ManagementStayDeals::dealSubtitle(taken).endsWith("Band"));
    }
};

// The guiless main sets up a QCoreApplication, so the tests run without a display. Code reached
// from here must therefore not create widgets.
QTEST_GUILESS_MAIN(ResortOperationsTest)
#include "resort_operations_test.moc"
