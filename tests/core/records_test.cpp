/*
 * Checks how loosely typed JSON is read: record, records, value and number accept a JSON value of
 * another kind than expected and then give an empty object, an empty list, an empty text or 0.0
 * instead of failing. The inputs are written as JSON text and parsed by the two helpers, so a row
 * shows exactly what arrives. Qt Test runs each _data slot first and then calls the slot of the
 * same name once per row, matching columns by name and type.
 */
#include "core/records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that does not parse gives a null document with an empty array, and at(0) of that is an
// undefined value. A typo in a row therefore shows up as a value of the wrong kind, not as a parse
// error.
QJsonValue json(const char* text) {
    // Wrapped in a list so that a lone value reads as well.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + QByteArray(text) + QByteArray("]"));
    return document.array().at(0);
}

// Gives an empty object for text that holds something else, so a mistyped literal makes keys go
// missing without any complaint here.
QJsonObject object(const char* text) {
    return json(text).toObject();
}

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordOfAnyValue_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("object") << R"({"a":1,"b":{"c":"d"}})"
                                << R"({"a":1,"b":{"c":"d"}})";
        // The object inside the list is not taken out: a list counts as no record at all, even
        // with a single entry.
        QTest::newRow("list") << R"([{"a":1}])"
                              << "{}";
        QTest::newRow("text") << R"("x")"
                              << "{}";
        QTest::newRow("number") << "5"
                                << "{}";
        QTest::newRow("null") << "null"
                              << "{}";
        QTest::newRow("flag") << "true"
                              << "{}";
    }
    void recordOfAnyValue() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The temporary from toUtf8 lives until the end of the full expression, so the pointer
        // stays valid while json parses it.
        const QJsonObject r = record(json(input.toUtf8().constData()));
        // QJsonObject keeps its keys sorted and the compact form has no blanks, which makes
        // comparing the text dependable.
        QCOMPARE(QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)), expected);
    }

    void recordIsACopy() {
        QJsonObject source = object(R"({"name":"Bog‘"})");
        QJsonObject copy = record(source);
        copy.insert(QStringLiteral("name"), QStringLiteral("changed"));
        copy.insert(QStringLiteral("extra"), 1);
        QCOMPARE(source.value(QStringLiteral("name")).toString(), QStringLiteral("Bog‘"));
        QVERIFY(!source.contains(QStringLiteral("extra")));
    }

    void recordsOfAnyValue_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("ids");
        // Dropped entries must leave no gap: an empty record in place of 5 and "x" would give four
        // ids, two of them empty, instead of a and b in their order.
        QTest::newRow("two objects among a number and a text")
            << R"([{"id":"a"}, 5, "x", {"id":"b"}])" << QStringList{"a", "b"};
        // Lists within the list are not searched, so "inner" must not turn up.
        QTest::newRow("nulls, lists and flags dropped")
            << R"([null, [{"id":"inner"}], true, {"id":"c"}])" << QStringList{"c"};
        QTest::newRow("a single object is not a list") << R"({"id":"a"})" << QStringList{};
        QTest::newRow("empty list") << "[]" << QStringList{};
        // The text looks like a list once unquoted; it must not be parsed a second time.
        QTest::newRow("text") << R"("[{}]")" << QStringList{};
        QTest::newRow("null") << "null" << QStringList{};
    }
    void recordsOfAnyValue() {
        QFETCH(QString, input);
        QFETCH(QStringList, ids);
        const QList<QJsonObject> list = records(json(input.toUtf8().constData()));
        QStringList got;
        for (const QJsonObject& r : list) {
            got << r.value(QStringLiteral("id")).toString();
        }
        QCOMPARE(got, ids);
    }

    void valueTextForm_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << R"("Choyxona")"
                              << "Choyxona";
        QTest::newRow("empty text") << R"("")"
                                    << "";
        QTest::newRow("null") << "null"
                              << "";
        QTest::newRow("integer") << "5"
                                 << "5";
        QTest::newRow("integer written as 5.0") << "5.0"
                                                << "5";
        QTest::newRow("fraction") << "5.5"
                                  << "5.5";
        QTest::newRow("negative fraction") << "-12.25"
                                           << "-12.25";
        QTest::newRow("zero") << "0"
                              << "0";
        QTest::newRow("minus zero") << "-0.0"
                                    << "0";
        QTest::newRow("price") << "150000"
                               << "150000";
        // 2^53 is 9007199254740992, and a double would round this number down to it. The last
        // digit survives only if the integer is never turned into a double.
        QTest::newRow("beyond 2^53 kept exactly") << "9007199254740993"
                                                  << "9007199254740993";
        QTest::newRow("exponent written out") << "1e20"
                                              << "100000000000000000000";
        // Above the signed 64-bit limit of 9223372036854775807 the number is held as a double. Its
        // shortest identifying digits are 12345678901234567, and zeros fill the remaining three
        // places.
        QTest::newRow("beyond 64 bits") << "12345678901234567890"
                                        << "12345678901234567000";
        QTest::newRow("small fraction") << "1.5e-7"
                                        << "0.00000015";
        QTest::newRow("shortest digits") << "0.1"
                                         << "0.1";
        QTest::newRow("true") << "true"
                              << "true";
        QTest::newRow("false") << "false"
                               << "false";
        QTest::newRow("list") << R"([1, "a"])"
                              << R"([1,"a"])";
        QTest::newRow("record") << R"({"a": true})"
                                << R"({"a":true})";
    }
    void valueTextForm() {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        // The entry is spliced in as raw JSON, which is why text rows carry their own quotes.
        const QJsonObject r = object(("{\"k\":" + entry.toUtf8() + "}").constData());
        QCOMPARE(value(r, QStringLiteral("k")), expected);
        QCOMPARE(value(std::optional<QJsonObject>(r), QStringLiteral("k")), expected);
    }

    void valueOfMissingRecordOrKey() {
        const QJsonObject r = object(R"({"a":"x"})");
        // QString compares null and empty as equal, so these lines do not tell the two apart.
        QCOMPARE(value(r, QStringLiteral("b")), QString());
        QCOMPARE(value(std::optional<QJsonObject>(), QStringLiteral("a")), QString());
        QCOMPARE(number(std::optional<QJsonObject>(), QStringLiteral("a")), 0.0);
        QCOMPARE(number(r, QStringLiteral("b")), 0.0);
    }

    void numberOfEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("expected");
        QTest::newRow("number 7") << "7" << 7.0;
        QTest::newRow("number 12.5") << "12.5" << 12.5;
        QTest::newRow("negative number") << "-3" << -3.0;
        QTest::newRow("text 12.5") << R"("12.5")" << 12.5;
        QTest::newRow("text with blanks") << R"(" 42 ")" << 42.0;
        QTest::newRow("text with exponent") << R"("1e3")" << 1000.0;
        QTest::newRow("text not a number") << R"("abc")" << 0.0;
        // Neither 1 nor 1000: text that is not a number as a whole counts as 0.
        QTest::newRow("text with grouping") << R"("1,000")" << 0.0;
        QTest::newRow("text with unit") << R"("12 so‘m")" << 0.0;
        QTest::newRow("text infinity") << R"("inf")" << 0.0;
        QTest::newRow("empty text") << R"("")" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("flag") << "true" << 0.0;
        QTest::newRow("list") << "[1]" << 0.0;
    }
    void numberOfEntry() {
        QFETCH(QString, entry);
        QFETCH(double, expected);
        const QJsonObject r = object(("{\"k\":" + entry.toUtf8() + "}").constData());
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at an expected
        // 0.0.
        QCOMPARE(number(r, QStringLiteral("k")), expected);
        QCOMPARE(number(std::optional<QJsonObject>(r), QStringLiteral("k")), expected);
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "records_test.moc"
