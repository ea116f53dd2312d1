#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The program's icon set: the Material Icons font (Debian's
// fonts-material-design-icons-iconfont). Icons are named as in that set
// ("dashboard", "lock", "calendar_month", …) and drawn from the font's glyphs
// at the size asked for, so they stay sharp at every interface size and
// screen scale.
namespace material_icons {

// The font file, looked for in "data/" beside the program (where the build
// puts it), beside the program, and in the system's font folder.
inline constexpr const char* kFontFile = "MaterialIcons-Regular.ttf";

// The font's family once loaded; empty when the font could not be found.
QString fontFamily();

// The glyph of an icon name; a null character for a name outside the set.
QChar glyph(const QString& name);

// The icon of that name drawn in `color`; its disabled form is the same glyph
// at 38 % opacity. Null when the name is unknown or the font is missing.
QIcon icon(const QString& name, const QColor& color);

} // namespace material_icons
