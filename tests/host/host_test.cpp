/*
 * Starts the built program as a separate process and judges it from outside, by its exit code, its
 * error text and the timing report it prints. Each test copies the program into a temporary
 * folder, with or without a module beside it, and runs it with environment variables that choose
 * the platform, the service and the screen to wait for. One test also puts a session into the key
 * store and runs a demo service, so that the program can restore the session. The tests need
 * SADORIK_BUILD_DIR to point at a finished build.
 */
#include "core/secure_store.h"
#include "demo_service.h"
#include "task_wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The program, its module and the test module without an entry are all looked up below this
// folder.
QString buildDir() { return QString::fromLocal8Bit(qgetenv("SADORIK_BUILD_DIR")); }

// What is left of a process after runProgram(). Look at finished before exitCode: a program that
// had to be killed did not choose its own exit code.
struct Run {
    int exitCode = -1;
    QString errorOutput;
    QByteArray output;
    bool finished = false;
};

// Runs the program to its end or for waitMs at most. The given NAME=value entries are laid over
// the test's own environment, so variables such as the search paths stay as they are. The call
// blocks, and both outputs are collected once the process is gone.
Run runProgram(const QString& program, const QStringList& environment, int waitMs) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        // Only the first equals sign splits an entry, so a value may contain more of them: A=b=c
        // sets A to b=c.
        const qsizetype eq = entry.indexOf(u'=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.start(program, {});
    Run run;
    run.finished = process.waitForFinished(waitMs);
    if (!run.finished) {
        // kill() only asks for the end; the second wait lets the process really go, so that its
        // remaining output can be read and no running process is left to the QProcess destructor.
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    run.output = process.readAllStandardOutput();
    return run;
}

// A copy of the program in a folder of its own, with or without a module in data/.
QString placeProgram(const QTemporaryDir& dir, const QString& module) {
    // The copy lives in the caller's temporary folder and is deleted with it, so that folder has
    // to outlast the run. QFile::copy() takes the permissions along, which keeps the copy
    // executable.
    const QString program = dir.filePath(QStringLiteral("sadorik"));
    QFile::copy(buildDir() + QStringLiteral("/sadorik"), program);
    if (!module.isEmpty()) {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        // Whatever the source is called, the copy gets the name of the real module, so the library
        // without an entry stands exactly where the program looks.
        QFile::copy(module, dir.filePath(QStringLiteral("data/libapp.so")));
    }
    return program;
}

} // namespace

class HostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three starts that fail at successive points: the module is absent, the module loads but
    // lacks its entry function, and the module is complete but the named platform plugin does not
    // exist. Each must end with exit code 1 and its own message on standard error.
    void failsBeforeShowingAWindow_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("message");
        QTest::newRow("no module in data/")
            << QString() << "offscreen" << "the application module";
        QTest::newRow("a module without the entry")
            << buildDir() + QStringLiteral("/tests/libhost_test_module_without_entry.so")
            << "offscreen" << "has no entry sadorik_app_main";
        QTest::newRow("no window system")
            << buildDir() + QStringLiteral("/data/libapp.so") << "no-such-platform"
            << "the main window could not be created";
    }
    void failsBeforeShowingAWindow() {
        QFETCH(QString, module);
        QFETCH(QString, platform);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString program = placeProgram(dir, module);
        const Run run = runProgram(program, {QStringLiteral("QT_QPA_PLATFORM=") + platform}, 30000);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errorOutput.contains(QStringLiteral("sadorik: ")) &&
                     run.errorOutput.contains(message),
                 qPrintable(run.errorOutput));
    }

    void runsWithItsModule() {
        // With the module in place the program starts and keeps running its window.
        QTemporaryDir dir;
        const QString program = placeProgram(dir, buildDir() + QStringLiteral("/data/libapp.so"));
        // The configuration folder is moved into the temporary one, so the run neither reads nor
        // changes the settings of the user who runs the tests.
        const Run run = runProgram(program,
                                   {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                    QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath("config")},
                                   3000);
        // Here running out of time is the expected result: the program should still be up after 3
        // seconds, when runProgram() ends it.
        QVERIFY2(!run.finished, qPrintable(run.errorOutput));
    }

    void reportsItsFirstFrame() {
        // Asked for its first frame, the program reports when the start page
        // has been painted, with the steps before it in order, and quits.
        QTemporaryDir dir;
        const QString program = placeProgram(dir, buildDir() + QStringLiteral("/data/libapp.so"));
        const Run run = runProgram(program,
                                   {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                    QStringLiteral("SADORIK_FIRST_FRAME=start"),
                                    QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath("config")},
                                   30000);
        QVERIFY2(run.finished, qPrintable(run.errorOutput));
        QCOMPARE(run.exitCode, 0);
        // The report is one line, a fixed prefix followed by a JSON object. Since the output has
        // to begin with the prefix, anything printed before it fails the test.
        const QByteArray prefix = "sadorik-first-frame ";
        QVERIFY2(run.output.startsWith(prefix), run.output.constData());
        QJsonParseError error{};
        const QJsonObject report =
            QJsonDocument::fromJson(run.output.mid(prefix.size()).trimmed(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, run.output.constData());
        QCOMPARE(report.value("screen").toString(), QStringLiteral("start"));
        // toInteger() gives 0 for a field that is missing or not a number, so the checks for
        // values above 0 also catch an incomplete report.
        const qint64 main = report.value("main").toInteger();
        const qint64 frame = report.value("frame").toInteger();
        const qint64 processStart = report.value("processStart").toInteger();
        // The times are in nanoseconds, so the 10'000'000 in the next check is one tick of 10 ms.
        // The process start may lie that far after main, because it is known only to the nearest
        // tick.
        QVERIFY(main > 0 && main < frame);
        // The kernel counts the start in 10 ms ticks.
        QVERIFY(processStart > 0 && processStart <= main + 10'000'000);
        QStringList names;
        qint64 previousEnd = main;
        // Each step must lie between main and the first frame and must not end before it begins.
        // Steps may overlap or nest, since they are not compared with each other.
        for (const QJsonValue& value : report.value("steps").toArray()) {
            const QJsonObject step = value.toObject();
            const qint64 begin = step.value("begin").toInteger();
            const qint64 end = step.value("end").toInteger();
            QVERIFY2(main <= begin && begin <= end && end <= frame, qPrintable(step.value("name").toString()));
            names << step.value("name").toString();
            // Keeps the latest end seen so far; it starts at main, so a report without steps would
            // still hold a valid value.
            previousEnd = std::max(previousEnd, end);
        }
        QVERIFY(previousEnd <= frame);
        // The named steps must be present, but the program may report others as well without
        // failing the test.
        for (const char* expected : {"application", "window", "module load", "module start",
                                     "composition", "root screen", "build: start page", "show"}) {
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        }
    }

    // Follows a stored session through a whole start: the entries are written to the key store,
    // the program runs until the workspace is painted, and the reported step times show in which
    // order things happened.
    void restoresTheSessionAfterItsFirstFrame() {
        // A stored session: the key store is read once the start page is on
        // screen, then the dashboard comes and the venue list is painted.
        DemoService demo;
        // The service has to stay up for the whole run. runProgram() blocks without turning this
        // thread's event loop, so the service must be able to answer without it.
        QVERIFY2(demo.start(), qPrintable(demo.errorText()));
        const QString token = demo.signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        QVERIFY(!token.isEmpty());
        const QString identity = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3302");
        // The same identity is stored twice, here in the install entry and below in a file next to
        // the program; the session token is a separate entry.
        std::unique_ptr<SecureStore> store = makeKeychainStore();
        const QString sessionKey = QStringLiteral("sadorik.owner.session");
        const QString installKey = QStringLiteral("yolvora.management.session.install");
        // The program's own entries: a key store that holds a session of the
        // program is a real one (scripts/test runs a throw-away keyring).
        const auto session = waitForOutcome(store->read(sessionKey));
        const auto install = waitForOutcome(store->read(installKey));
        QVERIFY(!session.failure && !install.failure);
        // The outer value says that the read gave an answer, the inner one that the entry exists.
        // If either entry exists the test stops before it writes, because the writes would replace
        // it and the removal at the end would delete it.
        if ((session.value && session.value->has_value()) ||
            (install.value && install.value->has_value())) {
            QSKIP("the key store holds a session of the program; run under scripts/test");
        }
        QVERIFY(waitForOutcome(store->write(installKey, QStringLiteral("windows:") + identity)).completed);
        QVERIFY(waitForOutcome(store->write(sessionKey, token)).completed);

        QTemporaryDir dir;
        const QString program = placeProgram(dir, buildDir() + QStringLiteral("/data/libapp.so"));
        // The id file lies in the program's own folder and must be closed before the start, so
        // that its content has left the buffer when the program reads it.
        QFile id(dir.filePath(QStringLiteral("management-install.id")));
        QVERIFY(id.open(QIODevice::WriteOnly));
        id.write(identity.toUtf8() + "\n");
        id.close();
        const Run run = runProgram(program,
                                   {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                    QStringLiteral("SADORIK_FIRST_FRAME=workspace"),
                                    QStringLiteral("SADORIK_SERVICE_URL=") + demo.url().toString(),
                                    QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath("config")},
                                   60000);
        // Both entries are removed before the run is judged: a failed QVERIFY returns from the
        // function at once and would leave them in the key store.
        waitForOutcome(store->remove(sessionKey));
        waitForOutcome(store->remove(installKey));
        QVERIFY2(run.finished, qPrintable(run.errorOutput));
        QCOMPARE(run.exitCode, 0);
        const QByteArray prefix = "sadorik-first-frame ";
        QVERIFY2(run.output.startsWith(prefix), run.output.constData());
        const QJsonObject report =
            QJsonDocument::fromJson(run.output.mid(prefix.size()).trimmed()).object();
        // Maps a step name to its begin and end. insert() replaces an earlier entry, so of two
        // steps with the same name the last one counts.
        QHash<QString, std::pair<qint64, qint64>> steps;
        for (const QJsonValue& value : report.value("steps").toArray()) {
            const QJsonObject step = value.toObject();
            steps.insert(step.value("name").toString(),
                         {step.value("begin").toInteger(), step.value("end").toInteger()});
        }
        // Checked before the times are compared, because value() gives a pair of zeros for an
        // unknown name, and 0 would pass as an early time.
        for (const char* expected : {"build: start page", "key store held for the first frame",
                                     "key store read", "dashboard request",
                                     "build: venue picker"}) {
            QVERIFY2(steps.contains(QLatin1String(expected)), expected);
        }
        // The store was held until the start page had been built and shown.
        QVERIFY(steps.value("build: start page").second <=
                steps.value("key store held for the first frame").second);
        // The dashboard request may begin only after the hold on the key store has ended. Together
        // with the check before it, this puts the start page first, the end of the hold second and
        // the network request third.
        QVERIFY(steps.value("key store held for the first frame").second <=
                steps.value("dashboard request").first);
        QVERIFY(steps.value("build: venue picker").second <= report.value("frame").toInteger());
    }

    // The module is in place and the platform works, so only the screen name can be at fault. Exit
    // code 2 sets this refusal apart from the failed starts, which end with 1.
    void refusesAnUnknownScreen() {
        QTemporaryDir dir;
        const QString program = placeProgram(dir, buildDir() + QStringLiteral("/data/libapp.so"));
        const Run run = runProgram(program,
                                   {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                    QStringLiteral("SADORIK_FIRST_FRAME=no-such-screen"),
                                    QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath("config")},
                                   30000);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errorOutput.contains(QStringLiteral("names no known screen")),
                 qPrintable(run.errorOutput));
    }
};

// The windows belong to the programs started here, so the test itself needs no GUI application; it
// still gets an event loop for the key store calls it waits on.
QTEST_GUILESS_MAIN(HostTest)
#include "host_test.moc"
