#pragma once

// The program's version, shown in the window title, the banner and the about window.
namespace about {
inline constexpr const char *version = "0.2.2-1";
}
