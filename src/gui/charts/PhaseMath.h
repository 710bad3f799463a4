// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <vector>

// Phase unwrapping and group delay for the phase and group delay charts.

// Unwraps phases in radians: a jump of more than pi between neighbours is taken as a wrap and
// removed by adding multiples of 2 pi (a jump of exactly pi upwards stays). Empty stays empty.
std::vector<double> unwrapPhases(const std::vector<double> &radians);
// What unwrapping adds to the offset at a step of `d` radians between neighbours: 0 below pi,
// else the multiple of 2 pi that brings the step within (-pi, pi].
double unwrapOffset(double d);
// The unwrapped phase of every point, in degrees.
std::vector<double> unwrappedDegrees(const DatapointList &points);
// Group delay in nanoseconds of every point from its unwrapped phase: central differences, the
// ends one-sided; 0 where the frequency does not change. Halved for a transmission
// (non-reflective) measurement, whose phase runs the path once.
std::vector<double> groupDelays(const DatapointList &points, bool reflective);
// The same for points [from, to) only, from the unwrapped phases `phi` in degrees (`delays`
// takes the list's length).
void groupDelaysIn(const DatapointList &points, const std::vector<double> &phi, bool reflective,
                   size_t from, size_t to, std::vector<double> &delays);
