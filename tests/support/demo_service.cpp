/*
 * Runs the demo service as a child process and talks to it over loopback HTTP in calls that block
 * the test. start reads the port from the first output line and waits for a second line before it
 * reports success; the addresses of later requests are built on that port. Requests end in
 * exchange, which spins a local event loop until the reply is finished. Issued codes and links
 * take another way: they are looked up in a log file whose path is handed to the service, and
 * which is read anew for each query.
 */
#include "demo_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// The environment variable wins when it is set. Otherwise the program is sought one level above
// the test executable, so a test in /b/tests looks for /b/tests/../sadorik-demo-service.
QString serviceProgram() {
    const QString name = QStringLiteral("sadorik-demo-service");
    const QString buildDir = qEnvironmentVariable("SADORIK_BUILD_DIR");
    if (!buildDir.isEmpty()) {
        return QDir(buildDir).filePath(name);
    }
    // Test programs live in <build>/tests.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(name);
}

} // namespace

DemoService::DemoService() {
    // A proxy configured for the system or the application could otherwise catch the loopback
    // requests.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

DemoService::~DemoService() {
    stop();
}

bool DemoService::start(const QStringList& extraArguments) {
    const QString program = serviceProgram();
    // Checked before the launch so that the error names the path that was tried.
    if (!QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("no service program at ") + program;
        return false;
    }
    // Port 0 leaves the choice of a free port open, which is why the real one is read back below.
    // Extra arguments follow the fixed ones.
    QStringList args{
        QStringLiteral("--port"),     QStringLiteral("0"), QStringLiteral("--seed"),
        QStringLiteral("--code-log"), codeLogPath(),       QStringLiteral("--test-hooks")};
    args += extraArguments;
    // Standard output carries the lines parsed below. Merged error output could be taken for the
    // port, and it is needed apart for the error texts.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setProgram(program);
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // The first line of standard output is the port.
    QDeadlineTimer deadline(30000);
    // Output may arrive in pieces, so the loop goes on until a whole line is there. All rounds
    // share one deadline, and a process that exits early ends the wait through the break.
    while (!m_process.canReadLine() && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
    }
    if (!m_process.canReadLine()) {
        m_error = QStringLiteral("no port from the service: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
        stop();
        return false;
    }
    bool ok = false;
    // "8123" with its line end is trimmed and gives 8123. Text that is no number leaves ok false,
    // and 0 is refused too because nothing can connect to it.
    m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt(&ok));
    if (!ok || m_port == 0) {
        m_error = QStringLiteral("the service printed no port");
        stop();
        return false;
    }
    // The next line comes once the store is seeded and requests are served
    // (generated bookings at scale take a while).
    QDeadlineTimer ready(std::chrono::minutes(5));
    while (!m_process.canReadLine() && !ready.hasExpired()) {
        if (!m_process.waitForReadyRead(static_cast<int>(ready.remainingTime()))) {
            break;
        }
    }
    if (!m_process.canReadLine()) {
        m_error = QStringLiteral("the service did not get ready: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
        stop();
        return false;
    }
    // Only the arrival of this line matters; its text is dropped.
    m_process.readLine();
    // Keep the pipe drained; the service also prints the issued codes there.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { m_process.readAllStandardOutput(); });
    return true;
}

void DemoService::stop() {
    // Does nothing when no process runs, so the failure paths of start and the destructor can both
    // call it. A process that ignores the polite request for five seconds is killed, then waited
    // for again.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QUrl DemoService::url() const {
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(m_port);
    return u;
}

QString DemoService::codeLogPath() const {
    return m_dir.filePath(QStringLiteral("codes.log"));
}

QStringList DemoService::codeLog() const {
    QFile f(codeLogPath());
    // A log that does not exist yet reads the same as one without entries.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString DemoService::lastCode() const {
    const QStringList lines = codeLog();
    // Walks from the end so that the newest code wins: after "CODE 111", "TELEGRAM x", "CODE 222"
    // the result is 222. Without a code line the result is empty.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QStringList parts = it->split(QLatin1Char(' '));
        if (parts.size() >= 2 && parts[0] == QLatin1String("CODE")) {
            return parts[1];
        }
    }
    return {};
}

QUrl DemoService::lastTelegramLink() const {
    const QStringList lines = codeLog();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QStringList parts = it->split(QLatin1Char(' '));
        // The same backward search as in lastCode, for the other kind of line; an empty QUrl means
        // none was found.
        if (parts.size() >= 2 && parts[0] == QLatin1String("TELEGRAM")) {
            return QUrl(parts[1]);
        }
    }
    return {};
}

