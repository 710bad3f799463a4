// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/PhaseMath.h"

#include <cmath>

// Turns wrapped phases into a continuous curve and derives group delay from its slope.
// unwrapPhases walks the list once, adding up the corrections unwrapOffset gives for each step;
// unwrappedDegrees feeds it the points' phases, and groupDelaysIn differentiates the result, for a
// whole list or a part of it.
double unwrapOffset(double d) {
    if (!(std::abs(d) >= M_PI))
        return 0.0;
    const double twoPi = 2 * M_PI;
    // fmod keeps the sign of its dividend, hence the shift below. A step of -3.5 gives -0.358,
    // then 5.925, then 2.783, so the offset returned is 2π.
    double m = std::fmod(d + M_PI, twoPi);
    if (m < 0)
        m += twoPi;
    m -= M_PI;
    if (m == -M_PI && d > 0)
        m = M_PI;
    return m - d;
}

std::vector<double> unwrapPhases(const std::vector<double> &p) {
    std::vector<double> u(p.size());
    if (p.empty())
        return u;
    double correction = 0;
    u[0] = p[0];
    // A missing phase (NaN) stays missing; the next one unwraps against the last known one.
    double previous = p[0];
    for (size_t k = 1; k < p.size(); ++k) {
        if (std::isnan(p[k])) {
            u[k] = p[k];
            continue;
        }
        // Reached only when the list starts with missing phases, so the correction is still 0.
        if (std::isnan(previous)) {
            previous = p[k];
            u[k] = p[k] + correction;
            continue;
        }
        const double d = p[k] - previous;
        // Steps are taken between raw phases; the corrections live in the running sum alone.
        previous = p[k];
        correction += unwrapOffset(d);
        u[k] = p[k] + correction;
    }
    return u;
}

std::vector<double> unwrappedDegrees(const DatapointList &points) {
    std::vector<double> phases;
    phases.reserve(points.size());
    for (const Datapoint &p : points)
        phases.push_back(p.phase());
    std::vector<double> u = unwrapPhases(phases);
    for (double &v : u)
        v *= 180.0 / M_PI;
    return u;
}

std::vector<double> groupDelays(const DatapointList &points, bool reflective) {
    std::vector<double> delays(points.size(), 0.0);
    if (points.size() < 2)
        return delays;
    groupDelaysIn(points, unwrappedDegrees(points), reflective, 0, points.size(), delays);
    return delays;
}

void groupDelaysIn(const DatapointList &points, const std::vector<double> &phi, bool reflective,
                   size_t from, size_t to, std::vector<double> &delays) {
    const size_t n = points.size();
    // Entries outside [from, to) keep their values.
    delays.resize(n, 0.0);
    if (n < 2) {
        std::fill(delays.begin(), delays.end(), 0.0);
        return;
    }
    for (size_t i = from; i < std::min(to, n); ++i) {
        // Each delay reads both neighbours, so a changed phase at i also affects the delays at i -
        // 1 and i + 1.
        const size_t a = i == 0 ? 0 : i - 1;
        const size_t b = i == n - 1 ? n - 1 : i + 1;
        const double dPhi = phi[b] - phi[a];
        const double dF = double(points[b].freq - points[a].freq);
        // A fall of 3.6 degrees over 1 MHz gives 3.6 / 3.6e8 s, or 10 ns.
        double delay = dF == 0 ? 0.0 : -dPhi / (dF * 360.0) * 1e9;
        if (!reflective)
            delay /= 2;
        delays[i] = delay;
    }
}
