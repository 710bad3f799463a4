// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/PeakSearch.h"

#include "core/analysis/FilterAnalysis.h"
#include "core/rf/RFTools.h"

#include <cmath>
#include <vector>

// Copies the chosen quantity of every point into one list, then finds its highest or lowest entry
// in a single pass. An empty list, or one holding only NaN, returns the default result with found
// false, so callers check that first.
PeakResult peakSearch(const DatapointList &s11, const DatapointList &s21, PeakSource source,
                      bool highest) {
    const DatapointList &list = source == PeakSource::Gain ? s21 : s11;
    PeakResult r;
    if (list.empty())
        return r;
    std::vector<double> values;
    values.reserve(list.size());
    for (const Datapoint &p : list) {
        switch (source) {
        case PeakSource::Vswr:
            values.push_back(p.vswr());
            break;
        case PeakSource::Resistance:
            values.push_back(p.impedance().real());
            break;
        case PeakSource::Reactance:
            values.push_back(p.impedance().imag());
            break;
        case PeakSource::Gain:
            values.push_back(p.gain());
            break;
        }
    }
    // Points that are not numbers are missing: they never win.
    size_t best = 0;
    // The scan must start on a number: no comparison with NaN is true, so a NaN start would never
    // be replaced. For NaN, 3, 5 it starts at index 1.
    while (best < values.size() && std::isnan(values[best]))
        ++best;
    if (best == values.size())
        return r;
    // Strict comparisons keep the first of equal extremes and pass over later NaNs.
    for (size_t i = best + 1; i < values.size(); ++i)
        if (highest ? values[i] > values[best] : values[i] < values[best])
            best = i;

    r.found = true;
    r.index = int(best);
    r.value = values[best];
    // The S21 list may be longer than the S11 list (a loaded file): then its own frequency.
    r.freqHz = best < s11.size() ? s11[best].freq : list[best].freq;
    r.frequencyText = RFTools::formatFrequency(double(r.freqHz));
    // Indexed by the enumerator's number, so the order must match PeakSource.
    static const char *const suffixes[] = {"", " \u2126", " \u2126", " dB"};
    r.valueText = places_text(r.value, 3) + QString::fromUtf8(suffixes[int(source)]);
    return r;
}
