// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>

// The whole application's colours for the dark mode: a dark palette in which every text role
// is light, and the way back to the palette the application started with.
namespace app_palette {

QPalette darkPalette();
// Dark: the dark palette for every window; light: the palette the application started with.
void apply(bool dark);
bool isDark();

} // namespace app_palette
