// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// Filter analyses of an S21 sweep: the pass-band level, the -3, -6 and -60 dB points and the
// roll-off of each edge, and for the band analyses the centre, the bandwidths and Q. Pure: the
// result says what the panel shows and where the markers go; the caller applies it.

enum class FilterKind { LowPass, HighPass, BandPass, BandStop };

// Where a crossing of a level is put: between the two points around it, on a monotone cubic
// through the gains in dB (the default), or on the first point past it.
enum class CrossingRule { BetweenPoints, NearestPoint };

// One marker to move: `marker` is the index in the marker list (0 for marker 1).
struct MarkerMove {
    int marker = 0;
    int64_t freqHz = 0;
};

constexpr double kNotFound = std::numeric_limits<double>::quiet_NaN();

// The labels of one filter edge, and their values (NaN where the label is empty or "Not
// calculated").
struct FilterSide {
    QString cutoff;        // "9.00000MHz (-3.1 dB)"
    QString point6;        // -6 dB point
    QString point60;       // -60 dB point, possibly "(derived)" or "Not calculated"
    QString rolloffOctave; // "10.0 dB / octave"
    QString rolloffDecade; // "33.219 dB / decade"
    double cutoffHz = kNotFound;
    double cutoffDb = kNotFound; // relative to the pass-band level
    double point6Hz = kNotFound;
    double point60Hz = kNotFound;
    bool point60Derived = false; // extrapolated from the -10 and -20 dB points
    double rolloffDbPerOctave = kNotFound;
    double rolloffDbPerDecade = kNotFound;
};

struct FilterResult {
    QString result; // the "Result:" label
    // Band analyses only.
    QString centerFrequency;
    QString bandwidth3;
    QString qualityFactor;
    QString bandwidth6;
    // The same as numbers (NaN when not found); `levelDb` is the pass-band gain the edges are
    // measured from.
    double levelDb = kNotFound;
    double centerHz = kNotFound;
    double bandwidth3Hz = kNotFound;
    double q = kNotFound;
    double bandwidth6Hz = kNotFound;
    FilterSide side;  // low and high pass: the one edge
    FilterSide lower; // band analyses
    FilterSide upper;
    // Markers to move, in the order the analysis moves them; only markers that exist.
    std::vector<MarkerMove> moves;
    // False when a search step stopped the analysis (the result names the step).
    bool complete = false;
};

// Runs one analysis on `s21`. `s11` only gives the sweep's point count; `marker1Location` is
// marker 1's index in the sweep (-1 when it is not placed); `markerNames` are the markers that
// exist, in order. Moves of markers beyond the list are dropped and named in the result.
// Frequencies, bandwidths, Q and roll-off follow `rule`; markers always go to sweep points (the
// point nearest the crossing).
FilterResult analyseFilter(FilterKind kind, const DatapointList &s11, const DatapointList &s21,
                           int marker1Location, const QStringList &markerNames,
                           CrossingRule rule = CrossingRule::BetweenPoints);

// Roll-off between two points of `s21` in dB per octave and per decade; (0, 0) for one point.
// Two points of the same frequency give infinite values.
std::pair<double, double> calculateRolloff(const DatapointList &s21, int location1, int location2);

// The value rounded to `places` decimals (ties to even), shortest text with at least one
// decimal: -3.0, -3.4, 12.35.
QString places_text(double value, int places);

// The rows of a filter panel below its title and instruction, in order, as (label, value):
// "Result:", then per kind the band rows, "Lower side:" / "Upper side:" headings (empty
// value) and each edge's five rows. Empty spacer rows of the panel are left out.
std::vector<std::pair<QString, QString>> filterRows(FilterKind kind, const FilterResult &r);

// Panel titles: "Low pass filter analysis", ...
QString filterTitle(FilterKind kind);
