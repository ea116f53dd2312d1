// Start-up: time from process start to the first painted frame, as processes
// run several times, medians reported.
//
//   floor      bench/startup_floor: one empty Qt Widgets window, the same flags
//   start      sadorik to its start page
//   workspace  sadorik to the first screen of a restored session with its
//              dashboard (the session stored in the key store, the demo service
//              on loopback), with the median of each step of the start-up
//
// Each run is timed from just before the process is started to the "frame"
// time it reports (SADORIK_FIRST_FRAME, see host/first_frame.h); the three
// kinds take turns, so a change of the machine's load reaches all of them.
// Qt's offscreen platform is used: the frame is painted into the backing store
// and not shown on a display.
//
// The workspace needs a Secret Service: run it through scripts/bench-startup,
// which starts a private D-Bus session with a throw-away gnome-keyring as
// scripts/test does. Without one only the floor and the start page are timed.
//
//   startup_bench [--runs N] [--bookings N] [--compare PROGRAM]
//
// --compare times another build of sadorik (its data/ beside it) the same
// way, in the same runs: a before and an after side by side.

#include "core/secure_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr const char* kInstallIdentity = "8d2f1c3a-5b7e-4e19-9a60-2c4d8e7f1b05";
// The entries the program reads at start-up (core/owner_session.cpp).
const QString kSessionKey = QStringLiteral("sadorik.owner.session");
const QString kInstallKey = QStringLiteral("yolvora.management.session.install");

qint64 now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double ms(qint64 ns) { return double(ns) / 1e6; }

qint64 median(std::vector<qint64> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unknown");
    }
    return QString::fromUtf8(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One run: from just before the start to the reported frame, and each step
// as its offset from the start and its length.
struct Run {
    qint64 frame = 0;
    qint64 main = 0;
    QMap<QString, std::pair<qint64, qint64>> steps;
};

std::optional<Run> runOnce(const QString& program, const QString& screen,
                           const QProcessEnvironment& base, QString& error) {
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("SADORIK_FIRST_FRAME"), screen);
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = now();
    process.start();
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        error = program + QStringLiteral(": ") + process.errorString();
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    const QByteArray prefix = "sadorik-first-frame ";
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith(prefix)) {
            continue;
        }
        const QJsonObject report = QJsonDocument::fromJson(line.mid(prefix.size())).object();
        if (report.value(QStringLiteral("screen")).toString() != screen) {
            break;
        }
        Run run;
        run.frame = report.value(QStringLiteral("frame")).toInteger() - started;
        run.main = report.value(QStringLiteral("main")).toInteger() - started;
        for (const QJsonValue& v : report.value(QStringLiteral("steps")).toArray()) {
            const QJsonObject step = v.toObject();
            const qint64 begin = step.value(QStringLiteral("begin")).toInteger();
            const qint64 end = step.value(QStringLiteral("end")).toInteger();
            run.steps.insert(step.value(QStringLiteral("name")).toString(),
                             {begin - started, end - begin});
        }
        if (run.frame <= 0 || run.main <= 0 || run.main > run.frame) {
            error = program + QStringLiteral(": a report out of order: ") +
                    QString::fromUtf8(line);
            return std::nullopt;
        }
        return run;
    }
    error = program + QStringLiteral(" reported no first frame of ") + screen +
            QStringLiteral(" (exit ") + QString::number(process.exitCode()) +
            QStringLiteral("): ") + QString::fromUtf8(process.readAllStandardError().left(2000));
    return std::nullopt;
}

