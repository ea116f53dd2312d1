/*
 * Serves HTTP on loopback. A guard on the raw socket first counts off heads and bodies and refuses
 * oversized requests; then handleRequest() sends a request to the API, the test hooks or a page,
 * and otherwise answers 404. An API request is read into an ApiRequest, checked against the
 * answers kept under its Idempotency-Key, exposed to scripted faults, and run through the router
 * inside a storage transaction. For a keyed write, replayed(), remember() and settle() have to be
 * called in that order, as they share m_replays and its age list m_replayOrder.
 */
#include "http_server.h"

#include "storage.h"
#include "test_hooks.h"

#include <QCryptographicHash>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// Applies to a head still waiting for its blank line: 65536 collected bytes are accepted, one more
// brings a 431.
constexpr qint64 kHeadLimit = 64 * 1024;

// Follows the requests of one connection: their heads are parsed for the body
// length, their bodies skipped over by count.
struct BodyGuard {
    // Bytes of a head whose blank line has not arrived yet; emptied once it has, so the next
    // request on the connection starts afresh.
    QByteArray head;
    // Above zero, the next bytes belong to a body; at zero, they belong to a head.
    qint64 bodyLeft = 0;
};

// Builds the status line and headers by hand, because the guard works on raw bytes and has no
// parsed request to make a responder from. Content-Length is taken from the encoded body, since
// the curved apostrophe in these messages is one character but three bytes in UTF-8.
QByteArray refusal(int status, const QByteArray& reason, const QString& message,
                   const QString& code) {
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("error"), message},
                                                      {QStringLiteral("code"), code}})
                                .toJson(QJsonDocument::Compact);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void refuse(QTcpSocket* socket, const QByteArray& answer) {
    socket->write(answer);
    // Closes after the pending bytes are written, so the answer still goes out; abort() would drop
    // it.
    socket->disconnectFromHost();
}

// Looks at newly arrived bytes (without consuming them) and refuses the
// connection when a request announces a body over the limit.
void inspect(QTcpSocket* socket, BodyGuard& guard) {
    // After refuse() the socket is closing or closed, and bytes that still arrive are not parsed
    // again.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    // The loop counts whatever it peeks as new, which relies on the reader behind it having taken
    // the earlier bytes out of the socket.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    qint64 pos = 0;
    while (pos < data.size()) {
        if (guard.bodyLeft > 0) {
            // One arrival may end a body and begin the next request: with 10 bytes left and 25
            // peeked, 10 are skipped and the other 15 are parsed as a head.
            const qint64 take = qMin(guard.bodyLeft, data.size() - pos);
            guard.bodyLeft -= take;
            pos += take;
            continue;
        }
        // Searching the joined bytes finds a blank line that was split between two arrivals.
        // `before` counts the held bytes that are not in this data: with 30 held and the blank
        // line found at 50, pos moves on by 50 + 4 - 30 = 24, to the first byte after the head.
        const qint64 before = guard.head.size();
        guard.head.append(data.mid(pos));
        const qint64 end = guard.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (guard.head.size() > kHeadLimit) {
                refuse(socket, refusal(431, "Request Header Fields Too Large",
                                       QStringLiteral("So‘rov sarlavhalari juda katta."),
                                       QStringLiteral("HEADERS_TOO_LARGE")));
            }
            return;
        }
        const QByteArray head = guard.head.left(end);
        pos += end + 4 - before;
        guard.head.clear();
        qint64 length = 0;
        // Splitting at the line feed leaves a carriage return at the end of a line, which
        // trimmed() takes off the value. A request line without a colon is skipped.
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                // An unreadable, overflowing or negative length becomes one byte over the limit,
                // so the check after the loop refuses it with 413.
                if (!ok || length < 0) {
                    length = GuardedTcpServer::kBodyLimit + 1;
                }
            } else if (name == "transfer-encoding" && value.toLower() != "identity") {
                // A chunked body does not announce its size, so it could be neither held against
                // the limit here nor skipped by count.
                refuse(socket, refusal(411, "Length Required",
                                       QStringLiteral("So‘rov tanasining uzunligi ko‘rsatilmagan."),
                                       QStringLiteral("LENGTH_REQUIRED")));
                return;
            }
        }
        // A body of exactly 48 * 1024 * 1024 = 50331648 bytes passes; decodeApiBody() draws the
        // line at the same place.
        if (length > GuardedTcpServer::kBodyLimit) {
            refuse(socket, refusal(413, "Payload Too Large",
                                   QStringLiteral("So‘rov hajmi 48 MB dan oshmasin."),
                                   QStringLiteral("BODY_TOO_LARGE")));
            return;
        }
        // For a request without a body this is 0, and the loop goes straight on to a further head
        // in the same bytes.
        guard.bodyLeft = length;
    }
}

