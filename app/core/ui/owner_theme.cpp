/*
 * Themes a widget with the interface size read at the call; a later size change needs another
 * call.
 */
#include "core/ui/owner_theme.h"

#include "core/interface_size.h"

#include <QWidget>

void applyTheme(QWidget* widget, const Theme& theme) {
    widget->setPalette(themePalette(theme));
    widget->setAutoFillBackground(true);
    widget->setStyleSheet(themeStyleSheet(theme, interfaceSize().value()));
}
