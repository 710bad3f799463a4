// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/SeriesEquivalentChart.h"

// The series inductance equivalent of S11 in henries ("S11 Serial L").
class InductanceChart : public SeriesEquivalentChart {
    Q_OBJECT
public:
    using SeriesEquivalentChart::SeriesEquivalentChart;
    double value(const Datapoint &p) const override { return p.inductiveEquivalent(); }

protected:
    QString unit() const override { return QStringLiteral("H"); }
    QString className() const override { return QStringLiteral("InductanceChart"); }
    Chart *createCopy() const override { return new InductanceChart(name); }
};
