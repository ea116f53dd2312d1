#pragma once

#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;
class OwnerMobileView;
class RootComposition;

// The root application object: puts the application-wide look on the program
// and shows the root screen in the host's main window.
class Sadorik : public QObject {
    Q_OBJECT
public:
    // Makes what the layers above core add to the root screen (the venue
    // picker, the workspace and its sections) for a root state.
    using Compose = std::function<std::unique_ptr<RootComposition>(OwnerMobile& root)>;

    // Registers the platform handlers, restores the interface size and builds
    // the root screen into `window`. The object lives as long as the window.
    static bool start(QWidget* window, const Compose& compose);

    Sadorik(QWidget* window, std::unique_ptr<Platform> platform, const Compose& compose);
    ~Sadorik() override;

    OwnerMobile& state() { return *m_state; }
    Platform& platform() { return *m_platform; }
    // The window's first frame has been painted (or a second has passed
    // without one); the key store and the window icon wait for it.
    bool firstFrameDone() const { return m_firstFrameDone; }

Q_SIGNALS:
    void firstFrameShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kFirstFrameAtTheLatestMs = 1000;

    void build();
    void buildApp();
    // What waits for the first frame: the key store, the window icon.
    void afterFirstFrame();

    QWidget* m_window;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_state;
    // Declared after the state, so it goes first.
    std::unique_ptr<RootComposition> m_composition;
    OwnerMobileView* m_view = nullptr;
    bool m_firstFrameDone = false;
};
