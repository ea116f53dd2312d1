// Checks the Windows-only host unit on a real (wine) Windows API: the title-bar
// theme from the user's setting, the window placement at 150 % and the UTF-8
// command line. Built with mingw-w64 by check_win32.sh and run under wine.
//
//   win32_host_check.exe <AppsUseLightTheme value set before the run> <argument>

#include "win32/win32_host.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) {
        ++failures;
    }
}

// Records what the title-bar code asks the window manager for.
struct Recorded {
    int calls = 0;
    HWND window = nullptr;
    DWORD attribute = 0;
    BOOL value = FALSE;
} recorded;

HRESULT WINAPI recordingSetter(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    ++recorded.calls;
    recorded.window = window;
    recorded.attribute = attribute;
    recorded.value = size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1;
    return S_OK;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (win32::followTitleBarTheme(window, message, wParam, lParam, recordingSetter)) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createWindow(const win32::Placement& p) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SadorikHostCheck";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        registered = RegisterClassW(&wc) != 0;
    }
    return CreateWindowExW(0, L"SadorikHostCheck", L"Yolvora Management", WS_OVERLAPPEDWINDOW,
                           p.x, p.y, p.width, p.height, nullptr, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

bool setLightTheme(DWORD value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER,
                           L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                           L"AppsUseLightTheme", REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: win32_host_check <light value> <argument>\n");
        return 2;
    }
    // The host program is per-monitor DPI aware (Qt makes it so); so is this check.
    SetProcessDPIAware();
    const DWORD lightBefore = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));

    // Title bar: the value set in the registry before the run decides it from the start.
    const win32::Placement placement = win32::mainWindowPlacement(10, 10, 1280, 720);
    HWND window = createWindow(placement);
    check(window != nullptr, "the window is created");
    win32::applyTitleBarTheme(window, recordingSetter);
    check(recorded.calls == 1 && recorded.window == window && recorded.attribute == 20,
          "the title-bar attribute 20 is set at creation");
    check(recorded.value == (lightBefore == 0 ? TRUE : FALSE),
          lightBefore == 0 ? "dark apps: the title bar is dark" : "light apps: the title bar is not dark");

    // It follows later changes of the setting.
    check(setLightTheme(lightBefore == 0 ? 1 : 0), "the setting can be changed");
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    check(recorded.calls == 2 && recorded.value == (lightBefore == 0 ? FALSE : TRUE),
          "a colourisation change applies the new setting");
    check(setLightTheme(lightBefore), "the setting can be changed back");
    SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    check(recorded.calls == 3 && recorded.value == (lightBefore == 0 ? TRUE : FALSE),
          "a theme change applies the setting again");
    SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    check(recorded.calls == 3, "other setting changes leave the title bar alone");
    // The real window-manager call is harmless on the real window.
    win32::applyTitleBarTheme(window);

    // Placement at 150 %: 1920 × 1080 at (15, 15).
    check(win32::scaled(10, 10, 1280, 720, 144) == win32::Placement{15, 15, 1920, 1080},
          "150 % scales 1280 x 720 at (10, 10) to 1920 x 1080 at (15, 15)");
    check(win32::scaled(10, 10, 1280, 720, 96) == win32::Placement{10, 10, 1280, 720},
          "100 % keeps the logical placement");
    check(win32::dpiAt(10, 10) == 144, "the monitor at the origin reports 144 DPI");
    RECT rect{};
    GetWindowRect(window, &rect);
    std::printf("     window rectangle (%ld, %ld) %ld x %ld\n", rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top);
    check(rect.left == 15 && rect.top == 15 && rect.right - rect.left == 1920 &&
              rect.bottom - rect.top == 1080,
          "the window opens at 1920 x 1080 at (15, 15)");
    DestroyWindow(window);

    // Command line: an argument outside Latin-1 arrives intact in UTF-8.
    const std::vector<std::string> arguments = win32::entryArguments();
    const std::string expected = "\xD0\xA2\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB5\xD0\xBD\xD1\x82 "
                                 "o\xE2\x80\x98zbek \xE6\x9D\xB1\xE4\xBA\xAC"; // Тошкент o‘zbek 東京
    check(arguments.size() == 2, "the program path is dropped");
    check(arguments.size() == 2 && arguments[1] == expected,
          "a non-Latin-1 argument round-trips in UTF-8");
    const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    check(win32::utf8(loneSurrogate).empty(), "a failed conversion gives an empty text");
    check(win32::utf8(L"") .empty() && win32::utf8(nullptr).empty(), "empty input gives an empty text");
    std::wstring longArgument(40000, L'x');
    check(win32::utf8(longArgument.c_str()).size() == 32767, "at most 32,767 units are converted");

    std::printf("%s\n", failures == 0 ? "all checks passed" : "checks failed");
    return failures == 0 ? 0 : 1;
}
