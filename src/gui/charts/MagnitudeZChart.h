// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/MagnitudeChart.h"

// The magnitude of the impedance |Z| in ohms against frequency ("S11 |Z|"); the automatic range
// snaps outwards to multiples of 10 ohms. An open's infinite |Z| is left out.
class MagnitudeZChart : public MagnitudeChart {
    Q_OBJECT
public:
    explicit MagnitudeZChart(const QString &name, QWidget *parent = nullptr);

    double magnitude(const Datapoint &point) const override;

protected:
    Chart *createCopy() const override { return new MagnitudeZChart(name); }
    SnappedRange automaticRange(double minimum, double maximum) const override;
    bool drawsSWRLines() const override { return false; }
    QString frameTitle() const override { return name + QStringLiteral(" (\u2126)"); }
};
