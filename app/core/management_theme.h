#pragma once

#include "core/tonal_palette.h"

#include <QPalette>
#include <QString>

// A complete look: the colour scheme plus the component settings that the
// palette alone cannot carry. Widgets get it as a QPalette and one style sheet.
struct Theme {
    QString name;         // "standard", "gray", "dark", or "app-light"/"app-dark"
    ColorScheme colors;
    QColor background;    // page background
    QColor appBarBackground;
    QColor appBarForeground;
    QColor inputFill;
    QColor inputBorder;
    QColor navigationBackground;
    QColor navigationIndicator;
    int cardRadius = 14;
    int inputRadius = 10;
    int buttonRadius = 10;
    int appBarHeight = 56;
    int tableHeadingHeight = 44;
    int tableRowMinHeight = 46;
    int tableRowMaxHeight = 68;
    int buttonMinWidth = 0;
    int buttonMinHeight = 0;
    bool appBarBorder = true;  // 1-pixel bottom border in the outline-variant colour
};

// The theme names a user can choose, in the order the settings screen shows them.
inline constexpr const char* kThemeNames[] = {"standard", "gray", "dark"};

// The look of everything inside the root screen and its dialogs.
// Any name other than "gray" or "dark" gives "standard".
Theme managementTheme(const QString& name);

// The application-wide look underneath the root screen.
Theme appTheme(bool dark);

QPalette themePalette(const Theme& theme);

// One style sheet for a root widget and everything in it. `interfaceSize` is the
// interface size in percent; every size in the sheet scales with it.
QString themeStyleSheet(const Theme& theme, int interfaceSize);

// The normal text size in pixels at interface size 100.
inline constexpr int kBaseTextPixels = 14;
