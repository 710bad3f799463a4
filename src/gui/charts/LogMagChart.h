// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"

// Gain in dB against frequency ("S11 Return Loss", "S21 Gain"); inverted, it shows the return
// loss as a positive number. The automatic range snaps outwards to multiples of 10 dB.
class LogMagChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit LogMagChart(const QString &name, QWidget *parent = nullptr);

    // The plotted value of a point: its gain, negated when inverted.
    double logMag(const Datapoint &point) const;
    int getYPosition(const Datapoint &point) const override;
    QVector<double> valueAtPosition(int y) const override;
    bool decibelValues() const override { return true; }

    ChartNumber minValue = ChartNumber::whole(0);
    ChartNumber maxValue = ChartNumber::whole(1);
    double span = 1;
    bool isInverted = false;

protected:
    QString frameTitle() const override { return name + QStringLiteral(" (dB)"); }
    void drawValues(QPainter &painter) override;
    Chart *createCopy() const override { return new LogMagChart(name); }
    void copyTo(Chart *target) const override;

    // Row of a dB value in the range of the last paint.
    int rowOf(double db) const;
    // The gain of a list as a trace.
    Trace gainTrace(int slot, const DatapointList &points, bool isReference) const;
    // Sets minValue, maxValue and span from the mode, or from the automatic extremes.
    void setRange(double minimum, double maximum);
    // The dB grid, the top line with the end labels, the frequency ticks and the SWR lines.
    void drawDbAxis(QPainter &painter);
};
