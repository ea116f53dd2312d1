#pragma once

#include <QHttpServer>
#include <QString>
#include <QUrl>

// A real HTTP server on 127.0.0.1 with a port chosen by the system.
// Add routes through server(), then point the client at url().
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    // Starts listening; false when no port could be bound.
    bool listen();

    QHttpServer& server() { return m_server; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QUrl url() const;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};
