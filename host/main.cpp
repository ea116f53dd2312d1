// The program the user starts: creates the application and the main window,
// loads the application module from data/ and hands it the window.

#include "companion_handler.h"
#include "first_frame.h"
#include "main_window.h"
#include "module_loader.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <QThread>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include "win32/win32_host.h"
#endif

namespace {

bool windowShown = false;
QtMessageHandler defaultHandler = nullptr;

// Until the window is on screen, a fatal error of the window system (no display,
// no platform plug-in) ends the program with exit code 1 and says what failed.
void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && !windowShown) {
        std::fprintf(stderr, "sadorik: the main window could not be created: %s\n",
                     text.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (defaultHandler != nullptr) {
        defaultHandler(type, context, text);
    }
}

// Qt reads the system's font configuration when the first text is laid out,
// which the first frame needs and which takes tens of milliseconds: a worker
// reads it while the module loads (on another core, when one is free). The font database guards
// itself with a lock, so the window's first text waits for the worker instead
// of reading it again.
struct FontWarmUp {
    FontWarmUp() : thread(QThread::create([] { QFontDatabase::families(); })) {
        thread->start();
    }
    ~FontWarmUp() { thread->wait(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    std::unique_ptr<QThread> thread;
};

int fail(const QString& what) {
    std::fprintf(stderr, "sadorik: %s\n", what.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Null unless the start-up is being measured.
    FirstFrameProbe* const probe = FirstFrameProbe::fromEnvironment();
    std::int64_t begin = probe != nullptr ? FirstFrameProbe::now() : 0;
#ifdef _WIN32
    win32::attachConsole();
    win32::ComApartment com;
    const std::vector<std::string> arguments = win32::entryArguments();
#endif
    defaultHandler = qInstallMessageHandler(startupMessageHandler);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Yolvora Management"));
    const FontWarmUp fonts;
    if (probe != nullptr) {
        probe->setParent(&application);
        probe->finish("application", begin);
        begin = FirstFrameProbe::now();
    }
#ifdef _WIN32
    win32::TitleBarFollower titleBarFollower;
    application.installNativeEventFilter(&titleBarFollower);
#else
    // The arguments without the program path, in UTF-8.
    std::vector<std::string> arguments;
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i) {
        arguments.push_back(list.at(i).toStdString());
    }
#endif

    MainWindow window;
    if (window.winId() == 0) {
        return fail(QStringLiteral("the main window could not be created"));
    }
    // The native side of the companion channel; the module finds it by name.
    new CompanionHandler(&window);
    if (probe != nullptr) {
        probe->finish("window", begin);
        begin = FirstFrameProbe::now();
    }

    ModuleLoader module;
    if (!module.load(QCoreApplication::applicationDirPath())) {
        return fail(module.error());
    }
    if (probe != nullptr) {
        probe->finish("module load", begin);
        begin = FirstFrameProbe::now();
    }
    std::vector<const char*> argumentPointers;
    for (const std::string& a : arguments) {
        argumentPointers.push_back(a.c_str());
    }
    argumentPointers.push_back(nullptr);
    if (module.entry()(&window, static_cast<int>(arguments.size()), argumentPointers.data()) != 0) {
        return fail(QStringLiteral("the application module failed to start"));
    }
    if (probe != nullptr) {
        probe->finish("module start", begin);
        probe->watch(&window);
        begin = FirstFrameProbe::now();
    }

    window.showWhenReady();
    if (probe != nullptr) {
        probe->finish("show", begin);
    }
    windowShown = true;
    const int status = QApplication::exec();
    return status == 0 ? 0 : 1;
}
