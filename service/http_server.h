#pragma once

#include "api_types.h"

#include <QAbstractHttpServer>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <memory>

class QHttpServerResponder;
class Storage;
class TestHooks;

using ApiHandler = std::function<ApiResponse(const ApiRequest&, const QStringList& args)>;

// What the server reads from an API request before its handler runs: the path
// after "/api/owner/" split into percent-decoded segments, the query, the
// bearer token. The body is decoded apart: it must be a JSON object (or
// empty) of at most the body limit, or the request is refused.
ApiRequest apiRequestHead(QHttpServerRequest::Method method, const QUrl& url,
                          const QByteArray& authorization, const QHostAddress& peer);
void decodeApiBody(ApiRequest& api, const QByteArray& body);

// Paths under /api/owner/ with "{}" standing for one path segment.
class Router {
public:
    void add(QHttpServerRequest::Method method, const QString& pattern, ApiHandler handler);
    ApiResponse dispatch(const ApiRequest& request) const;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QStringList pattern;
        ApiHandler handler;
    };
    QList<Route> m_routes;
};

// Pages outside the API: the answer's status, content type and bytes.
struct PageResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};
using PageHandler = std::function<PageResponse(const QHttpServerRequest&, const QString& rest)>;

// Accepts connections on loopback and refuses a request body over the limit
// while its headers arrive, before the body is read into memory.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    // A venue's media save (16 photos and an 18 MiB video, as Base64) fits.
    static constexpr qint64 kBodyLimit = 48ll * 1024 * 1024;
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};

class DemoHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    DemoHttpServer(Storage& db, Router& router, QObject* parent = nullptr);

    // Runs before every API request inside its transaction (time-driven rules).
    void setBeforeEach(std::function<void()> before) { m_before = std::move(before); }
    void setTestHooks(TestHooks* hooks) { m_hooks = hooks; }
    void addPage(const QString& prefix, PageHandler handler);

    // Listens on 127.0.0.1 only; answers the port, 0 on failure.
    quint16 listenLoopback(quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void writeJson(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                          const QJsonObject& body);
    ApiResponse runApi(const ApiRequest& request);
    void handleApi(const QHttpServerRequest& request, QTcpSocket* socket);

    // A write sent with an "Idempotency-Key" is done once per session and
    // key: a repeat (a client's resend after a broken connection) gets the
    // first answer, or waits for it while the first is still running.
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
    };
    struct Waiter {
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
    };
    struct Replay {
        QByteArray fingerprint; // the method, address and body the key came with
        bool done = false;
        Answer answer;
        QList<Waiter> waiting;
        QDeadlineTimer expires;
    };
    static constexpr int kReplayLimit = 1000;
    static constexpr int kReplayMinutes = 10;
    // True when the request was answered from (or now waits for) an earlier one.
    bool replayed(const QString& slot, const QByteArray& fingerprint,
                  const QHttpServerRequest& request, QTcpSocket* socket);
    void remember(const QString& slot, const QByteArray& fingerprint);
    void settle(const QString& slot, const Answer& answer);
    void dropExpiredReplays();

    QHash<QString, Replay> m_replays;
    QList<QString> m_replayOrder; // oldest first

    Storage& m_db;
    Router& m_router;
    TestHooks* m_hooks = nullptr;
    std::function<void()> m_before;
    using PageEntry = QPair<QString, PageHandler>;
    QList<PageEntry> m_pages;
};
