#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <optional>

class QNetworkAccessManager;
class QObject;

// The failures of a request to the booking service and of the program's own
// checks. Screens show them through failureMessage(); none of them carries the
// session token.

// The service answered with a status outside 200..299.
class ApiError : public std::exception {
public:
    ApiError(QString error, QString code, int status);
    const char* what() const noexcept override { return m_what.constData(); }

    // The service's message, shown to the user (translated).
    QString error;
    // The service's machine code; "" when it sent none.
    QString code;
    // The HTTP status.
    int status = 0;

private:
    QByteArray m_what;
};

// A check of the program failed, or an answer could not be read: one message
// for the user.
class ValidationError : public std::exception {
public:
    explicit ValidationError(QString message);
    const char* what() const noexcept override { return m_what.constData(); }

    QString message;

private:
    QByteArray m_what;
};

// The exchange itself failed: no connection, the time-out ran out, the
// connection broke, or the answer was malformed in a way that has no message
// for the user. `reason` is for developers only and never shown.
class TransportError : public std::exception {
public:
    explicit TransportError(QString reason);
    const char* what() const noexcept override { return m_what.constData(); }

    QString reason;

private:
    QByteArray m_what;
};

// The text a screen shows for a failure (before translation): the service's
// message of an ApiError, the message of a ValidationError, otherwise
// `fallback`. A null failure also gives `fallback`.
QString failureMessage(std::exception_ptr failure, const QString& fallback);

// failureMessage() with "Media yuklanmadi. Qayta urinib ko‘ring." for anything else.
QString mediaError(std::exception_ptr failure);

namespace api {

// The fixed texts of the error model.
QString genericActionFailure();   // "Amal bajarilmadi. Qayta urinib ko‘ring."
QString connectionLost();         // "Server bilan aloqa uzildi. Qayta urinib ko‘ring."
QString serverDidNotComplete();   // "Server so‘rovni bajarmadi."
QString mediaFailure();           // "Media yuklanmadi. Qayta urinib ko‘ring."
QString responseTooLarge();       // the answer went past maxResponseBytes
QString invalidServiceAddress();  // the base address is not a usable URL
QString insecureServiceAddress(); // plain http:// to a host that is not this computer

// Answers larger than this are refused while they are read.
inline constexpr qint64 maxResponseBytes = qint64(256) * 1024 * 1024;
inline constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(35);

// The service's base address: SADORIK_SERVICE_URL from the environment when it
// is set, otherwise the address the program was built with.
QString serviceBaseAddress();

// True for "localhost" and for loopback IP addresses (127.0.0.0/8, ::1).
bool isLoopbackHost(const QString& host);

// The address of an API request: base address + "/api/owner/" + path (the
// path is taken as it is: callers percent-encode identifiers and query values).
// Raises ValidationError when the base address is not an absolute https://
// address, or an http:// address of this computer.
QUrl requestUrl(const QString& baseAddress, const QString& path);

// Reads an answer body: strict UTF-8 JSON. An object is returned as it is, any
// other JSON value as the empty record. An empty body or one that is not UTF-8
// JSON raises ValidationError with the decoder's text.
QJsonObject decodeBody(const QByteArray& body);

// A request body as compact JSON. The keys of `order` that the body has come
// first, in that order, then the others as QJsonDocument writes them; the
// same JSON either way, for a reader that goes by the key order. Nested
// records follow the same order.
QByteArray encodeBody(const QJsonObject& body, const QStringList& order = {});

// Judges a complete answer: the record for 200..299, otherwise ApiError with
// the record's "error" and "code". An "error" or "code" that is present but
// neither text nor null raises TransportError.
QJsonObject responseRecord(int status, const QByteArray& body);

// One request to the service, ready to send.
struct ServiceRequest {
    QUrl url;
    QString method = QStringLiteral("GET");
    std::optional<QJsonObject> body;
    QStringList bodyOrder; // see encodeBody
    // A body already written as JSON (a large one built off the UI thread);
    // sent instead of `body` when set.
    std::optional<QByteArray> encodedBody;
    // Sent as "Authorization: Bearer <token>" when not empty.
    QString token;
    // The value of "X-Sadorik-Owner-Type".
    QString scope;
    std::chrono::milliseconds timeout = defaultTimeout;
    qint64 bodyLimit = maxResponseBytes;
};

// An HTTP client for the service: redirects are never followed and requests
// to loopback hosts never go through a proxy. Owned by `parent`.
QNetworkAccessManager* createServiceNetwork(QObject* parent);

// Sends the request, reads the whole answer and judges it (responseRecord).
// The whole exchange, sending and reading, is bounded by request.timeout.
// `network` is used only before the first suspension; when it is destroyed
// while the request is in flight, the request fails with TransportError.
QCoro::Task<QJsonObject> send(QNetworkAccessManager* network, ServiceRequest request);

// A complete answer before it is judged: the HTTP status and the body's bytes.
struct RawAnswer {
    int status = 0;
    QByteArray body;
};
// `send` without the judging: the transport failures and the size limit are
// raised, the body is left for responseRecord (which may run on another thread).
QCoro::Task<RawAnswer> sendRaw(QNetworkAccessManager* network, ServiceRequest request);

} // namespace api
