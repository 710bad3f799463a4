// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/DualTraceChart.h"

// Resistance and reactance of S11 divided by frequency ("S11 R/ω & X/ω"), in µΩ per Hz, two
// traces on one axis, logarithmic by default.
class PermeabilityChart : public DualTraceChart {
    Q_OBJECT
public:
    explicit PermeabilityChart(const QString &name, QWidget *parent = nullptr);

    // R / ω and X / ω in µΩ per Hz (ω = 2πf); not finite at 0 Hz.
    double reValue(const Datapoint &p) const override;
    double imValue(const Datapoint &p) const override;
    int reRow(double value) const override { return rowOf(value); }
    int imRow(double value) const override { return rowOf(value); }
    int rowOf(double value) const;
    QVector<double> valueAtPosition(int y) const override;
    void setLogarithmicY(bool logarithmic);
    // A grid label: the value with an SI prefix and at most 4 digits.
    static QString valueText(double value);

    bool logarithmicY = true;
    double max = 0;
    double span = 0.01;
    QAction *yLinearAction = nullptr;
    QAction *yLogarithmicAction = nullptr;

protected:
    QString unit() const override { return QStringLiteral("\u00b5\u2126 / Hz"); }
    void drawValues(QPainter &painter) override;
    Chart *createCopy() const override { return new PermeabilityChart(name); }
    void copyTo(Chart *target) const override;
};
