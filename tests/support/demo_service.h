#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// The built sadorik-demo-service, started for one test program on a free
// loopback port with the demo data, a code log and the test hooks.
class DemoService {
public:
    DemoService();
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // Starts the service; false (with errorText()) when it did not come up.
    bool start(const QStringList& extraArguments = {});
    void stop();
    QString errorText() const { return m_error; }

    // "http://127.0.0.1:<port>", the value for SADORIK_SERVICE_URL.
    QUrl url() const;
    quint16 port() const { return m_port; }

    // Lines of the code log, oldest first; the code of the newest "CODE" line.
    QString codeLogPath() const;
    QStringList codeLog() const;
    QString lastCode() const;
    // The confirmation address of the newest Telegram phone link.
    QUrl lastTelegramLink() const;

    // One synchronous request, as the client sends it, to /api/owner/<path>.
    struct Reply {
        int status = 0;
        QJsonObject body;
        QByteArray raw;
    };
    Reply call(const QByteArray& method, const QString& path, const QJsonObject& body = {},
               const QString& token = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Any request to an address of the service (test hooks, pages).
    Reply request(const QByteArray& method, const QUrl& url, const QByteArray& body = {});

    // Signs in through "login" or "staff/login" without two-step protection;
    // the token, or "" when the service refused.
    QString signIn(const QString& login, const QString& password, bool staff = false);

    // Test hooks.
    bool setClock(const QDateTime& utc, bool frozen = true);
    bool resetHooks();

private:
    Reply exchange(const QNetworkRequest& request, const QByteArray& method,
                   const QByteArray& body);

    QProcess m_process;
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    quint16 m_port = 0;
    QString m_error;
};
