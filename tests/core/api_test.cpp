/*
 * Checks the service client from its plain helpers up to the root's call and run coroutines. The
 * helpers are fed tables of bodies, statuses and addresses directly; the other tests start a
 * server on the loopback, point the program at it through an environment variable and spin the
 * event loop until a coroutine ends. Failures travel as exception pointers, which one helper sorts
 * into kinds so that a table row can name the expected one. A server has to listen before its
 * address is read, and the address has to be set before the call that should use it.
 */
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/request_index.h"
#include "loopback_server.h"
#include "raw_http_server.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The platform is made at the first use and shared by the roots of the tests. That first use comes
// from inside a test, when the application object already exists; a plain global would be built
// before it.
Platform& sharedPlatform() {
    static const std::unique_ptr<Platform> platform = makeTestPlatform();
    return *platform;
}

// A root whose session fields a test can fill in.
class TestRoot : public OwnerMobile {
public:
    TestRoot() : OwnerMobile(sharedPlatform()) {}
    // Writes the three session fields directly, without a login and without the changed signal, so
    // a spy attached later counts only what the tested code emits. All three are filled because
    // clearing the session must empty all three; a field left blank here would make that check
    // pass for nothing.
    void signInAs(const QString& token) {
        m_token = token;
        m_dashboard = QJsonObject{{QStringLiteral("revision"), QStringLiteral("r1")}};
        m_managementVenue = QStringLiteral("venue-1");
    }
    // Puts a stale text on the message line, so that a test can see whether run wipes it before
    // the action starts.
    void setMessage(const QString& message) { m_message = message; }
};

// Points the program at `url` for the life of the object.
class ServiceAddress {
public:
    // The old value is read in the initializer, before the body overwrites the variable. The
    // variable belongs to the whole process, so these objects must be destroyed in the reverse
    // order of their making, which locals in a test do by themselves.
    explicit ServiceAddress(const QString& url) : m_old(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toUtf8());
    }
    explicit ServiceAddress(const QUrl& url) : ServiceAddress(url.toString()) {}
    // Runs also when a failed check returns from the test early, so the address of a server that
    // is gone does not leak into the next test.
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_old); }

private:
    QByteArray m_old;
};

// Record stands for success. Api is an answer of the service with a status, Validation covers
// refused input as well as an unreadable or oversized answer, and Transport is an exchange that
// gave no usable answer.
enum class Kind { Record, Api, Validation, Transport };

// The kind of a failure, and the text a test compares: the error of an
// ApiError, the message of a ValidationError, nothing for the others.
Kind kindOf(std::exception_ptr failure, QString* text = nullptr, QString* code = nullptr,
            int* status = nullptr) {
    // A null pointer is how an outcome reports success. It has to be caught here, since rethrowing
    // a null exception pointer is undefined behaviour.
    if (!failure) {
        return Kind::Record;
    }
    try {
        // Throwing the failure again is the way to learn its type. The output parameters are
        // written just for the kinds that carry them and keep the caller's values otherwise, which
        // is why the tests start them as empty text and zero.
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        if (text) {
            *text = e.error;
        }
        if (code) {
            *code = e.code;
        }
        if (status) {
            *status = e.status;
        }
        return Kind::Api;
    } catch (const ValidationError& e) {
        if (text) {
            *text = e.message;
        }
        return Kind::Validation;
    } catch (const TransportError&) {
        // The text of a transport failure is not handed out, so table rows for this kind expect an
        // empty string.
        return Kind::Transport;
    } catch (...) {
    }
    // Stops the test program at once. An exception outside the three known types has no Kind to
    // return, and mapping it to one of them would hide it.
    qFatal("a failure of an unknown kind");
}

// Qt keeps the keys of a JSON object sorted, so two equal objects give the same text whatever
// order they were filled in. The tables can then state an expected record as a string.
QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The raw text of an exception, as a log might print it, in contrast to the text shown to the
// user. Something that is not a std::exception gives an empty string. The pointer must not be
// null.
QString whatOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

// The expected texts are written out here instead of being taken from the code under test, so a
// changed wording fails a test. This first one is the fallback for an action whose failure has no
// text of its own to show.
const QString kGeneric = QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring.");
// What run puts on the message line when the failure is neither an answer of the service nor a
// validation error.
const QString kConnectionLost = QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring.");
// Stands in for the service's text when an error answer has no error field or a null one. An empty
// string in that field is not replaced.
const QString kNotCompleted = QStringLiteral("Server so‘rovni bajarmadi.");
// The fallback of mediaError, which brings its own text where failureMessage is given one by its
// caller.
const QString kMedia = QStringLiteral("Media yuklanmadi. Qayta urinib ko‘ring.");

} // namespace

// Test tables keep their cells in QVariant, which has to know these types before they can be used
// as columns.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(RawHttpServer::Ending)
Q_DECLARE_METATYPE(std::exception_ptr)

