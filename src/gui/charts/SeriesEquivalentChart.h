// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"

// The frame of the series capacitance and inductance charts: one value in farads or henries
// with SI labels of 3 digits, fixed limits typed and stored in pico units (pF, pH).
class SeriesEquivalentChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit SeriesEquivalentChart(const QString &name, QWidget *parent = nullptr);

    virtual double value(const Datapoint &point) const = 0;
    int getYPosition(const Datapoint &point) const override;
    // In pico units, so that zooming stores the fixed limits in pF or pH.
    QVector<double> valueAtPosition(int y) const override;
    // A grid label: the value with an SI prefix and at most 3 digits.
    static QString valueText(double value);

    double minValue = -1;
    double maxValue = 1;
    double span = 1;

protected:
    virtual QString unit() const = 0;
    virtual QString className() const = 0;
    QString frameTitle() const override { return name + QStringLiteral(" (") + unit() + ')'; }
    void drawChart(QPainter &painter) override;
    void drawValues(QPainter &painter) override;
    void copyTo(Chart *target) const override;
};
