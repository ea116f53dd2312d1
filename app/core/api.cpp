#include "core/api.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <utility>

ApiError::ApiError(QString error_, QString code_, int status_)
    : error(std::move(error_)), code(std::move(code_)), status(status_),
      m_what(QStringLiteral("HTTP %1 %2: %3").arg(status).arg(code, error).toUtf8()) {}

ValidationError::ValidationError(QString message_)
    : message(std::move(message_)), m_what(message.toUtf8()) {}

TransportError::TransportError(QString reason_)
    : reason(std::move(reason_)), m_what(reason.toUtf8()) {}

QString failureMessage(std::exception_ptr failure, const QString& fallback) {
    if (!failure) {
        return fallback;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        return e.error;
    } catch (const ValidationError& e) {
        return e.message;
    } catch (...) {
        return fallback;
    }
}

QString mediaError(std::exception_ptr failure) {
    return failureMessage(std::move(failure), api::mediaFailure());
}

namespace api {

QString genericActionFailure() {
    return QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring.");
}

QString connectionLost() {
    return QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring.");
}

QString serverDidNotComplete() {
    return QStringLiteral("Server so‘rovni bajarmadi.");
}

QString mediaFailure() {
    return QStringLiteral("Media yuklanmadi. Qayta urinib ko‘ring.");
}

QString responseTooLarge() {
    return QStringLiteral("Server javobi juda katta.");
}

QString invalidServiceAddress() {
    return QStringLiteral("Server manzili noto‘g‘ri sozlangan.");
}

QString insecureServiceAddress() {
    return QStringLiteral(
        "Server manzili xavfsiz emas: https:// manzil kerak (http:// faqat shu kompyuter uchun).");
}

QString serviceBaseAddress() {
    const QString fromEnvironment = qEnvironmentVariable("SADORIK_SERVICE_URL").trimmed();
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return QStringLiteral(SADORIK_DEFAULT_SERVICE_URL);
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

namespace {

// Rejects an address that is not absolute https://, or http:// to this computer.
void checkServiceAddress(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        throw ValidationError(invalidServiceAddress());
    }
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https")) {
        return;
    }
    if (scheme == QLatin1String("http")) {
        if (isLoopbackHost(url.host())) {
            return;
        }
        throw ValidationError(insecureServiceAddress());
    }
    throw ValidationError(invalidServiceAddress());
}

// Visible ASCII only: what may stand in a header value without changing its meaning.
bool isHeaderSafe(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

// An HTTP method is a token of RFC 9110.
bool isMethodToken(const QString& method) {
    static const QByteArray punctuation("!#$%&'*+-.^_`|~");
    if (method.isEmpty()) {
        return false;
    }
    for (QChar c : method) {
        const ushort u = c.unicode();
        const bool alphanumeric =
            (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!alphanumeric && (u > 0x7e || !punctuation.contains(char(u)))) {
            return false;
        }
    }
    return true;
}

} // namespace

QUrl requestUrl(const QString& baseAddress, const QString& path) {
    QString base = baseAddress.trimmed();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QUrl baseUrl(base, QUrl::StrictMode);
    checkServiceAddress(baseUrl);
    if (baseUrl.hasQuery() || baseUrl.hasFragment()) {
        throw ValidationError(invalidServiceAddress());
    }
    const QUrl url(base + QStringLiteral("/api/owner/") + path, QUrl::TolerantMode);
    if (!url.isValid() || url.host() != baseUrl.host() || url.scheme() != baseUrl.scheme()) {
        throw ValidationError(invalidServiceAddress());
    }
    return url;
}

namespace {

// The compact JSON of one value: a one-element array without its brackets.
QByteArray compactValue(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray encodeBody(const QJsonObject& body, const QStringList& order) {
    if (order.isEmpty()) {
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    QByteArray out("{");
    const auto add = [&out, &order](const QString& key, const QJsonValue& value) {
        if (out.size() > 1) {
            out += ',';
        }
        // A nested record follows the same order (a room's "tariffs").
        out += compactValue(key) + ':' +
               (value.isObject() ? encodeBody(value.toObject(), order) : compactValue(value));
    };
    for (const QString& key : order) {
        if (body.contains(key)) {
            add(key, body.value(key));
        }
    }
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (!order.contains(it.key())) {
            add(it.key(), it.value());
        }
    }
    out += '}';
    return out;
}

QJsonObject decodeBody(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        return document.isObject() ? document.object() : QJsonObject();
    }
    if (error.error == QJsonParseError::IllegalValue) {
        // QJsonDocument reads only an object or a list at the top; a lone
        // number, text, flag or null is still JSON. Read it as the only
        // element of a list.
        QByteArray inner = body;
        if (inner.startsWith("\xEF\xBB\xBF")) {
            inner.remove(0, 3);
        }
        QJsonParseError wrappedError;
        const QJsonDocument wrapped =
            QJsonDocument::fromJson(QByteArray("[") + inner + QByteArray("]"), &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
            return QJsonObject();
        }
        // Bad bytes inside a lone text are worth naming; other faults read
        // best as the first reader saw them.
        if (wrappedError.error == QJsonParseError::IllegalUTF8String) {
            throw ValidationError(wrappedError.errorString());
        }
    }
    throw ValidationError(error.errorString());
}

QJsonObject responseRecord(int status, const QByteArray& body) {
    QJsonObject record = decodeBody(body);
    if (status >= 200 && status <= 299) {
        return record;
    }
    const QJsonValue error = record.value(QLatin1String("error"));
    const QJsonValue code = record.value(QLatin1String("code"));
    const auto textOrAbsent = [](const QJsonValue& v) {
        return v.isUndefined() || v.isNull() || v.isString();
    };
    if (!textOrAbsent(error) || !textOrAbsent(code)) {
        throw TransportError(
            QStringLiteral("HTTP %1 with an \"error\" or \"code\" that is not text").arg(status));
    }
    throw ApiError(error.isString() ? error.toString() : serverDidNotComplete(),
                   code.isString() ? code.toString() : QString(), status);
}

namespace {

// Loopback traffic never goes through a proxy; everything else follows the
// application's proxy settings.
class LoopbackDirectProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        if (isLoopbackHost(query.peerHostName())) {
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        }
        return QNetworkProxyFactory::proxyForQuery(query);
    }
};

// Follows one reply: gathers its body up to a limit, bounds the whole exchange
// by a timer, and wakes the awaiting coroutine (on the next turn of the event
// loop, never from inside a signal of the reply) once the reply has ended.
//
// The body is taken a slice at a time, one slice per turn of the event loop,
// straight into its place: a large answer (a dashboard of 100 000 bookings is
// about 95 MB) is copied out of the reply over many short turns, with the
// window drawing and taking keys in between, instead of in one stretch of
// the UI thread.
class PendingExchange final : public QObject {
public:
    enum class End { None, Finished, TimedOut, TooLarge, Closed };