// The demo service on a free loopback port; stopped with the object.
class Service {
public:
    ~Service() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    bool start(const QStringList& extra, QString& error) {
        m_process.setProgram(QStringLiteral(SADORIK_DEMO_SERVICE));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                           QStringLiteral("--seed")} +
                               extra);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            error = m_process.errorString();
            return false;
        }
        // The port, then a line once requests are served.
        QDeadlineTimer deadline(std::chrono::minutes(5));
        QList<QByteArray> lines;
        while (lines.size() < 2 && !deadline.hasExpired()) {
            if (m_process.canReadLine()) {
                lines.append(m_process.readLine().trimmed());
            } else if (!m_process.waitForReadyRead(int(deadline.remainingTime()))) {
                break;
            }
        }
        bool ok = false;
        m_port = lines.isEmpty() ? 0 : lines.first().toUShort(&ok);
        if (lines.size() < 2 || !ok || m_port == 0) {
            error = QStringLiteral("the demo service did not come up: ") +
                    QString::fromUtf8(m_process.readAllStandardError());
            return false;
        }
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_process.readAllStandardOutput(); });
        return true;
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Signs in as the demo owner; the token, or "" with `error`.
QString signIn(const QString& url, QString& error) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(url + QStringLiteral("/api/owner/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("login"), QStringLiteral("demo")},
                           {QStringLiteral("password"), QStringLiteral("demo12345")},
                           {QStringLiteral("chooseMethod"), true}};
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const QString token = QJsonDocument::fromJson(reply->readAll())
                              .object()
                              .value(QStringLiteral("token"))
                              .toString();
    if (!reply->isFinished() || token.isEmpty()) {
        error = QStringLiteral("the demo service refused the sign-in: ") + reply->errorString();
    }
    reply->deleteLater();
    return token;
}

