#pragma once

#include "core/management_theme.h"

class QWidget;

// Puts a theme on a widget and everything inside it: palette and style sheet,
// sized for the current interface size.
void applyTheme(QWidget* widget, const Theme& theme);
