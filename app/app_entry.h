#pragma once

// The one C entry of the application module. The host calls it once, after it
// created the application object and the (still hidden) main window.
//
//   window  the host's main window (a QWidget*), which the module fills
//   argc    number of entries in argv
//   argv    the command-line arguments without the program path, UTF-8
//
// Answers 0 when the module is running; anything else means start-up failed.

#if defined(_WIN32)
#define SADORIK_APP_EXPORT extern "C" __declspec(dllexport)
#else
#define SADORIK_APP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#define SADORIK_APP_ENTRY_NAME "sadorik_app_main"

using SadorikAppEntry = int (*)(void* window, int argc, const char* const* argv);
