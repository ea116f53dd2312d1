#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A scripted HTTP/1.1 responder on 127.0.0.1 (port chosen by the system) for
// the cases a full server will not produce: a reply that never ends, a body
// that drips byte by byte, a redirect, malformed bytes, a declared length the
// body never reaches. It records every request as it arrived on the wire.
class RawHttpServer : public QObject {
    Q_OBJECT
public:
    using Header = QPair<QByteArray, QByteArray>;

    struct Request {
        QByteArray method;
        // The request target exactly as sent ("/api/owner/venues/a%2Fb").
        QByteArray target;
        // In the order they were sent.
        QList<Header> headers;
        QByteArray body;

        // -1 when absent; names compare case-insensitively.
        int headerIndex(const QByteArray& name) const;
        QByteArray header(const QByteArray& name) const;
    };

    enum class Ending {
        // Status line, headers, Content-Length (unless given) and the body; then close.
        Complete,
        // Status line, headers and body, no Content-Length: the body ends when
        // the connection closes.
        CloseDelimited,
        // Reads the request and never answers.
        Silent,
        // Status line, headers (with the given Content-Length, if any) and
        // the body, then keeps the connection open without another byte.
        Hold,
        // Status line and headers, then one byte of `body` after another, one
        // per turn of the drip timer, for as long as the client stays.
        Drip,
        // Reads the request and resets the connection (RST) without a byte.
        Reset,
    };

    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QList<Header> headers;
        QByteArray body;
        Ending ending = Ending::Complete;
    };

    explicit RawHttpServer(QObject* parent = nullptr);
    ~RawHttpServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QUrl url() const;

    // The reply to every request from now on.
    void setReply(const Reply& reply) { m_reply = reply; }
    // Replies for the next requests, first in first out, before setReply's.
    void queueReply(const Reply& reply) { m_queued.append(reply); }
    // The reply to every request whose target contains `part`, before the
    // queued replies and setReply's: requests the program sends on its own
    // (a live refresh falling due) then take no reply meant for another.
    void setReplyWhere(const QByteArray& part, const Reply& reply) {
        m_where.append({part, reply});
    }

    const QList<Request>& requests() const { return m_requests; }
    // Connections accepted so far.
    int connections() const { return m_connections; }

Q_SIGNALS:
    void requestReceived();

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    Reply m_reply;
    QList<Reply> m_queued;
    QList<QPair<QByteArray, Reply>> m_where;
    QList<Request> m_requests;
    int m_connections = 0;
};
