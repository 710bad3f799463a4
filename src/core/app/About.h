// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's version, shown in the window title, the banner and the about window.
// cmake/Packaging.cmake reads version and projectPage from this file for the package and the
// metainfo, so each stays one quoted string on its line.
namespace about {
inline constexpr const char *version = "0.2.2-1";
// The project's web page, linked from the about window and the start banner.
inline constexpr const char *projectPage = "https://vantrel.org/";
// Default of the setting UpdateServer: the update document is "vantrel/latest.json" under it.
inline constexpr const char *updateServer = "https://vantrel.org/";
// Distribution builds (-DVANTREL_UPDATE_CHECKS=OFF) leave updates to the distribution: no
// question at the first start and no check at start; the about window's button stays.
#ifdef VANTREL_NO_AUTOMATIC_UPDATE_CHECKS
inline constexpr bool automaticUpdateChecks = false;
#else
inline constexpr bool automaticUpdateChecks = true;
#endif
} // namespace about