    explicit PendingExchange(qint64 limit) : m_limit(limit) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { fail(End::TimedOut); });
        // A timer of no interval fires once the loop has gone round: after
        // the events that came meanwhile (a posted call would run in the
        // same pass as the one before it).
        m_nextSlice.setSingleShot(true);
        m_nextSlice.setInterval(0);
        connect(&m_nextSlice, &QTimer::timeout, this, [this] { take(); });
    }

    void watch(QNetworkReply* reply, std::chrono::milliseconds timeout) {
        m_reply = reply;
        // What arrives is taken by the slices, one per turn of the loop.
        connect(reply, &QIODevice::readyRead, this, [this] { takeNextTurn(); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { checkDeclaredLength(); });
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_replyFinished = true;
            takeNextTurn();
        });
        connect(reply, &QObject::destroyed, this, [this] { settle(End::Closed); });
        m_timer.start(timeout);
    }

    bool settled() const { return m_end != End::None; }
    End end() const { return m_end; }
    QNetworkReply* reply() const { return m_reply.data(); }
    const QByteArray& body() const { return m_body; }

    struct Awaiter {
        PendingExchange* exchange;
        bool await_ready() const noexcept { return exchange->settled(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { exchange->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Awaiter ended() { return Awaiter{this}; }

private:
    // How much of the body one turn of the event loop copies: about 3.5 ms
    // of work on the loaded two-processor virtual machine it was measured on.
    static constexpr qint64 kSlice = qint64(512) << 10;

    void takeNextTurn() {
        if (!m_nextSlice.isActive() && m_end == End::None) {
            m_nextSlice.start();
        }
    }

    // Takes one slice of what has arrived; the next slice, or the end once
    // the reply has finished and all of it is taken, follows in a later turn.
    void take() {
        if (!m_reply || m_end != End::None) {
            return;
        }
        const qint64 available = m_reply->bytesAvailable();
        if (available > 0) {
            // One byte past the limit is enough to know the answer is too large.
            const qint64 wanted =
                std::min({available, kSlice, m_limit - qint64(m_body.size()) + 1});
            const qsizetype at = m_body.size();
            m_body.resize(at + qsizetype(wanted));
            const qint64 read = m_reply->read(m_body.data() + at, wanted);
            m_body.resize(at + qsizetype(std::max<qint64>(read, 0)));
            if (m_body.size() > m_limit) {
                fail(End::TooLarge);
                return;
            }
            if (read > 0 && m_reply && m_reply->bytesAvailable() > 0) {
                takeNextTurn();
                return;
            }
        }
        if (m_replyFinished) {
            settle(End::Finished);
        }
    }

    void checkDeclaredLength() {
        if (!m_reply || m_end != End::None) {
            return;
        }
        bool ok = false;
        const qint64 declared =
            m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > m_limit) {
            fail(End::TooLarge);
        } else if (ok && declared > qint64(m_body.capacity())) {
            // Room for the whole body at once: no copy of what came before
            // when it grows. Only the pages written are ever touched.
            m_body.reserve(qsizetype(declared));
        }
    }

    // Ends the exchange early; the reply's own end then finds it settled.
    void fail(End end) {
        if (m_end != End::None) {
            return;
        }
        settle(end);
        if (m_reply && !m_reply->isFinished()) {
            m_reply->abort();
        }
    }

    void settle(End end) {
        if (m_end != End::None) {
            return;
        }
        m_end = end;
        m_timer.stop();
        m_nextSlice.stop();
        if (!m_waiter) {
            return;
        }
        // Resume from the event loop with a context that outlives this object.
        QPointer<PendingExchange> self(this);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self && self->m_waiter) {
                    std::exchange(self->m_waiter, {}).resume();
                }
            },
            Qt::QueuedConnection);
    }

    qint64 m_limit;
    QTimer m_timer;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_replyFinished = false;
    QTimer m_nextSlice;
    End m_end = End::None;
    std::coroutine_handle<> m_waiter;
};