// Keeps the session where the program looks for it at start-up. A key store
// that already holds the program's session (a real one, outside
// scripts/bench-startup's throw-away keyring) is left alone.
bool storeSession(const QString& token, QString& error) {
    try {
        std::unique_ptr<SecureStore> store = makeKeychainStore();
        if (QCoro::waitFor(store->read(kSessionKey)).has_value() ||
            QCoro::waitFor(store->read(kInstallKey)).has_value()) {
            error = QStringLiteral("the key store already holds a session of the program; "
                                   "run the benchmark through scripts/bench-startup");
            return false;
        }
        const QString install = QStringLiteral("windows:") + QLatin1String(kInstallIdentity);
        QCoro::waitFor(store->write(kInstallKey, install));
        QCoro::waitFor(store->write(kSessionKey, token));
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

void forgetSession() {
    try {
        std::unique_ptr<SecureStore> store = makeKeychainStore();
        QCoro::waitFor(store->remove(kSessionKey));
        QCoro::waitFor(store->remove(kInstallKey));
    } catch (const std::exception&) {
        // Nothing was stored.
    }
}

// The program in a folder of its own, beside its module and the install
// identity that makes a stored session valid for it.
bool prepareProgram(const QTemporaryDir& dir, const QString& path, QString& error) {
    const QFileInfo program(path);
    const QString copy = dir.filePath(QStringLiteral("sadorik"));
    if (!QFile::copy(program.filePath(), copy) ||
        !QFile::link(program.dir().filePath(QStringLiteral("data")),
                     dir.filePath(QStringLiteral("data")))) {
        error = QStringLiteral("could not copy the program to ") + dir.path();
        return false;
    }
    QFile id(dir.filePath(QStringLiteral("management-install.id")));
    if (!id.open(QIODevice::WriteOnly)) {
        error = id.errorString();
        return false;
    }
    id.write(QByteArray(kInstallIdentity) + "\n");
    return true;
}

struct Kind {
    QString title;
    QString program;
    QString screen;
    std::vector<Run> runs;
};

void printSteps(const Kind& kind) {
    // Steps in the order of their median offset.
    QMap<QString, std::pair<std::vector<qint64>, std::vector<qint64>>> byName;
    for (const Run& run : kind.runs) {
        for (auto it = run.steps.cbegin(); it != run.steps.cend(); ++it) {
            byName[it.key()].first.push_back(it.value().first);
            byName[it.key()].second.push_back(it.value().second);
        }
    }
    std::vector<qint64> frames;
    std::vector<qint64> mains;
    for (const Run& run : kind.runs) {
        frames.push_back(run.frame);
        mains.push_back(run.main);
    }
    const qint64 total = median(frames);
    struct Line {
        QString name;
        qint64 offset;
        qint64 length;
    };
    std::vector<Line> lines{{QStringLiteral("before main (exec, libraries)"), 0, median(mains)}};
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        lines.push_back({it.key(), median(it.value().first), median(it.value().second)});
    }
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.offset < b.offset; });
    std::printf("  %-34s %9s %9s %7s\n", "step", "from (ms)", "took (ms)", "share");
    for (const Line& line : lines) {
        std::printf("  %-34s %9.2f %9.2f %6.1f%%\n", qPrintable(line.name), ms(line.offset),
                    ms(line.length), total > 0 ? 100.0 * double(line.length) / double(total) : 0);
    }
    std::printf("  %-34s %9.2f\n", "first frame", ms(total));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = 15;
    QStringList serviceArguments;
    QString compared;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--runs")) {
            runs = std::max(1, arguments.at(i + 1).toInt());
        } else if (arguments.at(i) == QLatin1String("--bookings")) {
            serviceArguments << QStringLiteral("--bookings") << arguments.at(i + 1);
        } else if (arguments.at(i) == QLatin1String("--compare")) {
            compared = arguments.at(i + 1);
        }
    }

    QString error;
    Service service;
    if (!service.start(serviceArguments, error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir folder;
    QTemporaryDir configuration;
    QTemporaryDir comparedFolder;
    if (!folder.isValid() || !configuration.isValid() || !comparedFolder.isValid() ||
        !prepareProgram(folder, QStringLiteral(SADORIK_PROGRAM), error) ||
        (!compared.isEmpty() && !prepareProgram(comparedFolder, compared, error))) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("SADORIK_SERVICE_URL"), service.url());
    // A throw-away configuration: the program's preferences start as on a new install.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configuration.path());

    const QString program = folder.filePath(QStringLiteral("sadorik"));
    std::vector<Kind> kinds{
        {QStringLiteral("floor (one empty Qt Widgets window)"), QStringLiteral(SADORIK_FLOOR),
         QStringLiteral("window"), {}},
        {QStringLiteral("start page"), program, QStringLiteral("start"), {}}};
    const QString other = comparedFolder.filePath(QStringLiteral("sadorik"));
    if (!compared.isEmpty()) {
        kinds.push_back({QStringLiteral("start page, compared build"), other,
                         QStringLiteral("start"), {}});
    }

    const QString token = signIn(service.url(), error);
    QString why;
    bool stored = false;
    if (token.isEmpty() || !(stored = storeSession(token, why))) {
        std::printf("The signed-in workspace is not timed: %s%s\n", qPrintable(error),
                    qPrintable(why));
    } else {
        kinds.push_back({QStringLiteral("signed-in workspace (session restored)"), program,
                         QStringLiteral("workspace"), {}});
        if (!compared.isEmpty()) {
            kinds.push_back({QStringLiteral("signed-in workspace, compared build"), other,
                             QStringLiteral("workspace"), {}});
        }
    }

    std::printf("Load average before: %s; %d runs of each, after one warm-up run; "
                "platform %s\n",
                qPrintable(loadAverage()), runs,
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    int status = 0;
    for (int i = -1; i < runs && status == 0; ++i) {
        for (Kind& kind : kinds) {
            const std::optional<Run> run = runOnce(kind.program, kind.screen, environment, error);
            if (!run) {
                std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
                status = 1;
                break;
            }
            if (i >= 0) {
                kind.runs.push_back(*run);
            }
        }
    }
    if (stored) {
        forgetSession();
    }
    if (status != 0) {
        return status;
    }
    std::printf("Load average after: %s\n\n", qPrintable(loadAverage()));

    std::vector<qint64> floorFrames;
    for (const Run& run : kinds.front().runs) {
        floorFrames.push_back(run.frame);
    }
    const qint64 floor = median(floorFrames);
    std::printf("%-42s %12s %10s %10s %8s\n", "first painted frame", "median (ms)", "min (ms)",
                "max (ms)", "x floor");
    for (const Kind& kind : kinds) {
        std::vector<qint64> frames;
        for (const Run& run : kind.runs) {
            frames.push_back(run.frame);
        }
        const qint64 m = median(frames);
        std::printf("%-42s %12.2f %10.2f %10.2f %8.2f\n", qPrintable(kind.title), ms(m),
                    ms(*std::min_element(frames.begin(), frames.end())),
                    ms(*std::max_element(frames.begin(), frames.end())),
                    floor > 0 ? double(m) / double(floor) : 0.0);
    }
    for (const Kind& kind : kinds) {
        std::printf("\n%s: the median of each step\n", qPrintable(kind.title));
        printSteps(kind);
    }
    return 0;
}
