// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// Colours that stay visible on the background they are drawn on: the contrast ratio of
// relative luminances ((L1 + 0.05) / (L2 + 0.05)), as accessibility guides define it.
namespace contrast {

// Relative luminance of the opaque colour (0 black to 1 white).
double luminance(const QColor &color);
// Contrast ratio of `color` laid over `background` (alpha blended) against that background;
// from 1 (invisible) to 21.
double ratio(const QColor &color, const QColor &background);
// `color` itself when it already has `minimum` contrast on `background`; otherwise the nearest
// opaque mix of it with white (dark background) or black (light background) that has.
QColor readable(const QColor &color, const QColor &background, double minimum = 3.0);

} // namespace contrast