DemoService::Reply DemoService::exchange(const QNetworkRequest& req, const QByteArray& method,
                                         const QByteArray& body) {
    QNetworkReply* reply = m_network.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A safety bound only; the service answers at once.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // Network signals are delivered by this loop, so the reply cannot finish unnoticed before it
    // starts. The timer is bound to the loop object and dies with it when the call returns.
    loop.exec();
    Reply r;
    // Without an HTTP answer the attribute is invalid and the status becomes 0, which callers see
    // as a failure.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.raw = reply->readAll();
    // A body that is not a JSON object gives an empty object here; an array, for example, is to be
    // read from raw.
    r.body = QJsonDocument::fromJson(r.raw).object();
    reply->deleteLater();
    return r;
}

// Takes a complete address and adds no owner headers, which suits the hook paths outside
// /api/owner/.
DemoService::Reply DemoService::request(const QByteArray& method, const QUrl& address,
                                        const QByteArray& body) {
    QNetworkRequest req(address);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return exchange(req, method, body);
}

DemoService::Reply DemoService::call(const QByteArray& method, const QString& path,
                                     const QJsonObject& body, const QString& token,
                                     const QList<QPair<QByteArray, QByteArray>>& headers) {
    QUrl address = url();
    // The query is split off because setPath would encode the question mark as part of the path.
    // "bookings?day=1" becomes the path /api/owner/bookings and the query day=1.
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    address.setPath(QStringLiteral("/api/owner/") + (q < 0 ? path : path.left(q)));
    if (q >= 0) {
        address.setQuery(path.mid(q + 1));
    }
    QNetworkRequest req(address);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("X-Sadorik-Owner-Type", "management");
    if (!token.isEmpty()) {
        req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    }
    // Applied last, so a caller's header replaces one of the same name set above.
    for (const auto& [name, value] : headers) {
        req.setRawHeader(name, value);
    }
    // A GET drops the given body, while other methods send at least "{}".
    const QByteArray bytes =
        method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return exchange(req, method, bytes);
}

QString DemoService::signIn(const QString& login, const QString& password, bool staff) {
    const Reply r = call("POST", staff ? QStringLiteral("staff/login") : QStringLiteral("login"),
                         {{QStringLiteral("login"), login},
                          {QStringLiteral("password"), password},
                          {QStringLiteral("chooseMethod"), true}});
    // A 200 without a token also gives an empty string, so callers need to test only for that.
    return r.status == 200 ? r.body.value(QStringLiteral("token")).toString() : QString();
}

bool DemoService::setClock(const QDateTime& utc, bool frozen) {
    QUrl address = url();
    address.setPath(QStringLiteral("/test-hooks/clock"));
    // The time is converted first, so 12:00 at +05:00 is sent as 07:00 with milliseconds and a Z
    // suffix.
    const QJsonObject body{{QStringLiteral("now"), utc.toUTC().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("frozen"), frozen}};
    return request("POST", address, QJsonDocument(body).toJson()).status == 200;
}

bool DemoService::resetHooks() {
    QUrl address = url();
    address.setPath(QStringLiteral("/test-hooks/reset"));
    return request("POST", address).status == 200;
}
