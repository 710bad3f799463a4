// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/Contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {
namespace {
// Measures the contrast between two colours and, where it is too low, mixes the colour towards
// white or black until it suffices. Channels are converted from sRGB to linear light before
// luminance weights them, and translucent colours are flattened onto the background before any
// ratio is taken.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor over(const QColor &color, const QColor &background) {
    const double a = color.alphaF();
    const auto mix = [a](double top, double bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(mix(color.redF(), background.redF()),
                            mix(color.greenF(), background.greenF()),
                            mix(color.blueF(), background.blueF()));
}

// The larger luminance goes on top, so the order of the arguments does not matter.
double ratioOfOpaque(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

double luminance(const QColor &color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

double ratio(const QColor &color, const QColor &background) {
    return ratioOfOpaque(over(color, background), background);
}

QColor readable(const QColor &color, const QColor &background, double minimum) {
    // An invalid colour, or one with enough contrast, is returned as it came, alpha included.
    if (!color.isValid() || !background.isValid() || ratio(color, background) >= minimum)
        return color;
    const QColor base = over(color, background);
    // Towards the pole farther from the background: it always reaches 3:1 (at least 4.58).
    const bool lighten = luminance(background) < 0.18;
    const double target = lighten ? 1.0 : 0.0;
    QColor mixed = base;
    // Steps of 5 % stop at the first sufficient mix. Step 20 is the pure pole, which is returned
    // even if minimum is higher than it can reach.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        mixed = QColor::fromRgbF(base.redF() + (target - base.redF()) * t,
                                 base.greenF() + (target - base.greenF()) * t,
                                 base.blueF() + (target - base.blueF()) * t);
        if (ratioOfOpaque(mixed, background) >= minimum)
            break;
    }
    return mixed;
}

} // namespace contrast