class ApiTest : public QObject {
    Q_OBJECT
private:
    TestConfig m_config;

private Q_SLOTS:
    void failureToMessage_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("media");
        QTest::newRow("service error")
            << std::make_exception_ptr(ApiError("Bron topilmadi.", "NOT_FOUND", 404))
            << "Bron topilmadi."
            << "Bron topilmadi.";
        // An empty code does not matter here: the text of the error is enough for it to be shown.
        QTest::newRow("service error without code")
            << std::make_exception_ptr(ApiError("Ruxsat yo‘q.", "", 403)) << "Ruxsat yo‘q."
            << "Ruxsat yo‘q.";
        QTest::newRow("validation")
            << std::make_exception_ptr(ValidationError("Parollar mos kelmadi."))
            << "Parollar mos kelmadi."
            << "Parollar mos kelmadi.";
        QTest::newRow("transport")
            << std::make_exception_ptr(TransportError("timed out")) << kGeneric << kMedia;
        QTest::newRow("other exception")
            << std::make_exception_ptr(std::runtime_error("boom")) << kGeneric << kMedia;
        // A thrown int is not a std::exception, so this row reaches the handler that catches
        // everything else.
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << kGeneric << kMedia;
        // Even a null pointer must give the fallback text. An implementation that rethrows without
        // testing for null would break on this row.
        QTest::newRow("none") << std::exception_ptr() << kGeneric << kMedia;
    }
    // Runs each failure through both translations. Service and validation errors keep their own
    // text in both; the others, the transport error with its technical "timed out" among them, are
    // replaced by the fallback of the translation used.
    void failureToMessage() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, message);
        QFETCH(QString, media);
        QCOMPARE(failureMessage(failure, api::genericActionFailure()), message);
        QCOMPARE(mediaError(failure), media);
    }

    // A row with an empty record expects a refusal with the given message. "{}" is not a refusal
    // but a success with nothing in it, which is how valid JSON that is not an object decodes.
    void decodesBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("record");  // compact JSON, or "" for a failure
        QTest::addColumn<QString>("message"); // the decoder's text for a failure
        QTest::newRow("object") << QByteArray(R"({"a":1,"b":"o‘zbek"})")
                                << R"({"a":1,"b":"o‘zbek"})"
                                << "";
        QTest::newRow("blanks around") << QByteArray(" \n{\"a\":true}\r\n ") << R"({"a":true})"
                                       << "";
        // From here to the flag row the body is valid JSON but not an object. Its content is
        // dropped and the result is an empty record, even for a list that has an object inside.
        QTest::newRow("empty list") << QByteArray("[]") << "{}"
                                    << "";
        QTest::newRow("list of objects") << QByteArray(R"([{"a":1}])") << "{}"
                                         << "";
        QTest::newRow("number") << QByteArray("5") << "{}"
                                << "";
        QTest::newRow("text") << QByteArray(R"("ok")") << "{}"
                              << "";
        QTest::newRow("null") << QByteArray("null") << "{}"
                              << "";
        QTest::newRow("flag") << QByteArray(" true ") << "{}"
                              << "";
        // No bytes at all is not the same as null: it is not JSON, so it is refused, and a body of
        // blanks is treated likewise.
        QTest::newRow("empty") << QByteArray() << ""
                               << "illegal value";
        QTest::newRow("blank") << QByteArray("  ") << ""
                               << "illegal value";
        // The byte FF cannot occur in UTF-8. This and the following rows have well-formed JSON
        // around the bad bytes, so the encoding check alone can refuse them.
        QTest::newRow("bad byte in text") << QByteArray("{\"a\":\"\xff\"}") << ""
                                          << "invalid UTF8 string";
        // C0 AF is a two-byte form of the slash, 2F, which fits in one byte. UTF-8 forbids such
        // longer forms, so a decoder must not turn this into a slash.
        QTest::newRow("overlong slash") << QByteArray("{\"a\":\"\xc0\xaf\"}") << ""
                                        << "invalid UTF8 string";
        // ED A0 80 works out to U+D800, the first surrogate. Surrogates are halves of UTF-16 pairs
        // and have no place in UTF-8.
        QTest::newRow("encoded surrogate") << QByteArray("{\"a\":\"\xed\xa0\x80\"}") << ""
                                           << "invalid UTF8 string";
        // F4 90 80 80 works out to U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("{\"a\":\"\xf4\x90\x80\x80\"}") << ""
                                         << "invalid UTF8 string";
        // E2 announces three bytes, but the closing quote comes after two. The decoder must not
        // swallow the quote as the third.
        QTest::newRow("cut sequence") << QByteArray("{\"a\":\"\xe2\x80\"}") << ""
                                      << "invalid UTF8 string";
        QTest::newRow("bad byte in lone text") << QByteArray("\"\xff\"") << ""
                                               << "invalid UTF8 string";
        // Two values in a row are reported as an illegal value, whereas extra text after a
        // complete object, as in the garbage row below, has a message of its own.
        QTest::newRow("two values") << QByteArray("1 2") << ""
                                    << "illegal value";
        QTest::newRow("trailing comma") << QByteArray("1,") << ""
                                        << "illegal value";
        QTest::newRow("open object") << QByteArray("{") << ""
                                     << "unterminated object";
        QTest::newRow("garbage after") << QByteArray("{}x") << ""
                                       << "garbage at the end of the document";
        QTest::newRow("html") << QByteArray("<html></html>") << ""
                              << "illegal value";
    }
    // Both ways out of the decoder look at the record column. A body that should fail but decodes
    // is caught by the first check, and a body that should decode but fails is caught by the one
    // in the handler, which prints the decoder's complaint.
    void decodesBodies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, record);
        QFETCH(QString, message);
        try {
            const QJsonObject decoded = api::decodeBody(body);
            QVERIFY2(!record.isEmpty(), "the body should have been refused");
            QCOMPARE(compact(decoded), record);
        } catch (const ValidationError& e) {
            QVERIFY2(record.isEmpty(), qPrintable(e.message));
            QCOMPARE(e.message, message);
        }
    }

    // The rows pin down the order of the decisions. The body is decoded first, so an unreadable
    // one is a validation failure under any status listed here. After that a status from 200 to
    // 299 gives the record, and another status gives an ApiError built from the error and code
    // fields.
    void judgesAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text"); // record JSON, error or validation message
        QTest::addColumn<QString>("code");
        QTest::newRow("200 object")
            << 200 << QByteArray(R"({"ok":true})") << Kind::Record << R"({"ok":true})"
            << "";
        QTest::newRow("201 list") << 201 << QByteArray("[1]") << Kind::Record << "{}"
                                  << "";
        // 299 is the last status taken as success; the 300 row below is the first beyond it and
        // yields an error from the same "{}" body.
        QTest::newRow("299 object") << 299 << QByteArray("{}") << Kind::Record << "{}"
                                    << "";
        // 204 gets no special treatment: its empty body is decoded like the others and refused as
        // not being JSON.
        QTest::newRow("204 empty") << 204 << QByteArray() << Kind::Validation << "illegal value"
                                   << "";
        QTest::newRow("200 not JSON")
            << 200 << QByteArray("OK") << Kind::Validation << "illegal value"
            << "";
        QTest::newRow("422 error only")
            << 422 << QByteArray(R"({"error":"Telefon raqami noto‘g‘ri."})") << Kind::Api
            << "Telefon raqami noto‘g‘ri."
            << "";
        QTest::newRow("401 session")
            << 401 << QByteArray(R"({"error":"Sessiya tugadi.","code":"OWNER_SESSION"})")
            << Kind::Api << "Sessiya tugadi."
            << "OWNER_SESSION";
        // The list decodes to an empty record, which has no error field, so the text is the stock
        // one and the code is empty.
        QTest::newRow("500 empty list")
            << 500 << QByteArray("[]") << Kind::Api << kNotCompleted << "";
        QTest::newRow("404 nulls") << 404 << QByteArray(R"({"error":null,"code":null})")
                                   << Kind::Api << kNotCompleted << "";
        // An empty error text is kept as it is. The stock text replaces a missing or null field,
        // not an empty string.
        QTest::newRow("409 empty error text")
            << 409 << QByteArray(R"({"error":""})") << Kind::Api << ""
            << "";
        QTest::newRow("300 object") << 300 << QByteArray("{}") << Kind::Api << kNotCompleted << "";
        QTest::newRow("302 object")
            << 302 << QByteArray(R"({"error":"Ko‘chdi"})") << Kind::Api << "Ko‘chdi"
            << "";
        // The same status as the row above, but with nothing to decode. The failure of the body
        // comes first, so the status does not reach the caller.
        QTest::newRow("302 empty") << 302 << QByteArray() << Kind::Validation << "illegal value"
                                   << "";
        QTest::newRow("503 html") << 503 << QByteArray("<h1>down</h1>") << Kind::Validation
                                  << "illegal value"
                                  << "";
        // An error or code field that is neither text nor null makes the answer malformed. That
        // counts as a transport failure, so none of its content is passed on as a text of the
        // service.
        QTest::newRow("400 error is a number")
            << 400 << QByteArray(R"({"error":5})") << Kind::Transport << ""
            << "";
        QTest::newRow("400 code is a record")
            << 400 << QByteArray(R"({"error":"x","code":{}})") << Kind::Transport << ""
            << "";
        QTest::newRow("400 code is a flag")
            << 400 << QByteArray(R"({"code":false})") << Kind::Transport << ""
            << "";
        // In a successful answer the error field is plain data: its type is not checked and the
        // record comes back whole.
        QTest::newRow("200 error is a number")
            << 200 << QByteArray(R"({"error":5})") << Kind::Record << R"({"error":5})"
            << "";
    }
    // Whatever is thrown is kept as a pointer and sorted afterwards, so one path serves rows that
    // succeed and rows that fail. The kind is compared first, because it decides which of the
    // other columns mean anything: a transport row has no text, and code and status belong to an
    // ApiError.
    void judgesAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QJsonObject result;
        std::exception_ptr failure;
        try {
            result = api::responseRecord(status, body);
        } catch (...) {
            failure = std::current_exception();
        }
        QString gotText;
        QString gotCode;
        int gotStatus = 0;
        QCOMPARE(kindOf(failure, &gotText, &gotCode, &gotStatus), kind);
        if (kind == Kind::Record) {
            QCOMPARE(compact(result), text);
        } else if (kind != Kind::Transport) {
            QCOMPARE(gotText, text);
        }
        if (kind == Kind::Api) {
            QCOMPARE(gotCode, code);
            QCOMPARE(gotStatus, status);
        }
    }

    // Each row gives a base address and a path that is already encoded. HTTPS is accepted for the
    // hosts listed, plain HTTP just for this computer, and the two refusals have different
    // messages: insecure for HTTP to another host, invalid for something that is no usable web
    // address.
    void buildsRequestAddresses_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // "" when refused
        QTest::addColumn<QString>("message");
        const QString insecure = api::insecureServiceAddress();
        const QString invalid = api::invalidServiceAddress();
        QTest::newRow("https") << "https://api.yolvora.uz"
                               << "dashboard"
                               << "https://api.yolvora.uz/api/owner/dashboard"
                               << "";
        // The slash at the end of the base must not be doubled when the fixed part of the path is
        // added. The %2F in the path has to stay encoded, as decoding it would split the venue id
        // into two path components.
        QTest::newRow("https with slash and port")
            << "https://api.yolvora.uz:8443/"
            << "venues/v%2F1/staff"
            << "https://api.yolvora.uz:8443/api/owner/venues/v%2F1/staff"
            << "";
        // Blanks around the base are cut off, and a folder in it stays in front of the fixed part.
        QTest::newRow("https under a folder") << " https://example.uz/service "
                                              << "login"
                                              << "https://example.uz/service/api/owner/login"
                                              << "";
        // The question mark in the path starts a query here and is not escaped; the encoded blank
        // inside the value stays encoded.
        QTest::newRow("query kept") << "https://example.uz"
                                    << "dashboard?revision=r%201"
                                    << "https://example.uz/api/owner/dashboard?revision=r%201"
                                    << "";
        QTest::newRow("http localhost") << "http://localhost:8080"
                                        << "login"
                                        << "http://localhost:8080/api/owner/login"
                                        << "";
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:9"
                                        << "login"
                                        << "http://127.0.0.1:9/api/owner/login"
                                        << "";
        QTest::newRow("http 127.1.2.3") << "http://127.1.2.3"
                                        << "login"
                                        << "http://127.1.2.3/api/owner/login"
                                        << "";
        QTest::newRow("http ::1") << "http://[::1]:8080"
                                  << "login"
                                  << "http://[::1]:8080/api/owner/login"
                                  << "";
        QTest::newRow("http remote host") << "http://api.yolvora.uz"
                                          << "login"
                                          << "" << insecure;
        // An address in a private network is still another computer, and the token would cross the
        // wire unencrypted.
        QTest::newRow("http private address") << "http://10.0.0.5"
                                              << "login"
                                              << "" << insecure;
        QTest::newRow("http any address") << "http://0.0.0.0:8080"
                                          << "login"
                                          << "" << insecure;
        // The host merely begins with the word localhost. A check on the start of the name would
        // let it through, so the whole host has to match.
        QTest::newRow("http localhost lookalike") << "http://localhost.example.uz"
                                                  << "login"
                                                  << "" << insecure;
        // The host is loopback, so the refusal comes from the scheme, and the message is the one
        // for an invalid address.
        QTest::newRow("ftp") << "ftp://127.0.0.1"
                             << "login"
                             << "" << invalid;
        QTest::newRow("no scheme") << "api.yolvora.uz"
                                   << "login"
                                   << "" << invalid;
        QTest::newRow("empty") << ""
                               << "login"
                               << "" << invalid;
        QTest::newRow("not an address") << "https://exa mple.uz"
                                        << "login"
                                        << "" << invalid;
        // A query in the base would end up in the middle of the joined address, so such a base is
        // refused.
        QTest::newRow("base with a query") << "https://example.uz/?a=1"
                                           << "login"
                                           << "" << invalid;
    }
    // The address is compared in its encoded form. The readable form that QUrl prints by default
    // can undo some escapes, which would hide a lost or added %20.
    void buildsRequestAddresses() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        try {
            const QUrl url = api::requestUrl(base, path);
            QVERIFY2(!expected.isEmpty(), qPrintable(url.toString()));
            QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
        } catch (const ValidationError& e) {
            QVERIFY2(expected.isEmpty(), qPrintable(e.message));
            QCOMPARE(e.message, message);
        }
    }

    void baseAddressFromEnvironment_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("expected");
        // A null byte array stands for a variable that is not set. The blank row below is set but
        // holds nothing of use; both lead to the address compiled into the program.
        QTest::newRow("unset") << QByteArray() << QStringLiteral(SADORIK_DEFAULT_SERVICE_URL);
        QTest::newRow("blank") << QByteArray("   ") << QStringLiteral(SADORIK_DEFAULT_SERVICE_URL);
        QTest::newRow("set") << QByteArray(" http://127.0.0.1:8080 ") << "http://127.0.0.1:8080";
    }
    // Sets or removes the variable, reads the address and puts the earlier value back before the
    // comparison. A failed QCOMPARE returns from the function, so restoring after it could be
    // skipped.
    void baseAddressFromEnvironment() {
        QFETCH(QByteArray, environment);
        QFETCH(QString, expected);
        const QByteArray old = qgetenv("SADORIK_SERVICE_URL");
        // The test is for null, not for empty, since a null array means removing the variable
        // here.
        if (environment.isNull()) {
            qunsetenv("SADORIK_SERVICE_URL");
        } else {
            qputenv("SADORIK_SERVICE_URL", environment);
        }
        const QString got = api::serviceBaseAddress();
        qputenv("SADORIK_SERVICE_URL", old);
        QCOMPARE(got, expected);
    }

    // A body written in a given key order is the same JSON, keys in order.
    void encodesABodyInOrder_data() {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QByteArray>("expected");
        // With no order given the keys come out sorted: a, b, q"k, z. The quote inside a key must
        // be escaped, and the object within the list is written in full.
        QTest::newRow("as QJsonDocument writes it")
            << QStringList{}
            << QByteArray("{\"a\":1,\"b\":\"x\",\"q\\\"k\":[1,{\"z\":null}],\"z\":true}");
        // The named keys lead in the order given. "missing" is not in the body and leaves no gap,
        // and "a", which the order does not name, follows at the end instead of being dropped.
        QTest::newRow("stated keys first, absent ones skipped")
            << QStringList{"z", "missing", "q\"k", "b"}
            << QByteArray("{\"z\":true,\"q\\\"k\":[1,{\"z\":null}],\"b\":\"x\",\"a\":1}");
    }
    // The body is filled in yet another order, but QJsonObject sorts its keys, so that order is
    // lost and has to be passed separately. Parsing the result back shows that reordering changed
    // neither keys nor values.
    void encodesABodyInOrder() {
        QFETCH(QStringList, order);
        QFETCH(QByteArray, expected);
        QJsonObject inner;
        inner.insert(QStringLiteral("z"), QJsonValue::Null);
        QJsonArray list;
        list.append(1);
        list.append(inner);
        const QJsonObject body{{"b", "x"}, {"a", 1}, {"z", true}, {"q\"k", list}};
        const QByteArray encoded = api::encodeBody(body, order);
        QCOMPARE(encoded, expected);
        QCOMPARE(QJsonDocument::fromJson(encoded).object(), body);
    }

    // Answers of a real HTTP server, through the root's call.
    void callsTheService_data() {
        // A selection of the answers judged above, now sent over HTTP. They show that the root's
        // call hands the status and the body to the same rules unchanged.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("200 record") << 200 << QByteArray(R"({"venues":[{"id":"v1"}]})")
                                    << Kind::Record << R"({"venues":[{"id":"v1"}]})"
                                    << "";
        QTest::newRow("200 list") << 200 << QByteArray("[1,2]") << Kind::Record << "{}"
                                  << "";
        QTest::newRow("204 empty") << 204 << QByteArray() << Kind::Validation << "illegal value"
                                   << "";
        QTest::newRow("422 error only")
            << 422 << QByteArray(R"({"error":"Sana noto‘g‘ri."})") << Kind::Api << "Sana noto‘g‘ri."
            << "";
        QTest::newRow("401 session")
            << 401 << QByteArray(R"({"error":"Sessiya tugadi.","code":"OWNER_SESSION"})")
            << Kind::Api << "Sessiya tugadi."
            << "OWNER_SESSION";
        QTest::newRow("500 empty list")
            << 500 << QByteArray("[]") << Kind::Api << kNotCompleted << "";
        QTest::newRow("400 error not text")
            << 400 << QByteArray(R"({"error":[]})") << Kind::Transport << ""
            << "";
    }
    // Checks both directions of one call: what the server received and what the caller gets back.
    // The route is served for one venue's rooms, so a wrong path would leave the values recorded
    // by the handler untouched.
    void callsTheService() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, code);
        LoopbackServer server;
        QByteArray seenBody;
        // A starting value that no request would send. If the handler is not reached, the
        // comparison shows "unset"; a missing header would show as something else.
        QByteArray seenAuthorization = "unset";
        // The handler records what it saw in locals of the test. They are read once waitForOutcome
        // has returned, when the answer has been sent and the handler is done.
        server.server().route(QStringLiteral("/api/owner/venues/v1/rooms"),
                              [&, status, body](const QHttpServerRequest& request) {
                                  seenBody = request.body();
                                  seenAuthorization = request.value("Authorization");
                                  return QHttpServerResponse(
                                      QByteArray("application/json"), body,
                                      QHttpServerResponder::StatusCode(status));
                              });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root;
        root.signInAs(QStringLiteral("tok-123"));
        // The № sign is outside ASCII, so the body survives the trip only if it is sent as UTF-8.
        const QJsonObject sent{{QStringLiteral("name"), QStringLiteral("Kottej № 1")},
                               {QStringLiteral("capacity"), 6}};
        auto outcome = waitForOutcome(
            root.call(servicePath::venueRooms(QStringLiteral("v1")), sent, QStringLiteral("POST")));
        QString gotText;
        QString gotCode;
        int gotStatus = 0;
        QCOMPARE(kindOf(outcome.failure, &gotText, &gotCode, &gotStatus), kind);
        // Compared as parsed JSON, so this test does not depend on the order of the keys on the
        // wire.
        QCOMPARE(QJsonDocument::fromJson(seenBody).object(), sent);
        QCOMPARE(seenAuthorization, QByteArray("Bearer tok-123"));
        // The value may be read in this branch because kindOf has returned Record, which means
        // that there was no failure.
        if (kind == Kind::Record) {
            QCOMPARE(compact(*outcome.value), text);
        } else if (kind != Kind::Transport) {
            QCOMPARE(gotText, text);
        }
        if (kind == Kind::Api) {
            QCOMPARE(gotCode, code);
            QCOMPARE(gotStatus, status);
        }
    }

    // Every answer that carries a status is the service's answer, however the
    // HTTP client files it (400 and 407 come with error codes of their own):
    // the form dialogs and the message line show the service's text.
    void errorAnswersShowTheServiceText_data() {
        QTest::addColumn<int>("status");
        for (const int status : {400, 401, 403, 404, 407, 409, 422, 429, 500, 503}) {
            QTest::newRow(QByteArray::number(status).constData()) << status;
        }
    }
    // Takes the same answer twice: first through a plain call, which throws to its caller, then
    // inside run, which catches the failure and puts its text on the message line.
    void errorAnswersShowTheServiceText() {
        QFETCH(int, status);
        // The status is part of the text and the code, so a stock text or a leftover from another
        // row cannot pass for the right one.
        const QString text =
            QStringLiteral("Xizmat javobi %1: so‘rov qabul qilinmadi.").arg(status);
        const QString code = QStringLiteral("CODE_%1").arg(status);
        LoopbackServer server;
        server.server().route(QStringLiteral("/api/owner/dashboard"),
                              [status, text, code](const QHttpServerRequest&) {
                                  const QJsonObject body{{QStringLiteral("error"), text},
                                                         {QStringLiteral("code"), code}};
                                  return QHttpServerResponse(
                                      QByteArray("application/json"),
                                      QJsonDocument(body).toJson(QJsonDocument::Compact),
                                      QHttpServerResponder::StatusCode(status));
                              });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root;
        root.signInAs(QStringLiteral("tok"));

        auto outcome = waitForOutcome(root.call(servicePath::dashboard()));
        QString gotText;
        QString gotCode;
        int gotStatus = 0;
        QCOMPARE(kindOf(outcome.failure, &gotText, &gotCode, &gotStatus), Kind::Api);
        QCOMPARE(gotText, text);
        QCOMPARE(gotCode, code);
        QCOMPARE(gotStatus, status);
        QCOMPARE(failureMessage(outcome.failure, api::genericActionFailure()), text);

        TestRoot* rootPtr = &root;
        // The captures of a coroutine lambda live in the closure, not in the coroutine. The
        // closure here is a temporary that lasts to the end of the full expression, so the pointer
        // stays readable while waitForOutcome drives the task.
        auto ran = waitForOutcome(root.run(
            [rootPtr]() -> QCoro::Task<> { co_await rootPtr->call(servicePath::dashboard()); }));
        QVERIFY(ran.completed);
        QCOMPARE(root.message(), text);
        // The token outlives even the 401, because the code of this answer is not OWNER_SESSION.
        QCOMPARE(root.token(), QStringLiteral("tok"));
    }

    // A status that asks for credentials is still the service's answer, also
    // when it names a scheme the client does not answer.
    void challengesAreAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("scheme");
        // Each challenge comes with a JSON body, which must get through with its error and code.
        // Dropping the body because of the status or the header would lose the text for the user.
        QTest::newRow("401 Bearer")
            << 401 << QByteArray("WWW-Authenticate") << QByteArray(R"(Bearer realm="owner")");
        QTest::newRow("401 Basic")
            << 401 << QByteArray("WWW-Authenticate") << QByteArray(R"(Basic realm="owner")");
        // The same for a challenge that claims to come from a proxy. It concerns a different set
        // of credentials in the HTTP client and so takes another way through it.
        QTest::newRow("407 Basic")
            << 407 << QByteArray("Proxy-Authenticate") << QByteArray(R"(Basic realm="proxy")");
    }
    // The raw server sends the challenge header exactly as the row gives it. The root has no token
    // and there is nobody to supply credentials, so the call must end by itself with the service's
    // error.
    void challengesAreAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, scheme);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({status,
                         "Challenge",
                         {{"Content-Type", "application/json"}, {header, scheme}},
                         QByteArray(R"({"error":"Qayta kiring.","code":"OWNER_SESSION"})"),
                         RawHttpServer::Ending::Complete});
        ServiceAddress address(server.url());
        TestRoot root;
        auto outcome = waitForOutcome(root.call(QStringLiteral("dashboard")));
        QString text;
        QString code;
        int got = 0;
        QCOMPARE(kindOf(outcome.failure, &text, &code, &got), Kind::Api);
        QCOMPARE(text, QStringLiteral("Qayta kiring."));
        QCOMPARE(code, QStringLiteral("OWNER_SESSION"));
        QCOMPARE(got, status);
    }

    // What goes on the wire: method, target, headers in order, body.
    void sendsTheEnvelope_data() {
        // The rows vary the token, the method and the body separately: the token decides on the
        // Authorization header, the method on the idempotency key, and the body on the length.
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withBody");
        QTest::newRow("signed out GET") << ""
                                        << "GET" << false;
        QTest::newRow("signed in GET") << "abc.DEF-123_~"
                                       << "GET" << false;
        QTest::newRow("signed in POST with body") << "t0k"
                                                  << "POST" << true;
        QTest::newRow("PATCH with body") << "t0k"
                                         << "PATCH" << true;
        QTest::newRow("POST without body") << "t0k"
                                           << "POST" << false;
        QTest::newRow("DELETE") << ""
                                << "DELETE" << false;
    }
    // The raw server keeps the request as it came in, which allows checks on the order of headers
    // and on headers that must be absent.
    void sendsTheEnvelope() {
        QFETCH(QString, token);
        QFETCH(QString, method);
        QFETCH(bool, withBody);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({200, "OK", {}, "{}", RawHttpServer::Ending::Complete});
        ServiceAddress address(server.url());
        TestRoot root;
        root.setToken(token);
        // The note has a character outside ASCII, so the byte comparison below also covers the
        // encoding.
        const QJsonObject body{{QStringLiteral("status"), QStringLiteral("confirmed")},
                               {QStringLiteral("note"), QStringLiteral("o‘rin")}};
        // The blank in the booking id has to appear as %20 in the request target checked below.
        auto outcome = waitForOutcome(
            root.call(servicePath::bookingStatus(QStringLiteral("b 1")),
                      withBody ? std::optional<QJsonObject>(body) : std::nullopt, method));
        QVERIFY(!outcome.failure);
        QCOMPARE(server.requests().size(), 1);
        const RawHttpServer::Request& request = server.requests().first();
        QCOMPARE(request.method, method.toLatin1());
        QCOMPARE(request.target, QByteArray("/api/owner/bookings/b%201/status"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("X-Sadorik-Owner-Type"), QByteArray("management"));
        // headerIndex gives the position of a header in the request, or -1 when it is absent. The
        // order is content type, owner type and then, if there is a token, the authorization.
        const int contentType = request.headerIndex("Content-Type");
        const int ownerType = request.headerIndex("X-Sadorik-Owner-Type");
        QVERIFY(contentType >= 0);
        QVERIFY(ownerType > contentType);
        // Signed out means no Authorization header at all, not one with an empty Bearer value.
        if (token.isEmpty()) {
            QCOMPARE(request.headerIndex("Authorization"), -1);
        } else {
            QCOMPARE(request.header("Authorization"), "Bearer " + token.toLatin1());
            QVERIFY(request.headerIndex("Authorization") > ownerType);
        }
        // A write carries a fresh key that a resend repeats; a read none.
        if (method == QLatin1String("GET")) {
            QCOMPARE(request.headerIndex("Idempotency-Key"), -1);
        } else {
            // The key is 32 lower-case hexadecimal digits. The pattern is anchored at both ends,
            // so a longer key, or one with dashes or capitals, fails.
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                         .match(QString::fromLatin1(request.header("Idempotency-Key")))
                         .hasMatch(),
                     request.header("Idempotency-Key").constData());
        }
        // The body is compared byte by byte with the compact form Qt writes, so "note" comes
        // before "status". Without a body a length of zero and a missing length are both accepted,
        // since a missing header converts to 0, but a chunked transfer is not.
        if (withBody) {
            QCOMPARE(request.body, QJsonDocument(body).toJson(QJsonDocument::Compact));
        } else {
            QVERIFY(request.body.isEmpty());
            QVERIFY(request.header("Content-Length").toInt() == 0);
            QCOMPARE(request.headerIndex("Transfer-Encoding"), -1);
        }
    }

    // A redirect is judged like other answers outside the 200 range: by its body first and then by
    // its status. The kinds and texts are therefore those of the table in judgesAnswers.
    void neverFollowsRedirects_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("302 with record")
            << 302 << QByteArray(R"({"error":"Boshqa manzil"})") << Kind::Api << "Boshqa manzil";
        QTest::newRow("302 empty") << 302 << QByteArray() << Kind::Validation << "illegal value";
        QTest::newRow("301 empty list") << 301 << QByteArray("[]") << Kind::Api << kNotCompleted;
        QTest::newRow("307 html") << 307 << QByteArray("<a>moved</a>") << Kind::Validation
                                  << "illegal value";
        QTest::newRow("308 record") << 308 << QByteArray("{}") << Kind::Api << kNotCompleted;
    }
    // A client that followed the redirect would repeat the request, with its token if it had one,
    // at an address picked by the answer.
    void neverFollowsRedirects() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        RawHttpServer server;
        QVERIFY(server.listen());
        // The target lies on the same server, so a followed redirect would arrive there and show
        // up as a second request.
        const QByteArray target = server.url().toEncoded() + "/api/owner/elsewhere";
        server.setReply(
            {status, "Moved", {{"Location", target}}, body, RawHttpServer::Ending::Complete});
        ServiceAddress address(server.url());
        TestRoot root;
        auto outcome = waitForOutcome(root.call(QStringLiteral("login"), QJsonObject{}, "POST"));
        QString gotText;
        int gotStatus = 0;
        QCOMPARE(kindOf(outcome.failure, &gotText, nullptr, &gotStatus), kind);
        QCOMPARE(gotText, text);
        if (kind == Kind::Api) {
            QCOMPARE(gotStatus, status);
        }
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/api/owner/login"));
    }

    // Answers only a hand-written server sends.
    void readsRawAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("declaredLength"); // "" for none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<RawHttpServer::Ending>("ending");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        using E = RawHttpServer::Ending;
        // Bytes that are not UTF-8 are refused under a success and under an error status alike. In
        // the next row C3 announces a second byte and meets the closing quote instead.
        QTest::newRow("200 bad UTF-8") << 200 << QByteArray() << QByteArray("{\"a\":\"\xff\"}")
                                       << E::Complete << Kind::Validation << "invalid UTF8 string";
        QTest::newRow("422 bad UTF-8") << 422 << QByteArray() << QByteArray("{\"error\":\"x\xc3\"}")
                                       << E::Complete << Kind::Validation << "invalid UTF8 string";
        QTest::newRow("204 without length") << 204 << QByteArray() << QByteArray() << E::Complete
                                            << Kind::Validation << "illegal value";
        // Without a declared length the end of the connection is the regular end of the body, so
        // this answer is complete.
        QTest::newRow("body ends with the connection")
            << 200 << QByteArray() << QByteArray(R"({"a":"b"})") << E::CloseDelimited
            << Kind::Record << R"({"a":"b"})";
        // The body is whole JSON but has 9 bytes where 100 were promised. It must count as cut
        // off: a truncated answer can look complete by chance.
        QTest::newRow("connection closes before the declared length")
            << 200 << QByteArray("100") << QByteArray(R"({"a":"b"})") << E::CloseDelimited
            << Kind::Transport << "";
        // The closed connection must not turn the service's refusal into a lost connection; the
        // text still has to come through.
        QTest::newRow("error answer ends with the connection")
            << 403 << QByteArray() << QByteArray(R"({"error":"Taqiqlangan","code":"DENIED"})")
            << E::CloseDelimited << Kind::Api << "Taqiqlangan";
    }
    // Content-Length goes into the header list only when the row names one. That lets a row
    // promise more bytes than it sends, or promise nothing.
    void readsRawAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, declaredLength);
        QFETCH(QByteArray, body);
        QFETCH(RawHttpServer::Ending, ending);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        RawHttpServer server;
        QVERIFY(server.listen());
        QList<RawHttpServer::Header> headers{{"Content-Type", "application/json"}};
        if (!declaredLength.isEmpty()) {
            headers.append({"Content-Length", declaredLength});
        }
        server.setReply({status, "Answer", headers, body, ending});
        ServiceAddress address(server.url());
        TestRoot root;
        auto outcome = waitForOutcome(root.call(QStringLiteral("dashboard")));
        QString gotText;
        QCOMPARE(kindOf(outcome.failure, &gotText), kind);
        if (kind == Kind::Record) {
            QCOMPARE(compact(*outcome.value), text);
        } else {
            // For a transport failure kindOf leaves the text alone, so it is still empty, as the
            // row expects.
            QCOMPARE(gotText, text);
        }
    }

    // The time-out bounds the whole exchange, not only silence on the line.
    void unfinishedExchangesTimeOut_data() {
        QTest::addColumn<RawHttpServer::Ending>("ending");
        QTest::addColumn<QByteArray>("declaredLength");
        QTest::addColumn<QByteArray>("body");
        using E = RawHttpServer::Ending;
        // The three rows stall at different points: before the status line, within the body, and
        // not at all in the sense of silence. The last one promises 100 000 000 bytes and trickles
        // blanks, so a timer restarted by each arriving byte would not run out.
        QTest::newRow("no answer at all") << E::Silent << QByteArray() << QByteArray();
        QTest::newRow("headers, then nothing") << E::Hold << QByteArray("100") << QByteArray("{");
        QTest::newRow("a byte now and then")
            << E::Drip << QByteArray("100000000") << QByteArray("          ");
    }
    // Makes the same stalled call alone and inside run. The limit of 300 ms is passed with the
    // call to keep the test short.
    void unfinishedExchangesTimeOut() {
        QFETCH(RawHttpServer::Ending, ending);
        QFETCH(QByteArray, declaredLength);
        QFETCH(QByteArray, body);
        RawHttpServer server;
        QVERIFY(server.listen());
        QList<RawHttpServer::Header> headers;
        if (!declaredLength.isEmpty()) {
            headers.append({"Content-Length", declaredLength});
        }
        server.setReply({200, "OK", headers, body, ending});
        ServiceAddress address(server.url());

        TestRoot root;
        auto direct = waitForOutcome(
            root.call(QStringLiteral("dashboard"), std::nullopt, QStringLiteral("GET"), 300ms));
        QCOMPARE(kindOf(direct.failure), Kind::Transport);

        // Inside the root's run the user reads that the connection was lost.
        TestRoot* rootPtr = &root;
        auto ran = waitForOutcome(root.run([rootPtr]() -> QCoro::Task<> {
            co_await rootPtr->call(QStringLiteral("dashboard"), std::nullopt, QStringLiteral("GET"),
                                   300ms);
        }));
        QVERIFY(ran.completed);
        // The plain call reports a transport failure without a text for the user; run is the place
        // that turns it into one. It must also drop the busy flag, or the root would ignore later
        // actions.
        QCOMPARE(root.message(), kConnectionLost);
        QVERIFY(!root.busy());
        // One request for the plain call and one for the call inside run, so a timed-out request
        // is not sent again.
        QCOMPARE(server.requests().size(), 2);
    }

    void refusesOversizedAnswers_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("accepted");
        // The limit itself is allowed: 4096 bytes pass and 4097 do not. Both sizes are tried with
        // and without a declared length, because an undeclared size is known only by counting
        // while the body arrives.
        QTest::newRow("exactly the limit, declared") << qint64(4096) << 4096 << true << true;
        QTest::newRow("one byte over, declared") << qint64(4096) << 4097 << true << false;
        QTest::newRow("exactly the limit, undeclared") << qint64(4096) << 4096 << false << true;
        QTest::newRow("one byte over, undeclared") << qint64(4096) << 4097 << false << false;
        // 1 048 576 bytes against a limit of 1024, so the limit is passed long before the end of
        // the body.
        QTest::newRow("far over, undeclared") << qint64(1024) << (1 << 20) << false << false;
    }
    // Uses the sending function directly, because its request lets the test set a small limit in
    // place of the one for normal answers. The reply mode decides whether the size is declared:
    // Complete sends a length, CloseDelimited lets the closing connection end the body.
    void refusesOversizedAnswers() {
        QFETCH(qint64, limit);
        QFETCH(int, size);
        QFETCH(bool, declared);
        QFETCH(bool, accepted);
        // A JSON object of exactly `size` bytes: {"p":"xxxx…"}.
        QByteArray body = "{\"p\":\"" + QByteArray(size - 8, 'x') + "\"}";
        // The wrapping takes 8 bytes, 6 before the text and 2 after it, so 4096 needs 4088
        // letters. The check guards that sum: one byte off would move the rows away from the limit
        // they are meant to test.
        QCOMPARE(body.size(), size);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(
            {200,
             "OK",
             {},
             body,
             declared ? RawHttpServer::Ending::Complete : RawHttpServer::Ending::CloseDelimited});
        QNetworkAccessManager* network = api::createServiceNetwork(this);
        api::ServiceRequest request;
        request.url = api::requestUrl(server.url().toString(), QStringLiteral("venues/v/photos"));
        request.scope = QStringLiteral("management");
        request.bodyLimit = limit;
        auto outcome = waitForOutcome(api::send(network, request));
        delete network;
        QString message;
        if (accepted) {
            QVERIFY(!outcome.failure);
            QCOMPARE(outcome.value->value(QStringLiteral("p")).toString().size(), size - 8);
        } else {
            QCOMPARE(kindOf(outcome.failure, &message), Kind::Validation);
            // Going over the limit is a validation failure with its own text, so the user is not
            // told that the connection was lost.
            QCOMPARE(message, api::responseTooLarge());
        }
    }

    // A large answer that arrived while the UI thread was busy is copied out
    // of the reply a slice per turn of the event loop, not all in one turn:
    // the window keeps drawing and taking keys while a dashboard of 100 000
    // bookings (95 MB) comes in.
    void takesALargeAnswerOverManyTurns() {
        // The server sends from a thread of its own while this one sleeps.
        QThread serverThread;
        serverThread.start();
        // An object that lives in the server's thread. Functions invoked on it run there, which is
        // how this thread has the server made and deleted where it belongs.
        QObject anchor;
        anchor.moveToThread(&serverThread);
        RawHttpServer* server = nullptr;
        // Written by the server's thread and read by this one while it waits, so a plain bool
        // would be a data race.
        std::atomic<bool> asked{false};
        const QByteArray body = "{\"p\":\"" + QByteArray(16 * 1024 * 1024, 'x') + "\"}";
        QUrl url;
        // The blocking connection returns once the function has finished in the other thread, so
        // server and url can be read here without a lock. It would deadlock if the object belonged
        // to the calling thread.
        QMetaObject::invokeMethod(
            &anchor,
            [&] {
                // Made inside the server's thread, so that the server and its sockets get their
                // events from that thread's loop while this one sleeps.
                server = new RawHttpServer;
                // If listening fails the address stays invalid. The check for that waits until the
                // guard below is in place, because a failing check returns from the test.
                if (server->listen()) {
                    url = server->url();
                }
                server->setReply({200, "OK", {}, body, RawHttpServer::Ending::Complete});
                // The server is also the context of the connection, so the flag is set in the
                // server's thread, even while this thread processes no events.
                QObject::connect(server, &RawHttpServer::requestReceived, server,
                                 [&asked] { asked = true; });
            },
            Qt::BlockingQueuedConnection);
        // The order matters: the server is deleted in its own thread while that thread's loop
        // still runs, then the loop is told to quit, then the thread is waited for. Destroying a
        // QThread that is still running aborts the program, so this has to happen on early returns
        // too.
        const auto stopServer = qScopeGuard([&] {
            QMetaObject::invokeMethod(
                &anchor, [&] { delete server; }, Qt::BlockingQueuedConnection);
            serverThread.quit();
            serverThread.wait();
        });
        QVERIFY(url.isValid());

        QNetworkAccessManager* network = api::createServiceNetwork(this);
        // Declared after the server's guard and therefore run before it: the client is closed
        // while the server still exists.
        const auto closeNetwork = qScopeGuard([network] { delete network; });
        api::ServiceRequest request;
        request.url = api::requestUrl(url.toString(), QStringLiteral("dashboard"));
        request.scope = QStringLiteral("management");
        TaskOutcome<api::RawAnswer> outcome;
        bool done = false;
        // The exchange is started but not waited for in the usual way, because the test needs to
        // hold the event loop still and then count its turns. The outcome and the flag are filled
        // in when it ends, so both must outlive it.
        auto exchange = taskwait_detail::capture(api::sendRaw(network, request), outcome, done);
        // The request leaves only while this thread processes events, so it has to have arrived
        // before the thread goes to sleep.
        processEventsUntil([&asked] { return asked.load(); }, "the request to arrive");
        // Busy for a while: the answer arrives meanwhile and waits for this thread.
        QThread::msleep(1000);
        int turns = 0;
        QTimer turn;
        // A timer with interval zero fires once per turn of the event loop, when the waiting
        // events have been handled. Its count therefore tells how often the window would have had
        // a chance to draw.
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
        turn.start();
        processEventsUntil([&done] { return done; }, "the answer");
        turn.stop();
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.value->status, 200);
        // The sizes are compared first, since a lost or doubled slice shows there as a plain pair
        // of numbers.
        QCOMPARE(outcome.value->body.size(), body.size());
        QVERIFY(outcome.value->body == body);
        // Half a megabyte per turn: 32 turns at least for 16 MiB.
        QVERIFY2(turns >= 32, qPrintable(QStringLiteral("%1 turns").arg(turns)));
    }

    // A declared length over 256 MiB is refused before the body is read.
    void refusesDeclaredLengthOverTheLimit() {
        RawHttpServer server;
        QVERIFY(server.listen());
        // One byte over the limit, the smallest length that must be refused.
        const QByteArray declared = QByteArray::number(api::maxResponseBytes + 1);
        // The server sends a single byte and then holds the connection open. A client that waited
        // for the body before judging it would end in a time-out, a transport failure, and not in
        // the validation failure expected here.
        server.setReply(
            {200, "OK", {{"Content-Length", declared}}, "{", RawHttpServer::Ending::Hold});
        ServiceAddress address(server.url());
        TestRoot root;
        auto outcome = waitForOutcome(root.call(QStringLiteral("venues/v/photos")));
        QString message;
        QCOMPARE(kindOf(outcome.failure, &message), Kind::Validation);
        QCOMPARE(message, api::responseTooLarge());
    }

    void refusesInsecureAddressesBeforeSending_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        // The address comes with the port of a running server, so a client without the check would
        // really connect. That makes the count of connections below a meaningful zero.
        QTest::newRow("any address reaches this computer, but is not loopback")
            << "http"
            << "0.0.0.0" << api::insecureServiceAddress();
        QTest::newRow("not a web address") << "ftp"
                                           << "127.0.0.1" << api::invalidServiceAddress();
    }
    // Shows that the address is judged before a socket is opened, so the token does not leave the
    // program even for a moment.
    void refusesInsecureAddressesBeforeSending() {
        QFETCH(QString, scheme);
        QFETCH(QString, host);
        QFETCH(QString, message);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({200, "OK", {}, "{}", RawHttpServer::Ending::Complete});
        // The first arg fills the scheme and the host together and the second fills the port, so
        // the pieces make up an address that points at this very server.
        ServiceAddress address(QStringLiteral("%1://%2:%3").arg(scheme, host).arg(server.port()));
        TestRoot root;
        root.signInAs(QStringLiteral("secret-token"));
        auto outcome = waitForOutcome(root.call(QStringLiteral("dashboard")));
        QString got;
        QCOMPARE(kindOf(outcome.failure, &got), Kind::Validation);
        QCOMPARE(got, message);
        // Give a connection that might have been opened every chance to arrive.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Connections are counted, not requests: an opened socket without a request would already
        // be too much.
        QCOMPARE(server.connections(), 0);
    }

    // The two ids contain a slash, a question mark, a hash, a percent sign, a blank and two
    // leading dots. Each would change the meaning of the address if it were put in as it is.
    void keepsIdsInOnePathComponent() {
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({200, "OK", {}, "{}", RawHttpServer::Ending::Complete});
        ServiceAddress address(server.url());
        TestRoot root;
        auto outcome =
            waitForOutcome(root.call(servicePath::venueStaffPasswordReset(
                                         QStringLiteral("v/1?x"), QStringLiteral("../s #%")),
                                     QJsonObject{}, QStringLiteral("POST")));
        QVERIFY(!outcome.failure);
        QCOMPARE(server.requests().size(), 1);
        // The slashes become %2F, so the dots remain an ordinary part of a name and do not climb
        // to a parent folder. The question mark, the blank, the hash and the percent sign become
        // %3F, %20, %23 and %25, and "reset" is still the last component.
        QCOMPARE(server.requests().first().target,
                 QByteArray("/api/owner/venues/v%2F1%3Fx/staff/..%2Fs%20%23%25/reset"));
    }

    // Loopback traffic ignores the application's proxy.
    void loopbackGoesAroundTheProxy() {
        RawHttpServer proxy;
        QVERIFY(proxy.listen());
        proxy.setReply({502, "Bad Gateway", {}, "{}", RawHttpServer::Ending::Complete});
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({200, "OK", {}, R"({"via":"direct"})", RawHttpServer::Ending::Complete});
        // The application proxy applies to the whole process, so the earlier one is kept and put
        // back.
        const QNetworkProxy previous = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        // Uses the name localhost in place of the server's own address, so the exception for
        // loopback must also work for a name.
        ServiceAddress address(QStringLiteral("http://localhost:%1").arg(server.port()));
        TestRoot root;
        auto outcome = waitForOutcome(root.call(QStringLiteral("dashboard")));
        // Restored before the checks, because a failing check leaves the function and would leave
        // the proxy set for the tests that follow.
        QNetworkProxy::setApplicationProxy(previous);
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.value->value(QStringLiteral("via")).toString(), QStringLiteral("direct"));
        QCOMPARE(proxy.connections(), 0);
        QCOMPARE(server.requests().size(), 1);
    }

    // The service client's own proxy choice, host by host.
    void choosesNoProxyForLoopback_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("direct");
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:8080/api/owner/login" << true;
        QTest::newRow("127.8.9.10") << "http://127.8.9.10/api/owner/login" << true;
        QTest::newRow("localhost") << "http://localhost:8080/api/owner/login" << true;
        QTest::newRow("::1") << "http://[::1]:8080/api/owner/login" << true;
        // The last two rows are not loopback and must go through the application's proxy. The
        // private address is among them: being near is not a reason to skip the proxy.
        QTest::newRow("service") << "https://api.yolvora.uz/api/owner/login" << false;
        QTest::newRow("private address") << "https://10.0.0.5/api/owner/login" << false;
    }
    // Asks the proxy factory directly and opens no connection, so the proxy's host name need not
    // exist.
    void choosesNoProxyForLoopback() {
        QFETCH(QString, url);
        QFETCH(bool, direct);
        const QNetworkProxy previous = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3128));
        std::unique_ptr<QNetworkAccessManager> network(api::createServiceNetwork(nullptr));
        QVERIFY(network->proxyFactory());
        // The query has to come before the old proxy is restored, since the answer for other hosts
        // is expected to be the application proxy set above.
        const QList<QNetworkProxy> proxies =
            network->proxyFactory()->queryProxy(QNetworkProxyQuery(QUrl(url)));
        QNetworkProxy::setApplicationProxy(previous);
        QVERIFY(!proxies.isEmpty());
        if (direct) {
            // The first entry is the one that the network layer tries first, so it decides which
            // way a request goes.
            QCOMPARE(proxies.first().type(), QNetworkProxy::NoProxy);
        } else {
            QCOMPARE(proxies.first().type(), QNetworkProxy::HttpProxy);
            QCOMPARE(proxies.first().hostName(), QStringLiteral("proxy.example"));
        }
    }

    // Whatever goes wrong, the token appears in no failure text.
    void tokenStaysOutOfFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<RawHttpServer::Ending>("ending");
        using E = RawHttpServer::Ending;
        // The rows cover an error of the service, an unreadable body, a malformed error and a
        // time-out, so each kind of failure is tried with the token in use.
        QTest::newRow("service error")
            << 401 << QByteArray(R"({"error":"x","code":"y"})") << E::Complete;
        QTest::newRow("unreadable answer") << 200 << QByteArray("nope") << E::Complete;
        QTest::newRow("malformed error") << 400 << QByteArray(R"({"error":1})") << E::Complete;
        QTest::newRow("time-out") << 200 << QByteArray() << E::Silent;
    }
    // Looks for the token in the exception's own text, which may reach a log, and in the text
    // shown to the user.
    void tokenStaysOutOfFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(RawHttpServer::Ending, ending);
        const QString token = QStringLiteral("S3cr3t-Session-Token");
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({status, "Answer", {}, body, ending});
        ServiceAddress address(server.url());
        TestRoot root;
        root.signInAs(token);
        auto outcome = waitForOutcome(
            root.call(QStringLiteral("dashboard"), std::nullopt, QStringLiteral("GET"), 300ms));
        QVERIFY(outcome.failure);
        QVERIFY(!whatOf(outcome.failure).contains(token));
        QVERIFY(!failureMessage(outcome.failure, kGeneric).contains(token));
        // Shows that the token was in fact sent. Without this, a call that lost the token would
        // pass the checks above for the wrong reason.
        QCOMPARE(server.requests().first().header("Authorization"), "Bearer " + token.toLatin1());
    }

    // run: the busy flag, the message line and the session.
    void runShowsFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sessionCleared");
        // A success leaves the message empty. The old message set by the test has to be gone here
        // as well, although nothing replaces it.
        QTest::newRow("success") << 200 << QByteArray("{}") << "" << false;
        QTest::newRow("422 error only")
            << 422 << QByteArray(R"({"error":"Sana band."})") << "Sana band." << false;
        // The code OWNER_SESSION clears the session; the next row has another code and leaves it.
        // In both cases the text is shown.
        QTest::newRow("401 session ended")
            << 401 << QByteArray(R"({"error":"Qayta kiring.","code":"OWNER_SESSION"})")
            << "Qayta kiring." << true;
        QTest::newRow("403 another code")
            << 403 << QByteArray(R"({"error":"Ruxsat yo‘q.","code":"FORBIDDEN"})") << "Ruxsat yo‘q."
            << false;
        QTest::newRow("500 empty list") << 500 << QByteArray("[]") << kNotCompleted << false;
        QTest::newRow("204 empty") << 204 << QByteArray() << "illegal value" << false;
        // A malformed error is a transport failure, so the user reads that the connection was lost
        // although an answer did arrive.
        QTest::newRow("400 malformed error")
            << 400 << QByteArray(R"({"error":{}})") << kConnectionLost << false;
    }
    // Looks at the root from inside the action and again after run has ended. The action must see
    // the busy flag set and the message line already empty; afterwards the flag is down and the
    // message belongs to this action.
    void runShowsFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, sessionCleared);
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"), [status, body](const QHttpServerRequest&) {
                return QHttpServerResponse(QByteArray("application/json"), body,
                                           QHttpServerResponder::StatusCode(status));
            });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root;
        root.signInAs(QStringLiteral("tok"));
        root.setMessage(QStringLiteral("an old message"));
        QSignalSpy changed(&root, &OwnerMobile::changed);
        bool busyDuring = false;
        // A value that run would not set, so an empty string afterwards proves that the action ran
        // and found the line cleared.
        QString messageDuring = QStringLiteral("unset");
        TestRoot* rootPtr = &root;
        auto ran = waitForOutcome(root.run([&, rootPtr]() -> QCoro::Task<> {
            busyDuring = rootPtr->busy();
            messageDuring = rootPtr->message();
            co_await rootPtr->call(servicePath::dashboard());
        }));
        QVERIFY(ran.completed);
        // run keeps the failure to itself: the task ends normally and the message line is the only
        // place where the failure shows.
        QVERIFY(!ran.failure);
        QVERIFY(busyDuring);
        QCOMPARE(messageDuring, QString());
        QVERIFY(!root.busy());
        QCOMPARE(root.message(), message);
        // Each comparison works both ways: the field must be empty when the session was cleared
        // and must still be filled when it was not.
        QCOMPARE(root.token().isEmpty(), sessionCleared);
        QCOMPARE(!root.dashboard().has_value(), sessionCleared);
        QCOMPARE(root.managementVenue().isEmpty(), sessionCleared);
        // One update at the start, one at the end, and one for the session cleared.
        QCOMPARE(changed.count(), sessionCleared ? 3 : 2);
    }

    // These failures are thrown by the action itself, without a server, since run has to treat an
    // action's own checks like answers of the service.
    void runShowsFailuresOfAnyAction_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sessionCleared");
        QTest::newRow("validation") << std::make_exception_ptr(ValidationError("Kod noto‘g‘ri."))
                                    << "Kod noto‘g‘ri." << false;
        QTest::newRow("session ended")
            << std::make_exception_ptr(ApiError("Qayta kiring.", "OWNER_SESSION", 401))
            << "Qayta kiring." << true;
        // The code alone ends the session; the status plays no part, so 403 has the same effect as
        // 401.
        QTest::newRow("session code with another status")
            << std::make_exception_ptr(ApiError("Qayta kiring.", "OWNER_SESSION", 403))
            << "Qayta kiring." << true;
        QTest::newRow("transport")
            << std::make_exception_ptr(TransportError("refused")) << kConnectionLost << false;
        QTest::newRow("anything else")
            << std::make_exception_ptr(std::runtime_error("x")) << kConnectionLost << false;
    }
    void runShowsFailuresOfAnyAction() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, message);
        QFETCH(bool, sessionCleared);
        TestRoot root;
        root.signInAs(QStringLiteral("tok"));
        auto ran = waitForOutcome(root.run([failure]() -> QCoro::Task<> {
            std::rethrow_exception(failure);
            // Not reached, but its presence makes the lambda a coroutine. Without it the exception
            // would be thrown while the task is being created instead of being stored in the task
            // for run to find.
            co_return;
        }));
        QVERIFY(ran.completed);
        QCOMPARE(root.message(), message);
        QVERIFY(!root.busy());
        QCOMPARE(root.token().isEmpty(), sessionCleared);
        QCOMPARE(!root.dashboard().has_value(), sessionCleared);
    }

    // A second run during the first must end at once without calling its action, without a signal
    // and without touching the busy flag that belongs to the first.
    void runIgnoresActionsWhileBusy() {
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({200, "OK", {}, "{}", RawHttpServer::Ending::Silent});
        ServiceAddress address(server.url());
        TestRoot root;
        TestRoot* rootPtr = &root;
        // The server stays silent, so this action is pending until its 300 ms are over. Its task
        // is kept and not awaited, which leaves the root busy for the checks that follow.
        auto first = root.run([rootPtr]() -> QCoro::Task<> {
            co_await rootPtr->call(servicePath::dashboard(), std::nullopt, QStringLiteral("GET"),
                                   300ms);
        });
        // True straight after the call, with no event processed in between, so run sets the flag
        // before it hands control back.
        QVERIFY(root.busy());
        int secondRan = 0;
        // Attached after the first run has begun, so its opening signal is not counted and the
        // expected number is zero.
        QSignalSpy changed(&root, &OwnerMobile::changed);
        auto second = waitForOutcome(root.run([&secondRan]() -> QCoro::Task<> {
            ++secondRan;
            co_return;
        }));
        QVERIFY(second.completed);
        QCOMPARE(secondRan, 0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(root.busy());
        // Now the first action may finish. The task is moved because it has a single owner. The
        // flag falls, the time-out is reported, and the server has seen one request.
        auto firstOutcome = waitForOutcome(std::move(first));
        QVERIFY(firstOutcome.completed);
        QVERIFY(!root.busy());
        QCOMPARE(root.message(), kConnectionLost);
        QCOMPARE(server.requests().size(), 1);
    }

    // Clears the token, the dashboard and the managed venue together and announces it once. This
    // is the one extra signal that runShowsFailures counts when a session ends.
    void clearSessionForgetsTheSession() {
        TestRoot root;
        root.signInAs(QStringLiteral("tok"));
        QSignalSpy changed(&root, &OwnerMobile::changed);
        auto outcome = waitForOutcome(root.clearSession());
        QVERIFY(outcome.completed);
        QCOMPARE(root.token(), QString());
        QVERIFY(!root.dashboard().has_value());
        QCOMPARE(root.managementVenue(), QString());
        QCOMPARE(changed.count(), 1);
    }

    // Requests in flight when the root goes away end; nothing answers into it.
    void closingTheRootEndsRequests_data() {
        QTest::addColumn<bool>("insideRun");
        QTest::newRow("plain call") << false;
        QTest::newRow("call inside run") << true;
    }
    // Deletes the root while a request is pending and checks that the waiting coroutine gets a
    // transport failure. A coroutine left hanging would not end, and one resumed with a result
    // would go on to use a root that no longer exists.
    void closingTheRootEndsRequests() {
        QFETCH(bool, insideRun);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply({200, "OK", {}, "{}", RawHttpServer::Ending::Silent});
        ServiceAddress address(server.url());
        // Held by a bare pointer, because the test has to destroy it in the middle and not at the
        // end of the scope.
        auto* root = new TestRoot;
        std::exception_ptr callFailure;
        bool reachedAfterCall = false;
        // The closures have names so that they outlive the tasks made from them: a coroutine reads
        // its captures from the closure, also after it has been suspended.
        const auto viaRun = [root, &callFailure, &reachedAfterCall]() -> QCoro::Task<> {
            co_await root->run([root, &callFailure, &reachedAfterCall]() -> QCoro::Task<> {
                try {
                    co_await root->call(servicePath::dashboard());
                } catch (...) {
                    callFailure = std::current_exception();
                    // Passed on after a copy is kept, so run handles the failure in its usual way.
                    // The copy is needed because run does not report the failure to its caller.
                    throw;
                }
                reachedAfterCall = true;
            });
        };
        const auto direct = [root, &reachedAfterCall]() -> QCoro::Task<> {
            co_await root->call(servicePath::dashboard());
            reachedAfterCall = true;
        };
        // Only the chosen lambda is called, so a single request is made in either row.
        QCoro::Task<> task = insideRun ? viaRun() : direct();
        // Waits until the server holds the request, which makes sure that the deletion meets an
        // exchange that is really under way.
        processEventsUntil([&] { return server.requests().size() == 1; });
        delete root;
        auto outcome = waitForOutcome(std::move(task));
        // Inside run the outer task ends normally even though the root is gone, and the failure is
        // seen in the copy taken within the action. The plain call hands the failure to its
        // caller.
        if (insideRun) {
            QVERIFY(outcome.completed);
            QCOMPARE(kindOf(callFailure), Kind::Transport);
        } else {
            QCOMPARE(kindOf(outcome.failure), Kind::Transport);
        }
        // The line after the call is not reached, because the failure leaves the coroutine at the
        // call itself.
        QVERIFY(!reachedAfterCall);
    }
};

// A main without a graphical application: the tests need an event loop and the network but no
// window, so they also run where there is no display.
QTEST_GUILESS_MAIN(ApiTest)
#include "api_test.moc"
