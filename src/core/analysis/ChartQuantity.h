// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>
#include <QStringList>

#include <vector>

// The one value a single-trace frequency chart draws for each point, found by the chart's name
// as the chart grid lists it, in the unit of the chart's axis (dB, degrees, ohms, farads,
// henries, or none). Limit lines, marker searches and the command-line check read sweeps
// through it, so they judge what the chart shows.
struct ChartQuantity {
    QString chart;
    QString unit;      // empty for a plain ratio
    bool transmission; // reads the S21 list, else S11
    double (*value)(const Datapoint &point);
};

const std::vector<ChartQuantity> &chart_quantities();
// The quantity of that chart, or nullptr for a chart without one value per point (Smith,
// polar, R+jX, real/imaginary, group delay, the combined chart, TDR).
const ChartQuantity *find_chart_quantity(const QString &chart);
QStringList chart_quantity_names();

// The chart's value at every point of the list it reads; NaN for a missing point.
std::vector<double> chart_values(const ChartQuantity &quantity, const DatapointList &s11,
                                 const DatapointList &s21);
const DatapointList &chart_points(const ChartQuantity &quantity, const DatapointList &s11,
                                  const DatapointList &s21);
