/*
 * Windows glue for the host program: console attachment, COM setup, command-line text, DPI scaling
 * and the title-bar theme. A placement goes from a logical origin through the DPI lookup to the
 * scaling step. A theme change goes from a window message through the message test to a registry
 * read and then to the setter. Theme and DPI are read afresh on each call, so nothing cached can
 * go stale. Failures turn into fallbacks such as an empty string or 96 DPI instead of exceptions.
 */
#include "win32_host.h"

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

namespace win32 {

namespace {

constexpr DWORD kDarkTitleBarAttribute = 20;
// Also bounds the length in utf8, so its cast to int cannot overflow.
constexpr size_t kMaxArgumentUnits = 32767;

HRESULT WINAPI defaultSetter(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    return DwmSetWindowAttribute(window, attribute, value, size);
}

} // namespace

void attachConsole() {
    // Without a parent console only a debugged process goes on to open its own, so an ordinary
    // start does not pop up a console window.
    if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent()) {
        return;
    }
    if (!AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment() {
    // S_FALSE (COM already initialised on this thread) counts as success too and needs its own
    // CoUninitialize; a failed call must not be balanced by one.
    m_initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
    if (m_initialised) {
        CoUninitialize();
    }
}

std::string utf8(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    const size_t units = wcsnlen(text, kMaxArgumentUnits);
    if (units == 0) {
        return {};
    }
    const int length = static_cast<int>(units);
    // The first call only measures. With an explicit length no terminator is counted, and
    // WC_ERR_INVALID_CHARS makes an unpaired surrogate fail the whole string instead of being
    // replaced.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), bytes, nullptr,
                            nullptr) != bytes) {
        return {};
    }
    return out;
}

std::vector<std::string> entryArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) {
        return arguments;
    }
    // Index 0 is the program path. An argument that fails to convert stays in the list as "", so
    // later ones keep their positions.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8(list[i]));
    }
    // The array and its strings are one block, released by this single call.
    LocalFree(list);
    return arguments;
}

unsigned dpiAt(int x, int y) {
    const POINT point{x, y};
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    // GetDpiForMonitor lives in shcore.dll from Windows 8.1 on; look it up at run time.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0;
        UINT dpiY = 0;
        // The function pointer is valid only while the library is loaded, so the call comes before
        // FreeLibrary.
        const bool ok = fn != nullptr && monitor != nullptr &&
                        SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY)) && dpiX > 0;
        FreeLibrary(shcore);
        if (ok) {
            return dpiX;
        }
    }
    // Fallback: the DPI of the screen as a whole, whatever the point.
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

Placement scaled(int x, int y, int width, int height, unsigned dpi) {
    // MulDiv multiplies in 64 bits and rounds to nearest: 10 at 120 DPI is 12.5 and becomes 13.
    auto scale = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    return {scale(x), scale(y), scale(width), scale(height)};
}

Placement mainWindowPlacement(int x, int y, int width, int height) {
    return scaled(x, y, width, height, dpiAt(x, y));
}

std::optional<DWORD> appsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

void applyTitleBarTheme(HWND window, AttributeSetter setter) {
    const std::optional<DWORD> light = appsUseLightTheme();
    if (!light) {
        return;
    }
    // The setting says "light" and the attribute says "dark", so the value is inverted: 0 gives
    // TRUE, 1 gives FALSE.
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    (setter != nullptr ? setter : defaultSetter)(window, kDarkTitleBarAttribute, &dark, sizeof(dark));
}

bool isColourisationChange(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        return true;
    }
    // lParam may be null for this message, so it is tested before being read as a string.
    if (message == WM_SETTINGCHANGE && lParam != 0) {
        return std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0;
    }
    return false;
}

bool followTitleBarTheme(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         AttributeSetter setter) {
    if (!isColourisationChange(message, wParam, lParam)) {
        return false;
    }
    applyTitleBarTheme(window, setter);
    return true;
}

} // namespace win32
