#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

// The first-frame report, for measuring the start-up. With SADORIK_FIRST_FRAME
// set to a screen's name ("start": the start page; "workspace": the first
// screen of a restored session with its dashboard, the venue list or the
// workspace) the program prints one line when that screen has first been
// painted in the main window, and quits:
//
//   sadorik-first-frame {"screen":"start","processStart":…,"main":…,"frame":…,
//                        "steps":[{"name":"module load","begin":…,"end":…},…]}
//
// Every time is CLOCK_MONOTONIC in nanoseconds, so the program that started
// the process can subtract its own start time. "processStart" is the kernel's
// start time of the process (/proc/self/stat, in clock ticks: 10 ms steps).
// "frame" is taken when the native window has handled the expose or update
// request during which that screen was painted: the frame is then painted and
// flushed to the window's backing store. The steps are the host's own
// and those the module recorded (core/startup_steps.h).
//
// Without the variable fromEnvironment() answers null after one getenv and
// nothing else is done.
class FirstFrameProbe : public QObject {
    Q_OBJECT
public:
    // Null unless SADORIK_FIRST_FRAME is set. Call first thing in main(): it
    // ends the program with exit code 2 when the variable names no screen.
    static FirstFrameProbe* fromEnvironment();

    static std::int64_t now();

    // Records a step of the host from `begin` to now.
    void finish(const char* name, std::int64_t begin);

    // Watches `window` for the first paint of the widget of the awaited screen
    // (found by object name among its children, or the window itself when the
    // screen is "window"), then prints the report and quits the application.
    void watch(QWidget* window);

    // The object names that stand for a screen: "start" is "startPage",
    // "workspace" is "venuePicker" or "workspacePage".
    static QStringList objectNamesOf(const QString& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstFrameProbe(QString screen, std::int64_t mainEntered);
    void report();

    struct Step {
        QString name;
        std::int64_t begin;
        std::int64_t end;
    };

    QString m_screen;
    QStringList m_names;
    std::int64_t m_main;
    std::vector<Step> m_steps;
    QWidget* m_window = nullptr;
    bool m_painted = false;
    bool m_reported = false;
    bool m_inFrame = false;
    std::int64_t m_frame = 0;
};
