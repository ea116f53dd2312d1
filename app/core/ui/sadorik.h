#pragma once

#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QObject>

#include <memory>

class QWidget;
class OwnerMobileView;

// The root application object: puts the application-wide look on the program
// and shows the root screen in the host's main window.
class Sadorik : public QObject {
    Q_OBJECT
public:
    // Registers the platform handlers, restores the interface size and builds
    // the root screen into `window`. The object lives as long as the window.
    static bool start(QWidget* window);

    Sadorik(QWidget* window, std::unique_ptr<Platform> platform);
    ~Sadorik() override;

    OwnerMobile& state() { return *m_state; }
    Platform& platform() { return *m_platform; }

private:
    void build();
    void buildApp();

    QWidget* m_window;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_state;
    OwnerMobileView* m_view = nullptr;
};
