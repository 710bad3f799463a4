// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/CalibrationFit.h"

#include "core/calibration/Calibration.h"
#include "core/rf/Formatting.h"

#include <algorithm>

namespace {

// The first index at which `other` lies on another frequency than `reference`, or -1.
long first_difference(const DatapointList &reference, const DatapointList &other) {
    // Just the common length is compared: with lists of 3 and 5 points, indices 0 to 2 are
    // checked, and a mere difference in length gives -1.
    const size_t n = std::min(reference.size(), other.size());
    for (size_t i = 0; i < n; ++i)
        if (reference[i].freq != other[i].freq)
            return long(i);
    return -1;
}

// Describes the first differing point of one set, or gives an empty string when none differs. The
// index becomes a 1-based point number for the user, so a difference at index 0 is told as point
// 1.
QString grid_problem(const char *name, const DatapointList &reference, const DatapointList &other) {
    const long i = first_difference(reference, other);
    if (i < 0)
        return {};
    return QStringLiteral("The %1 standard was swept over other frequencies than the short "
                          "(point %2: %3 instead of %4). Standards are paired point by point, "
                          "so the calibration will be wrong.")
        .arg(QLatin1String(name))
        .arg(i + 1)
        .arg(format_frequency(double(other[size_t(i)].freq)),
             format_frequency(double(reference[size_t(i)].freq)));
}

} // namespace

QStringList calibration_fit_problems(const Calibration &calibration, const DatapointList &sweep) {
    QStringList problems;
    // Must come first: the range check below dereferences iterators into the short, which an empty
    // list would not provide.
    if (!calibration.isValid1Port())
        return problems;
    const DatapointList &reference = calibration.s11short;
    // The sets are held by reference, so the lists are not copied. The two-port sets are left out
    // unless both belong to a valid two-port calibration.
    const struct {
        const char *name;
        const DatapointList &set;
        bool check;
    } sets[] = {
        {"open", calibration.s11open, true},
        {"load", calibration.s11load, true},
        {"isolation", calibration.s21isolation, calibration.isValid2Port()},
        {"through", calibration.s21through, calibration.isValid2Port()},
    };
    for (const auto &s : sets) {
        if (!s.check)
            continue;
        const QString problem = grid_problem(s.name, reference, s.set);
        if (!problem.isEmpty())
            problems << problem;
    }

    // Plain names, not a structured binding: clang before C++20 cannot capture those.
    const auto range =
        std::minmax_element(reference.begin(), reference.end(),
                            [](const Datapoint &a, const Datapoint &b) { return a.freq < b.freq; });
    // The extremes are found by scanning, so the short need not be sorted by frequency.
    const auto low = range.first, high = range.second;
    // Both comparisons are strict, so points on the edges count as inside. With a range of 1 to 3
    // MHz, a sweep at 0.5, 1, 3 and 4 MHz has 2 points outside; an empty sweep has 0 and adds no
    // sentence.
    const auto outside = std::count_if(sweep.begin(), sweep.end(), [&](const Datapoint &p) {
        return p.freq < low->freq || p.freq > high->freq;
    });
    if (outside > 0)
        problems << QStringLiteral("%1 of the %2 points of the current sweep lie outside the "
                                   "calibrated range (%3 to %4). They are corrected with the "
                                   "terms of the nearest calibrated point and will be wrong.")
                        .arg(outside)
                        .arg(sweep.size())
                        .arg(format_frequency(double(low->freq)),
                             format_frequency(double(high->freq)));
    return problems;
}
