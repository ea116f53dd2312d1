/*
 * Converts sRGB colours to lightness, chroma and hue and back, and builds a colour scheme from one
 * seed. toLch() goes through linear light, XYZ and Lab; fromLch() runs the same path backwards and
 * can give channels outside 0 to 255. TonalPalette::tone() relies on that to find a chroma that
 * fits, and schemeFromSeed() takes its roles from six such palettes, five of them built on the
 * seed's hue.
 */
#include "core/tonal_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// D65 white point.
constexpr double whiteX = 95.047;
constexpr double whiteY = 100.0;
constexpr double whiteZ = 108.883;

// Undoes the sRGB curve, from 0…255 to 0…1. Channel 10 is 0.039, below the threshold, so it takes
// the straight part and gives about 0.003.
double linearized(double channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Does not clamp, so inGamut() can see an overshoot. Negative input takes the straight part, where
// pow() would give NaN.
double delinearized(double linear) {
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return c * 255.0;
}

// The cube root and the straight line meet at e: both give 6/29, about 0.207.
double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}

// The inverse of labF(). It compares the cube with the same e, so both directions switch branch at
// the same point.
double labInvF(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / k;
}

struct Rgb {
    double r, g, b;
    bool inGamut() const {
        // Half a step is what rounding absorbs: 255.4 still becomes 255, and -0.4 becomes 0.
        constexpr double slack = 0.5;
        return r > -slack && r < 255 + slack && g > -slack && g < 255 + slack && b > -slack &&
               b < 255 + slack;
    }
};

Rgb fromLch(double l, double c, double hDegrees) {
    const double h = hDegrees * std::numbers::pi / 180.0;
    const double a = c * std::cos(h);
    const double bb = c * std::sin(h);
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - bb / 200;
    // Dividing by 100 brings white back to 1, the scale delinearized() expects.
    const double x = labInvF(fx) * whiteX / 100;
    const double y = labInvF(fy) * whiteY / 100;
    const double z = labInvF(fz) * whiteZ / 100;
    const double rl = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double gl = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return {delinearized(rl), delinearized(gl), delinearized(bl)};
}

QColor clamped(const Rgb& rgb) {
    auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    return QColor(channel(rgb.r), channel(rgb.g), channel(rgb.b));
}

} // namespace

Lch toLch(const QColor& color) {
    const double r = linearized(color.red());
    const double g = linearized(color.green());
    const double b = linearized(color.blue());
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) * 100;
    const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) * 100;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) * 100;
    const double fx = labF(x / whiteX);
    const double fy = labF(y / whiteY);
    const double fz = labF(z / whiteZ);
    const double l = 116 * fy - 16;
    const double a = 500 * (fx - fy);
    const double bb = 200 * (fy - fz);
    double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    // atan2() answers -180 to 180 degrees; -90 becomes 270.
    if (hue < 0) {
        hue += 360;
    }
    return {l, std::hypot(a, bb), hue};
}

TonalPalette TonalPalette::fromColor(const QColor& color) {
    const Lch lch = toLch(color);
    return TonalPalette(lch.hue, lch.chroma);
}

QColor TonalPalette::tone(int tone) const {
    // Tones outside the range count as its ends, which are pure black and white whatever the hue
    // and chroma.
    const double l = std::clamp(tone, 0, 100);
    if (l <= 0) {
        return QColor(0, 0, 0);
    }
    if (l >= 100) {
        return QColor(255, 255, 255);
    }
    // Keep the lightness and the hue; lower the chroma until the colour fits sRGB.
    Rgb rgb = fromLch(l, m_chroma, m_hue);
    if (rgb.inGamut()) {
        return clamped(rgb);
    }
    // Halves the range between a chroma that fits (low, starting at grey) and one that does not
    // (high). After 24 rounds a range of 84 is down to about 0.000005, and low is the side to use.
    double low = 0;
    double high = m_chroma;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        if (fromLch(l, mid, m_hue).inGamut()) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return clamped(fromLch(l, low, m_hue));
}

ColorScheme schemeFromSeed(QRgb seed, bool dark) {
    const Lch source = toLch(QColor::fromRgb(seed));
    // The floor of 48 keeps the primary colour vivid for a dull seed: a grey with chroma near 0
    // gets 48. The seed's own lightness is not used.
    const TonalPalette p(source.hue, std::max(source.chroma, 48.0));
    const TonalPalette s(source.hue, 16);
    // Wraps past the full circle: hue 330 gives 30.
    const TonalPalette t(std::fmod(source.hue + 60, 360), 24);
    const TonalPalette n(source.hue, 4);
    const TonalPalette nv(source.hue, 8);
    const TonalPalette e(25, 84);

    ColorScheme c;
    c.dark = dark;
    // Tones of each role, light / dark, as in Material 3.
    auto pick = [dark](const TonalPalette& palette, int light, int darkTone) {
        return palette.tone(dark ? darkTone : light);
    };
    // In the four accent groups a colour and its "on" colour lie at least 60 tones apart in both
    // modes, which keeps text readable. Keep that distance when changing a tone.
    c.primary = pick(p, 40, 80);
    c.onPrimary = pick(p, 100, 20);
    c.primaryContainer = pick(p, 90, 30);
    c.onPrimaryContainer = pick(p, 10, 90);
    c.secondary = pick(s, 40, 80);
    c.onSecondary = pick(s, 100, 20);
    c.secondaryContainer = pick(s, 90, 30);
    c.onSecondaryContainer = pick(s, 10, 90);
    c.tertiary = pick(t, 40, 80);
    c.onTertiary = pick(t, 100, 20);
    c.tertiaryContainer = pick(t, 90, 30);
    c.onTertiaryContainer = pick(t, 10, 90);
    c.error = pick(e, 40, 80);
    c.onError = pick(e, 100, 20);
    c.errorContainer = pick(e, 90, 30);
    c.onErrorContainer = pick(e, 10, 90);
    c.surface = pick(n, 98, 6);
    c.onSurface = pick(n, 10, 90);
    c.surfaceVariant = pick(nv, 90, 30);
    c.onSurfaceVariant = pick(nv, 30, 80);
    c.surfaceContainerLowest = pick(n, 100, 4);
    c.surfaceContainerLow = pick(n, 96, 10);
    c.surfaceContainer = pick(n, 94, 12);
    c.surfaceContainerHigh = pick(n, 92, 17);
    c.surfaceContainerHighest = pick(n, 90, 22);
    c.outline = pick(nv, 50, 60);
    c.outlineVariant = pick(nv, 80, 30);
    c.inverseSurface = pick(n, 20, 90);
    c.onInverseSurface = pick(n, 95, 20);
    // The primary tones swapped, because the inverse surface is dark in the light scheme and light
    // in the dark one.
    c.inversePrimary = pick(p, 80, 40);
    c.shadow = n.tone(0);
    c.scrim = n.tone(0);
    return c;
}
