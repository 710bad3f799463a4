// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/MagnitudeZChart.h"

#include <cmath>

// Reuses the magnitude chart's painting for |Z|, replacing the plotted value and the automatic
// range, and turns off the fixed range that the base constructor turned on.
MagnitudeZChart::MagnitudeZChart(const QString &name_, QWidget *parent)
    : MagnitudeChart(name_, parent) {
    minDisplayValue = ChartNumber::whole(0);
    maxDisplayValue = ChartNumber::whole(100);
    setFixedValues(false);
}

double MagnitudeZChart::magnitude(const Datapoint &p) const { return std::abs(p.impedance()); }

SnappedRange MagnitudeZChart::automaticRange(double minimum, double maximum) const {
    // Crossed extremes are the base class's start values left untouched.
    if (!(minimum <= maximum)) // no finite impedance
        return {ChartNumber::whole(0), ChartNumber::whole(100)};
    return snapOutwardTo10(minimum, maximum);
}
