// libFuzzer target: any text handed to the Touchstone reader must neither crash nor hang it,
// and a successful read must leave every list in ascending frequency order.
#include "app/Logging.h"
#include "touchstone/Touchstone.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = [] {
        vlog::setConsoleLevel(vlog::Level::Critical);
        return true;
    }();
    (void)quiet;

    Touchstone ts(QStringLiteral("fuzz.s2p"));
    const bool ok = ts.loads(std::string_view(reinterpret_cast<const char *>(data), size));
    const size_t n = ts.s11data().size();
    for (const DatapointList &list : ts.sdata) {
        if (list.size() > n)
            std::abort(); // S11 is always the longest list
        if (ok && !std::is_sorted(list.begin(), list.end(), [](auto &a, auto &b) {
                return a.freq < b.freq;
            }))
            std::abort();
    }
    return 0;
}
