// The floor of the start-up benchmark: the least a Qt Widgets program does
// before its first frame. It shows one empty window of the main window's size
// and reports its first painted frame as the program does
// (SADORIK_FIRST_FRAME=window, see host/first_frame.h), then quits.

#include "first_frame.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    FirstFrameProbe* const probe = FirstFrameProbe::fromEnvironment();
    const std::int64_t begin = probe != nullptr ? FirstFrameProbe::now() : 0;
    QApplication application(argc, argv);
    if (probe == nullptr) {
        std::fputs("startup_floor: run with SADORIK_FIRST_FRAME=window\n", stderr);
        return 2;
    }
    probe->setParent(&application);
    probe->finish("application", begin);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Yolvora Management"));
    window.setGeometry(10, 10, 1280, 720);
    probe->watch(&window);
    window.show();
    return QApplication::exec();
}
