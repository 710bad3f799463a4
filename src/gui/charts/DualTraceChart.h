// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"

// The frame shared by the charts that draw the resistance and the reactance of S11 as two
// traces ("S11 R+jX", "S11 R/ω & X/ω"): the name with its unit, "R" and "X" above the axes, the
// legend, both traces of the sweep and of the in-span reference, markers on both traces, and the
// nearest marker by the nearer of its two rows. A concrete chart gives the two values and rows.
class DualTraceChart : public FrequencyChart {
    Q_OBJECT
public:
    using FrequencyChart::FrequencyChart;

    // The two plotted values of a point (R and X, scaled as the chart needs).
    virtual double reValue(const Datapoint &point) const = 0;
    virtual double imValue(const Datapoint &point) const = 0;
    // Their rows; kNoRow or an off-area row where a value cannot be shown.
    virtual int reRow(double value) const = 0;
    virtual int imRow(double value) const = 0;
    int getReYPosition(const Datapoint &point) const { return reRow(reValue(point)); }
    int getImYPosition(const Datapoint &point) const { return imRow(imValue(point)); }
    int getYPosition(const Datapoint &point) const override { return getReYPosition(point); }
    Marker *getNearestMarker(int x, int y) const override;

protected:
    virtual QString unit() const = 0;
    void drawChart(QPainter &painter) override;
    // The extremes of both values over the sweep and the in-span reference, skipping values
    // that are not finite; false when there is none.
    bool valueExtremes(double *minRe, double *maxRe, double *minIm, double *maxIm) const;
    // The four traces: sweep R, sweep X, reference R, reference X.
    Trace trace(int which) const;
    // Frequency ticks, legend, traces and markers (after the chart's own grid).
    void drawTraces(QPainter &painter);
};
