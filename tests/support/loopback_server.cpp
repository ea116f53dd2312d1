/*
 * Serves HTTP on a loopback port that the system picks; url() names a usable address only after
 * listen() has succeeded.
 */
#include "loopback_server.h"

#include <QHostAddress>

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer() = default;

bool LoopbackServer::listen() {
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QUrl LoopbackServer::url() const {
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(m_port);
    return u;
}
