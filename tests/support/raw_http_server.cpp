/*
 * Reads raw HTTP requests off loopback sockets and answers each with a scripted reply. Bytes
 * gather on the socket until headers and body are whole; then the request is recorded, a reply is
 * chosen and its ending decides what happens to the connection. One connection gets one request:
 * later bytes on it are never parsed. Signals drive everything, so the thread's event loop must
 * run.
 */
#include "raw_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

int RawHttpServer::Request::headerIndex(const QByteArray& name) const {
    for (int i = 0; i < headers.size(); ++i) {
        if (headers[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QByteArray RawHttpServer::Request::header(const QByteArray& name) const {
    const int i = headerIndex(name);
    return i < 0 ? QByteArray() : headers[i].second;
}

RawHttpServer::RawHttpServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::accept);
}

RawHttpServer::~RawHttpServer() = default;

bool RawHttpServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 RawHttpServer::port() const {
    return m_server.serverPort();
}

QUrl RawHttpServer::url() const {
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(port());
    return u;
}

void RawHttpServer::accept() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        // A pending socket starts as a child of m_server; from here it belongs to this object,
        // unless its disconnect deletes it earlier.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void RawHttpServer::readFrom(QTcpSocket* socket) {
    // The bytes of the request read so far live on the socket until it is whole.
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    socket->setProperty("pending", buffer);
    if (socket->property("answered").toBool()) {
        return;
    }
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    Request request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.target = start.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon or without a name before it.
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            length = value.toLongLong();
        }
    }
    // With headEnd 40 and a Content-Length of 5, the request is whole at 49 bytes; until then the
    // next readyRead tries again.
    if (buffer.size() < headEnd + 4 + length) {
        return;
    }
    request.body = buffer.mid(headEnd + 4, length);
    socket->setProperty("answered", true);
    // Must come before answer(), which matches on the newest recorded target.
    m_requests.append(request);
    answer(socket);
    Q_EMIT requestReceived();
}

void RawHttpServer::answer(QTcpSocket* socket) {
    std::optional<Reply> chosen;
    // The first added part that matches wins, and the queue stays untouched.
    for (const auto& [part, where] : std::as_const(m_where)) {
        if (m_requests.constLast().target.contains(part)) {
            chosen = where;
            break;
        }
    }
    // A queued reply is used up here even when its ending is Silent.
    const Reply reply = chosen ? *chosen : m_queued.isEmpty() ? m_reply : m_queued.takeFirst();
    if (reply.ending == Ending::Silent) {
        return;
    }
    if (reply.ending == Ending::Reset) {
#ifdef Q_OS_UNIX
        // Linger on with no time: closing sends RST instead of FIN.
        const linger now{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
#endif
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    bool hasLength = false;
    for (const Header& h : reply.headers) {
        head += h.first + ": " + h.second + "\r\n";
        hasLength = hasLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    // A length given by the test stands, so it can promise more bytes than the body has.
    if (reply.ending == Ending::Complete && !hasLength) {
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    switch (reply.ending) {
    case Ending::Complete:
    case Ending::CloseDelimited:
        socket->write(reply.body);
        // Closes only after the written bytes have gone out, unlike abort().
        socket->disconnectFromHost();
        break;
    case Ending::Hold:
        socket->write(reply.body);
        break;
    case Ending::Drip: {
        // As a child of the socket, the timer ends with it.
        auto* timer = new QTimer(socket);
        timer->setInterval(10);
        QPointer<QTcpSocket> guard(socket);
        auto position = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [guard, position, body = reply.body] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState || body.isEmpty()) {
                return;
            }
            // The body repeats without end: for "abc", position 4 gives index 1, so "b" is sent.
            guard->write(body.mid(*position % body.size(), 1));
            ++*position;
        });
        timer->start();
        break;
    }
    // Both have returned above; they are listed to complete the switch.
    case Ending::Silent:
    case Ending::Reset:
        break;
    }
}
