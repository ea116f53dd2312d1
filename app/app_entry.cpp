/*
 * Refuses to start unless a widget and a QApplication are present, then starts the module with a
 * factory that builds AppComposition; success becomes 0 and failure 1.
 */
#include "app_entry.h"

#include "composition.h"
#include "core/ui/sadorik.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

SADORIK_APP_EXPORT int sadorik_app_main(void* window, int argc, const char* const* argv) {
    // The arguments are accepted and not used.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    // The pointer must have been a QWidget* when it became void*, since nothing can check the type
    // here.
    auto* host = static_cast<QWidget*>(window);
    // A plain QCoreApplication fails this test too, as widgets need the full QApplication.
    if (host == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fputs("sadorik: the application module needs a QApplication and a window\n", stderr);
        return 1;
    }
    return Sadorik::start(host, [](OwnerMobile& root) -> std::unique_ptr<RootComposition> {
               return std::make_unique<AppComposition>(root);
           })
               ? 0
               : 1;
}
