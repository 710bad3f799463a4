// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

// Trace math against a memory: at each point of the sweep, the memory's value there (a straight
// line between its two points around that frequency; missing outside its range or beside a
// missing point) and the sweep's value less it or over it. A point without a memory value, or
// over a memory value of zero, is missing (NaN) in the result, so charts break their line there.
enum class TraceOperation { Difference, Quotient };

DatapointList trace_math(const DatapointList &sweep, const DatapointList &memory,
                         TraceOperation operation);
