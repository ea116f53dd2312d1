#pragma once

// The Windows-only pieces of the host program. No Qt here: this unit is also
// cross-compiled on its own and checked under wine.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#ifdef QT_CORE_LIB
#include <QAbstractNativeEventFilter>
#endif

namespace win32 {

// Output goes to the console of the parent process; under a debugger without
// one, a new console opens and standard output and error go there.
void attachConsole();

// COM for the main thread, as a single-threaded apartment, for the life of the object.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialised = false;
};

// UTF-16 to UTF-8; at most 32,767 units are converted; a failed conversion gives "".
std::string utf8(const wchar_t* text);

// The process's command-line arguments without the program path, in UTF-8.
std::vector<std::string> entryArguments();

// A window rectangle in physical pixels.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Placement&) const = default;
};

// The DPI of the monitor nearest to a point (96 when it cannot be told).
unsigned dpiAt(int x, int y);

// Logical origin and size scaled by dpi / 96.
Placement scaled(int x, int y, int width, int height, unsigned dpi);

// The main window's rectangle: origin and size scaled by the DPI of the monitor
// nearest to the origin.
Placement mainWindowPlacement(int x, int y, int width, int height);

// "AppsUseLightTheme" of the current user; none when it cannot be read.
std::optional<DWORD> appsUseLightTheme();

// The window-manager attribute setter (DwmSetWindowAttribute's shape).
using AttributeSetter = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

// Dark title bar (attribute 20) when the user's apps use the dark theme, light
// otherwise; nothing changes when the setting cannot be read. `setter` defaults
// to DwmSetWindowAttribute.
void applyTitleBarTheme(HWND window, AttributeSetter setter = nullptr);

// Whether a message tells that the colourisation or the theme changed.
bool isColourisationChange(UINT message, WPARAM wParam, LPARAM lParam);

// Applies the title-bar theme again when `message` is a colourisation change.
// Answers whether it was one.
bool followTitleBarTheme(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         AttributeSetter setter = nullptr);

#ifdef QT_CORE_LIB
// Watches the top-level windows' messages and keeps their title bars in step
// with the user's theme.
class TitleBarFollower : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        (void)eventType;
        (void)result;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg != nullptr && GetParent(msg->hwnd) == nullptr) {
            followTitleBarTheme(msg->hwnd, msg->message, msg->wParam, msg->lParam);
        }
        return false;
    }
};
#endif

} // namespace win32
