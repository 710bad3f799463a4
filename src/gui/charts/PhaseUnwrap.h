// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"

#include <cstddef>
#include <utility>
#include <vector>

// The unwrapped phase of a sweep in degrees (as unwrappedDegrees gives it), kept up to date
// hand-over by hand-over: a change is unwrapped again from its first point, and past its end
// only as far as the 2π offset it leaves differs from the one before. The offsets are kept
// where they change, so unwrapping can resume at any point exactly as a whole pass would.
class PhaseUnwrap {
public:
    // Takes in `points`, of which only `change` differs from the list given last; returns the
    // points whose unwrapped phase changed (whole after a whole change).
    SweepChange update(const DatapointList &points, const SweepChange &change);
    const std::vector<double> &degrees() const { return degrees_; }
    void clear();

private:
    std::vector<double> degrees_;
    // (i, c): from point i on, the offset added to the phase is c (until the next entry).
    std::vector<std::pair<size_t, double>> offsets_;
};