// The name goes into the replay fingerprint and to the test hooks. Methods without a case here,
// such as HEAD and OPTIONS, share the name OTHER.
QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    default:
        return QStringLiteral("OTHER");
    }
}

// Names are compared without regard to case and the first match wins. A missing header and an
// empty one look the same to the caller: both give an empty array.
QByteArray header(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// A key a client may choose: 1 to 128 visible ASCII characters.
bool isIdempotencyKey(const QByteArray& key) {
    if (key.isEmpty() || key.size() > 128) {
        return false;
    }
    for (char c : key) {
        // Bytes from 0x80 up fail whether char is signed (negative, so below 0x21) or unsigned
        // (above 0x7e). The space, 0x20, fails too, which keeps it free as the separator inside a
        // replay slot.
        if (c < 0x21 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

// An answer whose body is `parts` one after the other. Each piece is handed to
// the socket as it is: the socket keeps a reference to a piece of a few
// kilobytes or more instead of copying it, so a large answer the service keeps
// (a dashboard of a hundred thousand bookings) is not copied to be sent.
void writeAnswer(QHttpServerResponder& responder, int status, const QList<QByteArray>& parts,
                 const QByteArray& type) {
    // Content-Length goes out ahead of the body, so the sizes are summed first. It has to equal
    // the bytes written below, or the client misjudges where the answer ends.
    qsizetype size = 0;
    for (const QByteArray& part : parts) {
        size += part.size();
    }
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(size));
    responder.writeBody("", 0); // the empty line after the head
    QTcpSocket* socket = responder.socket();
    for (const QByteArray& part : parts) {
        if (!part.isEmpty()) {
            socket->write(part);
        }
    }
}

void writeAnswer(QHttpServerResponder& responder, int status, const QByteArray& body,
                 const QByteArray& type) {
    writeAnswer(responder, status, QList<QByteArray>{body}, type);
}

} // namespace

// Makes the socket itself instead of leaving that to QTcpServer, so the guard is attached before
// the HTTP server sees the connection. addPendingConnection() then queues the socket; without it
// the connection would not be picked up.
void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Owned by the lambda below, so the parsing state lasts from one arrival to the next and is
    // freed with the socket.
    auto guard = std::make_shared<BodyGuard>();
    // Connected before the HTTP server connects its own reader, so this runs first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, guard] { inspect(socket, *guard); });
    addPendingConnection(socket);
}

// The pattern is split at slashes just as a request path is: "venues/{}/finance" becomes three
// parts. A leading slash would add an empty first part that a normal path does not have.
void Router::add(QHttpServerRequest::Method method, const QString& pattern, ApiHandler handler) {
    m_routes.append({method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

// Tries the routes in the order they were added and calls the first whose path and method both
// fit, so a fixed word has to be added before a "{}" in the same place. A path that fits under
// another method does not end the search; it turns the final 404 into a 405.
ApiResponse Router::dispatch(const ApiRequest& request) const {
    bool pathKnown = false;
    for (const Route& route : m_routes) {
        if (route.pattern.size() != request.segments.size()) {
            continue;
        }
        QStringList args;
        bool match = true;
        for (qsizetype i = 0; i < route.pattern.size() && match; ++i) {
            if (route.pattern[i] == QLatin1String("{}")) {
                // "venues//finance" has an empty middle segment and so does not match
                // "venues/{}/finance": a handler gets no empty argument.
                if (request.segments[i].isEmpty()) {
                    match = false;
                }
                args.append(request.segments[i]);
            } else if (route.pattern[i] != request.segments[i]) {
                match = false;
            }
        }
        if (!match) {
            continue;
        }
        pathKnown = true;
        if (route.method == request.method) {
            return route.handler(request, args);
        }
    }
    if (pathKnown) {
        throw ApiFailure(405, QStringLiteral("Bu manzil bunday so‘rovni qabul qilmaydi."),
                         QStringLiteral("METHOD_NOT_ALLOWED"));
    }
    throw ApiFailure(404, QStringLiteral("So‘ralgan manzil topilmadi."),
                     QStringLiteral("NOT_FOUND"));
}

DemoHttpServer::DemoHttpServer(Storage& db, Router& router, QObject* parent)
    : QAbstractHttpServer(parent), m_db(db), m_router(router) {}

void DemoHttpServer::addPage(const QString& prefix, PageHandler handler) {
    m_pages.append({prefix, std::move(handler)});
}

// Port 0 lets the system pick a free port, which is why the port is read back at the end. bind()
// expects a server that already listens, so listen() comes first, and a server that failed to
// listen is deleted without being bound.
quint16 DemoHttpServer::listenLoopback(quint16 port) {
    auto* tcp = new GuardedTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

void DemoHttpServer::writeJson(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                               const QJsonObject& body) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json",
                    static_cast<QHttpServerResponder::StatusCode>(status));
}

// The hook and the handler share one transaction, so their writes are committed together. An
// ApiFailure is passed on in either case, but commits first if it keeps its changes; other
// exceptions leave without a commit.
ApiResponse DemoHttpServer::runApi(const ApiRequest& request) {
    Transaction tx(m_db);
    try {
        if (m_before) {
            m_before();
        }
        ApiResponse response = m_router.dispatch(request);
        tx.commit();
        return response;
    } catch (const ApiFailure& failure) {
        if (failure.keepsChanges()) {
            tx.commit();
        }
        throw;
    }
}

ApiRequest apiRequestHead(QHttpServerRequest::Method method, const QUrl& url,
                          const QByteArray& authorization, const QHostAddress& peer) {
    ApiRequest api;
    api.method = method;
    // Takes the path still encoded and decodes it after the split, so an escaped slash stays
    // inside its segment: "venues/a%2Fb" gives "venues" and "a/b". The caller must have checked
    // the prefix, since mid() cuts its 11 characters unseen.
    api.path = url.path(QUrl::FullyEncoded).mid(QStringLiteral("/api/owner/").size());
    for (const QString& s : api.path.split(QLatin1Char('/'))) {
        api.segments.append(QUrl::fromPercentEncoding(s.toUtf8()));
    }
    api.query = QUrlQuery(url);
    api.peer = peer;
    // Seven is the length of "Bearer " with its space. Other forms of the header leave the token
    // empty, and a keyed request then counts by its address.
    if (authorization.startsWith("Bearer ")) {
        api.bearer = authorization.mid(7).trimmed();
    }
    return api;
}

void decodeApiBody(ApiRequest& api, const QByteArray& body) {
    if (body.size() > GuardedTcpServer::kBodyLimit) {
        throw ApiFailure(413, QStringLiteral("So‘rov hajmi 48 MB dan oshmasin."),
                         QStringLiteral("BODY_TOO_LARGE"));
    }
    if (!body.trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        // Text such as [1] parses without an error, so the object test is needed as well.
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            failBadRequest(QStringLiteral("So‘rov tanasi JSON obyekt bo‘lishi kerak."),
                           QStringLiteral("BAD_JSON"));
        }
        api.body = doc.object();
    }
}

// A keyed write that got as far as remember() has to reach settle(), at once or from the later
// callback, because repeats of it wait for that call.
void DemoHttpServer::handleApi(const QHttpServerRequest& request, QTcpSocket* socket) {
    ApiRequest api = apiRequestHead(request.method(), request.url(),
                                    header(request, "Authorization"), request.remoteAddress());

    // The replay slot of a write that carries a key: per session (per
    // address for a request without one) and key.
    QString slot;
    QByteArray fingerprint;
    const QByteArray key = header(request, "Idempotency-Key");
    // Reads are left out: a GET or HEAD runs anew even when it carries a key.
    if (!key.isEmpty() && api.method != QHttpServerRequest::Method::Get &&
        api.method != QHttpServerRequest::Method::Head) {
        if (!isIdempotencyKey(key)) {
            writeJson(request, socket, 400,
                      ApiFailure(400, QStringLiteral("So‘rov kaliti noto‘g‘ri."),
                                 QStringLiteral("BAD_IDEMPOTENCY_KEY"))
                          .body());
            return;
        }
        // The leading word keeps the two kinds apart, so a token spelled like an address does not
        // land in that address's slot.
        const QString scope = api.bearer.isEmpty()
                                  ? QStringLiteral("address ") + api.peer.toString()
                                  : QStringLiteral("session ") + api.bearer;
        // The session's token is kept only as a digest.
        slot = QString::fromLatin1(
                   QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex()) +
               QLatin1Char(' ') + QString::fromLatin1(key);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The line feed marks where the address ends and the body begins; an encoded URL contains
        // none, so two different requests cannot run together into the same input.
        hash.addData(methodName(api.method).toLatin1() + ' ' +
                     request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + '\n');
        hash.addData(request.body());
        fingerprint = hash.result();
        if (replayed(slot, fingerprint, request, socket)) {
            return;
        }
    }

    std::optional<Fault> fault;
    // Comes after the replay check, so a repeat served from a kept answer does not reach take().
    if (m_hooks) {
        fault = m_hooks->take(methodName(api.method), api.path);
    }
    if (fault) {
        if (fault->mode == QLatin1String("stall")) {
            // Keep the connection open and never answer.
            return;
        }
        if (fault->mode == QLatin1String("close")) {
            QPointer<QTcpSocket> guard(socket);
            // Put off to the next turn of the event loop, because the caller is still working with
            // this socket. The pointer is checked again then, as the socket may be gone.
            QTimer::singleShot(0, socket, [guard] {
                if (guard) {
                    guard->abort();
                }
            });
            return;
        }
        if (fault->mode == QLatin1String("status")) {
            // A scripted answer: the request itself never ran.
            QHttpServerResponder responder = makeResponder(request, socket);
            const auto status = static_cast<QHttpServerResponder::StatusCode>(fault->status);
            if (fault->hasRaw) {
                responder.write(fault->raw, "application/json", status);
            } else {
                responder.write(QJsonDocument(fault->body).toJson(QJsonDocument::Compact),
                                "application/json", status);
            }
            return;
        }
    }

    int status = 200;
    QJsonObject body;
    QByteArray raw;
    QList<QByteArray> rawParts;
    QByteArray rawType = "application/json";
    // The slot is taken after the faults that end a request early. Those returns do not call
    // settle(), so an entry made before them would leave repeats waiting.
    if (!slot.isEmpty()) {
        remember(slot, fingerprint);
    }
    try {
        // Decoded inside the try and after remember(), so a refused body also becomes the slot's
        // answer.
        decodeApiBody(api, request.body());
        const ApiResponse response = runApi(api);
        // The handler will answer through a callback; its transaction has already been committed
        // by runApi(). The shared responder keeps the answer possible after this function returns,
        // and the two QPointers tell whether the client and the server still exist by then.
        if (response.later) {
            auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
            QPointer<QTcpSocket> alive(socket);
            QPointer<DemoHttpServer> server(this);
            response.later([responder, alive, server, slot](const ApiResponse& done) {
                const QByteArray bytes = QJsonDocument(done.body).toJson(QJsonDocument::Compact);
                // Done even when the client has gone: its resend with the same key then finds the
                // answer.
                if (server && !slot.isEmpty()) {
                    server->settle(slot, {done.status, bytes, "application/json"});
                }
                if (alive) {
                    writeAnswer(*responder, done.status, bytes, "application/json");
                }
            });
            return;
        }
        status = response.status;
        body = response.body;
        raw = response.raw;
        rawParts = response.rawParts;
        if (!response.contentType.isEmpty()) {
            rawType = response.contentType;
        }
    } catch (const ApiFailure& failure) {
        status = failure.status();
        body = failure.body();
    } catch (const std::exception&) {
        // The client gets a general message without the exception's text. As a 500, the answer is
        // dropped by settle(), and the key can be used to try again.
        status = 500;
        body = ApiFailure(500, QStringLiteral("Ichki xatolik. Qayta urinib ko‘ring.")).body();
    }
    // The pieces are joined just where one whole array is needed, to be parsed for junk or kept
    // for repeats. Otherwise they stay apart and are sent without this copy.
    if (!rawParts.isEmpty() && ((fault && fault->mode == QLatin1String("junk")) || !slot.isEmpty())) {
        raw = joinedParts(rawParts);
        rawParts.clear();
    }
    if (fault && fault->mode == QLatin1String("junk")) {
        // Junk is made from a JSON object, so raw bytes are parsed back first; bytes that are not
        // an object give an empty one. Clearing raw makes the step below encode the altered body.
        if (!raw.isEmpty()) {
            body = QJsonDocument::fromJson(raw).object();
            raw.clear();
        }
        body = junkified(body);
    }
    // The slot is empty here, as keyed answers were joined above, so there is nothing to settle.
    if (!rawParts.isEmpty()) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeAnswer(responder, status, rawParts, rawType);
        return;
    }
    // An empty raw counts as no raw at all: the JSON body is sent, and the content type goes back
    // to JSON whatever the handler set.
    if (raw.isEmpty()) {
        raw = QJsonDocument(body).toJson(QJsonDocument::Compact);
        rawType = "application/json";
    }
    if (!slot.isEmpty()) {
        settle(slot, {status, raw, rawType});
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    writeAnswer(responder, status, raw, rawType);
}

// Returns false just for a slot it does not know, and the caller then runs the request. The same
// key with other contents gets 422, a finished request gets its kept answer, and a running one
// adds the caller to its waiters.
bool DemoHttpServer::replayed(const QString& slot, const QByteArray& fingerprint,
                              const QHttpServerRequest& request, QTcpSocket* socket) {
    dropExpiredReplays();
    const auto found = m_replays.find(slot);
    if (found == m_replays.end()) {
        return false;
    }
    if (found->fingerprint != fingerprint) {
        writeJson(request, socket, 422,
                  ApiFailure(422,
                             QStringLiteral("Bu so‘rov kaliti boshqa so‘rov uchun ishlatilgan."),
                             QStringLiteral("IDEMPOTENCY_KEY_REUSED"))
                      .body());
        return true;
    }
    if (found->done) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeAnswer(responder, found->answer.status, found->answer.body, found->answer.contentType);
        return true;
    }
    // The responder is made now, while the request is at hand; settle() uses it later if the
    // socket still exists.
    found->waiting.append(
        {std::make_shared<QHttpServerResponder>(makeResponder(request, socket)), socket});
    return true;
}

// Call only after replayed() returned false for the slot. Otherwise the insert would overwrite a
// running entry along with its waiters, and the slot would stand twice in m_replayOrder.
void DemoHttpServer::remember(const QString& slot, const QByteArray& fingerprint) {
    dropExpiredReplays();
    // The oldest finished answers give way; running ones stay until they end.
    for (qsizetype i = 0; m_replays.size() >= kReplayLimit && i < m_replayOrder.size();) {
        // Running entries are stepped over, so with 1000 of them the loop removes nothing and the
        // table grows past the limit.
        const auto it = m_replays.constFind(m_replayOrder[i]);
        if (it != m_replays.cend() && !it->done) {
            ++i;
            continue;
        }
        // The index stays put, because removal moves the next slot into this position.
        m_replays.remove(m_replayOrder[i]);
        m_replayOrder.removeAt(i);
    }
    Replay replay;
    replay.fingerprint = fingerprint;
    // Counted from the start of the request, not from its answer.
    replay.expires = QDeadlineTimer(std::chrono::minutes(kReplayMinutes));
    m_replays.insert(slot, replay);
    m_replayOrder.append(slot);
}

// Closes a running entry once; a second call for the same slot finds it done or gone and changes
// nothing.
void DemoHttpServer::settle(const QString& slot, const Answer& answer) {
    const auto found = m_replays.find(slot);
    if (found == m_replays.end() || found->done) {
        return;
    }
    // Taken out before the erase below, which would destroy the list along with the entry.
    const QList<Waiter> waiting = std::exchange(found->waiting, {});
    // The waiters still receive this failure. Answers below 500, refusals such as 404 included,
    // are kept and repeated.
    if (answer.status >= 500) {
        // A failure of the service's own is not kept: a repeat may run again.
        m_replays.erase(found);
        m_replayOrder.removeOne(slot);
    } else {
        found->done = true;
        found->answer = answer;
    }
    for (const Waiter& waiter : waiting) {
        if (waiter.socket) {
            writeAnswer(*waiter.responder, answer.status, answer.body, answer.contentType);
        }
    }
}

// Entries get the same lifetime and are appended as they start, so the front expires first and the
// walk can stop at the first one still valid. A running entry at the front stops it too, and
// finished ones behind it stay until then.
void DemoHttpServer::dropExpiredReplays() {
    while (!m_replayOrder.isEmpty()) {
        const auto it = m_replays.constFind(m_replayOrder.first());
        if (it != m_replays.cend() && !it->expires.hasExpired()) {
            break;
        }
        if (it != m_replays.cend() && !it->done) {
            break; // still running: it ends with an answer first
        }
        m_replays.remove(m_replayOrder.takeFirst());
    }
}

// Returns true on every path, as even an unknown address is answered here with 404.
bool DemoHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    if (path.startsWith(QLatin1String("/api/owner/"))) {
        handleApi(request, socket);
        return true;
    }
    // Without hooks set, these paths fall through to the pages below like other addresses.
    if (m_hooks && path.startsWith(QLatin1String("/test-hooks/"))) {
        if (!request.remoteAddress().isLoopback()) {
            writeJson(request, socket, 403, ApiFailure(403, QStringLiteral("Ruxsat yo‘q.")).body());
            return true;
        }
        int status = 200;
        QJsonObject body;
        try {
            body = m_hooks->control(request, path.mid(QStringLiteral("/test-hooks/").size()));
        } catch (const ApiFailure& failure) {
            status = failure.status();
            body = failure.body();
        }
        writeJson(request, socket, status, body);
        return true;
    }
    // The page with the longest matching prefix answers ("/" only when no other does).
    const PageEntry* best = nullptr;
    for (const PageEntry& entry : m_pages) {
        // With "/" and "/a/" added, "/a/b" goes to the second, whose handler gets "b" as the rest.
        // Of two equal prefixes the one added first stays.
        if (path.startsWith(entry.first) && (!best || entry.first.size() > best->first.size())) {
            best = &entry;
        }
    }
    if (best != nullptr) {
        const auto& [prefix, handler] = *best;
        {
            PageResponse page;
            try {
                // Lives inside the try, so a failing handler leaves before commit() and its
                // failure is answered as plain text.
                Transaction tx(m_db);
                page = handler(request, path.mid(prefix.size()));
                tx.commit();
            } catch (const ApiFailure& failure) {
                page = {failure.status(), "text/plain; charset=utf-8", failure.message().toUtf8()};
            }
            QHttpServerResponder responder = makeResponder(request, socket);
            responder.write(page.body, page.contentType,
                            static_cast<QHttpServerResponder::StatusCode>(page.status));
            return true;
        }
    }
    writeJson(
        request, socket, 404,
        ApiFailure(404, QStringLiteral("So‘ralgan manzil topilmadi."), QStringLiteral("NOT_FOUND"))
            .body());
    return true;
}

void DemoHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    writeJson(
        request, socket, 404,
        ApiFailure(404, QStringLiteral("So‘ralgan manzil topilmadi."), QStringLiteral("NOT_FOUND"))
            .body());
}
