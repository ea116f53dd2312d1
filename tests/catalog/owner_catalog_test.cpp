// The catalog's kind tables, room words, section lists and the room editor's
// save body.
#include "catalog/owner_catalog.h"
#include "core/api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed JSON gives an empty object here, not an error, so a typing slip in a test literal
// shows up later as missing fields.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Drops the labels but keeps the order, so comparing the result also checks the order in which the
// kinds are offered.
QStringList keys(const KindOptions& options) {
    QStringList out;
    for (const auto& [key, label] : options) {
        out << key;
    }
    return out;
}

// Gives the label of a kind within a scope. The search test below binds the scope to "resort",
// because the callback passed to catalog receives a kind alone.
QString identity(const QString& scope, const QString& kind) {
    return roomKind(scope, kind);
}

} // namespace

class OwnerCatalogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "suite" and "table" are known only in some scopes, while "pc" and "paintball" are found in
    // scopes whose own lists lack them. A kind the scope does not know gets the same label as the
    // empty kind, so the label alone cannot tell the two apart.
    void roomKindAcrossScopes_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("teahouse tapchan") << "choyxona"
                                          << "tapchan"
                                          << "Tapchan";
        QTest::newRow("teahouse none") << "choyxona"
                                       << ""
                                       << "Belgilanmagan";
        QTest::newRow("resort kind under teahouse") << "choyxona"
                                                    << "suite"
                                                    << "Belgilanmagan";
        QTest::newRow("resort suite") << "resort"
                                      << "suite"
                                      << "Lyuks";
        QTest::newRow("pc everywhere") << "dacha"
                                       << "pc"
                                       << "Kompyuter";
        QTest::newRow("paintball everywhere") << "sport"
                                              << "paintball"
                                              << "Paintbol";
        QTest::newRow("unknown") << "gaming"
                                 << "boat"
                                 << "Belgilanmagan";
        QTest::newRow("resort table kind under resort") << "resort"
                                                        << "table"
                                                        << "Belgilanmagan";
    }
    void roomKindAcrossScopes() {
        QFETCH(QString, scope);
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QCOMPARE(roomKind(scope, kind), label);
    }

    void kindTablesAndChoices() {
        // The three lists here have no empty key, unlike the one for "sport" below, which lets a
        // room have no kind.
        QCOMPARE(keys(roomKinds("resort")), (QStringList{"room", "suite", "cottage"}));
        QCOMPARE(keys(roomKinds("gaming")), (QStringList{"pc", "playstation"}));
        QCOMPARE(keys(roomKinds("entertainment")), (QStringList{"paintball", "other"}));
        QCOMPARE(keys(roomKinds("sport")), (QStringList{"", "tapchan", "table", "terrace"}));
        // A foreign present kind stays selectable, at the end.
        const KindOptions choices = roomKindChoices("choyxona", "cottage");
        QCOMPARE(keys(choices), (QStringList{"", "tapchan", "table", "terrace", "cottage"}));
        // "cottage" has no label under "choyxona", so the added choice carries the label for an
        // unset kind while its key is kept.
        QCOMPARE(choices.last().second, QStringLiteral("Belgilanmagan"));
        // "table" is already one of the four choices, so nothing is appended and no key appears
        // twice.
        QCOMPARE(roomKindChoices("choyxona", "table").size(), 4);
    }

    // The flag picks between two sets of words: true speaks of a seat, false of a room.
    void roomWords() {
        QCOMPARE(addRoomLabel(true), QStringLiteral("O‘rin qo‘shish"));
        QCOMPARE(addRoomLabel(false), QStringLiteral("Xona qo‘shish"));
        QCOMPARE(editRoomLabel(true), QStringLiteral("O‘rinni tahrirlash"));
        QCOMPARE(editRoomLabel(false), QStringLiteral("Xonani tahrirlash"));
        QCOMPARE(roomNameLabel(true), QStringLiteral("O‘rin nomi"));
        QCOMPARE(roomKindLabel(false), QStringLiteral("Xona turi"));
    }

    // In the "venues" section a search drops the venues that do not match. In the item sections
    // each venue stays and only its items are filtered, so a venue without a match is expected as
    // "b:" with nothing after the colon.
    void catalogSearchesAndSorts_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected"); // venue ids, each with ":" and its item ids
        QTest::newRow("venues ascending") << "venues" << true << "" << QStringList{"a", "b"};
        QTest::newRow("venues descending") << "venues" << false << "" << QStringList{"b", "a"};
        // Spaces around the search and the case of its letters do not count, so this still finds
        // the area "Chilonzor".
        QTest::newRow("venue by area") << "venues" << true << " CHILONZOR " << QStringList{"b"};
        QTest::newRow("venue by public id") << "venues" << true << "7001" << QStringList{"a"};
        // Items keep the order of their venue: r1 "Standart" stays ahead of r2 "Katta", although
        // the names would sort the other way round.
        QTest::newRow("rooms all") << "rooms" << true << "" << QStringList{"a:r1,r2", "b:r3"};
        // The search looks at the label that the callback returns: r2 has the kind "suite", whose
        // label under "resort" is "Lyuks".
        QTest::newRow("kind label any case, trimmed")
            << "rooms" << true << "  lYuKs " << QStringList{"a:r2", "b:"};
        QTest::newRow("kind key is not searched")
            << "rooms" << true << "suite" << QStringList{"a:", "b:"};
        QTest::newRow("by price") << "rooms" << true << "150000" << QStringList{"a:r1", "b:"};
        // The word is in the venue's name and not in the room's, so a matching venue keeps its
        // room r3.
        QTest::newRow("by venue name") << "rooms" << true << "bahor" << QStringList{"a:", "b:r3"};
        // Only venue a has a "menu" list. Venue b lacks the key altogether and still gets a block,
        // with no items.
        QTest::newRow("menu by unit") << "menu" << true << "choynak" << QStringList{"a:m1", "b:"};
    }
    void catalogSearchesAndSorts() {
        QFETCH(QString, section);
        QFETCH(bool, ascending);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        // The venues are given as b, a, so the ascending rows pass only if the catalog really
        // sorts. The bare 5 among the rooms of a is not an object and must be skipped; an empty
        // item in its place would leave a trailing comma in "a:r1,r2".
        const QList<QJsonObject> venues{
            parse(R"({"id": "b", "name": "Bahor", "area": "Chilonzor", "publicId": "7002",
                      "rooms": [{"id": "r3", "name": "Tapchan", "kind": "tapchan", "price": 90000}]})"),
            parse(R"({"id": "a", "name": "Archa", "area": "Zomin", "publicId": "7001",
                      "rooms": [{"id": "r1", "name": "Standart", "kind": "room", "price": 150000},
                                {"id": "r2", "name": "Katta", "kind": "suite", "capacity": 4}, 5],
                      "menu": [{"id": "m1", "name": "Choy", "unit": "choynak"}]})"),
        };
        const QList<CatalogBlock> blocks =
            catalog(venues, section, ascending, search,
                    [](const QString& kind) { return identity(QStringLiteral("resort"), kind); });
        QStringList shown;
        for (const CatalogBlock& block : blocks) {
            QString entry = block.venue.value("id").toString();
            // For the "venues" section only the venue ids are compared, without the colon and the
            // items.
            if (section != u"venues") {
                QStringList ids;
                for (const QJsonObject& item : block.items) {
                    ids << item.value("id").toString();
                }
                entry += QLatin1Char(':') + ids.join(QLatin1Char(','));
            }
            shown << entry;
        }
        QCOMPARE(shown, expected);
    }

    void editorStartsFromTheRoom() {
        const RoomEditorState editor = roomEditorState(
            parse(R"({"id": "v 1"})"),
            parse(R"({"id": "r/1", "name": "Xona", "capacity": 4, "price": 1200, "kind": "cottage",
                      "tariffs": {"weekdayBefore": 100, "weekdayAfter": null}})"),
            "choyxona");
        // Ids are percent-encoded one by one before they are joined: the space becomes %20 and the
        // slash %2F, so an id with a slash remains a single path segment.
        QCOMPARE(editor.path, QStringLiteral("venues/v%201/rooms/r%2F1"));
        QCOMPARE(editor.draft.value("capacity").toString(), QStringLiteral("4"));
        // The room has no cutoff, so the editor fills in 16:00.
        QCOMPARE(editor.tariffs.value("cutoff").toString(), QStringLiteral("16:00"));
        QCOMPARE(editor.tariffs.value("weekdayBefore").toString(), QStringLiteral("100"));
        // A null tariff becomes an empty input. It must not turn into "0", because an empty tariff
        // and a zero one are sent differently.
        QCOMPARE(editor.tariffs.value("weekdayAfter").toString(), QString());
        QCOMPARE(editor.kind, QStringLiteral("cottage"));
        QCOMPARE(keys(editor.kindChoices),
                 (QStringList{"", "tapchan", "table", "terrace", "cottage"}));
    }

    // Each row gives a stored room and the exact body an editor opened on it would send. Since the
    // comparison is on text, the order of the keys matters as well as the values.
    void editorBody_data() {
        QTest::addColumn<QJsonObject>("room");
        QTest::addColumn<bool>("club");
        QTest::addColumn<QString>("photo"); // "-" unchanged
        QTest::addColumn<QString>("body");  // compact JSON in the order sent; "" refused
        // The name is trimmed. A tariff of 0 is sent as 0, while the three that are absent are
        // sent as null.
        QTest::newRow("tariff null vs 0, cutoff kept")
            << parse(R"({"id": "r", "name": " Xona ", "capacity": 2, "price": 5,
                         "kind": "room", "tariffs": {"cutoff": "18:30", "weekdayBefore": 0}})")
            << false << "-"
            << R"({"name":"Xona","price":5,"capacity":2,"kind":"room","tariffs":{"cutoff":"18:30","weekdayBefore":0,"weekdayAfter":null,"weekendBefore":null,"weekendAfter":null}})";
        QTest::newRow("missing cutoff sent as 16:00")
            << parse(R"({"id": "r", "name": "X", "capacity": 1, "price": 0})") << false << "-"
            << R"({"name":"X","price":0,"capacity":1,"kind":"","tariffs":{"cutoff":"16:00","weekdayBefore":null,"weekdayAfter":null,"weekendBefore":null,"weekendAfter":null}})";
        // The room does hold a tariff, yet the club body leaves out the whole "tariffs" key
        // instead of sending nulls.
        QTest::newRow("club scope: no tariffs")
            << parse(R"({"id": "r", "name": "PC", "capacity": 1, "price": 20000, "kind": "pc",
                         "tariffs": {"weekdayBefore": 1}})")
            << true << "-"
            << R"({"name":"PC","price":20000,"capacity":1,"kind":"pc"})";
        // Removing a photo sends an empty "photo", whereas an unchanged photo leaves the key out,
        // as in the rows above.
        QTest::newRow("photo removed")
            << parse(R"({"id": "r", "name": "PC", "capacity": 1,
                                                    "price": 1, "kind": "pc"})")
            << true << ""
            << R"({"name":"PC","price":1,"capacity":1,"kind":"pc","photo":""})";
        QTest::newRow("photo changed")
            << parse(R"({"id": "r", "name": "PC", "capacity": 1,
                                                    "price": 1, "kind": "pc"})")
            << true << "QUJD"
            << R"({"name":"PC","price":1,"capacity":1,"kind":"pc","photo":"QUJD"})";
        // The capacity limit depends on the kind: 51 is too many for a "playstation", while the
        // next row accepts 500 for a "tapchan".
        QTest::newRow("playstation 51 refused")
            << parse(
                   R"({"id": "r", "name": "PS", "capacity": 51, "price": 1, "kind": "playstation"})")
            << true << "-"
            << "";
        QTest::newRow("tapchan 500 accepted")
            << parse(R"({"id": "r", "name": "T", "capacity": 500, "price": 1, "kind": "tapchan"})")
            << true << "-"
            << R"({"name":"T","price":1,"capacity":500,"kind":"tapchan"})";
        // Needs club to be false, because a club body carries no tariffs that could be refused.
        QTest::newRow("tariff above a billion refused")
            << parse(R"({"id": "r", "name": "T", "capacity": 5, "price": 1,
                         "tariffs": {"weekendAfter": 1000000001}})")
            << false << "-"
            << "";
        // The price arrives as text here, and a fraction is refused, not rounded.
        QTest::newRow("price fraction refused")
            << parse(R"({"id": "r", "name": "T", "capacity": 5, "price": "1.5"})") << false << "-"
            << "";
    }
    void editorBody() {
        QFETCH(QJsonObject, room);
        QFETCH(bool, club);
        QFETCH(QString, photo);
        QFETCH(QString, body);
        // The flag also chooses the scope, so that the editor's list of kinds and the shape of the
        // body belong together.
        RoomEditorState editor =
            roomEditorState(parse(R"({"id": "v"})"), room, club ? "gaming" : "choyxona");
        // Both fields are set together: the flag tells a removed photo, which is an empty string,
        // from one that was never touched.
        if (photo != u"-") {
            editor.photo = photo;
            editor.photoChanged = true;
        }
        if (body.isEmpty()) {
            try {
                roomEditorBody(editor, club);
                // Leaves the test as failed when no exception comes; without it a body built from
                // bad numbers would pass unnoticed.
                QFAIL("the body was built");
            } catch (const ValidationError& e) {
                // Capacity, price and tariff errors share this one message, so the rows do not
                // show which field was refused.
                QCOMPARE(e.message, QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
            }
            return;
        }
        // The key order is handed to the encoder separately, since a QJsonObject keeps its keys
        // sorted and would not send "name" first.
        QCOMPARE(
            QString::fromUtf8(api::encodeBody(roomEditorBody(editor, club), roomEditorBodyOrder())),
            body);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(OwnerCatalogTest)
#include "owner_catalog_test.moc"
