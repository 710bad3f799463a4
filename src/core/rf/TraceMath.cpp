// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/TraceMath.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// The memory's value at f, or NaN.
std::complex<double> memoryAt(const DatapointList &memory, int64_t f) {
    const std::complex<double> missing(std::nan(""), std::nan(""));
    if (memory.empty() || f < memory.front().freq || f > memory.back().freq)
        return missing;
    // Binary search, so memory must be in ascending frequency order; the range check above ensures
    // that hi is a real point.
    const auto hi = std::lower_bound(memory.begin(), memory.end(), f,
                                     [](const Datapoint &p, int64_t v) { return p.freq < v; });
    if (hi->freq == f)
        return hi->finite() ? hi->z() : missing;
    // Not before the first point: f is above the first frequency here, as an equal one has
    // returned.
    const auto lo = hi - 1;
    if (!lo->finite() || !hi->finite())
        return missing;
    // f = 15 between 10 and 20 gives t = 0.5, the midpoint of both complex values.
    const double t = double(f - lo->freq) / double(hi->freq - lo->freq);
    return lo->z() + (hi->z() - lo->z()) * t;
}

} // namespace

DatapointList trace_math(const DatapointList &sweep, const DatapointList &memory,
                         TraceOperation operation) {
    DatapointList out;
    out.reserve(sweep.size());
    for (const Datapoint &p : sweep) {
        const std::complex<double> m = memoryAt(memory, p.freq);
        std::complex<double> v(std::nan(""), std::nan(""));
        if (p.finite() && std::isfinite(m.real()) && std::isfinite(m.imag())) {
            if (operation == TraceOperation::Difference)
                v = p.z() - m;
            else if (m != std::complex<double>(0, 0))
                v = p.z() / m;
        }
        // A quotient by a tiny memory value can overflow; any non-finite part makes both parts
        // NaN, so the point is wholly missing.
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
            v = {std::nan(""), std::nan("")};
        out.emplace_back(p.freq, v.real(), v.imag());
    }
    return out;
}
