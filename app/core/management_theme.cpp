/*
 * Builds the two families of themes and turns a finished theme into what Qt draws with. A theme
 * starts as a colour scheme generated from a seed, then chosen roles are overwritten with fixed
 * colours and the remaining fields are derived from the result. themePalette() and
 * themeStyleSheet() only read that theme, so a colour changed in a builder reaches both. The style
 * sheet is a text template filled in stages (fragments, colours, then sizes), and the order of
 * these stages matters because earlier ones insert tokens for later ones.
 */
#include "core/management_theme.h"

#include <QRegularExpression>

#include <utility>

#include <cmath>

namespace {

// Seeds written as 0xAARRGGBB. They drive the generated roles; the light themes set their primary
// colour separately, so changing a seed alone leaves that colour as it was.
constexpr QRgb kAppSeed = 0xFF075344;
constexpr QRgb kManagementSeed = 0xFF14644E;

// Goes through fromRgba because the QColor constructor taking a QRgb ignores the alpha byte.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// The #rrggbb form has no place for transparency, so translucent colours take the rgba() form,
// with alpha as a number from 0 to 255: an alpha of 0.38 is written as 97.
QString css(const QColor& c) {
    if (c.alpha() == 255) {
        return c.name(QColor::HexRgb);
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

Theme managementTheme(const QString& name) {
    const QString known = (name == QLatin1String("gray") || name == QLatin1String("dark"))
                              ? name
                              : QStringLiteral("standard");
    const bool dark = known == QLatin1String("dark");
    Theme t;
    t.name = known;
    // Must come before the overrides: it fills the whole scheme, and roles not assigned below,
    // such as error and inverseSurface, keep their generated values.
    t.colors = schemeFromSeed(kManagementSeed, dark);
    // A reference into the theme, so the assignments below change t itself.
    ColorScheme& c = t.colors;
    if (dark) {
        c.primary = argb(0xFF91DBBE);
        c.onPrimary = argb(0xFF103B2D);
        c.surface = argb(0xFF22292B);
        c.surfaceContainerLow = argb(0xFF272F31);
        c.onSurface = argb(0xFFE5EDEB);
        c.onSurfaceVariant = argb(0xFFB5C6C2);
        c.secondaryContainer = argb(0xFF254237);
        c.onSecondaryContainer = argb(0xFFC2ECDC);
        c.outline = argb(0xFF687D76);
        c.outlineVariant = argb(0xFF3D4E49);
        t.background = argb(0xFF181E20);
    } else {
        c.primary = argb(0xFF125E49);
        c.onPrimary = QColor(Qt::white);
        c.surface = QColor(Qt::white);
        c.surfaceContainerLow = argb(0xFFF6F9F8);
        c.onSurface = argb(0xFF192B29);
        c.onSurfaceVariant = argb(0xFF4C615D);
        c.secondaryContainer = argb(0xFFE4F2EB);
        c.onSecondaryContainer = argb(0xFF155540);
        c.outline = argb(0xFF81948E);
        c.outlineVariant = argb(0xFFD6E1DD);
        t.background = known == QLatin1String("gray") ? argb(0xFFE7ECEE) : argb(0xFFF1F5F4);
    }
    // Derived after the branch on purpose: read any earlier, these would copy the generated
    // surface and outline colours instead of the fixed ones.
    t.appBarBackground = c.surface;
    t.appBarForeground = c.onSurface;
    t.inputFill = c.surface;
    t.inputBorder = c.outlineVariant;
    t.navigationBackground = c.surface;
    t.navigationIndicator = c.secondaryContainer;
    t.cardRadius = 14;
    t.inputRadius = 10;
    t.buttonRadius = 10;
    t.appBarBorder = true;
    return t;
}

// The dark variant uses the generated scheme untouched and only maps its roles to the theme's
// fields. The light variant fixes primary and surface and gives the fields colours of their own.
Theme appTheme(bool dark) {
    Theme t;
    t.name = dark ? QStringLiteral("app-dark") : QStringLiteral("app-light");
    t.colors = schemeFromSeed(kAppSeed, dark);
    ColorScheme& c = t.colors;
    if (dark) {
        t.background = c.surface;
        t.appBarForeground = c.onSurface;
        t.inputFill = c.surfaceContainer;
        t.inputBorder = c.outline;
        t.navigationBackground = c.surfaceContainer;
        t.navigationIndicator = c.secondaryContainer;
    } else {
        c.primary = argb(0xFF075344);
        // The same colour as the page background, so in this theme a card is told from the page
        // only by its outline.
        c.surface = argb(0xFFFFF9EF);
        t.background = argb(0xFFFFF9EF);
        t.appBarForeground = argb(0xFF075344);
        t.inputFill = QColor(Qt::white);
        t.inputBorder = argb(0xFFE2DFD4);
        t.navigationBackground = QColor(Qt::white);
        t.navigationIndicator = argb(0xFFE7EFE7);
    }
    // Taken after both branches have set the background. With the border switched off below, the
    // bar and the page read as one area.
    t.appBarBackground = t.background;
    t.cardRadius = 12;
    t.inputRadius = 16;
    t.buttonRadius = 16;
    t.buttonMinWidth = 48;
    t.buttonMinHeight = 46;
    t.appBarBorder = false;
    return t;
}

// Gives the same colours as the style sheet to whatever Qt paints from the palette. Active and
// Inactive are filled alike, so a window does not change its look when it loses focus; Disabled is
// set separately afterwards.
QPalette themePalette(const Theme& theme) {
    const ColorScheme& c = theme.colors;
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, theme.background);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, theme.inputFill);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerLow);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surface);
        // Buttons here are primary text on the surface colour, unlike the style sheet's default
        // QPushButton, which is filled with primary and lettered in onPrimary.
        p.setColor(group, QPalette::ButtonText, c.primary);
        p.setColor(group, QPalette::BrightText, c.error);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.onInverseSurface);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.tertiary);
        p.setColor(group, QPalette::Light, c.surfaceContainerLowest);
        p.setColor(group, QPalette::Midlight, c.surfaceContainerHigh);
        p.setColor(group, QPalette::Mid, c.outlineVariant);
        p.setColor(group, QPalette::Dark, c.outline);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    QColor disabledText = c.onSurface;
    // The same 38 % opacity the style sheet uses for disabled text; change both together to keep
    // them matching.
    disabledText.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, QPalette::Window, theme.background);
    p.setColor(QPalette::Disabled, QPalette::Base, theme.inputFill);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surface);
    // The loop above wrote only to the Active and Inactive groups, so each text role needs its
    // faded colour set here.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::PlaceholderText, QPalette::HighlightedText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    // A neutral selection colour, so that selected text in a disabled field does not stand out in
    // primary.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.outlineVariant);
    return p;
}

