// SPDX-License-Identifier: GPL-3.0-or-later
// Any text handed to the Touchstone reader must neither crash nor hang it, and a successful read
// leaves every list in ascending frequency order, none longer than S11.
#include "FuzzTargets.h"

#include "core/touchstone/Touchstone.h"

#include <algorithm>
#include <string_view>

int fuzz_touchstone(const uint8_t *data, size_t size) {
    fuzz_quiet();
    Touchstone ts(QStringLiteral("fuzz.s2p"));
    const bool ok = ts.loads(std::string_view(reinterpret_cast<const char *>(data), size));
    const size_t n = ts.s11data().size();
    for (const DatapointList &list : ts.sdata) {
        fuzz_check(list.size() <= n, "a list longer than S11");
        if (ok)
            fuzz_check(std::is_sorted(list.begin(), list.end(),
                                      [](auto &a, auto &b) { return a.freq < b.freq; }),
                       "a list read successfully is not in ascending frequency order");
    }
    return 0;
}