// Hands the reply back to the event loop once the exchange is over, however it ended.
struct ReplyRelease {
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() {
        if (reply) {
            if (!reply->isFinished()) {
                reply->abort();
            }
            reply->deleteLater();
        }
    }
};

// Network errors that mean no complete HTTP answer arrived (connection,
// proxy and protocol failures). An answer that came with its status is the
// service's answer even where Qt files the status under a failure of its own:
// 400 (and other unusual statuses) as protocol errors, 407 as a proxy asking
// for credentials.
bool isTransportFailure(QNetworkReply::NetworkError error, int status) {
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolUnknownError:
        return status <= 0;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return status != 407;
    default:
        break;
    }
    const int code = int(error);
    return (code >= 1 && code <= 199) || (code >= 300 && code <= 399);
}

} // namespace

QNetworkAccessManager* createServiceNetwork(QObject* parent) {
    auto* network = new QNetworkAccessManager(parent);
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network->setProxyFactory(new LoopbackDirectProxyFactory);
    return network;
}

QCoro::Task<QJsonObject> send(QNetworkAccessManager* network, ServiceRequest request) {
    const RawAnswer answer = co_await sendRaw(network, std::move(request));
    co_return responseRecord(answer.status, answer.body);
}

QCoro::Task<RawAnswer> sendRaw(QNetworkAccessManager* network, ServiceRequest request) {
    checkServiceAddress(request.url);
    if (!isMethodToken(request.method)) {
        throw TransportError(QStringLiteral("invalid request method"));
    }
    // Never echo the token: a token that cannot be sent as it is stops here.
    if (!isHeaderSafe(request.token) || !isHeaderSafe(request.scope)) {
        throw TransportError(QStringLiteral("the session token or client type cannot be sent"));
    }
    if (!network) {
        throw TransportError(QStringLiteral("the HTTP client is closed"));
    }

    QNetworkRequest http(request.url);
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    http.setRawHeader("Content-Type", "application/json");
    http.setRawHeader("X-Sadorik-Owner-Type", request.scope.toLatin1());
    if (!request.token.isEmpty()) {
        http.setRawHeader("Authorization", QByteArray("Bearer ") + request.token.toLatin1());
    }
    const QByteArray method = request.method.toLatin1();
    if (method != "GET" && method != "HEAD") {
        // Qt's HTTP stack sends a request again, whatever its method, when the
        // connection breaks before the answer begins. The resend carries the
        // same fresh key, so the service does the write once and answers the
        // repeat with the first answer.
        quint32 random[4];
        QRandomGenerator::system()->fillRange(random);
        http.setRawHeader("Idempotency-Key",
                          QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    }

    PendingExchange exchange(request.bodyLimit);
    QNetworkReply* reply =
        request.encodedBody ? network->sendCustomRequest(http, method, *request.encodedBody)
        : request.body
            ? network->sendCustomRequest(http, method, encodeBody(*request.body, request.bodyOrder))
            : network->sendCustomRequest(http, method);
    ReplyRelease release{reply};
    exchange.watch(reply, request.timeout);
    co_await exchange.ended();

    switch (exchange.end()) {
    case PendingExchange::End::Closed:
    case PendingExchange::End::None:
        throw TransportError(QStringLiteral("the HTTP client was closed during the request"));
    case PendingExchange::End::TimedOut:
        throw TransportError(
            QStringLiteral("no complete answer within %1 ms").arg(request.timeout.count()));
    case PendingExchange::End::TooLarge:
        throw ValidationError(responseTooLarge());
    case PendingExchange::End::Finished:
        break;
    }
    QNetworkReply* done = exchange.reply();
    if (!done) {
        throw TransportError(QStringLiteral("the HTTP client was closed during the request"));
    }
    const QVariant status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(done->error(), status.toInt())) {
        throw TransportError(done->errorString());
    }
    co_return RawAnswer{status.toInt(), exchange.body()};
}

} // namespace api