// Takes the interface size as a percentage (100 is normal) and returns the complete sheet. Borders
// and dividers written as plain 1px or 2px are not size tokens and keep their width at every
// interface size.
QString themeStyleSheet(const Theme& theme, int interfaceSize) {
    const ColorScheme& c = theme.colors;
    QColor disabledFill = c.onSurface;
    // Opacity is set on copies, leaving the theme's own colours opaque. These three shades follow
    // onSurface and primary, so they need no entry in the theme.
    disabledFill.setAlphaF(0.12f);
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    QColor hover = c.primary;
    hover.setAlphaF(0.08f);

    // Colours are named by @name@; sizes are written as #N# in pixels at interface
    // size 100 and scaled below, so every size follows the interface size.
    QString sheet = QStringLiteral(R"(
QWidget { font-size: #14#; color: @onSurface@; }
QWidget#pageRoot, QDialog { background: @background@; color: @onSurface@; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget { background: transparent; }
QLabel[role="headlineSmall"] { font-size: #24#; font-weight: 700; }
QLabel[role="titleLarge"] { font-size: #22#; font-weight: 700; }
QLabel[role="titleMedium"] { font-size: #16#; font-weight: 600; }
QLabel[role="label"] { font-size: #12#; color: @onSurfaceVariant@; }
QLabel[role="message"] { color: @onSurfaceVariant@; }
QLabel[role="error"] { color: @error@; }
QFrame#appBar { background: @appBar@; min-height: #APPBAR#; max-height: #APPBAR#; border: none; @appBarBorder@ }
QFrame#appBar QLabel { color: @appBarText@; }
QLabel#appBarTitle { font-size: #22#; font-weight: 700; }
QFrame#drawer, QFrame#navigation { background: @navigation@; }
QFrame[role="divider"] { background: @outlineVariant@; border: none; min-height: 1px; max-height: 1px; }
QFrame[role="card"] { background: @surface@; border: 1px solid @outlineVariant@; border-radius: #CARD#; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QComboBox { background: @inputFill@; color: @onSurface@; border: 1px solid @inputBorder@; border-radius: #INPUT#; padding: #6# #10#; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus, QTimeEdit:focus, QComboBox:focus { border: 2px solid @primary@; }
QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: @disabledText@; }
QPushButton { background: @primary@; color: @onPrimary@; border: none; border-radius: #BUTTON#; padding: #8# #16#; font-weight: 600; @buttonMinimum@ }
QPushButton:disabled { background: @disabledFill@; color: @disabledText@; }
QPushButton[variant="outlined"] { background: transparent; color: @primary@; border: 1px solid @outlineVariant@; }
QPushButton[variant="tonal"] { background: @secondaryContainer@; color: @onSecondaryContainer@; }
QPushButton[variant="tonal"]:disabled { background: @disabledFill@; color: @disabledText@; }
QPushButton[variant="text"], QToolButton { background: transparent; color: @primary@; border: none; }
QPushButton[variant="outlined"]:hover, QPushButton[variant="text"]:hover, QToolButton:hover { background: @hover@; }
QPushButton[variant="outlined"]:disabled, QPushButton[variant="text"]:disabled, QToolButton:disabled { background: transparent; color: @disabledText@; }
QTableView { background: @surface@; color: @onSurface@; gridline-color: @outlineVariant@; border: none; selection-background-color: @secondaryContainer@; selection-color: @onSecondaryContainer@; }
QHeaderView::section { background: @surfaceContainerLow@; color: @onSurfaceVariant@; font-weight: 700; font-size: #12#; min-height: #HEADING#; border: none; border-bottom: 1px solid @outlineVariant@; padding: 0 #8#; }
QComboBox::drop-down { border: none; width: #24#; }
QComboBox::down-arrow { image: url(@arrowDown@); width: #12#; height: #12#; }
QScrollBar:vertical { background: transparent; width: #10#; margin: 0; border: none; }
QScrollBar:horizontal { background: transparent; height: #10#; margin: 0; border: none; }
QScrollBar::handle:vertical { background: @outlineVariant@; border-radius: #4#; min-height: #24#; margin: #2#; }
QScrollBar::handle:horizontal { background: @outlineVariant@; border-radius: #4#; min-width: #24#; margin: #2#; }
QScrollBar::handle:hover { background: @outline@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QProgressBar { background: @secondaryContainer@; border: none; max-height: #4#; }
QProgressBar::chunk { background: @primary@; }
QFrame#noticeBar { background: @inverseSurface@; border-radius: #8#; }
QFrame#noticeBar QLabel { color: @onInverseSurface@; }
QToolTip { background: @inverseSurface@; color: @onInverseSurface@; border: none; padding: #4#; }
)");

    // A minimum of zero or less leaves its rule out. A width of 48 yields "min-width: #48#; ",
    // still a size token, so it is scaled with the others below.
    const QString buttonMinimum =
        (theme.buttonMinWidth > 0 ? QStringLiteral("min-width: #%1#; ").arg(theme.buttonMinWidth)
                                  : QString()) +
        (theme.buttonMinHeight > 0 ? QStringLiteral("min-height: #%1#; ").arg(theme.buttonMinHeight)
                                   : QString());
    // Replacement texts may hold tokens themselves: the app bar border brings in @outlineVariant@
    // and the radii become #N#. This table must therefore be applied before the colours and the
    // scaling.
    const std::pair<const char*, QString> parts[] = {
        {"@appBarBorder@", theme.appBarBorder ? QStringLiteral("border-bottom: 1px solid @outlineVariant@;")
                                              : QString()},
        {"@buttonMinimum@", buttonMinimum},
        {"#APPBAR#", QStringLiteral("#%1#").arg(theme.appBarHeight)},
        {"#CARD#", QStringLiteral("#%1#").arg(theme.cardRadius)},
        {"#INPUT#", QStringLiteral("#%1#").arg(theme.inputRadius)},
        {"#BUTTON#", QStringLiteral("#%1#").arg(theme.buttonRadius)},
        {"#HEADING#", QStringLiteral("#%1#").arg(theme.tableHeadingHeight)},
    };
    for (const auto& [token, text] : parts) {
        sheet.replace(QLatin1String(token), text);
    }
    // The drop-down arrow ships with the module as a resource.
    sheet.replace(QLatin1String("@arrowDown@"), c.dark ? QStringLiteral(":/sadorik/arrow-down-dark.png")
                                                       : QStringLiteral(":/sadorik/arrow-down.png"));
    // The closing @ is part of each token, so @surface@ cannot match inside @surfaceContainerLow@
    // and the order of entries is free. A new colour name in the template needs an entry here, or
    // its token stays in the sheet as text.
    const std::pair<const char*, QColor> colours[] = {
        {"@background@", theme.background},
        {"@appBar@", theme.appBarBackground},
        {"@appBarText@", theme.appBarForeground},
        {"@navigation@", theme.navigationBackground},
        {"@inputFill@", theme.inputFill},
        {"@inputBorder@", theme.inputBorder},
        {"@primary@", c.primary},
        {"@onPrimary@", c.onPrimary},
        {"@secondaryContainer@", c.secondaryContainer},
        {"@onSecondaryContainer@", c.onSecondaryContainer},
        {"@surface@", c.surface},
        {"@surfaceContainerLow@", c.surfaceContainerLow},
        {"@onSurface@", c.onSurface},
        {"@onSurfaceVariant@", c.onSurfaceVariant},
        {"@outlineVariant@", c.outlineVariant},
        {"@outline@", c.outline},
        {"@error@", c.error},
        {"@inverseSurface@", c.inverseSurface},
        {"@onInverseSurface@", c.onInverseSurface},
        {"@disabledFill@", disabledFill},
        {"@disabledText@", disabledText},
        {"@hover@", hover},
    };
    for (const auto& [token, colour] : colours) {
        sheet.replace(QLatin1String(token), css(colour));
    }

    // #N# → N pixels times the interface size.
    static const QRegularExpression size(QStringLiteral("#(\\d+)#"));
    // Built as a second string, since the matches hold positions in sheet, which must not shift
    // while they are being read.
    QString scaled;
    scaled.reserve(sheet.size());
    qsizetype last = 0;
    // Copies the text between matches unchanged and replaces each match. A colour made only of
    // digits, such as #254237, is left alone because no # follows its digits.
    for (auto it = size.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        scaled += QStringView(sheet).mid(last, m.capturedStart() - last);
        // #14# at size 125 is 17.5 and rounds to 18px; at size 85 it is 11.9 and gives 12px.
        // Rounding is per token, so proportions may differ by a pixel between sizes.
        const double pixels = m.captured(1).toDouble() * interfaceSize / 100.0;
        scaled += QString::number(static_cast<int>(std::lround(pixels))) + QStringLiteral("px");
        last = m.capturedEnd();
    }
    // The rest after the last size token; without it the sheet would lose its final rules'
    // endings.
    scaled += QStringView(sheet).mid(last);
    return scaled.trimmed();
}
