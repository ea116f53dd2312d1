/*
 * Serves the sign-in paths over HTTP below /api/owner/ and notes what was asked, so that tests can
 * check both sides of a request. The routes are registered once by start, but each request looks
 * up its reply when it arrives, which lets a test change replies between two requests. Clearing
 * the replies and the record leaves the server and its address in place.
 */
#pragma once

// A stand-in for the service's sign-in requests on a real loopback server:
// every request is recorded, every answer is chosen by the test.
#include "loopback_server.h"

#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class FakeSignInService {
public:
    // The raw bytes are kept beside the parsed body because a body that is no JSON object parses
    // to an empty one.
    struct Exchange {
        QString path;
        bool post = false;
        QByteArray rawBody;
        QJsonObject body;
        QByteArray authorization;
    };
    struct Reply {
        int status = 200;
        QJsonObject body;
    };

    // A path missing from this list gets no route, so a request to it is not recorded either.
    static QStringList paths() {
        return {QStringLiteral("login"),          QStringLiteral("staff/login"),
                QStringLiteral("login/code"),     QStringLiteral("login/verify"),
                QStringLiteral("setup/start"),    QStringLiteral("setup/finish"),
                QStringLiteral("recovery/start"), QStringLiteral("recovery/finish"),
                QStringLiteral("staff/password"), QStringLiteral("logout"),
                QStringLiteral("dashboard")};
    }

    // Listens and points the client at this server (SADORIK_SERVICE_URL).
    bool start() {
        for (const QString& path : paths()) {
            // The handler holds a pointer to this object, which must therefore stay in place while
            // the server takes requests.
            m_server.server().route(
                QStringLiteral("/api/owner/") + path, [this, path](const QHttpServerRequest& r) {
                    Exchange e;
                    e.path = path;
                    e.post = r.method() == QHttpServerRequest::Method::Post;
                    e.rawBody = r.body();
                    e.body = QJsonDocument::fromJson(r.body()).object();
                    e.authorization = r.value("Authorization");
                    m_exchanges << e;
                    // A reply set by the test wins over the default of the path.
                    const Reply reply = m_replies.value(path, defaultReply(path));
                    return QHttpServerResponse(
                        reply.body, static_cast<QHttpServerResponder::StatusCode>(reply.status));
                });
        }
        if (!m_server.listen()) {
            return false;
        }
        // Set only once the server listens, since the address comes from the listening server.
        qputenv("SADORIK_SERVICE_URL", m_server.url().toString().toUtf8());
        return true;
    }

    // Stays in force for later requests to the path, until it is replaced or reset; it is not used
    // up by the first.
    void reply(const QString& path, int status, const QJsonObject& body) {
        m_replies.insert(path, {status, body});
    }
    void reset() {
        m_replies.clear();
        m_exchanges.clear();
    }
    const QList<Exchange>& exchanges() const { return m_exchanges; }
    QStringList requestedPaths() const {
        QStringList out;
        for (const Exchange& e : m_exchanges) {
            out << e.path;
        }
        return out;
    }

    // A dashboard with no venues: enough for a session to count as loaded.
    static QJsonObject emptyDashboard() {
        return {{QStringLiteral("venues"), QJsonArray()},
                {QStringLiteral("bookings"), QJsonArray()},
                {QStringLiteral("actorType"), QStringLiteral("owner")},
                {QStringLiteral("revision"), QStringLiteral("r1")}};
    }

private:
    static Reply defaultReply(const QString& path) {
        if (path == QLatin1String("dashboard")) {
            return {200, emptyDashboard()};
        }
        if (path == QLatin1String("logout")) {
            return {200, QJsonObject{{QStringLiteral("ok"), true}}};
        }
        // An unprepared request fails visibly instead of passing as a success.
        return {500, QJsonObject{{QStringLiteral("error"), QStringLiteral("no reply set")}}};
    }

    LoopbackServer m_server;
    QHash<QString, Reply> m_replies;
    QList<Exchange> m_exchanges;
};
