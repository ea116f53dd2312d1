#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString buildDir() { return QString::fromLocal8Bit(qgetenv("SADORIK_BUILD_DIR")); }

struct Run {
    int exitCode = -1;
    QString errorOutput;
    bool finished = false;
};

Run runProgram(const QString& program, const QStringList& environment, int waitMs) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        const qsizetype eq = entry.indexOf(u'=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.start(program, {});
    Run run;
    run.finished = process.waitForFinished(waitMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// A copy of the program in a folder of its own, with or without a module in data/.
QString placeProgram(const QTemporaryDir& dir, const QString& module) {
    const QString program = dir.filePath(QStringLiteral("sadorik"));
    QFile::copy(buildDir() + QStringLiteral("/sadorik"), program);
    if (!module.isEmpty()) {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QFile::copy(module, dir.filePath(QStringLiteral("data/libapp.so")));
    }
    return program;
}

} // namespace

class HostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        const Run run = runProgram(program,
                                   {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                    QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath("config")},
                                   3000);
        QVERIFY2(!run.finished, qPrintable(run.errorOutput));
    }
};

QTEST_GUILESS_MAIN(HostTest)
#include "host_test.moc"
