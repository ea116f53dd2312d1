// sadorik-demo-service: a local stand-in for the online booking service.
// It speaks the owner API on 127.0.0.1 with SQLite storage and demo data.

#include "accounts.h"
#include "bookings.h"
#include "catalog.h"
#include "clock.h"
#include "context.h"
#include "dashboard.h"
#include "finance.h"
#include "http_server.h"
#include "room_operations.h"
#include "seed.h"
#include "sign_in.h"
#include "staff.h"
#include "stay_deals.h"
#include "storage.h"
#include "test_hooks.h"
#include "venues.h"
#include "venue_media.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Flushed on every line because stdout into a pipe is block-buffered, and a script waiting for the
// port would otherwise see nothing.
void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

#ifdef Q_OS_UNIX
// Carries a signal into the event loop: onSignal writes to end 1, and the notifier watches end 0.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so
// quitting is left to the notifier.
void onSignal(int) {
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

// SIGTERM and SIGINT end the event loop, so the temporary database is removed.
void quitOnSignals(QCoreApplication& app) {
    // Without the socket pair no handlers are installed, and both signals keep their default
    // action of ending the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    // The byte is never read back. One that arrives before the event loop starts waits in the
    // socket, so a signal during seeding takes effect once app.exec runs.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#endif

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sadorik-demo-service"));
#ifdef Q_OS_UNIX
    quitOnSignals(app);
#endif

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local demo of the booking service for Yolvora Management."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1; 0 picks a free one."),
                                        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption dbOption(
        QStringLiteral("db"), QStringLiteral("SQLite file; a fresh temporary one by default."),
        QStringLiteral("path"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Load the demo data into an empty store."));
    const QCommandLineOption codeLogOption(
        QStringLiteral("code-log"),
        QStringLiteral("File that receives every issued one-time code."), QStringLiteral("path"));
    const QCommandLineOption hooksOption(
        QStringLiteral("test-hooks"),
        QStringLiteral("Serve the fault-injection and clock requests under /test-hooks/."));
    const QCommandLineOption bookingsOption(
        QStringLiteral("bookings"), QStringLiteral("Add this many generated past bookings."),
        QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption privateIcalOption(
        QStringLiteral("allow-private-ical"),
        QStringLiteral("Let connected iCal links point to loopback and private addresses "
                       "(tests serve calendars on 127.0.0.1)."));
    parser.addOptions({portOption, dbOption, seedOption, codeLogOption, hooksOption,
                       bookingsOption, privateIcalOption});
    // Prints the help or an error for an unknown option and exits by itself, so nothing below has
    // been opened yet in those cases.
    parser.process(app);

    // Must succeed before other libsodium calls. It returns 1 when already initialised, so only a
    // negative value is a failure.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium could not be initialised\n");
        return 1;
    }

    bool ok = false;
    const uint portValue = parser.value(portOption).toUInt(&ok);
    // The range test protects the later cast to 16 bits, where 70000 would silently become 4464.
    // Bad arguments exit with 2, failures of the environment with 1.
    if (!ok || portValue > 65535) {
        std::fprintf(stderr, "--port needs a number from 0 to 65535\n");
        return 2;
    }
    const int extraBookings = parser.value(bookingsOption).toInt(&ok);
    if (!ok || extraBookings < 0) {
        std::fprintf(stderr, "--bookings needs a number of 0 or more\n");
        return 2;
    }

    // Declared before db, so it is destroyed after it: the folder is removed only once the Storage
    // object is gone. It stays null when --db names a file.
    std::unique_ptr<QTemporaryDir> tempDir;
    QString dbPath = parser.value(dbOption);
    if (dbPath.isEmpty()) {
        tempDir = std::make_unique<QTemporaryDir>();
        if (!tempDir->isValid()) {
            std::fprintf(stderr, "no temporary folder for the database\n");
            return 1;
        }
        dbPath = tempDir->filePath(QStringLiteral("demo.sqlite"));
    }

    Storage db;
    QString error;
    if (!db.open(dbPath, &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }
    CodeLog codes;
    if (parser.isSet(codeLogOption) && !codes.open(parser.value(codeLogOption))) {
        std::fprintf(stderr, "cannot write the code log %s\n",
                     qPrintable(parser.value(codeLogOption)));
        return 1;
    }
    Clock clock;
    Accounts accounts(db, clock, codes);
    Router router;
    DemoHttpServer server(db, router);
    // Listening comes before ctx is built because the base URL needs the real port, which with
    // --port 0 is known only now.
    const quint16 port = server.listenLoopback(static_cast<quint16>(portValue));
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", portValue);
        return 1;
    }
    // Route handlers keep references to ctx, so it has to live in main until the event loop has
    // ended.
    ServiceContext ctx{db, clock, accounts, QStringLiteral("http://127.0.0.1:%1").arg(port)};

    // The first line is the port, for scripts and tests that started with --port 0.
    say(QString::number(port));

    try {
        // Only an empty store is seeded, so a second start on the same --db file does not load the
        // demo data twice. A failure inside seedDemo skips the commit.
        if (parser.isSet(seedOption) && db.isEmpty()) {
            Transaction tx(db);
            seedDemo(ctx);
            tx.commit();
        }
        // Unlike the demo data this does not depend on an empty store: each start with --bookings
        // 50 asks for 50 more.
        if (extraBookings > 0) {
            seedGeneratedBookings(ctx, extraBookings);
        }
    } catch (const ApiFailure& f) {
        std::fprintf(stderr, "seeding failed: %s\n", qPrintable(f.message()));
        return 1;
    }

    registerSignInRoutes(router, ctx);
    registerDashboardRoutes(router, ctx);
    registerBookingRoutes(router, ctx);
    registerFinanceRoutes(router, ctx);
    registerStaffRoutes(router, ctx);
    registerCatalogRoutes(router, server, ctx);
    registerVenueRoutes(router, ctx);
    registerVenueMediaRoutes(router, server, ctx);
    registerTelegramBotPage(server, ctx);
    registerVenuePages(server, ctx);
    server.setBeforeEach([&ctx] { settleBookings(ctx); });

    // Lives at this level because the server gets a raw pointer to it. It stays null without
    // --test-hooks, and registerRoomOperations accepts that.
    std::unique_ptr<TestHooks> hooks;
    if (parser.isSet(hooksOption)) {
        hooks = std::make_unique<TestHooks>(clock);
        server.setTestHooks(hooks.get());
        registerVenueTestHooks(*hooks, ctx);
    }
    // These registrations can raise: the room operations create their tables here, so a database
    // failure ends the start instead of surfacing in a request.
    try {
        registerRoomOperations(router, server, ctx, hooks.get(),
                               parser.isSet(privateIcalOption));
        registerStayDeals(router, ctx);
    } catch (const ApiFailure& f) {
        std::fprintf(stderr, "cannot prepare the room operations: %s\n", qPrintable(f.message()));
        return 1;
    }

    say(QStringLiteral("Yolvora demo service: %1/api/owner/ (database %2)")
            .arg(ctx.baseUrl, QDir::toNativeSeparators(dbPath)));
    if (hooks) {
        say(QStringLiteral("Test hooks are on: %1/test-hooks/").arg(ctx.baseUrl));
    }
    // Returning from here destroys the locals of main, which is what removes the temporary
    // database folder.
    return app.exec();
}
