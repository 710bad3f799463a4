// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// True in a build with AddressSanitizer: its quarantine of freed memory, redzones and shadow
// make resident-memory figures measure the sanitizer, so memory bounds are checked only in the
// normal build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
