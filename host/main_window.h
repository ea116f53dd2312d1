#pragma once

#include <QWidget>

// The program's main window. Created hidden; shown once its first frame is ready.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOriginX = 10;
    static constexpr int kOriginY = 10;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    MainWindow();

    // Shows the window as soon as the first frame has been laid out and painted.
    void showWhenReady();

protected:
    void closeEvent(QCloseEvent* event) override;
};
