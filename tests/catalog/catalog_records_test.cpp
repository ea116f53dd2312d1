/*
 * Checks three helpers that read venue and item records given as JSON: the request path of a
 * venue, whether it can be edited, and whole numbers within limits. Each _data function fills a
 * table, and Qt Test runs the function of the same name once per row. The tests share no state, so
 * rows can be added or moved freely.
 */
#include "catalog/catalog_records.h"
#include "core/api.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed JSON gives an empty object without any error, so a typing mistake in a row behaves
// like "{}".
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class CatalogRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void venuePathEncodesTheIdAsOneComponent_data() {
        QTest::addColumn<QJsonObject>("venue");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << parse(R"({"id": "v-bahor"})") << "venues/v-bahor";
        QTest::newRow("number id") << parse(R"({"id": 12})") << "venues/12";
        // A bare slash would split the id into two path segments.
        QTest::newRow("slash and space stay inside")
            << parse(R"({"id": "a/b c"})") << "venues/a%2Fb%20c";
    }
    void venuePathEncodesTheIdAsOneComponent() {
        QFETCH(QJsonObject, venue);
        QFETCH(QString, path);
        QCOMPARE(venuePath(venue), path);
    }

    void editable_data() {
        QTest::addColumn<QJsonObject>("venue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << parse("{}") << true;
        QTest::newRow("archived") << parse(R"({"archived": true})") << false;
        // "draft" outweighs "archived": the same record without it is refused in the row above.
        QTest::newRow("archived draft") << parse(R"({"archived": true, "draft": true})") << true;
        QTest::newRow("archived as text is not true") << parse(R"({"archived": "true"})") << true;
    }
    void editable() {
        QFETCH(QJsonObject, venue);
        QFETCH(bool, expected);
        // The :: is needed because the test's own member of the same name hides the free function.
        QCOMPARE(::editable(venue), expected);
    }

    void integerReadsBoundedWholeNumbers_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::newRow("text") << parse(R"({"v": " 42 "})") << 42;
        QTest::newRow("number") << parse(R"({"v": 7})") << 7;
        QTest::newRow("lowest") << parse(R"({"v": "1"})") << 1;
        QTest::newRow("highest") << parse(R"({"v": "500"})") << 500;
        QTest::newRow("below") << parse(R"({"v": "0"})") << -1;
        QTest::newRow("above") << parse(R"({"v": "501"})") << -1;
        QTest::newRow("fraction") << parse(R"({"v": "2.5"})") << -1;
        QTest::newRow("words") << parse(R"({"v": "ikki"})") << -1;
        QTest::newRow("missing") << parse("{}") << -1;
        // Twenty digits do not fit in 64 bits; the value has to be refused, not wrapped into the
        // range.
        QTest::newRow("huge") << parse(R"({"v": "99999999999999999999"})") << -1;
    }
    void integerReadsBoundedWholeNumbers() {
        QFETCH(QJsonObject, record);
        QFETCH(int, expected);
        // -1 can mark a refusal because it lies outside the limits 1 to 500.
        if (expected >= 0) {
            QCOMPARE(integer(record, QStringLiteral("v"), 1, 500), expected);
            return;
        }
        try {
            integer(record, QStringLiteral("v"), 1, 500);
            // QFAIL returns from the test and throws nothing, so the catch below does not swallow
            // it.
            QFAIL("accepted");
        } catch (const ValidationError& failure) {
            QCOMPARE(failure.message, QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
        }
    }
};

QTEST_MAIN(CatalogRecordsTest)
#include "catalog_records_test.moc"
