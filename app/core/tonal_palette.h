#pragma once

#include <QColor>

// Material-style tonal colours generated from a seed colour.
//
// A tone is the CIE L* lightness (0 black … 100 white); hue and chroma are
// taken in CIE LCh(ab), a close stand-in for the HCT space that Material's own
// generator uses. Colours outside sRGB are brought in by lowering the chroma.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    static TonalPalette fromColor(const QColor& color);

    QColor tone(int tone) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

// The hue (degrees) and chroma of a colour in CIE LCh(ab), and its L* tone.
struct Lch {
    double lightness = 0;
    double chroma = 0;
    double hue = 0;
};
Lch toLch(const QColor& color);

// The colour roles of a Material 3 scheme.
struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim;
};

// A tonal-spot scheme from a seed colour, light or dark.
ColorScheme schemeFromSeed(QRgb seed, bool dark);
