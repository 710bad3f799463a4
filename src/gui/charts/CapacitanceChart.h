// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/SeriesEquivalentChart.h"

// The series capacitance equivalent of S11 in farads ("S11 Serial C").
class CapacitanceChart : public SeriesEquivalentChart {
    Q_OBJECT
public:
    using SeriesEquivalentChart::SeriesEquivalentChart;
    double value(const Datapoint &p) const override { return p.capacitiveEquivalent(); }

protected:
    QString unit() const override { return QStringLiteral("F"); }
    QString className() const override { return QStringLiteral("CapacitanceChart"); }
    Chart *createCopy() const override { return new CapacitanceChart(name); }
};
