// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/ChartQuantity.h"

#include <cmath>

namespace {
// The table below stores these functions as plain pointers. Each sees one point and not its list,
// so gain, magnitude and phaseDegrees serve both the S11 and the S21 rows.
double gain(const Datapoint &p) { return p.gain(); }
double magnitude(const Datapoint &p) { return std::abs(p.z()); }
double impedanceMagnitude(const Datapoint &p) { return std::abs(p.impedance()); }
// Radians to degrees: a phase of -M_PI / 2 gives -90.
double phaseDegrees(const Datapoint &p) { return p.phase() * 180.0 / M_PI; }
double vswr(const Datapoint &p) { return p.vswr(); }
// A lossless point (-1 from qFactor) has an infinite Q, as the chart draws it.
double quality(const Datapoint &p) {
    const double q = p.qFactor();
    return q < 0 ? INFINITY : q;
}
double capacitance(const Datapoint &p) { return p.capacitiveEquivalent(); }
double inductance(const Datapoint &p) { return p.inductiveEquivalent(); }
} // namespace

const std::vector<ChartQuantity> &chart_quantities() {
    // Built on the first call and never changed afterwards, so pointers and references to its rows
    // stay valid between calls. Row order is also the order of chart_quantity_names().
    static const std::vector<ChartQuantity> table = {
        {QStringLiteral("S11 Return Loss"), QStringLiteral("dB"), false, gain},
        {QStringLiteral("|S11|"), QString(), false, magnitude},
        {QStringLiteral("S11 |Z|"), QStringLiteral("\u03a9"), false, impedanceMagnitude},
        {QStringLiteral("S11 Phase"), QStringLiteral("\u00b0"), false, phaseDegrees},
        {QStringLiteral("S11 VSWR"), QString(), false, vswr},
        {QStringLiteral("S11 Quality Factor"), QString(), false, quality},
        {QStringLiteral("S11 Serial C"), QStringLiteral("F"), false, capacitance},
        {QStringLiteral("S11 Serial L"), QStringLiteral("H"), false, inductance},
        {QStringLiteral("S21 Gain"), QStringLiteral("dB"), true, gain},
        {QStringLiteral("|S21|"), QString(), true, magnitude},
        {QStringLiteral("S21 Phase"), QStringLiteral("\u00b0"), true, phaseDegrees},
    };
    return table;
}

// The match is exact and case-sensitive: "S11 VSWR" is found, "s11 vswr" gives nullptr. The result
// points into the static table, so the caller must not delete it.
const ChartQuantity *find_chart_quantity(const QString &chart) {
    for (const ChartQuantity &q : chart_quantities())
        if (q.chart == chart)
            return &q;
    return nullptr;
}

QStringList chart_quantity_names() {
    QStringList names;
    for (const ChartQuantity &q : chart_quantities())
        names << q.chart;
    return names;
}

// Returns one of the caller's own lists by reference, so that list must outlive the result.
const DatapointList &chart_points(const ChartQuantity &quantity, const DatapointList &s11,
                                  const DatapointList &s21) {
    return quantity.transmission ? s21 : s11;
}

std::vector<double> chart_values(const ChartQuantity &quantity, const DatapointList &s11,
                                 const DatapointList &s21) {
    const DatapointList &points = chart_points(quantity, s11, s21);
    std::vector<double> values;
    values.reserve(points.size());
    // A missing point still takes a slot, so values[i] belongs to points[i]. Infinity can also
    // appear, from quality().
    for (const Datapoint &p : points)
        values.push_back(p.finite() ? quantity.value(p) : std::nan(""));
    return values;
}
