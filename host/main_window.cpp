#include "main_window.h"

#include <QCloseEvent>
#include <QLayout>
#include <QTimer>

#ifdef _WIN32
#include "win32/win32_host.h"
#endif

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("Yolvora Management"));
    // Logical pixels: Qt scales them by the DPI of the monitor the window is on.
    setGeometry(kOriginX, kOriginY, kWidth, kHeight);
    setAttribute(Qt::WA_QuitOnClose, true);
}

void MainWindow::showWhenReady() {
    // Polish and lay out the content before the first show, so that the first
    // frame on screen is the finished one.
    ensurePolished();
    if (layout() != nullptr) {
        layout()->activate();
    }
    show();
#ifdef _WIN32
    auto* hwnd = reinterpret_cast<HWND>(winId());
    const win32::Placement placement =
        win32::mainWindowPlacement(kOriginX, kOriginY, kWidth, kHeight);
    SetWindowPos(hwnd, nullptr, placement.x, placement.y, placement.width, placement.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    win32::applyTitleBarTheme(hwnd);
#endif
}

void MainWindow::closeEvent(QCloseEvent* event) { event->accept(); }
